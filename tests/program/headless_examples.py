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


ROWS = 1801


def write_curve(path, ys, xs=None, extra_rows=0):
    with open(path, "w", newline="") as f:
        for r in range(ROWS + extra_rows):
            x = xs[r] if xs and r < ROWS else str(r)
            f.write(f"{x},{ys[r % ROWS]}\r\n")


def merge_rules(exe):
    """Ties keep the earlier curve's spelling, the largest value wins,
    rows beyond 1,801 are ignored, an existing output is replaced, and an
    X mismatch stops the run: the rows before it stay, no later group runs."""
    problems = []
    work = Path(tempfile.mkdtemp(prefix="wcmerge-rules-"))
    try:
        d = work / "d"
        d.mkdir()
        # Group 1 (output R-WC.CSV): 2 vs 1.5 vs " 2.0 " vs -3, then -1 wins over -3.
        write_curve(d / "RUN_A01B.CSV", ["2"] * 900 + ["-3"] * 901, extra_rows=5)
        write_curve(d / "RUN_A02B.CSV", ["1.5"] * 900 + ["-1"] * 901)
        write_curve(d / "RUN_A03B.CSV", [" 2.0 "] * 900 + ["-7"] * 901)
        write_curve(d / "RUN_A04B.CSV", ["-3"] * 900 + ["-5"] * 901)
        (d / "R-WC.CSV").write_bytes(b"old\r\n" * 5000)
        # Group 2 (output MMMMM-WC.CSV): curve 4 spells row 3's X as 3.0.
        xs = [str(r) for r in range(ROWS)]
        xs[3] = "3.0"
        for i in range(1, 5):
            write_curve(d / f"MMMMMMMMMM{i}B.CSV", [str(i)] * ROWS, xs if i == 4 else None)
        (d / "LIST.CSV").write_bytes(
            b"RUN_A01A.CSV, RUN_A02A.CSV,RUN_A03A.CSV\r\n RUN_A04A.CSV\r\n"
            b"MMMMMMMMMM1A.CSV,MMMMMMMMMM2A.CSV,MMMMMMMMMM3A.CSV,MMMMMMMMMM4A.CSV\r\n"
            b"RUN_A01A.CSV,RUN_A02A.CSV,RUN_A03A.CSV,NOTTHEREA.CSV\r\n")
        env = {k: v for k, v in os.environ.items() if not k.startswith("WCMERGE_")}
        env.pop("DISPLAY", None)
        env.update(WCMERGE_DRIVE_E=str(work), WCMERGE_TEST_KEYS="E\rd\rLIST\r")
        run = subprocess.run([str(exe)], env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=120)
        if run.returncode != 0:
            problems.append(f"merge rules: exit code {run.returncode}")
        if run.stderr:
            problems.append("merge rules: stderr: " + run.stderr.decode(errors="replace"))
        want = "".join(f"{r},2\r\n" for r in range(900)) + \
            "".join(f"{r},-1\r\n" for r in range(900, ROWS))
        got = (d / "R-WC.CSV").read_bytes()
        if got != want.encode():
            problems.append("merge rules: R-WC.CSV differs from the expected merge")
        got = (d / "MMMMM-WC.CSV").read_bytes()
        if got != b"0,4\r\n1,4\r\n2,4\r\n":
            problems.append(f"merge rules: MMMMM-WC.CSV holds {got[:60]!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return problems


def run_program(exe, drive, keys, answers=""):
    env = {k: v for k, v in os.environ.items() if not k.startswith("WCMERGE_")}
    env.pop("DISPLAY", None)
    env.update(WCMERGE_DRIVE_E=str(drive), WCMERGE_TEST_KEYS=keys,
               WCMERGE_TEST_ANSWERS=answers)
    return subprocess.run([str(exe)], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120)


def hostile_outputs(exe):
    """Outputs that must not be written: a list file named like its group's
    output is refused (70) and read on, so the next group is merged; an
    output name that is a link leading outside the drive's folder is
    refused (70) and the file outside keeps every byte."""
    problems = []
    work = Path(tempfile.mkdtemp(prefix="wcmerge-hostile-"))
    try:
        d = work / "d"
        d.mkdir()
        for i in range(1, 5):
            write_curve(d / f"RUN_A0{i}B.CSV", [str(i)] * ROWS)
            write_curve(d / f"MMMMMMMMMM{i}B.CSV", [str(i)] * ROWS)
        groups = (b"RUN_A01A.CSV,RUN_A02A.CSV,RUN_A03A.CSV,RUN_A04A.CSV\r\n"
                  b"MMMMMMMMMM1A.CSV,MMMMMMMMMM2A.CSV,MMMMMMMMMM3A.CSV,MMMMMMMMMM4A.CSV\r\n")
        # Group 1's output is R-WC.CSV: the list itself. Yes to every dialog.
        (d / "R-WC.CSV").write_bytes(groups)
        run = run_program(exe, work, "E\rd\rR-WC\r", "y" * 2000)
        err = run.stderr.decode(errors="replace")
        if run.returncode != 0:
            problems.append(f"list as output: exit code {run.returncode}")
        if "#70" not in err or "Permission denied" not in err:
            problems.append("list as output: no 70 dialog: " + err[:300])
        if (d / "R-WC.CSV").read_bytes() != groups:
            problems.append("list as output: the list file was changed")
        want = "".join(f"{r},4\r\n" for r in range(ROWS)).encode()
        if not (d / "MMMMM-WC.CSV").exists() or (d / "MMMMM-WC.CSV").read_bytes() != want:
            problems.append("list as output: group 2 was not merged")

        # Group 1's output is a link to a file outside the drive's folder.
        (d / "R-WC.CSV").unlink()
        (d / "LIST.CSV").write_bytes(groups)
        outside = work / "outside"
        outside.mkdir()
        (outside / "victim.csv").write_bytes(b"precious\r\n")
        (d / "R-WC.CSV").symlink_to(outside / "victim.csv")
        run = run_program(exe, work, "E\rd\rLIST\r", "n")
        err = run.stderr.decode(errors="replace")
        if run.returncode != 0:
            problems.append(f"link outside: exit code {run.returncode}")
        if "#70" not in err or "Line: 61" not in err:
            problems.append("link outside: no 70 dialog at the OPEN: " + err[:300])
        if (outside / "victim.csv").read_bytes() != b"precious\r\n" or \
                sorted(p.name for p in outside.iterdir()) != ["victim.csv"]:
            problems.append("link outside: a file outside the drive's folder was touched")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return problems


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
        problems += merge_rules(exe)
        problems += hostile_outputs(exe)
        for p in problems:
            print("FAIL:", p)
        return 1 if problems else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
