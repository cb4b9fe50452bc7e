#!/usr/bin/env python3
"""Scripted runs of the Windows wcmerge.exe under Wine: the Linux scripted
runs that hold on Windows (the example byte for byte, dialog answers, the
X mismatch, --yes, a list argument, a folder named with umlauts) through
the same test code, with Linux
paths given as Wine's Z: drive; then what is Windows's own: a list argument
as a Windows path, a drive letter that is a real (Wine) drive, an output
held open by another program without sharing, and the terminal front end's
refusal; answers typed at Wine's console (in a tmux pane, keys sent as a
user types them); Windows words and CR LF line ends in what the tool
writes; and the pair of programs: wcmerge.com for consoles (every run here
but the desktop class's goes through it), wcmerge.exe for the desktop,
whose runs without standard streams write to the log.

    windows_scripted_test.py WCMERGE_COM WCMERGE_EXE START_BARE_EXE HOLD_FILE_EXE
                             FAKE_TOOL_EXE [unittest options]

WINEPREFIX names the Wine prefix to run in.
"""
import os
import re
import shlex
import shutil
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
FAKE_TOOL = None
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

    def run_tool(self, *args, stdin=b"", timeout=120):
        """A transcript ends every line with CR LF on Windows: checked here,
        then given to the Linux tests' expectations with LF."""
        run = super().run_tool(*args, stdin=stdin, timeout=timeout)
        if not {"--help", "--version", "envelope", "report"} & set(args):
            self.assertIsNone(re.search(rb"(?<!\r)\n", run.stdout),
                              f"a transcript line without its CR: {run.stdout[-300:]!r}")
            run.stdout = run.stdout.replace(b"\r\n", b"\n")
        return run

    def map_drive(self, folder):
        """A free drive letter linked to `folder` in the prefix's dosdevices
        (a drive the user mapped); removed at the test's end."""
        prefix = Path(os.environ["WINEPREFIX"])
        for letter in "rstuv":
            link = prefix / "dosdevices" / f"{letter}:"
            if not os.path.lexists(link):
                link.symlink_to(folder)
                self.addCleanup(link.unlink)
                return letter.upper()
        self.fail("no free drive letter in the prefix")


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
        letter = self.map_drive(self.work)
        self.env.pop("WCMERGE_DRIVE_E")
        run = self.run_tool(stdin=f"{letter}\ndata\nFILELIST\n".encode())
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(f"{letter}:\\data\\FILELIST.CSV\n", run.stdout.decode())
        self.assert_example_outputs()
        # A curve missing there: the hint names its path once, the drive's
        # path being the name itself (no "NAME -> NAME").
        (self.work / "data" / "CHARGER_RE_VERT_POS03B.CSV").unlink()
        run = self.run_tool(stdin=f"{letter}\ndata\nFILELIST\nno\n".encode())
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn(f"\nwcmerge: {letter}:\\data\\CHARGER_RE_VERT_POS03B.CSV\n",
                      run.stderr.decode())
        self.assertNotIn(" -> ", run.stderr.decode())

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
        self.assertIn(b"G0002-WC.CSV\r\n", out)
        self.assertTrue(out.endswith(b"\r\n"), out[-200:])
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
        # The hint says why: another program has the file.
        self.assertIn(f"\nwcmerge: E:\\data\\CHARGER_RE_HORIZ-WC.CSV -> {windows_path(held)}: in "
                      "use by another program; close it there and run again\n",
                      run.stderr.decode())
        self.assertIn("answered No", run.stderr.decode())
        self.assertEqual(held.read_bytes(), b"theirs\r\n")
        self.assertFalse((self.work / "data" / "CHARGER_RE_VERT-WC.CSV").exists())
        self.assertEqual(list((self.work / "data").glob("*.part")), [])


class ConsoleTyping(WineRun):
    """wcmerge.com --script in Wine's console, in a tmux pane of its own:
    keys are sent as a user types them, and the pane shows what the user
    sees. Each answer is read only after its question is on the screen,
    with the console's line editing (Backspace), and shown once: the
    console's echo is the answer, the transcript does not repeat it. A box
    takes its answer from a typed line too."""

    def setUp(self):
        super().setUp()
        if shutil.which("tmux") is None:
            self.fail("tmux is needed (apt-get install tmux)")
        self.socket = f"wcmerge-console-{os.getpid()}"
        self.addCleanup(subprocess.run, ["tmux", "-L", self.socket, "kill-server"],
                        capture_output=True)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, check=True, timeout=60).stdout.decode()

    def screen(self):
        """The pane's text without the blank lines above and below it and
        tmux's own line on the ended run."""
        lines = [line for line in self.tmux("capture-pane", "-p", "-t", "run").split("\n")
                 if not line.startswith("Pane is dead")]
        while lines and lines[-1] == "":
            lines.pop()
        while lines and lines[0] == "":
            lines.pop(0)
        return "\n".join(lines) + "\n"

    def wait_for_screen(self, last_lines):
        """Until the screen ends with `last_lines` (whole lines, trailing
        blanks dropped, as the pane shows them)."""
        deadline = time.monotonic() + 120
        while True:
            screen = self.screen()
            if ("\n" + screen).endswith("\n" + last_lines + "\n"):
                return screen
            self.assertLess(time.monotonic(), deadline, f"waiting for {last_lines!r}:\n{screen}")
            time.sleep(0.05)

    def start(self, *args):
        """wcmerge.com with `args` in the pane (wide enough that no line
        wraps), its status shown after it."""
        env = [f"-e{k}={v}" for k, v in self.env.items()
               if k.startswith(("WINE", "WCMERGE_")) and k != "WINELOADERNOEXEC"]
        command = " ".join(shlex.quote(a) for a in (WINE, EXE, *args))
        self.tmux("start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";",
                  "new-session", "-d", "-s", "run", "-x", "200", "-y", "40",
                  "-c", str(self.work), *env, f"{command}; echo \"[status $?]\"")

    def test_typed_answers_merge_the_example(self):
        self.copy_examples()
        self.start("--script")
        self.wait_for_screen("Enter disk letter for the system data (e.g., C)?")
        # Typed with a slip, taken back with Backspace.
        self.tmux("send-keys", "-t", "run", "Ex", "BSpace", "Enter")
        self.wait_for_screen("Output files will appear in this folder.\n?")
        self.tmux("send-keys", "-t", "run", "data", "Enter")
        self.wait_for_screen(".CSV file name extension is implied.\n?")
        self.tmux("send-keys", "-t", "run", "FILELIST", "Enter")
        screen = self.wait_for_screen("[status 0]")
        want = linux.PROMPTS.format(drive="E", folder="data", name="FILELIST") + (
            "CHARGER_RE_HORIZ-WC.CSV\nCHARGER_RE_VERT-WC.CSV\nMOTORDRIVE_RE_HORIZ-WC.CSV\n"
            "\nPress any key to continue\n[status 0]\n")
        self.assertEqual(screen, "\n".join(line.rstrip(" ") for line in want.split("\n"))
                         .lstrip("\n"))
        self.assert_example_outputs()

    def test_a_box_is_answered_by_the_typed_line(self):
        """A list named on the command line, a curve missing: the box's copy
        and hint, then the typed "n" (shown once, by the console) answers
        No."""
        self.copy_examples()
        (self.work / "data" / "CHARGER_RE_VERT_POS03B.CSV").unlink()
        self.start(windows_path(self.work / "data" / "FILELIST.CSV"))
        hint = (f"wcmerge: W:\\data\\CHARGER_RE_VERT_POS03B.CSV -> "
                f"{windows_path(self.work / 'data' / 'CHARGER_RE_VERT_POS03B.CSV')}")
        self.wait_for_screen(hint)  # the box's copy, then its hint
        self.tmux("send-keys", "-t", "run", "n", "Enter")
        screen = self.wait_for_screen("[status 1]")
        self.assertTrue(screen.endswith(
            "CHARGER_RE_HORIZ-WC.CSV\nUnhandled Error #53\n  Line: 59 (in main module)\n"
            f"  File not found\n  Continue?\n{hint}\nn\n  answered No\n[status 1]\n"), screen)


class WindowsWords(WineRun):
    """What the tool writes on Windows: text with CR LF line ends (the
    envelope's curves; transcripts are checked in every run above), and
    lines that name what a Windows user has or installs."""

    def test_envelope_writes_cr_lf(self):
        """The largest Y of each X, worked out by hand: 1,6 2,7 3,4; each
        line ended CR LF, to standard output and to a file alike, from
        curves with LF and CR LF line ends."""
        (self.work / "a.csv").write_bytes(b"1,5\n2,7\n3,1\n")
        (self.work / "b.csv").write_bytes(b"1,6\r\n2,2\r\n3,4\r\n")
        want = b"1,6\r\n2,7\r\n3,4\r\n"
        run = self.run_tool("envelope", str(self.work / "a.csv"), str(self.work / "b.csv"),
                            stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, want)
        run = self.run_tool("envelope", str(self.work / "a.csv"), str(self.work / "b.csv"),
                            "-o", str(self.work / "worst.csv"), stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual((self.work / "worst.csv").read_bytes(), want)

    def test_report_help_names_windows_programs(self):
        run = self.run_tool("report", "--help", stdin=None)
        self.assertEqual(run.returncode, 0, run.stderr)
        text = run.stdout.decode()
        self.assertIn("nothing is changed. Needs gnuplot for Windows (its bin\n"
                      "folder on the PATH).\n", text)
        self.assertIn("  --pdf                 also print the page to a PDF beside it (same name,\n"
                      "                        .pdf), one group per page, with Microsoft Edge\n"
                      "                        (part of Windows 10 and 11) or Google Chrome\n"
                      "  --paper a4|letter ", text)
        for linux_word in ("apt-get", "Chromium"):
            self.assertNotIn(linux_word, text)

    def test_pdf_prints_with_edge_or_chrome(self):
        """--pdf runs the browser found where Windows installs it (a fake
        that records its arguments and writes the PDF) or where its App
        Paths entry says, Edge before Chrome; with neither, the page stays
        and the line says what to install."""
        prefix = Path(os.environ["WINEPREFIX"]) / "drive_c"
        local = next(u for u in (prefix / "users").glob("*/AppData/Local")
                     if u.parent.parent.name != "Public")
        edge = prefix / "Program Files (x86)" / "Microsoft" / "Edge" / "Application" / "msedge.exe"
        chrome = local / "Google" / "Chrome" / "Application" / "chrome.exe"
        bin_dir = self.work / "bin"
        bin_dir.mkdir()
        shutil.copy(FAKE_TOOL, bin_dir / "gnuplot.exe")
        self.env["WINEPATH"] = windows_path(bin_dir)
        args_file = self.work / "args.txt"
        self.env["WC_FAKE_ARGS"] = windows_path(args_file)
        folder = self.work / "Lab 1"
        shutil.copytree(linux.EXAMPLES / "data", folder)
        page = folder / "FILELIST-report.html"
        pdf = folder / "FILELIST-report.pdf"
        # Elsewhere, found only through the App Paths entry that names it.
        registered = self.work / "Edge elsewhere" / "msedge.exe"
        app_paths = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe"
        cases = (("Edge and Chrome", (edge, chrome), b"%PDF-1.4 msedge.exe\n"),
                 ("Chrome alone", (chrome,), b"%PDF-1.4 chrome.exe\n"),
                 ("Edge by App Paths, and Chrome", (registered, chrome), b"%PDF-1.4 msedge.exe\n"),
                 ("neither", (), None))
        for what, installed, want_pdf in cases:
            with self.subTest(what):
                pdf.unlink(missing_ok=True)
                for program in installed:
                    program.parent.mkdir(parents=True, exist_ok=True)
                    shutil.copy(FAKE_TOOL, program)
                if registered in installed:
                    subprocess.run([WINE, "reg", "add", app_paths, "/ve", "/d",
                                    windows_path(registered), "/f"], env=self.env,
                                   stdin=subprocess.DEVNULL, capture_output=True, check=True,
                                   timeout=120)
                try:
                    run = self.run_tool("report", str(folder / "FILELIST.CSV"), "--pdf",
                                        stdin=None)
                finally:
                    for program in installed:
                        program.unlink()
                    if registered in installed:
                        subprocess.run([WINE, "reg", "delete", app_paths, "/f"], env=self.env,
                                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
                if want_pdf is None:
                    self.assertEqual(run.returncode, 1, run.stderr)
                    self.assertEqual(run.stderr.decode(),
                                     "wcmerge report: the page was written, but --pdf needs "
                                     "Microsoft Edge or Google Chrome and neither was found; "
                                     "install one of them (Edge comes with Windows 10 and 11)\n")
                    self.assertFalse(pdf.exists())
                    continue
                # The fake gnuplot draws no plot, so the groups are not
                # shown: the page and the PDF are written, with status 4.
                self.assertEqual(run.returncode, 4, run.stderr)
                self.assertEqual(run.stdout.decode().splitlines(),
                                 [windows_path(page), windows_path(pdf)])
                self.assertEqual(pdf.read_bytes(), want_pdf)
                args = args_file.read_text().splitlines()
                self.assertEqual(args[0], "--headless")
                self.assertIn("--no-pdf-header-footer", args)
                # Printed into its own new profile folder, not into the file
                # that this process holds open.
                profile = [a for a in args if a.startswith("--user-data-dir=")]
                self.assertEqual(len(profile), 1, args)
                self.assertIn("--print-to-pdf=" + profile[0].split("=", 1)[1] + "\\page.pdf",
                              args)
                self.assertEqual(args[-1], "file:///Z:" + str(page).replace(" ", "%20"))
                pdf.unlink()
                args_file.unlink()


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
    FAKE_TOOL = str(Path(sys.argv.pop(1)).resolve())
    linux.EXE = WRAPPER
    unittest.main(verbosity=2)
