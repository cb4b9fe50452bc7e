"""Runs the real wcmerge the way an operator meets it.

One `Session` is one run: its own Xvfb on a free display, the program in its
window, keys typed with xdotool (XTEST, to the focused window, as a keyboard
sends them), dialogs found by their caption, the window's pixels read cell
by cell and the close button's WM_DELETE_WINDOW sent, both through Xlib
(ctypes). Nothing is left running: every process the session starts is
ended by its id.

The clipboard is offered and read with xclip (kept in the foreground, so
that it too is ended by its id).

Needs: Xvfb, xdotool, xwininfo (x11-utils), xclip, libX11.
"""
import ctypes
import ctypes.util
import os
import select
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

COLUMNS, ROWS = 80, 25
CELL_W, CELL_H = 8, 16
WIDTH, HEIGHT = COLUMNS * CELL_W, ROWS * CELL_H  # 640 x 400
MAIN_WINDOW_NAME = "^Untitled$"


class E2EFailure(AssertionError):
    pass


def _wait(predicate, timeout_s, what, interval_s=0.1):
    deadline = time.monotonic() + timeout_s
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise E2EFailure(f"timed out after {timeout_s} s waiting for {what}")
        time.sleep(interval_s)


# ---- The close button: WM_DELETE_WINDOW through Xlib ------------------------

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class _XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
        ("obdata", ctypes.c_void_p),
        ("create_image", ctypes.c_void_p),
        ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
    ]


def _xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XGetImage.restype = ctypes.POINTER(_XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


class _Connection:
    def __init__(self, display):
        self.xlib = _xlib()
        self.dpy = self.xlib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise E2EFailure(f"cannot open display {display}")

    def __enter__(self):
        return self.xlib, self.dpy

    def __exit__(self, *exc):
        self.xlib.XCloseDisplay(self.dpy)
        return False


def grab_window(display, window_id):
    """The window's pixels as RGB bytes (it must lie wholly on the screen)."""
    with _Connection(display) as (xlib, dpy):
        image = xlib.XGetImage(dpy, window_id, 0, 0, WIDTH, HEIGHT, (1 << 64) - 1, 2)  # all planes, ZPixmap
        if not image:
            raise E2EFailure("XGetImage failed")
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0:
                raise E2EFailure(f"unexpected image format: {im.bits_per_pixel} bpp")
            raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            shifts = [(m & -m).bit_length() - 1 for m in (im.red_mask, im.green_mask, im.blue_mask)]
            out = bytearray(WIDTH * HEIGHT * 3)
            for y in range(HEIGHT):
                row = raw[y * im.bytes_per_line:y * im.bytes_per_line + WIDTH * 4]
                for c, shift in enumerate(shifts):
                    out[y * WIDTH * 3 + c:(y + 1) * WIDTH * 3:3] = row[shift // 8::4]
            return bytes(out)
        finally:
            im.destroy_image(ctypes.cast(image, ctypes.c_void_p))


def send_close_request(display, window_id):
    """What a window manager does when the close button is pressed: a
    WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. (Destroying the
    window instead, as `xdotool windowclose` does, is not a close request.)"""
    with _Connection(display) as (xlib, dpy):
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = xlib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(dpy, window_id, 0, 0, ctypes.byref(event)):
            raise E2EFailure("XSendEvent failed")
        xlib.XFlush(dpy)


# ---- The screen ---------------------------------------------------------------

class Screen:
    """One grab of the 640 x 400 window: RGB bytes, read as 80 x 25 cells."""

    def __init__(self, rgb):
        if len(rgb) != WIDTH * HEIGHT * 3:
            raise E2EFailure(f"window grab has {len(rgb)} bytes, not {WIDTH}x{HEIGHT} RGB")
        self.rgb = rgb

    def lit(self, x, y):
        i = (y * WIDTH + x) * 3
        return max(self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]) > 64

    def cell(self, row, column):
        """The lit pixels of a cell (1-based row and column) as a bitmap key."""
        x0, y0 = (column - 1) * CELL_W, (row - 1) * CELL_H
        return bytes(
            sum(1 << b for b in range(CELL_W) if self.lit(x0 + b, y0 + line))
            for line in range(CELL_H))

    def row_blank(self, row):
        y0 = (row - 1) * CELL_H
        return not any(self.lit(x, y) for y in range(y0, y0 + CELL_H) for x in range(WIDTH))

    def check_text(self, expected_rows):
        """Every cell of the screen must show the character the expected text
        puts there. Glyph shapes are learned from the screen itself: each
        character must always look the same and no two characters alike, and a
        space is an unlit cell. The known prompt texts pin most glyphs down, so
        a wrong or misplaced character breaks the match. Returns the problems
        (empty when the screen matches)."""
        shape_of, char_of = {" ": bytes(CELL_H)}, {bytes(CELL_H): " "}
        problems = []
        for row in range(1, ROWS + 1):
            text = expected_rows[row - 1] if row <= len(expected_rows) else ""
            text = text.ljust(COLUMNS)[:COLUMNS]
            for column in range(1, COLUMNS + 1):
                want, shape = text[column - 1], self.cell(row, column)
                known = shape_of.get(want)
                owner = char_of.get(shape)
                if known is None and owner is None:
                    shape_of[want], char_of[shape] = shape, want
                elif known != shape or owner != want:
                    problems.append(f"row {row} column {column}: expected {want!r}, "
                                    f"the glyph shown is {owner or 'another'!r}")
        return problems


# ---- One run ----------------------------------------------------------------

class Session:
    """wcmerge under a private Xvfb. Use as a context manager."""

    def __init__(self, exe, drives, workdir):
        self.exe = str(exe)
        self.drives = drives      # {"X": "/path"} -> WCMERGE_DRIVE_X
        self.workdir = Path(workdir)
        self.xvfb = None
        self.proc = None
        self.display = None
        self.window = None
        self.returncode = None
        self.clips = {}           # selection name -> the xclip that owns it

    # -- start and stop --

    # Seconds the program may take to show its window.
    start_timeout_s = 20
    # The private screen's size and depth.
    screen_size = "1024x768x24"
    # Settings added to the program's environment.
    extra_env = {}

    def command(self):
        """What starts the program (a session of another kind may wrap it)."""
        return [self.exe]

    def __enter__(self):
        self._start_xvfb()
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("WCMERGE_DRIVE_")}
        env["DISPLAY"] = self.display
        env.update(self.extra_env)
        for letter, folder in self.drives.items():
            env[f"WCMERGE_DRIVE_{letter}"] = str(folder)
        self.stdout_path = self.workdir / "wcmerge.stdout"
        self.stderr_path = self.workdir / "wcmerge.stderr"
        self._out = open(self.stdout_path, "wb")
        self._err = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen(self.command(), env=env, stdin=subprocess.DEVNULL,
                                     stdout=self._out, stderr=self._err,
                                     cwd=self.workdir)
        self.window = int(_wait(lambda: self._search(MAIN_WINDOW_NAME), self.start_timeout_s,
                                "the program window").split()[0])
        # Without a window manager the window sits at (-1, -1) and a grab
        # would lose its first row and column to the screen edge.
        self._x("xdotool", "windowmove", "--sync", str(self.window), "40", "40")
        return self

    def __exit__(self, *exc):
        try:
            if self.proc is not None and self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait(10)
            for clip in self.clips.values():
                clip.kill()
                clip.wait(10)
        finally:
            self._out.close()
            self._err.close()
            if self.xvfb is not None:
                self.xvfb.terminate()
                try:
                    self.xvfb.wait(10)
                except subprocess.TimeoutExpired:
                    self.xvfb.kill()
                    self.xvfb.wait(10)
        return False

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen_size,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([read_fd], [], [], remaining)[0]:
                raise E2EFailure("Xvfb did not start")
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise E2EFailure("Xvfb ended at start")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()

    # -- X tools --

    def _x(self, *args, check=True):
        env = dict(os.environ, DISPLAY=self.display)
        result = subprocess.run(list(args), env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=30)
        if check and result.returncode != 0:
            raise E2EFailure(f"{args[0]} failed: {result.stderr.decode(errors='replace')}")
        return result

    def _search(self, name_pattern):
        result = self._x("xdotool", "search", "--onlyvisible", "--name", name_pattern,
                         check=False)
        return result.stdout.decode().strip() if result.returncode == 0 else ""

    def _focus(self, window):
        self._x("xdotool", "windowfocus", "--sync", str(window))

    def type_line(self, text):
        """Types text into the program window and presses Enter."""
        self._focus(self.window)
        if text:
            self._x("xdotool", "type", "--delay", "40", text)
        self._x("xdotool", "key", "--delay", "40", "Return")

    def press_key(self, *keys):
        """Presses the keys one after the other (space when none is named)."""
        self._focus(self.window)
        self._x("xdotool", "key", *(keys or ("space",)))

    def middle_click(self):
        self._x("xdotool", "mousemove", "--window", str(self.window), "100", "100", "click", "2")

    # -- the clipboard --

    def offer(self, selection, text):
        """Another program owns `selection` ("clipboard" or "primary") with
        `text` as UTF8_STRING."""
        if selection in self.clips:
            self.clips[selection].kill()
            self.clips[selection].wait(10)
        env = dict(os.environ, DISPLAY=self.display)
        clip = subprocess.Popen(["xclip", "-quiet", "-selection", selection, "-target", "UTF8_STRING"],
                                env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.clips[selection] = clip
        clip.stdin.write(text.encode())
        clip.stdin.close()
        _wait(lambda: b"UTF8_STRING" in self.selection_as(selection, "TARGETS"), 10,
              f"xclip to own the {selection} selection")

    def selection_as(self, selection, target="UTF8_STRING"):
        """What the owner of `selection` gives as `target` (empty when none)."""
        return self._x("xclip", "-out", "-selection", selection, "-target", target,
                       check=False).stdout

    def close_window(self):
        send_close_request(self.display, self.window)

    # -- the screen --

    def grab(self):
        return Screen(grab_window(self.display, self.window))

    def wait_row_written(self, row, timeout_s=20):
        """Waits until a screen row shows something (a prompt has appeared)."""
        return _wait(lambda: self.running_grab(lambda s: not s.row_blank(row)), timeout_s,
                     f"text on row {row}", 0.2)

    def running_grab(self, test):
        if self.proc.poll() is not None:
            raise E2EFailure(f"wcmerge ended early with code {self.proc.returncode}; "
                             f"stderr: {self.stderr()}")
        screen = self.grab()
        return screen if test(screen) else None

    def wait_end_prompt(self, timeout_s=60):
        """Row 25 is written only by the end prompt."""
        return self.wait_row_written(ROWS, timeout_s)

    # -- dialogs --

    def wait_dialog(self, caption, timeout_s=30):
        """Waits for the box with this caption. It opens centred on the main
        window; it is moved below it, so the screen can still be read."""
        pattern = "^" + "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c
                                for c in caption) + "$"
        def find():
            if self.proc.poll() is not None:
                raise E2EFailure(f"wcmerge ended before the dialog {caption!r}; "
                                 f"stderr: {self.stderr()}")
            return self._search(pattern)
        box = int(_wait(find, timeout_s, f"the dialog {caption!r}", 0.2).split()[0])
        self._x("xdotool", "windowmove", "--sync", str(box), "40", str(40 + HEIGHT + 20))
        return box

    def answer_dialog(self, dialog, key):
        """Answers the box; returns once it is gone, the program has ended or
        the next box is up (the host may reuse the window for it)."""
        boxes = self._boxes_shown()
        name = self._x("xdotool", "getwindowname", str(dialog)).stdout
        self._focus(dialog)
        self._x("xdotool", "key", key)

        def answered():
            if self.proc.poll() is not None or self._boxes_shown() > boxes:
                return True
            info = self._x("xwininfo", "-id", str(dialog), check=False).stdout
            if b"IsViewable" not in info:
                return True
            return self._x("xdotool", "getwindowname", str(dialog), check=False).stdout != name
        _wait(answered, 10, "the dialog to be answered", 0.1)

    def _boxes_shown(self):
        """Message boxes write their caption, then their text indented."""
        return sum(1 for line in self.stderr().splitlines()
                   if line and not line[0].isspace())

    # -- the end --

    def wait_exit(self, timeout_s=20):
        try:
            self.returncode = self.proc.wait(timeout_s)
        except subprocess.TimeoutExpired:
            raise E2EFailure(f"wcmerge still running {timeout_s} s after it should have ended")
        return self.returncode

    def stderr(self):
        if not self._err.closed:
            self._err.flush()
        return self.stderr_path.read_bytes().decode(errors="replace")


def require_tools():
    missing = [t for t in ("Xvfb", "xdotool", "xwininfo", "xclip") if not shutil.which(t)]
    if missing:
        raise E2EFailure("missing tools: " + ", ".join(missing))


def new_workdir(name):
    return Path(tempfile.mkdtemp(prefix=f"wcmerge-e2e-{name}-"))
