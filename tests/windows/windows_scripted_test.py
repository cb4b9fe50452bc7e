#!/usr/bin/env python3
"""Scripted runs of the Windows wcmerge.exe under Wine: the Linux scripted
runs that hold on Windows (the example byte for byte, dialog answers, the
X mismatch, --yes, a list argument, a folder named with umlauts) through
the same test code, with Linux
paths given as Wine's Z: drive; then what is Windows's own: a list argument
as a Windows path, a drive letter that is a real (Wine) drive, an output
held open by another program without sharing, and the terminal front end's
refusal; and the pair of programs: wcmerge.com for consoles (every run
here but the last class's goes through it), wcmerge.exe for the desktop,
whose runs without standard streams write to the log.

    windows_scripted_test.py WCMERGE_COM WCMERGE_EXE START_BARE_EXE HOLD_FILE_EXE
                             [unittest options]

WINEPREFIX names the Wine prefix to run in.
"""
import os
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "hosts" / "script"))
import script_host_test as linux  # noqa: E402

EXE = None
GUI_EXE = None
START_BARE = None
HOLD = None
WINE = os.environ.get("WC_WINE", "wine")
# wcmerge.exe through wine, Linux paths turned into Z: paths: what the
# Linux tests start as wcmerge.
WRAPPER = str(Path(__file__).resolve().parent / "wine_wcmerge.sh")


def windows_path(path):
    """A Linux path as Wine's Z: drive shows it."""
    return "Z:" + str(path).replace("/", "\\")


class WineRun(linux.Scripted):
    """A scripted run through wine; the Linux tests are taken one by one."""
    UNIX_MODES = False

    def setUp(self):
        super().setUp()
        self.env["WCMERGE_DRIVE_E"] = windows_path(self.work)
        self.env["WC_WINDOWS_EXE"] = EXE
        self.env.setdefault("WINEDEBUG", "-all")

    def tearDown(self):
        os.chdir("/")  # not the folder about to go: wine's launcher needs its working directory
        super().tearDown()


# Only these run here: the others need Linux itself (SIGTERM and SIGHUP,
# /dev/full, symbolic links, memory limits, the X display and the terminal).
KEEP = {"test_piped_answers_merge_the_example", "test_list_argument_answers_the_prompts",
        "test_dialog_answers_come_from_the_next_lines", "test_yes_answers_every_dialog",
        "test_missing_list_file_is_named", "test_merge_rules_and_x_mismatch",
        "test_each_question_is_shown_before_its_answer_is_read",
        "test_end_of_input_at_a_prompt_is_status_3",
        "test_lines_are_on_disk_while_a_dialog_waits",
        "test_killed_run_leaves_no_cut_line_under_the_output_name",
        "test_a_list_saved_with_a_byte_order_mark_merges",
        "test_folder_with_letters_beyond_ascii"}
for name in [n for n in dir(linux.Scripted) if n.startswith("test_")]:
    setattr(WineRun, name, None)


class LinuxRunsOnWindows(WineRun):
    pass


for name in KEEP:
    setattr(LinuxRunsOnWindows, name, getattr(linux.Scripted, name))


class WindowsOwn(WineRun):
    def test_version_help_and_terminal_refusal(self):
        run = self.run_tool("--version", stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertRegex(run.stdout.decode(), r"^wcmerge \d+\.\d+\.\d+\n$")
        # The help speaks of Windows: its paths, its drives, its stop keys.
        run = self.run_tool("--help", stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        help_text = run.stdout.decode()
        self.assertTrue(help_text.startswith(
            "Usage: wcmerge [--window | --script] [--yes] [--strict] [LIST.CSV]\n"), help_text)
        for text in ("at this Windows path (C:\\Lab\\LIST.CSV", "set WCMERGE_DRIVE_W=D:\\Lab",
                     "3  stopped by Ctrl+C, Ctrl+Break",
                     "to %LOCALAPPDATA%\\wcmerge\\wcmerge.log, emptied at each such start"):
            self.assertIn(text, help_text)
        for text in ("Linux path", "X display", "root folder /"):
            self.assertNotIn(text, help_text)
        run = self.run_tool("--terminal", stdin=None)
        self.assertEqual(run.returncode, 2)
        self.assertEqual(run.stderr.decode(),
                         "wcmerge: --terminal is a Linux front end; on Windows run wcmerge in "
                         "its window, or --script\n")

    def test_drive_c_set_to_wines_root(self):
        """WCMERGE_DRIVE_C=Z:\\ makes C: the Linux root, as it is on Linux:
        the answers a Linux run takes (C, the folder's absolute path)
        merge the example with the Linux run's transcript."""
        self.copy_examples()
        self.env.pop("WCMERGE_DRIVE_E")
        self.env["WCMERGE_DRIVE_C"] = "Z:\\"
        folder = str(self.work / "data").lstrip("/").replace("/", "\\")
        run = self.run_tool(stdin=f"C\n{folder}\nFILELIST\n".encode())
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, b"")
        self.assert_example_outputs()
        want = linux.PROMPTS.format(drive="C", folder=folder, name="FILELIST") + (
            "CHARGER_RE_HORIZ-WC.CSV\nCHARGER_RE_VERT-WC.CSV\nMOTORDRIVE_RE_HORIZ-WC.CSV\n"
            "\nPress any key to continue\n")
        self.assertEqual(run.stdout.decode(), want)

    def test_list_argument_as_a_windows_path(self):
        """Absolute with a drive and backslashes, in another case than the
        file, and relative with "..": the outputs land next to the list."""
        self.copy_examples()
        (self.work / "other").mkdir()
        for arg, cwd in ((windows_path(self.work / "data" / "filelist.csv"), self.work),
                         ("..\\data\\FILELIST.CSV", self.work / "other")):
            with self.subTest(arg=arg):
                os.chdir(cwd)
                run = self.run_tool(arg, stdin=None)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn("W:\\data\\", run.stdout.decode())
                self.assert_example_outputs()
                for f in (self.work / "data").glob("*-WC.CSV"):
                    f.unlink()

    def test_drive_letter_mapped_in_dosdevices(self):
        """A drive the user mapped (a link in the prefix's dosdevices) is a
        real drive: no WCMERGE_DRIVE_ setting is needed."""
        self.copy_examples()
        prefix = Path(os.environ["WINEPREFIX"])
        link = None
        for letter in "rstuv":
            candidate = prefix / "dosdevices" / f"{letter}:"
            if not os.path.lexists(candidate):
                link = candidate
                break
        self.assertIsNotNone(link, "no free drive letter in the prefix")
        link.symlink_to(self.work)
        try:
            letter = link.name[0].upper()
            self.env.pop("WCMERGE_DRIVE_E")
            run = self.run_tool(stdin=f"{letter}\ndata\nFILELIST\n".encode())
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn(f"{letter}:\\data\\FILELIST.CSV\n", run.stdout.decode())
            self.assert_example_outputs()
        finally:
            link.unlink()

    def test_ctrl_c_ends_the_run_with_whole_lines(self):
        """Ctrl+C (Wine turns SIGINT into the console's Ctrl+C event) during a
        long merge: status 3, the transcript finished, every output whole."""
        d = self.work / "long"
        linux.make_groups(d, 200)
        proc = subprocess.Popen([WRAPPER, str(d / "LIST.CSV")], env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        deadline = time.monotonic() + 120
        while not (d / "G0003-WC.CSV").exists() and time.monotonic() < deadline:
            time.sleep(0.01)
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=120)
        self.assertEqual(proc.returncode, 3, err)
        self.assertIn(b"G0002-WC.CSV\n", out)
        self.assertTrue(out.endswith(b"\n"), out[-200:])
        self.assertFalse((d / "G0199-WC.CSV").exists(), "the run was not stopped")
        for f in d.glob("*-WC.CSV"):
            data = f.read_bytes()
            self.assertTrue(data == b"" or data.endswith(b"\r\n"), f.name)

    def test_output_held_open_without_sharing_is_error_70(self):
        """Another program holds the first output open and shares nothing:
        its OPEN fails with #70, the file keeps its bytes, and no is
        answered: the run ends with nothing else lost."""
        self.copy_examples()
        held = self.work / "data" / "CHARGER_RE_HORIZ-WC.CSV"
        held.write_bytes(b"theirs\r\n")
        holder = subprocess.Popen([WINE, HOLD, windows_path(held)], env=self.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            run = self.run_tool(stdin=b"E\ndata\nFILELIST\nno\n")
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertIn("Unhandled Error #70", run.stderr.decode())
        self.assertIn("answered No", run.stderr.decode())
        self.assertEqual(held.read_bytes(), b"theirs\r\n")
        self.assertFalse((self.work / "data" / "CHARGER_RE_VERT-WC.CSV").exists())
        self.assertEqual(list((self.work / "data").glob("*.part")), [])


def pe_subsystem(path):
    """The Subsystem field of a PE file's optional header: 2 for a window
    program, 3 for a console program."""
    data = Path(path).read_bytes()
    pe = int.from_bytes(data[0x3C:0x40], "little")
    assert data[pe:pe + 4] == b"PE\0\0", path
    optional = pe + 24
    return int.from_bytes(data[optional + 68:optional + 70], "little")


class DesktopProgram(WineRun):
    """wcmerge.exe started as the Start menu and Explorer start it: no
    console and no standard streams (tests/windows/start_bare.cpp). What it
    would write there goes to %LOCALAPPDATA%\\wcmerge\\wcmerge.log, emptied
    at each such start."""

    def log(self):
        logs = list(Path(os.environ["WINEPREFIX"]).glob(
            "drive_c/users/*/AppData/Local/wcmerge/wcmerge.log"))
        self.assertEqual(len(logs), 1, logs)
        return logs[0].read_bytes()

    def start_bare(self, *args):
        return subprocess.run([WINE, START_BARE, GUI_EXE, *args], env=self.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)

    def test_window_program_and_console_program(self):
        """wcmerge.exe is a window program (no console opens beside it),
        wcmerge.com, which cmd.exe and PowerShell start for "wcmerge", a
        console one; both are the same wcmerge."""
        self.assertEqual(pe_subsystem(GUI_EXE), 2)
        self.assertEqual(pe_subsystem(EXE), 3)
        self.assertEqual(Path(GUI_EXE).with_suffix(".com"), Path(EXE))
        for program in (EXE, GUI_EXE):
            run = subprocess.run([WINE, program, "--version"], env=self.env,
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertRegex(run.stdout.decode(), r"^wcmerge \d+\.\d+\.\d+\n$")

    def test_runs_without_standard_streams_write_the_log(self):
        """Without standard streams nothing fails for lack of them: the
        statuses stay, and the lines go to the log (CR LF, a text file),
        each start's own."""
        run = self.start_bare("--version")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertRegex(self.log().decode(), r"^wcmerge \d+\.\d+\.\d+\r\n$")
        run = self.start_bare("--bogus")
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertEqual(self.log(), b"wcmerge: unknown option --bogus "
                                     b"(wcmerge --help shows the usage)\r\n")
        # A list dropped on wcmerge.exe: merged, its transcript in the log.
        self.copy_examples()
        run = self.start_bare(windows_path(self.work / "data" / "FILELIST.CSV"))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_example_outputs()
        log = self.log().decode()
        self.assertTrue(log.endswith("MOTORDRIVE_RE_HORIZ-WC.CSV\r\n\r\n"
                                     "Press any key to continue\r\n"), log[-300:])
        self.assertNotIn("wcmerge: --bogus", log)


SERVER = str(Path(__file__).resolve().parent / "wine_server.sh")


def setUpModule():
    # ctest starts the Wine server once for all the Windows tests
    # (WC_WINE_SERVER_UP); run directly, the test starts its own.
    if not os.environ.get("WC_WINE_SERVER_UP"):
        subprocess.run([SERVER, "start"], stdin=subprocess.DEVNULL, check=True)


def tearDownModule():
    if not os.environ.get("WC_WINE_SERVER_UP"):
        subprocess.run([SERVER, "stop"], stdin=subprocess.DEVNULL)


if __name__ == "__main__":
    EXE = str(Path(sys.argv.pop(1)).resolve())
    GUI_EXE = str(Path(sys.argv.pop(1)).resolve())
    START_BARE = str(Path(sys.argv.pop(1)).resolve())
    HOLD = str(Path(sys.argv.pop(1)).resolve())
    linux.EXE = WRAPPER
    unittest.main(verbosity=2)
