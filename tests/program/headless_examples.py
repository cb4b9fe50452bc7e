#!/usr/bin/env python3
"""The example data set through the windowless wcmerge (scripted keys):
every output byte for byte as expected, exit code 0. Runs in every build,
the sanitizer builds included, where the window host is not available.

    headless_examples.py PATH_TO_wcmerge_headless
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

EXAMPLES = Path(__file__).resolve().parent.parent.parent / "examples"


def main():
    exe = Path(sys.argv[1]).resolve()
    work = Path(tempfile.mkdtemp(prefix="wcmerge-headless-"))
    try:
        shutil.copytree(EXAMPLES / "data", work / "data")
        env = {k: v for k, v in os.environ.items() if not k.startswith("WCMERGE_")}
        env.pop("DISPLAY", None)
        env.update(WCMERGE_DRIVE_E=str(work), WCMERGE_TEST_KEYS="E\rdata\rFILELIST\r")
        run = subprocess.run([str(exe)], env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=120)
        problems = []
        if run.returncode != 0:
            problems.append(f"exit code {run.returncode}")
        if run.stderr:
            problems.append("stderr: " + run.stderr.decode(errors="replace"))
        for want in sorted((EXAMPLES / "expected").iterdir()):
            got = work / "data" / want.name
            if not got.exists():
                problems.append(f"{want.name} not written")
            elif got.read_bytes() != want.read_bytes():
                problems.append(f"{want.name} differs from the expected output")
        for p in problems:
            print("FAIL:", p)
        return 1 if problems else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
