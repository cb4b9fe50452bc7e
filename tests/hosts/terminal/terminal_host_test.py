#!/usr/bin/env python3
"""The real wcmerge in a real terminal: tmux runs it, send-keys types,
capture-pane reads the screen. Outputs are compared byte for byte and the
exit code is read from the shell that ran the program.

    terminal_host_test.py PATH_TO_wcmerge [unittest options]
"""
import os
import re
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


def wait_for(condition, what, bound=60):
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"waited {bound} s for {what}")


class Terminal:
    """One tmux server of its own with one pane running wcmerge --terminal."""

    def __init__(self, work, env, width=80, height=25, args=(), command=None):
        """Runs wcmerge, or with `command` that shell command instead."""
        self.work = work
        self.socket = f"wcmerge-test-{os.getpid()}-{time.monotonic_ns()}"
        self.rc = work / "rc"
        self.pid = work / "pid"
        for f in (self.rc, self.pid):
            if f.exists():
                f.unlink()
        # A value of None unsets the setting.
        settings = " ".join([f"-u {k}" for k, v in env.items() if v is None] +
                            [f"{k}='{v}'" for k, v in env.items() if v is not None])
        inner = f"echo \\$\\$ > '{self.pid}'; exec env {settings} '{EXE}' --terminal {' '.join(args)}"
        if command is None:
            command = f"sh -c \"{inner}\"; echo $? > '{self.rc}'; sleep 600"
        self.tmux("new-session", "-d", "-s", "t", "-x", str(width), "-y", str(height), command)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=True).stdout

    def screen(self, escapes=False):
        """The pane's text; with `escapes`, with its colours and attributes."""
        return self.tmux("capture-pane", "-p", *(["-e"] if escapes else []), "-t", "t")

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def wait_text(self, text, bound=60):
        def shown():
            screen = self.screen()
            return screen if text in screen else None
        return wait_for(shown, f"{text!r} on the screen", bound)

    def exit_code(self, bound=60):
        wait_for(lambda: self.rc.exists() and self.rc.read_text().strip(), "the program's end", bound)
        return int(self.rc.read_text())

    def program_pid(self):
        wait_for(lambda: self.pid.exists() and self.pid.read_text().strip(), "the program to start")
        return int(self.pid.read_text())

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


class TerminalHost(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="wcmerge-term-"))
        shutil.copytree(EXAMPLES / "data", self.work / "data")
        self.env = {"LANG": "C.UTF-8", "WCMERGE_DRIVE_E": str(self.work)}
        self.term = None

    def tearDown(self):
        if self.term:
            self.term.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, **kw):
        self.term = Terminal(self.work, self.env, **kw)
        return self.term

    def answer_prompts(self, t, list_name):
        t.wait_text("Enter disk letter for the system data (e.g., C)?")
        t.keys("E", "Enter")
        t.wait_text("? ")
        t.wait_text("Output files will appear in this folder.")
        t.keys("data", "Enter")
        t.wait_text(".CSV file name extension is implied.")
        t.keys(list_name, "Enter")

    def assert_outputs_expected(self, folder):
        for want in sorted((EXAMPLES / "expected").iterdir()):
            self.assertEqual((folder / want.name).read_bytes(), want.read_bytes(), want.name)

    def write_list_missing_a_curve(self):
        """BAD.CSV: the example list with group 1's second curve missing."""
        names = (self.work / "data" / "FILELIST.CSV").read_text()
        names = [n.strip() for n in names.replace("\r", "").replace("\n", ",").split(",") if n.strip()]
        names[1] = "MISSING_POS02A.CSV"
        (self.work / "data" / "BAD.CSV").write_text(",".join(names) + "\r\n")

    def test_whole_run_matches_the_expected_outputs(self):
        t = self.start()
        self.answer_prompts(t, "FILELIST")
        screen = t.wait_text("Press any key to continue")
        for line in ("E:\\data\\FILELIST.CSV", "CHARGER_RE_HORIZ-WC.CSV",
                     "MOTORDRIVE_RE_HORIZ-WC.CSV"):
            self.assertIn(line, screen)
        t.keys("x")
        self.assertEqual(t.exit_code(), 0)
        self.assert_outputs_expected(self.work / "data")
        # The terminal is given back: the program's screen is gone.
        self.assertNotIn("Press any key", t.screen())

    def test_pasted_answer_arrives_whole(self):
        # 80 characters in one burst: far more than the runtime's 15-key queue.
        parts = ["emc_lab_measurements", "radiated_emission_scans_2026", "charger_motordrive"]
        folder = "\\".join(parts)
        folder += "_" + "x" * (79 - len(folder))
        self.assertEqual(len(folder), 80)
        target = self.work.joinpath(*folder.split("\\"))
        shutil.copytree(EXAMPLES / "data", target)
        t = self.start()
        t.wait_text("Enter disk letter for the system data (e.g., C)?")
        t.keys("E", "Enter")
        t.wait_text("Output files will appear in this folder.")
        t.keys("-l", folder + "\r")  # the Enter too: it must come after every kept key
        t.wait_text(".CSV file name extension is implied.")
        t.keys("FILELIST", "Enter")
        t.wait_text("Press any key to continue")
        t.keys("x")
        self.assertEqual(t.exit_code(), 0)
        self.assert_outputs_expected(target)

    def test_folder_typed_with_letters_beyond_ascii(self):
        """Umlauts typed at the keyboard are the screen's characters; the folder
        on disk is named in UTF-8, and it is found."""
        folder = "Pr\u00fcfung_\u00e4\u00f6\u00df"  # Prüfung_äöß
        shutil.copytree(EXAMPLES / "data", self.work / folder)
        t = self.start()
        t.wait_text("Enter disk letter for the system data (e.g., C)?")
        t.keys("E", "Enter")
        t.wait_text("Output files will appear in this folder.")
        t.keys("-l", folder)
        t.wait_text("? " + folder)  # shown as typed
        t.keys("Enter")
        t.wait_text(".CSV file name extension is implied.")
        t.keys("FILELIST", "Enter")
        screen = t.wait_text("Press any key to continue")
        self.assertIn(f"E:\\{folder}\\FILELIST.CSV", screen)
        t.keys("x")
        self.assertEqual(t.exit_code(), 0)
        self.assert_outputs_expected(self.work / folder)

    def test_dialog_answered_yes_then_no(self):
        self.write_list_missing_a_curve()
        t = self.start()
        self.answer_prompts(t, "BAD")
        screen = t.wait_text("Unhandled Error #53")
        self.assertIn("File not found", screen)
        self.assertIn("[ Yes ]", screen)
        t.keys("y")
        screen = t.wait_text("Unhandled Error #52")
        self.assertIn("Line: 69", screen)
        t.keys("n")
        self.assertEqual(t.exit_code(), 0)
        # Group 1's output was opened and nothing was written; no later group ran.
        self.assertEqual((self.work / "data" / "CHARGER_RE_HORIZ-WC.CSV").read_bytes(), b"")
        self.assertFalse((self.work / "data" / "CHARGER_RE_VERT-WC.CSV").exists())

    def test_standard_error_appears_after_the_screen_is_left(self):
        self.write_list_missing_a_curve()
        t = self.start()
        self.answer_prompts(t, "BAD")
        t.wait_text("Unhandled Error #53")
        t.keys("n")
        self.assertEqual(t.exit_code(), 0)
        # The box's copy and the hint, on the terminal's own screen.
        joined = t.tmux("capture-pane", "-p", "-J", "-t", "t")  # long lines unwrapped
        lines = [line.rstrip() for line in joined.split("\n")]
        at = lines.index("Unhandled Error #53")
        self.assertEqual(lines[at + 1:at + 5], [
            "  Line: 58 (in main module)",
            "  File not found",
            "  Continue?",
            f"wcmerge: E:\\data\\MISSING_POS02B.CSV -> {self.work}/data/MISSING_POS02B.CSV"])

    def test_terminal_that_cannot_show_the_screen_gets_one_line_and_status_1(self):
        # A terminal without cursor addressing, none named, and one the
        # system does not know (ten runs: ncurses' own exit used to crash).
        cases = [("TERM=dumb", 1, "the terminal (TERM=dumb) cannot place the cursor"),
                 ("-u TERM", 1, "TERM is not set"),
                 ("TERM=nonexistent-xyz", 10, "the terminal type TERM=nonexistent-xyz is unknown")]
        runs = []
        for setting, times, _ in cases:
            runs += [f"env {setting} LANG=C.UTF-8 '{EXE}' --terminal; echo \"status $?\""] * times
        script = self.work / "runs.sh"
        script.write_text("\n".join(runs) + "\necho all run\n")
        t = self.start(height=60, command=f"sh '{script}'; sleep 600")
        t.wait_text("all run")
        lines = [line.rstrip() for line in t.tmux("capture-pane", "-p", "-J", "-t", "t").split("\n")]
        want = []
        for _, times, reason in cases:
            want += [reason, "status 1"] * times
        got = lines[:lines.index("all run")]
        self.assertEqual(len(got), len(want), "\n".join(got))
        for line, start in zip(got, want):
            if start == "status 1":
                self.assertEqual(line, start)
            else:
                self.assertTrue(line.startswith("wcmerge: " + start), line)
                self.assertTrue(line.endswith("; set TERM to the terminal's type, or run wcmerge --script"), line)

    def test_no_color_set_and_not_empty_gives_no_colours(self):
        def colour_codes(screen):
            codes = []
            for params in re.findall(r"\x1b\[([0-9;:]*)m", screen):
                codes += [p for p in re.split("[;:]", params)
                          if p and (30 <= int(p) <= 48 or 90 <= int(p) <= 107)]
            return codes
        for setting, coloured in ((None, True), ("", True), ("1", False)):
            with self.subTest(NO_COLOR=setting):
                self.env["NO_COLOR"] = setting
                t = self.start()
                t.wait_text("Enter disk letter for the system data (e.g., C)?")
                self.assertEqual(bool(colour_codes(t.screen(escapes=True))), coloured)
                t.close()

    def test_box_on_a_large_terminal_is_centred_on_the_page(self):
        self.write_list_missing_a_curve()
        t = self.start(width=120, height=40)
        self.answer_prompts(t, "BAD")
        lines = t.wait_text("Unhandled Error #53").split("\n")
        top = next(r for r, line in enumerate(lines) if "┌" in line)
        bottom = next(r for r, line in enumerate(lines) if "└" in line)
        left, right = lines[top].index("┌"), lines[top].index("┐")
        # The page is the terminal's top left 80 x 25.
        self.assertLessEqual(abs((left + right) - 79), 1, lines[top])
        self.assertLessEqual(abs((top + bottom) - 24), 1, "\n".join(lines[:30]))
        t.keys("n")
        self.assertEqual(t.exit_code(), 0)

    def test_small_terminal_shows_a_notice_until_it_grows(self):
        t = self.start(width=80, height=23)
        t.wait_text("wcmerge needs a terminal of at least 80 x 24 (this one is 80 x 23)")
        t.tmux("resize-window", "-t", "t", "-x", "79", "-y", "40")
        t.wait_text("(this one is 79 x 40)")
        t.tmux("resize-window", "-t", "t", "-x", "80", "-y", "24")
        t.wait_text("Enter disk letter for the system data (e.g., C)?")
        self.assertNotIn("needs a terminal", t.screen())

    def test_80_by_24_shows_the_rows_that_hold_the_cursor(self):
        t = self.start(height=24)
        self.answer_prompts(t, "FILELIST")
        # The end prompt is on row 25: the view moves down one row to it.
        screen = t.wait_text("Press any key to continue")
        lines = screen.split("\n")
        self.assertIn("MOTORDRIVE_RE_HORIZ-WC.CSV", screen)
        self.assertTrue(lines[23].startswith("Press any key to continue"), screen)
        t.keys("x")
        self.assertEqual(t.exit_code(), 0)
        self.assert_outputs_expected(self.work / "data")

    def test_ctrl_c_at_a_prompt_ends_the_program(self):
        t = self.start()
        t.wait_text("Enter disk letter")
        t.keys("C-c")
        self.assertEqual(t.exit_code(), 0)
        self.assertNotIn("Enter disk letter", t.screen())

    def test_sighup_during_the_merge_keeps_whole_lines(self):
        d = self.work / "long"
        d.mkdir()
        for i in range(4):
            with open(d / f"c{i}", "w", newline="") as f:
                for r in range(ROWS):
                    f.write(f"{r},{(r * 7 + i) % 50}.5\r\n")
        entries = []
        for g in range(300):
            for i in range(4):
                os.link(d / f"c{i}", d / f"G{g:04d}_RN_P{i}B.CSV")
                entries.append(f"G{g:04d}_RN_P{i}A.CSV")
        (d / "LIST.CSV").write_text(
            "\r\n".join(",".join(entries[k:k + 4]) for k in range(0, len(entries), 4)) + "\r\n")
        t = self.start()
        t.wait_text("Enter disk letter")
        t.keys("E", "Enter")
        t.wait_text("Output files will appear in this folder.")
        t.keys("long", "Enter")
        t.wait_text(".CSV file name extension is implied.")
        t.keys("LIST", "Enter")
        wait_for(lambda: (d / "G0003-WC.CSV").exists(), "the merge to start")
        os.kill(t.program_pid(), signal.SIGHUP)
        self.assertEqual(t.exit_code(), 0)
        outputs = list(d.glob("*-WC.CSV"))
        self.assertLess(len(outputs), 300)
        for f in outputs:
            data = f.read_bytes()
            self.assertTrue(data == b"" or data.endswith(b"\r\n"), f.name)
        self.assertNotIn("Enter disk letter", t.screen())


if __name__ == "__main__":
    EXE = str(Path(sys.argv.pop(1)).resolve())
    unittest.main(verbosity=2)
