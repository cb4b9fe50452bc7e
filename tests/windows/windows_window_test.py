#!/usr/bin/env python3
"""The Windows wcmerge.exe in its window, under Wine on its own Xvfb, driven
as the Linux window tests drive wcmerge (tests/e2e): the example typed with
xdotool into the Wine window, the screen read cell by cell, MessageBoxA
boxes answered with a key, the close button (WM_DELETE_WINDOW, which Wine
turns into WM_CLOSE) ending the run, every output compared byte for byte.
The program's icon must reach the window. Every case of the Linux window
tests runs first, as it stands, then missing_curve once more with the
screen rendered late (a line printed before a box must reach the window
while the box is open). Screenshots are kept: the first
box (SCREENSHOT_dialog.png) and the end prompt (SCREENSHOT.png). The last
run starts wcmerge.exe as the Start menu does, with no standard streams
(START_BARE_EXE): the hints go to the log, and the window names it. Paste
and copy go through Wine's clipboard, which is X's CLIPBOARD, the window
menu's items chosen and the Windows clipboard read by CLIPBOARD_TOOL_EXE.

    windows_window_test.py WCMERGE_EXE SCREENSHOT.png START_BARE_EXE CLIPBOARD_TOOL_EXE

WINEPREFIX names the Wine prefix to run in; drive X is mapped to the test
folder with WCMERGE_DRIVE_X as a Z: path. Under ctest (WC_WINE_SERVER_UP)
the Wine server the Windows tests share is running, without a display: the
test runs it on its own display meanwhile and leaves it as it found it.
"""
import ctypes
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
import wcmerge_e2e as e2e  # noqa: E402
from wcmerge_session import (E2EFailure, Screen, Session, _wait, new_workdir,  # noqa: E402
                             require_tools)

sys.path.insert(0, str(HERE.parent / "hosts" / "window"))
import screenshot as xwd_image  # noqa: E402

SERVER = HERE / "wine_server.sh"
SCREENSHOT = HERE.parent / "hosts" / "window" / "screenshot.py"


def windows_path(path):
    """A Linux path as Wine's Z: drive shows it."""
    return "Z:" + str(path).replace("/", "\\")


def wine_server(action, display=None):
    """Starts or stops the prefix's Wine server and background programs;
    started with a display, they show windows on it."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    if display:
        env["DISPLAY"] = display
    subprocess.run(["sh", str(SERVER), action], env=env, stdin=subprocess.DEVNULL, check=True)


def bind_umlauts(display):
    """Puts ä, ö, ü (with their capitals) and ß where a German keyboard has
    them, on the keys of ' ; [ and - (which no case types), before Wine
    reads the keyboard: xdotool then types them with those keys, which
    Wine knows. (A letter the keyboard lacks, xdotool types by binding it to
    a free key code for a moment, which Wine has no key for: the letter
    goes missing.)"""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise E2EFailure(f"cannot open display {display}")
    try:
        # Latin-1 keysyms are the characters' code points.
        for key, lower, upper in (("'", "ä", "Ä"), (";", "ö", "Ö"), ("[", "ü", "Ü"),
                                  ("-", "ß", "ß")):
            code = x.XKeysymToKeycode(dpy, ord(key))
            if code == 0:
                raise E2EFailure(f"no key for {key!r} on the display")
            syms = (ctypes.c_ulong * 2)(ord(lower), ord(upper))
            x.XChangeKeyboardMapping(dpy, code, 2, syms, 1)
        x.XSync(dpy, 0)
    finally:
        x.XCloseDisplay(dpy)


class WineSession(Session):
    """wcmerge.exe through wine, in its window. Wine's desktop program,
    which the server's first run starts, chooses the display driver for the
    whole prefix: the server is started again on this session's display,
    and ended before the display is. `restore` starts it again without a
    display afterwards (the server the other Windows tests share)."""
    start_timeout_s = 60

    def __init__(self, exe, drives, workdir, restore, start_bare=None):
        super().__init__(exe, drives, workdir)
        self.restore = restore
        self.start_bare = start_bare

    def command(self):
        # Started as the Start-menu entry starts it: no arguments, no
        # standard streams.
        if self.start_bare:
            return [os.environ.get("WC_WINE", "wine"), self.start_bare, self.exe]
        return [os.environ.get("WC_WINE", "wine"), self.exe, "--window"]

    def _start_xvfb(self):
        super()._start_xvfb()
        bind_umlauts(self.display)
        wine_server("stop")
        wine_server("start", self.display)

    def __exit__(self, *exc):
        try:
            if self.proc is not None and self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait(10)
            wine_server("stop")
        finally:
            super().__exit__(*exc)
        if self.restore:
            wine_server("start")
        return False

    def stderr(self):
        """Started without standard streams, the program writes what it
        would write to standard error to its log."""
        if not self.start_bare:
            return super().stderr()
        log = stream_log()
        return log.read_bytes().decode(errors="replace") if log else ""

    def icon_shown(self):
        """Wine hands the icon the program set (WM_SETICON) to X as
        _NET_WM_ICON: width, height, then the pixels."""
        out = self._x("xprop", "-id", str(self.window), "_NET_WM_ICON", check=False).stdout
        return b"_NET_WM_ICON(CARDINAL) = " in out

    def screenshot(self, out):
        dump = self._x("xwd", "-root", "-silent").stdout
        subprocess.run([sys.executable, str(SCREENSHOT), str(out)], input=dump, check=True)


class ScaledSession(WineSession):
    """The window at 200 % (LogPixels 192, which Wine reads as the screen's
    scale) on a screen that holds it twice. The setting is made before the
    server starts on the display and taken back by `scaled_setting`."""
    screen_size = "2560x1600x24"

    def _start_xvfb(self):
        Session._start_xvfb(self)
        wine_server("stop")
        scaled_setting(True)
        wine_server("stop")
        wine_server("start", self.display)

    def window_image(self):
        """The window's pixels: width, height, rows of 0xRRGGBB."""
        dump = self._x("xwd", "-id", str(self.window), "-silent").stdout
        return xwd_image.read_xwd(dump)


def scaled_setting(on):
    """LogPixels 192 (200 %) for the prefix's user, or no setting (96)."""
    key = "HKCU\\Control Panel\\Desktop"
    args = (["add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f"] if on
            else ["delete", key, "/v", "LogPixels", "/f"])
    subprocess.run([os.environ.get("WC_WINE", "wine"), "reg", *args], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=on)


def run_scaled(exe, work):
    """At 200 % the window is 1280 x 800 and shows the screen at twice its
    size, sharp: every pixel of the screen a 2 x 2 block of one colour, the
    first prompt in its place."""
    restore = bool(os.environ.get("WC_WINE_SERVER_UP"))
    try:
        with ScaledSession(exe, {"X": windows_path(work)}, work, restore) as s:
            def doubled_prompt():
                width, height, rows = s.window_image()
                if (width, height) != (1280, 800):
                    return None
                half = bytearray()
                for y in range(0, height, 2):
                    for x in range(0, width, 2):
                        c = rows[y][x]
                        if rows[y][x + 1] != c or rows[y + 1][x] != c or rows[y + 1][x + 1] != c:
                            raise E2EFailure(f"the pixel at {x // 2},{y // 2} is not a 2 x 2 "
                                             "block: the screen is not scaled by a whole factor")
                        half += bytes(((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF))
                # The screen at its own size, which must show the first prompt.
                screen = Screen(bytes(half))
                return not screen.check_text(want)
            want = e2e.screen_rows(["", e2e.PROMPT_DRIVE + "?"], False)
            _wait(doubled_prompt, 30, "a 1280 x 800 window showing the first prompt doubled")
            s.close_window()
            s.wait_exit(60)
    finally:
        scaled_setting(False)
        if not restore:
            wine_server("stop")


def copy_curve(folder, source, target):
    shutil.copyfile(folder / e2e.curve_name(source), folder / e2e.curve_name(target))


def stream_log():
    """wcmerge.log in the prefix's %LOCALAPPDATA%\\wcmerge, or None."""
    logs = list(Path(os.environ["WINEPREFIX"]).glob(
        "drive_c/users/*/AppData/Local/wcmerge/wcmerge.log"))
    return logs[0] if logs else None


def run(exe, work, screenshot, start_bare):
    """The example with a fourth group whose second curve is missing: the
    three example outputs are written; the fourth group's File not found is
    answered Yes and the read of the curve that failed (Bad file name or
    number) Yes too, whose empty X then stops the merge; the close button
    ends the run at the end prompt with exit code 0. Started as the Start
    menu starts it, without standard streams: the hints naming the missing
    curve are in the log, and the window's last line before the prompt
    says where."""
    curves = work / "curves"
    shutil.copytree(e2e.EXAMPLES / "data", curves)
    listed = (curves / "FILELIST.CSV").read_bytes()
    firsts = [line.split(",")[0].strip() for line in listed.decode().splitlines() if line]
    extra = [f"EXTRA_POS{k:02d}A.CSV" for k in range(1, 5)]
    for k in (0, 2, 3):
        copy_curve(curves, f"CHARGER_RE_HORIZ_POS{k + 1:02d}A.CSV", extra[k])
    (curves / "FILELIST.CSV").write_bytes(listed + (",".join(extra) + "\r\n").encode())
    answers = e2e.Answers()
    restore = bool(os.environ.get("WC_WINE_SERVER_UP"))
    old_log = stream_log()
    if old_log:
        old_log.unlink()
    with WineSession(exe, {"X": windows_path(work)}, work, restore, start_bare) as s:
        _wait(s.icon_shown, 20, "the program's icon on the window")
        e2e.answer_prompts(s, answers)
        s.wait_dialog("Unhandled Error #53")
        s.screenshot(screenshot.with_name(screenshot.stem + "_dialog.png"))
        e2e.check_dialog(s, "Unhandled Error #53", 58, "File not found", "y")
        e2e.check_dialog(s, "Unhandled Error #52", 69, "Bad file name or number", "y")
        screen = s.wait_end_prompt()
        log = stream_log()
        e2e.check(log is not None, "no wcmerge.log in %LOCALAPPDATA%\\wcmerge")
        drive_c = Path(os.environ["WINEPREFIX"]) / "drive_c"
        note = "Notes on this run are in C:\\" + str(log.relative_to(drive_c)).replace("/", "\\")
        printed = [e2e.output_name(n) for n in firsts + extra[:1]] + [e2e.MISMATCH, note]
        e2e.check_screen(s, screen, answers.transcript() + printed)
        s.screenshot(screenshot)
        s.close_window()
        code = s.wait_exit(60)
    e2e.check(code == 0, f"exit code {code}, want 0")
    hints = log.read_bytes().decode()
    for text in ("Unhandled Error #53", "File not found",
                 f"wcmerge: X:\\curves\\{e2e.curve_name(extra[1])} -> "):
        e2e.check(text in hints, f"the log does not say {text!r}:\n{hints}")
    for path in sorted((e2e.EXAMPLES / "expected").iterdir()):
        e2e.assert_bytes(curves / path.name, path.read_bytes(), "example output")
    e2e.assert_bytes(curves / e2e.output_name(extra[0]), b"", "output of the failed group")


def paste_and_copy(exe, work, clipboard_tool):
    """Wine's clipboard is X's CLIPBOARD. The folder answer pasted with
    Shift+Insert (the first line only, longer than the key queue's 15
    keys) with Enter pressed at once; the list answer pasted by
    the window menu's Paste. At the end prompt the menu's "Copy screen
    text" puts the screen on the clipboard: 25 lines ended by CR LF,
    trimmed, byte for byte (X gets them with LF: Wine's own conversion);
    Ctrl+Insert copies the same, and neither is a key to the program."""
    answers = e2e.Answers(folder="Antenna Scans 2026 Run 4")
    folder = work / answers.folder
    g = e2e.Group([f"PASTED_RUN_0{k}A.CSV" for k in range(1, 5)], e2e.filler_rows(11))
    g.write_curves(folder)
    e2e.write(folder / "FILELIST.CSV", e2e.lines_bytes([",".join(g.items)]))
    wine = os.environ.get("WC_WINE", "wine")

    def menu(item):
        s._x(wine, clipboard_tool, "menu", "Untitled", item)

    with WineSession(exe, {"X": windows_path(work)}, work, False) as s:
        s.offer("clipboard", answers.folder + "\nnot this line\n")
        s.wait_row_written(2)
        s.type_line(answers.drive)
        s.wait_row_written(7)
        s.press_key("shift+Insert", "Return")
        s.wait_row_written(12)
        s.offer("clipboard", answers.list_name + "\r\n")
        menu("paste")
        last = 2 + len(answers.list_name)
        e2e.wait_until(lambda: s.running_grab(lambda sc: sc.cell(12, last) != bytes(16)), 20,
                       "the pasted list name")
        s.press_key("Return")
        printed = [g.output_name()]
        screen = s.wait_end_prompt()
        e2e.check_screen(s, screen, answers.transcript() + printed)
        rows = e2e.screen_rows(answers.transcript() + printed, True)
        want = "".join(r.rstrip() + "\r\n" for r in rows).encode()
        for copy in (lambda: menu("copy"), lambda: s.press_key("ctrl+Insert")):
            s.offer("clipboard", "before the copy")
            copy()
            e2e.wait_until(lambda: s.selection_as("clipboard") != b"before the copy", 20,
                           "the copy on the clipboard")
            got = s.selection_as("clipboard")
            e2e.check(got == want.replace(b"\r\n", b"\n"), f"X's clipboard differs:\n{got!r}")
            got = s._x(wine, clipboard_tool, "get").stdout
            e2e.check(got == want, f"the clipboard differs:\n{got!r}\nwant\n{want!r}")
        e2e.check(s.proc.poll() is None, "a copy ended the run")
        e2e.end_with_key(s)
    e2e.assert_bytes(folder / g.output_name(), g.expected(), "group")


# Every case of the Linux window tests runs through the Wine window, the
# drives given as Z: paths, outputs compared byte for byte. Left out:
# paste_and_copy, which pastes X's PRIMARY selection with the middle button;
# Windows has neither, and paste_and_copy below is its Windows form (the
# clipboard, the window menu, Ctrl+Insert and Shift+Insert). letter_case
# holds as written: Windows matches names ignoring letter case, as the
# program does on Linux, and cannot hold two outputs whose names differ
# only in it, which the case checks on both systems.
LEFT_OUT = {"paste_and_copy"}
CASES = [name for name in e2e.CASES if name not in LEFT_OUT]


def wine_cases_session(exe, drives, workdir):
    """What the Linux cases open as their Session: the Wine window, drives
    as Z: paths; the shared server is started again by the last run."""
    return WineSession(exe, {k: windows_path(v) for k, v in drives.items()}, workdir, False)


class SlowRenderSession(WineSession):
    """The screen rendered every 3 s at most (the program's main loop waits
    its longest, WCMERGE_TEST_POLL_MS): a line printed just before a
    message box is rendered while the box is open, moved off the window
    already, and must still reach the window."""
    extra_env = {"WCMERGE_TEST_POLL_MS": "1500"}


def render_during_box(exe, work):
    """missing_curve with the render late: its output name (row 15) is
    printed right before the #52 box opens, and the screen must show it
    while the box is up."""
    linux_session = e2e.Session
    e2e.Session = lambda exe, drives, workdir: SlowRenderSession(
        exe, {k: windows_path(v) for k, v in drives.items()}, workdir, False)
    try:
        e2e.case_missing_curve(exe, work)
    finally:
        e2e.Session = linux_session


def main():
    exe, screenshot = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    start_bare = str(Path(sys.argv[3]).resolve())
    clipboard_tool = str(Path(sys.argv[4]).resolve())
    require_tools()
    failed = []
    linux_session = e2e.Session
    e2e.Session = wine_cases_session
    try:
        for name in CASES:
            work = new_workdir(f"windows-{name}")
            started = time.monotonic()
            try:
                e2e.CASES[name](exe, work)
            except E2EFailure as e:
                print(f"FAIL {name}: {e}\n  files kept in {work}", flush=True)
                failed.append(name)
                continue
            print(f"PASS {name} ({time.monotonic() - started:.0f} s)", flush=True)
            shutil.rmtree(work, ignore_errors=True)
    finally:
        e2e.Session = linux_session
    work = new_workdir("windows-render-during-box")
    try:
        render_during_box(exe, work)
        print("PASS render_during_box", flush=True)
        shutil.rmtree(work, ignore_errors=True)
    except E2EFailure as e:
        print(f"FAIL render_during_box: {e}\n  files kept in {work}", flush=True)
        failed.append("render_during_box")
    if failed:
        if os.environ.get("WC_WINE_SERVER_UP"):
            wine_server("start")  # as the other Windows tests expect it
        print("FAIL: " + ", ".join(failed))
        return 1
    work = new_workdir("windows-paste")
    try:
        paste_and_copy(exe, work, clipboard_tool)
    except E2EFailure as e:
        print(f"FAIL paste_and_copy: {e}\n  files kept in {work}")
        if os.environ.get("WC_WINE_SERVER_UP"):
            wine_server("start")
        return 1
    print("PASS paste_and_copy")
    work = new_workdir("windows-scaled")
    try:
        run_scaled(exe, work)
    except E2EFailure as e:
        print(f"FAIL scaled: {e}\n  files kept in {work}")
        if os.environ.get("WC_WINE_SERVER_UP"):
            wine_server("start")
        return 1
    print("PASS scaled")
    shutil.rmtree(work, ignore_errors=True)
    work = new_workdir("windows-window")
    try:
        run(exe, work, screenshot, start_bare)
    except E2EFailure as e:
        print(f"FAIL: {e}\n  files kept in {work}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print(f"PASS; screenshot {screenshot}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
