#!/usr/bin/env python3
"""Scripted runs of the real wcmerge, as a shell script meets them: keys and
dialog answers through a pipe, a list file named on the command line, the
transcript on standard output, the exit statuses, and every output file
compared byte for byte. Runs in every build, the sanitizer builds included.

    script_host_test.py PATH_TO_wcmerge [unittest options]
"""
import errno
import re
import os
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

EXAMPLES = Path(__file__).resolve().parents[3] / "examples"
EXE = None
ROWS = 1801

PROMPTS = (
    "\n"
    "Enter disk letter for the system data (e.g., C)? {drive}\n"
    "\n"
    "INPUT THE FOLDER NAME (e.g.,Working\\LA) \n"
    "C:\\ in front of folder name is implied. \n"
    "Output files will appear in this folder.\n"
    "? {folder}\n"
    "\n"
    "\n"
    "INPUT PATHS FILE NAME (e.g., FileList) \n"
    ".CSV file name extension is implied. \n"
    "? {name}\n"
    "\n"
    "{drive}:\\{folder}\\{name}.CSV\n"
)


def write_curve(path, ys, xs=None, extra_rows=0):
    with open(path, "w", newline="") as f:
        for r in range(ROWS + extra_rows):
            x = xs[r] if xs and r < ROWS else str(r)
            f.write(f"{x},{ys[r % ROWS]}\r\n")


class Scripted(unittest.TestCase):
    # Whether the system keeps a file's Unix permission bits (Windows has none).
    UNIX_MODES = True

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="wcmerge-script-"))
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("WCMERGE_DRIVE_")}
        self.env.pop("DISPLAY", None)
        self.env["WCMERGE_DRIVE_E"] = str(self.work)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def run_tool(self, *args, stdin=b"", timeout=120):
        return subprocess.run([EXE, *args], env=self.env, input=stdin,
                              capture_output=True, timeout=timeout)

    def copy_examples(self):
        shutil.copytree(EXAMPLES / "data", self.work / "data")

    def assert_example_outputs(self):
        for want in sorted((EXAMPLES / "expected").iterdir()):
            got = self.work / "data" / want.name
            self.assertTrue(got.exists(), f"{want.name} not written")
            self.assertEqual(got.read_bytes(), want.read_bytes(), want.name)

    def test_the_front_end_executable_starts_in_wcmerge_s_place(self):
        """On Linux the merge runs in wcmerge-frontend, found beside wcmerge
        (or in ../libexec/wcmerge): started in wcmerge's place, the same
        process. A wcmerge without it still runs report and envelope, and
        says where it looked for the merge."""
        frontend = Path(EXE).parent / "wcmerge-frontend"
        if b"wcmerge-frontend" not in Path(EXE).read_bytes():
            self.skipTest("the front ends are linked into wcmerge here (Windows, sanitizer builds)")
        # The same process: the shell's exec keeps its process id, and
        # wcmerge's keeps it again, so the shell's id ends up running the
        # front end, waiting at the first prompt.
        proc = subprocess.Popen(["sh", "-c", f'echo $$; exec "{EXE}" --script'], env=self.env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        try:
            pid = proc.stdout.readline().decode().strip()
            deadline = time.monotonic() + 60
            while True:
                try:
                    running = os.readlink(f"/proc/{pid}/exe")
                except OSError:
                    running = ""
                if running == str(frontend.resolve()) or time.monotonic() > deadline:
                    break
                time.sleep(0.01)
            self.assertEqual(running, str(frontend.resolve()))
        finally:
            proc.communicate(b"", timeout=60)
        lone = self.work / "lone"
        lone.mkdir()
        shutil.copy(EXE, lone / "wcmerge")
        run = subprocess.run([lone / "wcmerge", "--version"], env=self.env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, b"")
        self.assertEqual(run.stderr.decode(),
                         f"wcmerge: cannot find {lone}/wcmerge-frontend or {self.work}/libexec/wcmerge/"
                         "wcmerge-frontend, which run the merge; reinstall wcmerge\n")
        run = subprocess.run([lone / "wcmerge", "envelope", "--help"], env=self.env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(run.stdout.startswith(b"usage: wcmerge envelope"))

    def lone_copy_with(self, frontend_text):
        """A copy of wcmerge in a folder of its own beside a stand-in
        wcmerge-frontend script; skips where the front ends are linked in."""
        if b"wcmerge-frontend" not in Path(EXE).read_bytes():
            self.skipTest("the front ends are linked into wcmerge here (Windows, sanitizer builds)")
        lone = self.work / "lone"
        lone.mkdir()
        shutil.copy(EXE, lone / "wcmerge")
        stand_in = lone / "wcmerge-frontend"
        stand_in.write_text(frontend_text)
        stand_in.chmod(0o755)
        return lone

    def test_the_front_end_starts_with_the_stop_signals_held(self):
        """wcmerge holds SIGINT, SIGTERM and SIGHUP back from the first line
        of its main, so one that comes before the front end has installed its
        handling waits for it instead of killing the run: the front end
        starts with them blocked."""
        lone = self.lone_copy_with(
            "#!/usr/bin/env python3\n"
            "import signal\n"
            "print(sorted(s.name for s in signal.pthread_sigmask(signal.SIG_BLOCK, [])))\n")
        run = subprocess.run([lone / "wcmerge", "--version"], env=self.env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, b"['SIGHUP', 'SIGINT', 'SIGTERM']\n")

    def test_no_front_end_is_run_from_the_current_folder(self):
        """Where the system cannot tell wcmerge its own path (no /proc, as in
        a container), a wcmerge-frontend in the current folder is never run:
        only the installed places are looked at."""
        if os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root for a mount namespace")
        lone = self.lone_copy_with("#!/bin/sh\necho planted\n")
        os.unlink(lone / "wcmerge-frontend")
        here = self.work / "here"
        (here / "../libexec/wcmerge").mkdir(parents=True)
        for planted in (here / "wcmerge-frontend", here / "../libexec/wcmerge/wcmerge-frontend"):
            planted.write_text(f"#!/bin/sh\necho planted > {self.work}/ran\n")
            planted.chmod(0o755)
        for args in (["--version"], [str(self.work / "LIST.CSV")]):
            with self.subTest(args=args):
                run = subprocess.run(
                    ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                     'mount -t tmpfs none /proc && cd "$1" && shift && exec "$@"', "sh",
                     str(here), str(lone / "wcmerge"), *args],
                    env=self.env, cwd=self.work, stdin=subprocess.DEVNULL, capture_output=True,
                    timeout=60)
                if b"mount" in run.stderr and run.returncode != 1:
                    self.skipTest(f"no private /proc here: {run.stderr!r}")
                self.assertFalse((self.work / "ran").exists())
                self.assertEqual(run.stdout, b"")
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertRegex(run.stderr.decode(),
                                 r"^wcmerge: cannot find /\S+/libexec/wcmerge/wcmerge-frontend"
                                 r"( or /\S+/libexec/wcmerge/wcmerge-frontend)?, "
                                 r"which run the merge; reinstall wcmerge\n$")

    def test_a_list_saved_with_a_byte_order_mark_merges(self):
        """A list saved as UTF-8 with a byte order mark (Notepad's way) reads
        as the same list without it."""
        self.copy_examples()
        listed = self.work / "data" / "FILELIST.CSV"
        listed.write_bytes(b"\xef\xbb\xbf" + listed.read_bytes())
        run = self.run_tool(str(listed), stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, b"")
        self.assert_example_outputs()

    def test_names_from_a_utf8_list_show_as_written(self):
        """A list saved as UTF-8 names its curves in UTF-8: the files are
        found, and the output's name shows in the screen's characters, so
        the transcript gives it back as written (not "Ladeger├ñt")."""
        self.copy_examples()
        data = self.work / "data"
        group = []
        for n in range(1, 5):
            shutil.copy(data / f"CHARGER_RE_HORIZ_POS0{n}B.CSV",
                        data / f"Ladegerät_Ω_RE_HORIZ_POS0{n}B.CSV")
            group.append(f"Ladegerät_Ω_RE_HORIZ_POS0{n}A.CSV")
        (data / "LISTE.CSV").write_bytes((",".join(group) + "\r\n").encode())
        run = self.run_tool(str(data / "LISTE.CSV"), stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, b"")
        self.assertTrue(run.stdout.decode().endswith(
            "LISTE.CSV\nLadegerät_Ω_RE_HORIZ-WC.CSV\n\nPress any key to continue\n"),
            run.stdout.decode()[-200:])
        self.assertEqual((data / "Ladegerät_Ω_RE_HORIZ-WC.CSV").read_bytes(),
                         (EXAMPLES / "expected" / "CHARGER_RE_HORIZ-WC.CSV").read_bytes())

    def test_piped_answers_merge_the_example(self):
        self.copy_examples()
        run = self.run_tool(stdin=b"E\r\ndata\nFILELIST\n")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, b"")
        self.assert_example_outputs()
        want = PROMPTS.format(drive="E", folder="data", name="FILELIST") + (
            "CHARGER_RE_HORIZ-WC.CSV\nCHARGER_RE_VERT-WC.CSV\nMOTORDRIVE_RE_HORIZ-WC.CSV\n"
            "\nPress any key to continue\n")
        self.assertEqual(run.stdout.decode(), want)

    def test_a_scripted_run_never_waits_out_a_poll(self):
        """Every wait on a scripted run's path ends on its event (a key typed,
        the end asked for, a thread parked), not at its poll interval: with
        every interval made 20 s long (the test hook WCMERGE_TEST_POLL_MS),
        the example, piped or named, still ends within a few seconds."""
        self.copy_examples()
        self.env["WCMERGE_TEST_POLL_MS"] = "20000"
        # An answer longer than the key queue holds: the host waits for room.
        long_name = "radiated_emission_scans_of_the_charger"
        (self.work / "data").rename(self.work / long_name)
        (self.work / "data").symlink_to(long_name)
        for args, stdin in (((), f"E\n{long_name}\nFILELIST\n".encode()),
                            ((str(self.work / long_name / "FILELIST.CSV"),), None)):
            with self.subTest(args=args):
                started = time.monotonic()
                run = self.run_tool(*args, stdin=stdin, timeout=120)
                took = time.monotonic() - started
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assert_example_outputs()
                self.assertLess(took, 15, "a wait ran out its 20 s interval")

    def test_list_argument_answers_the_prompts(self):
        self.copy_examples()
        # A relative path, in another case than the file, from another folder.
        os.chdir(self.work)
        run = self.run_tool("data/filelist.csv", stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_example_outputs()
        out = run.stdout.decode()
        self.assertTrue(out.startswith(PROMPTS.format(drive="W", folder="data", name="filelist")), out)
        self.assertIn("MOTORDRIVE_RE_HORIZ-WC.CSV\n", out)
        self.assertNotIn("\x1b", out)

    def test_folder_with_letters_beyond_ascii(self):
        """A folder named in UTF-8 on disk is answered as the user writes it;
        the transcript shows it as written, not as code-page bytes."""
        folder = "Pr\u00fcfung \u00e4\u00df"  # Prüfung äß
        shutil.copytree(EXAMPLES / "data", self.work / folder)
        for answers in ([folder], None):  # piped, then the list argument
            if answers:
                run = self.run_tool(stdin=f"E\n{folder}\nFILELIST\n".encode())
                drive = "E"
            else:
                run = self.run_tool(str(self.work / folder / "FILELIST.CSV"), stdin=None)
                drive = "W"
            self.assertEqual(run.returncode, 0, run.stderr)
            out = run.stdout.decode()
            self.assertTrue(out.startswith(PROMPTS.format(drive=drive, folder=folder, name="FILELIST")), out)
            self.assertIn(f"{drive}:\\{folder}\\FILELIST.CSV\n", out)
            for want in sorted((EXAMPLES / "expected").iterdir()):
                got = self.work / folder / want.name
                self.assertEqual(got.read_bytes(), want.read_bytes(), want.name)
                got.unlink()

    def test_dialog_answers_come_from_the_next_lines(self):
        self.copy_examples()
        # Group 1 names a missing curve: Yes goes on to the merge, whose
        # read of that curve fails in turn: No ends the run there.
        self.write_list_missing_a_curve()
        run = self.run_tool(stdin=b"E\ndata\nBAD\nyes\nno\n")
        self.assertEqual(run.returncode, 1)
        err = run.stderr.decode()
        self.assertRegex(err, r"Unhandled Error #53\n  Line: 58 .*\n.*\n.*\nwcmerge: .*\n  answered Yes\n"
                              r"Unhandled Error #52\n  Line: 69 .*\n.*\n.*\n  answered No\n$")
        # The run ended at the No: the third group never started.
        self.assertFalse((self.work / "data" / "MOTORDRIVE_RE_HORIZ-WC.CSV").exists())
        self.assertNotIn("Press any key", run.stdout.decode())

    def write_list_missing_a_curve(self):
        lst = self.work / "data" / "FILELIST.CSV"
        names = lst.read_text().replace("\r", "").replace("\n", ",").split(",")
        names = [n.strip() for n in names if n.strip()]
        names[1] = "MISSING_POS02A.CSV"
        (self.work / "data" / "BAD.CSV").write_text(",".join(names) + "\r\n")

    def test_yes_answers_every_dialog(self):
        self.copy_examples()
        self.write_list_missing_a_curve()
        run = self.run_tool("--yes", str(self.work / "data" / "BAD.CSV"), stdin=None)
        self.assertEqual(run.returncode, 1)
        self.assertIn("answered Yes (--yes)", run.stderr.decode())
        # The empty X of the failed read then stops the merge.
        self.assertTrue(run.stdout.decode().endswith(
            "CHARGER_RE_HORIZ-WC.CSV\nX values are not the same.\n\nPress any key to continue\n"))

    def test_missing_list_file_is_named(self):
        run = self.run_tool(str(self.work / "NOLIST.CSV"), stdin=None)
        self.assertEqual(run.returncode, 1)
        self.assertIn("NOLIST.CSV", run.stderr.decode())
        self.assertEqual(run.stdout, b"")

    def test_piped_answers_naming_a_list_that_cannot_be_read(self):
        """Answers on a pipe that name a list that cannot be read get the one
        line a LIST argument gets, and status 1: no dialog, with or without
        --yes (which would answer the boxes of the missing list for ever)."""
        (self.work / "d").mkdir()
        cases = [
            (b"E\nd\nNOLIST\n", "E:\\d\\NOLIST.CSV", "No such file or directory"),
            (b"E\nnone\nLIST\n", "E:\\none\\LIST.CSV", "No such file or directory"),
            (b"Q\nd\nLIST\n", "Q:\\d\\LIST.CSV",
             "drive Q: is not mapped; set WCMERGE_DRIVE_Q to a folder"),
        ]
        for stdin, name, reason in cases:
            for args in ((), ("--yes",)):
                with self.subTest(stdin=stdin, args=args):
                    run = self.run_tool(*args, stdin=stdin + b"y\n" * 5)
                    self.assertEqual(run.returncode, 1)
                    self.assertEqual(run.stderr.decode(),
                                     f"wcmerge: cannot read the list file {name}: {reason}\n")
                    # The transcript ends with the name the program printed.
                    self.assertTrue(run.stdout.decode().endswith(f"\n{name}\n"))

    def test_merge_rules_and_x_mismatch(self):
        """Ties keep the earlier curve's spelling, the largest value wins,
        rows beyond 1,801 are ignored, an existing output is replaced, and an
        X mismatch stops the run with status 1: the rows before it stay, no
        later group runs."""
        d = self.work / "d"
        d.mkdir()
        write_curve(d / "RUN_A01B.CSV", ["2"] * 900 + ["-3"] * 901, extra_rows=5)
        write_curve(d / "RUN_A02B.CSV", ["1.5"] * 900 + ["-1"] * 901)
        write_curve(d / "RUN_A03B.CSV", [" 2.0 "] * 900 + ["-7"] * 901)
        write_curve(d / "RUN_A04B.CSV", ["-3"] * 900 + ["-5"] * 901)
        (d / "R-WC.CSV").write_bytes(b"old\r\n" * 5000)
        xs = [str(r) for r in range(ROWS)]
        xs[3] = "3.0"
        for i in range(1, 5):
            write_curve(d / f"MMMMMMMMMM{i}B.CSV", [str(i)] * ROWS, xs if i == 4 else None)
        (d / "LIST.CSV").write_bytes(
            b"RUN_A01A.CSV, RUN_A02A.CSV,RUN_A03A.CSV\r\n RUN_A04A.CSV\r\n"
            b"MMMMMMMMMM1A.CSV,MMMMMMMMMM2A.CSV,MMMMMMMMMM3A.CSV,MMMMMMMMMM4A.CSV\r\n"
            b"RUN_A01A.CSV,RUN_A02A.CSV,RUN_A03A.CSV,NOTTHEREA.CSV\r\n")
        run = self.run_tool(str(d / "LIST.CSV"), stdin=None)
        self.assertEqual(run.returncode, 1)
        # Standard error warns of the rows not merged (once per curve),
        # names the row, the curves and their X texts of the mismatch, and
        # counts the warnings last.
        self.assertEqual(run.stderr.decode(),
                         'wcmerge: warning: W:\\d\\RUN_A01B.CSV has rows beyond the first 1801; '
                         'they are ignored\n'
                         'wcmerge: X values differ at row 4 in W:\\d\\: MMMMMMMMMM1B.CSV has "3", '
                         'MMMMMMMMMM2B.CSV has "3", MMMMMMMMMM3B.CSV has "3", '
                         'MMMMMMMMMM4B.CSV has "3.0"\n'
                         'wcmerge: 1 warning\n')
        self.assertIn("\nX values are not the same.\n", run.stdout.decode())
        want = "".join(f"{r},2\r\n" for r in range(900)) + \
            "".join(f"{r},-1\r\n" for r in range(900, ROWS))
        self.assertEqual((d / "R-WC.CSV").read_bytes(), want.encode())
        self.assertEqual((d / "MMMMM-WC.CSV").read_bytes(), b"0,4\r\n1,4\r\n2,4\r\n")

    def test_ties_keep_the_earlier_curves_text(self):
        """On equal Y values the earlier curve's text is written as it is
        spelled, at each of the three comparisons (curve 2, 3 and 4 against
        the Y kept so far); a later curve wins only with a larger value,
        compared in extended precision. Taking a later curve on a tie
        changes the output's bytes."""
        # (y1, y2, y3, y4, the Y written)
        rows = [
            # curve 2 ties curve 1
            ("1.0", "1.00", "0", "-1", "1.0"),
            ("-0", "0", "-0.5", "-1", "-0"),  # zeros of both signs are equal
            ("0", "-0", "-1", "-2", "0"),
            # curve 3 ties the Y kept, from curve 1 or from curve 2
            ("2.5", "1", "2.50", "0", "2.5"),
            ("-5", "2.5", "+2.5", "1", "2.5"),
            # curve 4 ties the Y kept, from curve 1, 2 or 3
            ("7E1", "3", "5", "70", "7E1"),
            ("1", "1D2", "99", "100", "1D2"),
            ("0", "1", "3", "3.000", "3"),
            # all four equal
            ("-0.0", "0", "0E5", "-0", "-0.0"),
            # a larger value after a tie still wins; equal as doubles is no tie
            ("4", "4.0", "4.5", "4.50", "4.5"),
            ("1.00000000000000001", "1.00000000000000002", "0", "1", "1.00000000000000002"),
        ]
        d = self.work / "d"
        d.mkdir()
        for i in range(4):
            write_curve(d / f"TIES_RUN0{i + 1}B.CSV", [rows[r % len(rows)][i] for r in range(ROWS)])
        (d / "LIST.CSV").write_bytes(b"TIES_RUN01A.CSV,TIES_RUN02A.CSV,TIES_RUN03A.CSV,TIES_RUN04A.CSV\r\n")
        run = self.run_tool(str(d / "LIST.CSV"), stdin=None)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        self.assertTrue(run.stdout.decode().endswith("\nTIES-WC.CSV\n\nPress any key to continue\n"),
                        run.stdout)
        want = "".join(f"{r},{rows[r % len(rows)][4]}\r\n" for r in range(ROWS)).encode()
        got = (d / "TIES-WC.CSV").read_bytes()
        for r, (line, wanted) in enumerate(zip(got.split(b"\r\n"), want.split(b"\r\n"))):
            self.assertEqual(line, wanted, f"row {r}, curves {rows[r % len(rows)][:4]}")
        self.assertEqual(got, want)

    def test_hostile_outputs_are_refused(self):
        """A list file named like its group's output is refused (70) and
        read on, so the next group is merged; an output name that is a link
        leading outside the drive's folder is refused (70) and the file
        outside keeps every byte."""
        d = self.work / "d"
        d.mkdir()
        for i in range(1, 5):
            write_curve(d / f"RUN_A0{i}B.CSV", [str(i)] * ROWS)
            write_curve(d / f"MMMMMMMMMM{i}B.CSV", [str(i)] * ROWS)
        groups = (b"RUN_A01A.CSV,RUN_A02A.CSV,RUN_A03A.CSV,RUN_A04A.CSV\r\n"
                  b"MMMMMMMMMM1A.CSV,MMMMMMMMMM2A.CSV,MMMMMMMMMM3A.CSV,MMMMMMMMMM4A.CSV\r\n")
        # Group 1's output is R-WC.CSV: the list itself. Yes to every dialog.
        (d / "R-WC.CSV").write_bytes(groups)
        run = self.run_tool("--yes", stdin=b"E\nd\nR-WC\n")
        err = run.stderr.decode(errors="replace")
        self.assertEqual(run.returncode, 1)
        self.assertIn("#70", err)
        self.assertIn("Permission denied", err)
        self.assertEqual((d / "R-WC.CSV").read_bytes(), groups)
        want = "".join(f"{r},4\r\n" for r in range(ROWS)).encode()
        self.assertEqual((d / "MMMMM-WC.CSV").read_bytes(), want)

        # Group 1's output is a link to a file outside the drive's folder.
        (d / "R-WC.CSV").unlink()
        (d / "LIST.CSV").write_bytes(groups)
        outside = self.work.parent / (self.work.name + "-outside")
        outside.mkdir()
        try:
            (outside / "victim.csv").write_bytes(b"precious\r\n")
            (d / "R-WC.CSV").symlink_to(outside / "victim.csv")
            run = self.run_tool(stdin=b"E\nd\nLIST\nn\n")
            err = run.stderr.decode(errors="replace")
            self.assertEqual(run.returncode, 1)
            self.assertRegex(err, r"#70\n  Line: 61 ")
            self.assertEqual((outside / "victim.csv").read_bytes(), b"precious\r\n")
            self.assertEqual(sorted(p.name for p in outside.iterdir()), ["victim.csv"])
        finally:
            shutil.rmtree(outside, ignore_errors=True)

    def test_errors_and_warnings_say_what_to_do(self):
        """After each dialog's copy, standard error names the file as the
        program named it and the Linux path it maps to (with the row and
        byte of a failed read), or the setting an unmapped drive needs; short
        list entries and two groups writing one output are warned of."""
        d = self.work / "d"
        d.mkdir()
        for i in range(1, 5):
            write_curve(d / f"RUN_A0{i}B.CSV", [str(i)] * ROWS)
            write_curve(d / f"H{i}B.CSV", [str(i)] * ROWS)
        cut = (d / "RUN_A03B.CSV").read_bytes()[:1000]
        (d / "CUT_A03B.CSV").write_bytes(cut)
        for i in (1, 2, 4):
            shutil.copy(d / f"RUN_A0{i}B.CSV", d / f"CUT_A0{i}B.CSV")
        (d / "MISS.CSV").write_bytes(b"RUN_A01A.CSV,NONE_A02A.CSV,RUN_A03A.CSV,RUN_A04A.CSV\r\n")
        os.symlink("LOOP_A02B.CSV", d / "LOOP_A02B.CSV")  # a link to itself
        (d / "LOOP.CSV").write_bytes(b"RUN_A01A.CSV,LOOP_A02A.CSV,RUN_A03A.CSV,RUN_A04A.CSV\r\n")
        (d / "CUT.CSV").write_bytes(b"CUT_A01A.CSV,CUT_A02A.CSV,CUT_A03A.CSV,CUT_A04A.CSV\r\n")
        (d / "SHORT.CSV").write_bytes(b"H1A.CSV,H2A.CSV,H3A.CSV,H4A.CSV\r\n"
                                      b"H1A.CSV,H2A.CSV,H3A.CSV,H4A.CSV\r\n")
        rows_before = cut.count(b"\n") + 1
        cases = [
            ("E\nd\nMISS\nn\n",
             f"Unhandled Error #53\n  Line: 58 (in main module)\n  File not found\n  Continue?\n"
             f"wcmerge: E:\\d\\NONE_A02B.CSV -> {d}/NONE_A02B.CSV\n"),
            ("E\nd\nLOOP\nn\n",
             f"wcmerge: E:\\d\\LOOP_A02B.CSV: {os.strerror(errno.ELOOP)}\n"),
            ("Q\nd\nLIST\nn\n",
             "wcmerge: cannot read the list file Q:\\d\\LIST.CSV: drive Q: is not mapped; "
             "set WCMERGE_DRIVE_Q to a folder\n"),
            ("E\nd\nCUT\nn\n",
             f"wcmerge: E:\\d\\CUT_A03B.CSV -> {d}/CUT_A03B.CSV, row {rows_before}, byte 1000\n"),
            ("E\nd\nSHORT\n",
             'wcmerge: warning: the list entry "H1A.CSV" is shorter than 11 characters, '
             'so its group\'s output is named "-WC.CSV"\n'),
            ("E\nd\nSHORT\n",
             "wcmerge: warning: two groups of this list write -WC.CSV; "
             "the later group replaces the earlier one's output\n"),
        ]
        for stdin, want in cases:
            with self.subTest(stdin=stdin, want=want):
                run = self.run_tool(stdin=stdin.encode())
                self.assertIn(want, run.stderr.decode())

    def test_fields_that_are_not_numbers_are_warned_of(self):
        """A field that is not a number where X or Y should be is warned of
        once per curve file, quoted (cut when long); the merge writes what it
        always wrote (VAL of "n/a" is 0, so it beats -1), and the last line
        on standard error counts the warnings."""
        d = self.work / "d"
        d.mkdir()
        long_field = "x" * 60
        for i in range(1, 5):
            ys = [str(-i)] * ROWS
            if i == 3:
                ys[7] = "n/a"
                ys[20] = "-"
            if i == 1:
                ys[99] = long_field
            write_curve(d / f"RUN_A0{i}B.CSV", ys)
        (d / "LIST.CSV").write_bytes(b"RUN_A01A.CSV,RUN_A02A.CSV,RUN_A03A.CSV,RUN_A04A.CSV\r\n")
        run = self.run_tool(str(d / "LIST.CSV"), stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr.decode(),
                         'wcmerge: warning: W:\\d\\RUN_A03B.CSV row 8: "n/a" is not a number\n'
                         f'wcmerge: warning: W:\\d\\RUN_A01B.CSV row 100: "{"x" * 40}..." '
                         'is not a number\n'
                         'wcmerge: 2 warnings\n')
        ys = ["-1"] * ROWS
        ys[7] = "n/a"
        ys[20] = "-"
        ys[99] = long_field
        want = "".join(f"{r},{y}\r\n" for r, y in enumerate(ys)).encode()
        self.assertEqual((d / "R-WC.CSV").read_bytes(), want)

        # Numbers as instruments write them are not warned of.
        forms = ["1e5", "-.5", "1.", "+3", "1.5E+01", "-2.5d-3", "007", "30.000000", " 12 "]
        for i in range(1, 5):
            write_curve(d / f"FORM_A0{i}B.CSV", [forms[(r + i) % len(forms)] for r in range(ROWS)],
                        [f"{30e6 + r * 5e5:.6E}" for r in range(ROWS)])
        (d / "FORM.CSV").write_bytes(b"FORM_A01A.CSV,FORM_A02A.CSV,FORM_A03A.CSV,FORM_A04A.CSV\r\n")
        run = self.run_tool(str(d / "FORM.CSV"), stdin=None)
        self.assertEqual((run.returncode, run.stderr), (0, b""))

    def test_strict_ends_a_run_that_warned_with_status_4(self):
        """--strict: any warning gives status 4 once the merge is complete;
        a run that is incomplete for another reason keeps its status, and a
        run without warnings ends with 0 and no count."""
        self.copy_examples()
        d = self.work / "data"
        for i in range(1, 5):
            write_curve(d / f"RUN_A0{i}B.CSV", [str(i)] * ROWS, extra_rows=3 if i == 2 else 0)
            write_curve(d / f"H{i}B.CSV", [str(i)] * ROWS)
            write_curve(d / f"NUM_A0{i}B.CSV", [str(i) if i != 4 else "4 dBuV"] * ROWS)
        (d / "LONG.CSV").write_bytes(b"RUN_A01A.CSV,RUN_A02A.CSV,RUN_A03A.CSV,RUN_A04A.CSV\r\n")
        (d / "NUM.CSV").write_bytes(b"NUM_A01A.CSV,NUM_A02A.CSV,NUM_A03A.CSV,NUM_A04A.CSV\r\n")
        (d / "SHORT.CSV").write_bytes(b"H1A.CSV,H2A.CSV,H3A.CSV,H4A.CSV\r\n"
                                      b"H1A.CSV,H2A.CSV,H3A.CSV,H4A.CSV\r\n")
        self.write_list_missing_a_curve()
        cases = [
            # list, more options, status, last line on standard error
            ("LONG", [], 4, "wcmerge: 1 warning (--strict: exit status 4)"),
            ("NUM", [], 4, "wcmerge: 1 warning (--strict: exit status 4)"),
            ("SHORT", [], 4, "wcmerge: 3 warnings (--strict: exit status 4)"),
            # The failed read leaves an empty X: a warning too.
            ("BAD", ["--yes"], 1, "wcmerge: 1 warning"),
            ("FILELIST", [], 0, None),
        ]
        for name, options, status, last in cases:
            with self.subTest(list=name):
                run = self.run_tool("--strict", *options, str(d / f"{name}.CSV"), stdin=None)
                self.assertEqual(run.returncode, status, run.stderr[-2000:])
                lines = run.stderr.decode().splitlines()
                self.assertEqual(lines[-1] if lines else None, last)
                if status == 4:
                    self.assertTrue(run.stdout.decode().endswith("Press any key to continue\n"))
        # The merge is complete: the outputs are those of a run without it.
        self.assertEqual((d / "R-WC.CSV").read_bytes(),
                         "".join(f"{r},4\r\n" for r in range(ROWS)).encode())
        self.assertEqual((d / "N-WC.CSV").read_bytes(),
                         "".join(f"{r},4 dBuV\r\n" for r in range(ROWS)).encode())
        # Piped answers take --strict too.
        run = self.run_tool("--strict", stdin=b"E\ndata\nLONG\n")
        self.assertEqual(run.returncode, 4)

    def test_dialogs_alike_are_counted_not_repeated(self):
        """Curves that all end after 1,000 rows give a dialog at each of the
        four reads of every later row: of each kind, three copies (with
        their hint and answer) are written in a group, the rest counted in
        one line at the group's end, or at the run's end when an answer
        stops it. The merge is unchanged."""
        d = self.work / "d"
        d.mkdir()
        for stem in ("CUT", "CUTTT"):
            for i in range(1, 5):
                write_curve(d / f"{stem}_A0{i}B.CSV", [str(i)] * ROWS)
                data = (d / f"{stem}_A0{i}B.CSV").read_bytes().split(b"\r\n")
                (d / f"{stem}_A0{i}B.CSV").write_bytes(b"\r\n".join(data[:1000]) + b"\r\n")
        (d / "LIST.CSV").write_bytes(b"CUT_A01A.CSV,CUT_A02A.CSV,CUT_A03A.CSV,CUT_A04A.CSV\r\n"
                                     b"CUTTT_A01A.CSV,CUTTT_A02A.CSV,CUTTT_A03A.CSV,CUTTT_A04A.CSV\r\n")
        alike = [f"\u2026 {{n}} more alike: Unhandled Error #62, Line: {line} (in main module)"
                 for line in (68, 69, 70, 71)]
        cases = [
            # Every dialog Yes: two groups, each with its own count.
            (["--yes", str(d / "LIST.CSV")], None,
             ["dialog"] * 12 + [a.format(n=798) for a in alike] +
             ["dialog"] * 12 + [a.format(n=798) for a in alike]),
            # Fifteen Yes, then No at the fourth dialog of row 1,004: the
            # run ends in the first group.
            ([], b"E\nd\nLIST\n" + b"y\n" * 15 + b"n\n",
             ["dialog"] * 12 + [a.format(n=1) for a in alike]),
        ]
        for args, stdin, want in cases:
            with self.subTest(args=args):
                run = self.run_tool(*args, stdin=stdin)
                self.assertEqual(run.returncode, 1)
                lines = run.stderr.decode().splitlines()
                self.assertLess(len(run.stderr), 10000)
                shape = ["dialog" if l.startswith("Unhandled Error") else l for l in lines
                         if l.startswith(("Unhandled Error", "\u2026"))]
                self.assertEqual(shape, want)
                # Each copy written keeps its hint and its answer.
                self.assertEqual(sum(" -> " in l for l in lines), want.count("dialog"))
                self.assertEqual(sum(l.startswith("  answered") for l in lines),
                                 want.count("dialog"))
        # A failed read of X leaves Y unread: it keeps the last row's text.
        want = "".join(f"{r},4\r\n" for r in range(1000)) + ",4\r\n" * (ROWS - 1000)
        self.assertEqual((d / "CUT-WC.CSV").read_bytes(), want.encode())

    def test_box_repeated_without_progress_ends_the_run(self):
        """A list that is a folder (it passes the look-up, and OPEN refuses
        it), every box answered Yes: the program would ask for ever (EOF and
        INPUT # of a file not open). The 10,000th box alike with nothing read
        between is answered No (a group whose curves are all cut short asks
        up to 1,801 times a row and goes on)."""
        (self.work / "d" / "FOLDER.CSV").mkdir(parents=True)
        run = self.run_tool("--yes", stdin=b"E\nd\nFOLDER\n", timeout=120)
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"the same box came 10000 times with nothing read between", run.stderr)
        self.assertLess(len(run.stderr), 200000)  # a few groups, each summed up

    def test_control_characters_never_reach_standard_error_raw(self):
        """Escape sequences and bells in list entries and X texts (which a
        terminal would act on) are shown as \\xNN in every line."""
        d = self.work / "d"
        d.mkdir()
        for i in range(1, 5):
            xs = [str(r) for r in range(ROWS)]
            if i == 3:
                xs[4] = "4\x1b]0;owned\x07"
            write_curve(d / f"RUN_A0{i}B.CSV", [str(i)] * ROWS, xs)
        (d / "EVIL.CSV").write_bytes(b"RUN_A01A.CSV,\x1b[2J\x07GONE_A02A.CSV,RUN_A03A.CSV,RUN_A04A.CSV\r\n")
        (d / "LIST.CSV").write_bytes(b"RUN_A01A.CSV,RUN_A02A.CSV,RUN_A03A.CSV,RUN_A04A.CSV\r\n")
        err = b""
        for stdin in (b"E\nd\nEVIL\ny\nn\n", b"E\nd\nLIST\n"):
            err += self.run_tool(stdin=stdin).stderr
        self.assertNotIn(b"\x1b", err)
        self.assertNotIn(b"\x07", err)
        self.assertIn("E:\\d\\\\x1B[2J\\x07GONE_A02B.CSV", err.decode())
        self.assertIn('has "4\\x1B]0;owned\\x07"', err.decode())

    def test_huge_fields_cost_little_and_end_cleanly(self):
        """An X text of 5,000 characters is quoted in the mismatch hint by its
        first 200. A field of 200 MB is held once: under a limit of 400 MB
        of memory an X field that large is read and compared, and a Y field
        that large is written as its row's largest; under 250 MB the X field
        ends the run with the runtime's own out-of-memory error (no abort,
        status 1)."""
        d = self.work / "d"
        d.mkdir()
        xs = [str(r) for r in range(ROWS)]
        for i in range(1, 5):
            write_curve(d / f"LONGX_A0{i}B.CSV", [str(i)] * ROWS,
                        xs[:3] + ["7" * 5000] + xs[4:] if i == 2 else xs)
        (d / "LIST.CSV").write_bytes(b"LONGX_A01A.CSV,LONGX_A02A.CSV,LONGX_A03A.CSV,LONGX_A04A.CSV\r\n")
        run = self.run_tool(str(d / "LIST.CSV"), stdin=None)
        self.assertEqual(run.returncode, 1)
        err = run.stderr.decode()
        self.assertIn('LONGX_A02B.CSV has "' + "7" * 200 + '..."', err)
        self.assertLess(max(len(line) for line in err.splitlines()), 1100)

        binary = Path(EXE).read_bytes()
        if b"__asan_init" in binary or b"__tsan_init" in binary:
            return  # a sanitizer's own reservations do not fit under the limits

        def run_limited(megabytes, listing):
            limit = megabytes << 20
            return subprocess.run(
                [EXE, "--yes", str(listing)], env=self.env, stdin=subprocess.DEVNULL,
                capture_output=True, timeout=300,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))

        huge = 200 << 20
        with open(d / "LONGX_A02B.CSV", "w", newline="") as f:
            for r in range(ROWS):
                f.write(("9" * huge if r == 3 else str(r)) + f",{r}\r\n")
        proc = run_limited(400, d / "LIST.CSV")
        self.assertEqual(proc.returncode, 1, proc.stderr[-2000:])
        self.assertIn(b"X values differ at row 4", proc.stderr)
        self.assertNotIn(b"Out of memory", proc.stderr)
        proc = run_limited(250, d / "LIST.CSV")
        self.assertEqual(proc.returncode, 1, proc.stderr[-2000:])
        self.assertIn(b"Out of memory", proc.stderr)
        (d / "LONGX_A02B.CSV").unlink()

        big_y = "0" * (huge - 1) + "9"  # 9, the largest Y of its row
        for i in range(1, 5):
            write_curve(d / f"LONGY_A0{i}B.CSV", [str(i)] * 3 + [big_y if i == 1 else str(i)] +
                        [str(i)] * (ROWS - 4))
        (d / "LONGY.CSV").write_bytes(b"LONGY_A01A.CSV,LONGY_A02A.CSV,LONGY_A03A.CSV,LONGY_A04A.CSV\r\n")
        proc = run_limited(400, d / "LONGY.CSV")
        self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
        rows = [f"{r},{big_y if r == 3 else 4}\r\n" for r in range(ROWS)]
        self.assertTrue((d / "LON-WC.CSV").read_bytes() == "".join(rows).encode())

    def start_run_to_a_dialog(self, d, prefix="RUN", before=None):
        """A run whose group stops at row 1,001 (curve 4 ends early), over
        the output of an earlier run (named `prefix[:1]` + "-WC.CSV"), with
        `before(output_path)` called before it starts: returns the process,
        waiting at the dialog with 1,000 lines written."""
        d.mkdir()
        for i in range(1, 5):
            write_curve(d / f"{prefix}_A0{i}B.CSV", [f"{i}.5"] * ROWS)
        lines = (d / f"{prefix}_A04B.CSV").read_bytes().split(b"\r\n")
        (d / f"{prefix}_A04B.CSV").write_bytes(b"\r\n".join(lines[:1000]) + b"\r\n")
        # Larger than the new lines, so that none of it may show through.
        output = d / (prefix[:len(prefix) - 2] + "-WC.CSV")
        output.write_bytes(b"9,earlier run\r\n" * 4000)
        output.chmod(0o640)
        if before:
            before(output)
        (d / "LIST.CSV").write_bytes(",".join(f"{prefix}_A0{i}A.CSV" for i in range(1, 5)).encode()
                                     + b"\r\n")
        proc = subprocess.Popen([EXE], env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        proc.stdin.write(b"E\n" + d.name.encode() + b"\nLIST\n")
        proc.stdin.flush()
        seen = b""
        while b"Continue?" not in seen:
            line = proc.stderr.readline()
            self.assertTrue(line, f"no dialog; stderr: {seen!r}")
            seen += line
        self.assertIn(b"Unhandled Error #62", seen)
        return proc

    def test_lines_are_on_disk_while_a_dialog_waits(self):
        """Output lines wait in a buffer while the merge runs; when a dialog
        comes up in the middle of a group, every line before it is on disk, in
        the output's part file, and the output takes them when the run stops.
        A second run writing the same output meanwhile is refused: nothing
        of it is mixed into the first run's file."""
        d = self.work / "d"
        proc = self.start_run_to_a_dialog(d)
        want = "".join(f"{r},4.5\r\n" for r in range(1000)).encode()
        self.assertEqual((d / "R-WC.CSV.part").read_bytes(), want)
        self.assertEqual((d / "R-WC.CSV").read_bytes(), b"")
        if self.UNIX_MODES:
            self.assertEqual((d / "R-WC.CSV").stat().st_mode & 0o777, 0o640)
        second = self.run_tool("--yes", str(d / "LIST.CSV"), stdin=None)
        self.assertEqual(second.returncode, 1, second.stderr)
        self.assertIn(b"Permission denied", second.stderr)
        self.assertEqual((d / "R-WC.CSV.part").read_bytes(), want)
        proc.stdin.write(b"n\n")
        proc.stdin.close()
        proc.stderr.read()
        self.assertEqual(proc.wait(timeout=60), 1)
        self.assertEqual((d / "R-WC.CSV").read_bytes(), want)
        if self.UNIX_MODES:
            self.assertEqual((d / "R-WC.CSV").stat().st_mode & 0o777, 0o640)
        self.assertFalse((d / "R-WC.CSV.part").exists())

    def test_signal_while_a_dialog_waits_is_no_answer(self):
        """SIGTERM while a dialog waits for its answer line: status 3, the log
        says the box was not answered (not "answered No"), and the lines
        written before the dialog are the output's."""
        d = self.work / "d"
        proc = self.start_run_to_a_dialog(d)
        proc.send_signal(signal.SIGTERM)
        err = proc.stderr.read()
        self.assertEqual(proc.wait(timeout=60), 3)
        self.assertIn(b"  not answered: the run was stopped\n", err)
        self.assertNotIn(b"answered No", err)
        proc.stdin.close()
        want = "".join(f"{r},4.5\r\n" for r in range(1000)).encode()
        self.assertEqual((d / "R-WC.CSV").read_bytes(), want)

    def test_killed_run_leaves_no_cut_line_under_the_output_name(self):
        """SIGKILL (no orderly exit) while a group is half written: the output's
        name holds the emptied file, never part of a group nor the earlier
        run's output; what was written is in the part file, which the next
        run replaces."""
        d = self.work / "d"
        proc = self.start_run_to_a_dialog(d)
        proc.kill()
        proc.wait(timeout=60)
        want = "".join(f"{r},4.5\r\n" for r in range(1000)).encode()
        self.assertEqual((d / "R-WC.CSV").read_bytes(), b"")
        self.assertEqual((d / "R-WC.CSV.part").read_bytes(), want)
        write_curve(d / "RUN_A04B.CSV", ["4.5"] * ROWS)
        run = self.run_tool(str(d / "LIST.CSV"), stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual((d / "R-WC.CSV").read_bytes(),
                         "".join(f"{r},4.5\r\n" for r in range(ROWS)).encode())
        self.assertFalse((d / "R-WC.CSV.part").exists())

    def test_kill_safety_holds_where_the_part_file_name_is_taken(self):
        """Where "<output>.part" cannot be made (a folder, a link, a file with
        two names, a name past 255 bytes), the part file takes another free
        name: killed at a dialog, the output's name holds the emptied file
        and the 1,000 lines are in the part file; what held the name is
        untouched."""
        def folder(output):
            Path(f"{output}.part").mkdir()

        def link(output):
            (self.work / "elsewhere").write_bytes(b"keep")
            os.symlink(self.work / "elsewhere", f"{output}.part")

        def two_names(output):
            (self.work / "elsewhere").write_bytes(b"keep")
            os.link(self.work / "elsewhere", f"{output}.part")

        want = "".join(f"{r},4.5\r\n" for r in range(1000)).encode()
        cases = (("folder", "RUN", folder), ("link", "RUN", link),
                 ("two names", "RUN", two_names), ("long name", "L" * 246, None))
        for what, prefix, before in cases:
            with self.subTest(what):
                d = self.work / what.replace(" ", "_")
                proc = self.start_run_to_a_dialog(d, prefix, before)
                proc.kill()
                proc.wait(timeout=60)
                proc.stdin.close()
                proc.stderr.close()
                output = d / (prefix[:-2] + "-WC.CSV")
                self.assertEqual(output.read_bytes(), b"")
                parts = [p for p in d.iterdir() if p.name.endswith(".part") and p.is_file()
                         and not p.is_symlink() and p.stat().st_nlink == 1]
                self.assertEqual([p.read_bytes() for p in parts], [want])
                self.assertLessEqual(len(parts[0].name), 255)
                if before:
                    self.assertTrue(Path(f"{output}.part").is_symlink() or
                                    Path(f"{output}.part").exists())
                if (self.work / "elsewhere").exists():
                    self.assertEqual((self.work / "elsewhere").read_bytes(), b"keep")
                    (self.work / "elsewhere").unlink()

    def test_a_rerun_needs_room_for_one_copy_of_its_outputs(self):
        """On a disk with room for the outputs once and a little more, a run
        again over the same outputs merges in full, also while another
        program holds an old output open: each old output gives its room
        back before the new one is written."""
        if os.geteuid() != 0:
            self.skipTest("needs root to mount a small file system")
        disk = self.work / "disk"
        disk.mkdir()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", str(disk)],
                          capture_output=True).returncode != 0:
            self.skipTest("cannot mount a tmpfs here")
        self.addCleanup(subprocess.run, ["umount", "-l", str(disk)], capture_output=True)
        shutil.copytree(EXAMPLES / "data", disk / "data")
        run = self.run_tool(str(disk / "data" / "FILELIST.CSV"), stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        fs = os.statvfs(disk)
        used = (fs.f_blocks - fs.f_bfree) * fs.f_frsize
        # Less room left than one output takes (each is about 35 KB).
        self.assertEqual(subprocess.run(["mount", "-o", f"remount,size={used + 16384}", str(disk)],
                                        capture_output=True).returncode, 0)
        held = [open(disk / "data" / want.name, "rb") for want in (EXAMPLES / "expected").iterdir()]
        try:
            for attempt in range(3):
                run = self.run_tool(str(disk / "data" / "FILELIST.CSV"), stdin=None)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr, b"")
                for want in sorted((EXAMPLES / "expected").iterdir()):
                    self.assertEqual((disk / "data" / want.name).read_bytes(), want.read_bytes())
                self.assertEqual(sorted(p.name for p in (disk / "data").glob("*.part")), [])
        finally:
            for f in held:
                f.close()

    def test_outputs_reach_the_disk_before_they_take_their_names(self):
        """Each output's part file is synced before it is renamed over the
        output, and the folder after (seen with strace): a power cut leaves
        the old output or the whole new one."""
        if not shutil.which("strace"):
            self.skipTest("strace is not installed")
        self.copy_examples()
        log = self.work / "trace"
        run = subprocess.run(["strace", "-f", "-qq", "-y", "-o", str(log), "-e",
                              "trace=fdatasync,fsync,rename", EXE,
                              str(self.work / "data" / "FILELIST.CSV")],
                             env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        if run.returncode != 0 and b"ptrace" in run.stderr:
            self.skipTest(f"strace cannot trace here: {run.stderr!r}")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_example_outputs()
        order = []  # ("sync", path) and ("rename", new name), in the order they began
        for line in log.read_text().splitlines():
            if m := re.search(r"(?:fdatasync|fsync)\(\d+<([^>]*)>", line):
                order.append(("sync", m.group(1)))
            elif m := re.search(r'rename\("[^"]*", "([^"]*)"', line):
                order.append(("rename", m.group(1)))
        for want in sorted((EXAMPLES / "expected").iterdir()):
            output = str(self.work / "data" / want.name)
            renamed = order.index(("rename", output))
            synced = [i for i, (kind, path) in enumerate(order)
                      if kind == "sync" and path.startswith(output) and path.endswith(".part")]
            self.assertTrue(synced and synced[0] < renamed, order)
            self.assertIn(("sync", str(self.work / "data")), order[renamed + 1:], order)

    def test_a_transcript_that_cannot_be_written_ends_the_run(self):
        """Standard output on a full disk, or a pipe whose reader has gone:
        one line on standard error, status 1, and the orderly exit closes
        the outputs with whole lines."""
        self.copy_examples()
        with open("/dev/full", "wb") as full:
            run = subprocess.run([EXE, str(self.work / "data" / "FILELIST.CSV")], env=self.env,
                                 stdin=subprocess.DEVNULL, stdout=full, stderr=subprocess.PIPE,
                                 timeout=120)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.decode(), "wcmerge: cannot write the transcript to standard "
                                              "output: No space left on device\n")

        # Enough groups that the run is still merging when the reader goes,
        # however late this process is scheduled.
        d = self.work / "long"
        make_groups(d, 1000)
        proc = subprocess.Popen([EXE, str(d / "LIST.CSV")], env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        seen = b""
        while b"G0005-WC.CSV\n" not in seen:
            line = proc.stdout.readline()
            self.assertTrue(line, f"the transcript ended early: {seen!r}")
            seen += line
        proc.stdout.close()
        err = proc.stderr.read()
        self.assertEqual(proc.wait(timeout=120), 1)
        self.assertEqual(err.decode(), "wcmerge: cannot write the transcript to standard output: "
                                       "Broken pipe\n")
        outputs = list(d.glob("*-WC.CSV"))
        self.assertLess(len(outputs), 1000)
        for f in outputs:
            data = f.read_bytes()
            self.assertTrue(data == b"" or data.endswith(b"\r\n"), f.name)

    def test_each_question_is_shown_before_its_answer_is_read(self):
        """wcmerge --script | cat: a prompt without a line end reaches
        standard output before the host waits for its answer."""
        proc = subprocess.Popen([EXE, "--script"], env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            for question, answer in (("(e.g., C)? ", b"E\n"), ("\n? ", b"data\n")):
                self.assertTrue(read_until(proc.stdout, question.encode(), 60).endswith(
                    question.encode()), question)
                proc.stdin.write(answer)
                proc.stdin.flush()
            proc.stdin.close()
            self.assertEqual(proc.wait(timeout=60), 3)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()
            proc.stderr.close()

    def test_end_of_input_at_a_prompt_is_status_3(self):
        run = self.run_tool(stdin=b"E\n")
        self.assertEqual(run.returncode, 3)
        self.assertIn(b"standard input ended", run.stderr)

    def test_usage_errors_are_status_2_and_help_opens_nothing(self):
        cases = [(["--bogus"], "unknown option --bogus"),
                 (["--window", "--script"], "choose one"),
                 (["a.txt"], "must end in .CSV"),
                 (["A.CSV", "B.CSV"], "only one list file"),
                 (["--terminal", "--strict"], "--strict is for scripted runs"),
                 (["--yes=no"], "--yes takes no value"),
                 (["--strict=1", "A.CSV"], "--strict takes no value")]
        for args, text in cases:
            with self.subTest(args=args):
                run = self.run_tool(*args)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"")
                self.assertEqual(len(run.stderr.decode().splitlines()), 1)
                self.assertIn(text, run.stderr.decode())
        run = self.run_tool("--help", stdin=None)
        self.assertEqual(run.returncode, 0)
        for text in ("--window", "--terminal", "--script", "--yes", "--strict", "LIST.CSV",
                     "WCMERGE_DRIVE_", "Exit status"):
            self.assertIn(text, run.stdout.decode())
        run = self.run_tool("--version", stdin=None)
        self.assertEqual(run.returncode, 0)
        self.assertRegex(run.stdout.decode(), r"^wcmerge \d+\.\d+\.\d+\n$")
        for args in (["--help"], ["--version"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                run = subprocess.run([EXE, *args], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=full, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(run.returncode, 1)
                self.assertIn(b"cannot write to standard output", run.stderr)

    def test_double_dash_ends_the_options(self):
        """After "--" an argument starting with "-" is the list file, for
        the merge and for the report; the report shows its usage with
        --help and -h."""
        d = self.work / "d"
        d.mkdir()
        for i in range(1, 5):
            write_curve(d / f"RUN_A0{i}B.CSV", [str(i)] * ROWS)
        (d / "-L.CSV").write_bytes(b"RUN_A01A.CSV,RUN_A02A.CSV,RUN_A03A.CSV,RUN_A04A.CSV\r\n")
        os.chdir(d)
        run = self.run_tool("--", "-L.CSV", stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("W:\\d\\-L.CSV\n", run.stdout.decode())
        self.assertEqual((d / "R-WC.CSV").read_bytes(),
                         "".join(f"{r},4\r\n" for r in range(ROWS)).encode())
        run = self.run_tool("report", "--", "-L.CSV", stdin=None)
        # The page is written; X 0 has no place on a logarithmic axis, so
        # the group is not shown (status 4).
        self.assertEqual(run.returncode, 4, run.stderr)
        self.assertTrue((d / "-L-report.html").exists())
        for option in ("--help", "-h"):
            with self.subTest(option=option):
                run = self.run_tool("report", option, stdin=None)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr, b"")
                out = run.stdout.decode()
                self.assertTrue(out.startswith("Usage: wcmerge report LIST.CSV"), out)
                for text in ("--limit", "--output", "Exit status"):
                    self.assertIn(text, out)

    def test_a_front_end_that_cannot_open_says_why(self):
        cases = [(["--window"], "cannot open the X display"),
                 (["--terminal"], "needs a terminal"),
                 # Neither forced: the reason, and what to use instead.
                 ([], "no X display can be opened and standard input is not a terminal; "
                      "to run without a screen use --script")]
        for args, text in cases:
            with self.subTest(args=args):
                run = self.run_tool(*args, stdin=None)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(len(run.stderr.decode().splitlines()), 1)
                self.assertIn(text, run.stderr.decode())

    def test_stop_signals_close_files_with_whole_lines(self):
        """A signal during a long merge: status 3, the orderly exit ran (the
        transcript is finished), every line already written is whole."""
        d = self.work / "long"
        make_groups(d, 300)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                for f in d.glob("*-WC.CSV"):
                    f.unlink()
                proc = subprocess.Popen([EXE, str(d / "LIST.CSV")], env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
                # The transcript names the sixth output once it is open.
                shown = read_until(proc.stdout, b"G0005-WC.CSV\n", 60)
                proc.send_signal(sig)
                rest, _ = proc.communicate(timeout=60)
                out = shown + rest
                self.assertEqual(proc.returncode, 3)
                self.assertIn(b"G0005-WC.CSV\n", out)
                for f in d.glob("*-WC.CSV"):
                    data = f.read_bytes()
                    self.assertTrue(data == b"" or data.endswith(b"\r\n"), f.name)

    def test_answer_lines_of_any_length(self):
        """An answer line of 20 MB is taken as INPUT takes typing: its first
        255 characters, at once, with the rest dropped as it is read."""
        self.copy_examples()
        run = self.run_tool(stdin=b"E\n" + b"d" * 20_000_000 + b"\nFILELIST\nn\n", timeout=300)
        self.assertEqual(run.returncode, 1, run.stderr[-2000:])
        out = run.stdout.decode()
        self.assertIn("\n? " + "d" * 255 + "\n", out)
        self.assertIn("E:\\" + "d" * 255 + "\\FILELIST.CSV\n", out)
        self.assertIn(b"cannot read the list file E:\\" + b"d" * 255 + b"\\FILELIST.CSV: "
                      b"No such file or directory\n", run.stderr)

    def test_signal_during_start_up_is_status_3(self):
        """A signal that comes before the program's handler is in place (here
        held back from the very start, so that it is sure to come that early)
        is handled once start-up installs the handler: status 3 with whole
        lines, never the default death by signal or a run that goes on."""
        self.copy_examples()
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                proc = subprocess.Popen(
                    [EXE, str(self.work / "data" / "FILELIST.CSV")], env=self.env,
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_BLOCK, {sig}))
                proc.send_signal(sig)
                out, err = proc.communicate(timeout=60)
                self.assertEqual(proc.returncode, 3, err)
                for f in (self.work / "data").glob("*-WC.CSV"):
                    data = f.read_bytes()
                    self.assertTrue(data == b"" or data.endswith(b"\r\n"), f.name)
                    f.unlink()

    def test_many_groups_piped(self):
        """200 groups through a pipe (fewer in slow builds: WCMERGE_TEST_GROUPS);
        the time is printed, never asserted."""
        groups = int(os.environ.get("WCMERGE_TEST_GROUPS", "200"))
        d = self.work / "many"
        make_groups(d, groups)
        started = time.monotonic()
        run = self.run_tool(stdin=b"E\nmany\nLIST\n", timeout=600)
        took = time.monotonic() - started
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        self.assertEqual(len(list(d.glob("*-WC.CSV"))), groups)
        print(f"\n{groups} groups through the script host: {took:.2f} s", file=sys.stderr)


def read_until(stream, text, timeout_s):
    """The bytes read from a pipe up to and including `text`; what was read
    when the pipe ends or `timeout_s` passes first."""
    got = b""
    deadline = time.monotonic() + timeout_s
    while text not in got:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            break
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            break
        got += chunk
    return got


def make_groups(d, groups):
    """`groups` groups of four curves, hard links of four files."""
    d.mkdir()
    for i in range(4):
        write_curve(d / f"c{i}", [f"{(r * 7 + i * 13) % 97 - 40}.{i}" for r in range(ROWS)])
    entries = []
    for g in range(groups):
        for i in range(4):
            name = f"G{g:04d}_RN_P{i}"
            os.link(d / f"c{i}", d / f"{name}B.CSV")
            entries.append(f"{name}A.CSV")
    (d / "LIST.CSV").write_text("\r\n".join(",".join(entries[k:k + 4])
                                            for k in range(0, len(entries), 4)) + "\r\n")


if __name__ == "__main__":
    EXE = str(Path(sys.argv.pop(1)).resolve())
    unittest.main(verbosity=2)
