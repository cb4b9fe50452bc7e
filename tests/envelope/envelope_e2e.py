"""wcmerge envelope as a user runs it: curve files written here in each
layout an instrument export may have, the real command on them, its output
compared byte for byte, its exit status and standard error checked.

    python3 envelope_e2e.py --exe path/to/wcmerge

Sections: helpers; layouts; the user's word on a layout; units; grids;
refusals; the output file; the command line.
"""
import argparse
import errno
import math
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

EXE = None

# ---- helpers ------------------------------------------------------------------


def run(folder, *args):
    """Runs wcmerge envelope in `folder`; returns (status, stdout bytes, stderr text)."""
    p = subprocess.run([EXE, "envelope", *args], cwd=folder, capture_output=True, timeout=60)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def write(folder, files):
    """Writes {name: bytes or str} into folder (str as UTF-8, line ends as given)."""
    for name, content in files.items():
        data = content.encode("utf-8") if isinstance(content, str) else content
        (Path(folder) / name).write_bytes(data)


def wait_for(condition, what, seconds=60):
    """Polls `condition` until it holds; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {seconds} s for {what}")
        time.sleep(0.01)


def temporaries(folder, output="out.csv"):
    """The names of files beside `output` that stand for it while it is written."""
    return sorted(n for n in os.listdir(folder)
                  if output in n and n != output and n.endswith((".tmp", ".part")))


class HeldRun:
    """wcmerge envelope -o OUTPUT of one curve that is a FIFO, held part-way:
    the first 30,000 rows (more than a read of the curve takes) are written
    at once, so the run has its output's temporary and waits for the rest,
    which finish() writes."""

    count = 0

    def __init__(self, test, folder, output):
        HeldRun.count += 1
        self.fifo = Path(folder, f"fifo{HeldRun.count}.csv")
        os.mkfifo(self.fifo)
        rows = [f"{x},{x % 97}\n" for x in range(60000)]
        self.want = "".join(rows).encode()
        self.proc = subprocess.Popen([EXE, "envelope", self.fifo.name, "-o", output], cwd=folder,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        test.addCleanup(self.proc.kill)  # ends a run a failed test left waiting
        fd = None

        def opened():
            nonlocal fd
            try:
                fd = os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as e:
                if e.errno != errno.ENXIO or self.proc.poll() is not None:
                    raise
            return fd is not None
        wait_for(opened, "the run to open its curve")
        os.set_blocking(fd, True)
        self.pipe = os.fdopen(fd, "wb")
        self.pipe.write("".join(rows[:30000]).encode())
        self.pipe.flush()
        self.rest = "".join(rows[30000:]).encode()

    def finish(self):
        """Writes the rest of the curve; returns (status, stdout, stderr text)."""
        self.pipe.write(self.rest)
        self.pipe.close()
        out, err = self.proc.communicate(timeout=60)
        self.fifo.unlink()
        return self.proc.returncode, out, err.decode("utf-8", "replace")

    def stop(self, signal_number):
        """Sends the signal; returns the status the run ended with."""
        self.proc.send_signal(signal_number)
        status = self.proc.wait(timeout=60)
        self.proc.communicate()
        self.pipe.close()
        self.fifo.unlink()
        return status


def shortest(value):
    """A double as std::to_chars writes it shortest (Python's repr, less a bare '.0')."""
    text = repr(value)
    return text[:-2] if text.endswith(".0") else text


def log_line(x, x0, y0, x1, y1):
    """Y at x on the straight line in log10(X) through (x0, y0) and (x1, y1)."""
    l0, l1 = math.log10(x0), math.log10(x1)
    return y0 + (y1 - y0) * ((math.log10(x) - l0) / (l1 - l0))


class Folder(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="envelope-")
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def envelope(self, files, *args, status=0):
        write(self.dir, files)
        code, out, err = run(self.dir, *args)
        self.assertEqual(code, status, err)
        return out, err

    def refused(self, files, *args, message):
        """Exit 1, no output at all, one line on stderr holding `message`."""
        out, err = self.envelope(files, *args, status=1)
        self.assertEqual(out, b"")
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertIn(message, lines[0])


# ---- layouts ------------------------------------------------------------------

# A receiver's export: key;value metadata, traces as labelled blocks, decimal
# commas, CR LF, the unit text in Latin-1.
RECEIVER = (
    "Type;Receiver;\r\nVersion;1.00;\r\nDate;14.Dec 26;\r\nStart;30000000;Hz;\r\n"
    "Stop;90000000;Hz;\r\nTRACE 1:\r\nTrace Mode;MAX HOLD;\r\nDetector;PEAK;\r\nx-Unit;Hz;\r\n"
    "y-Unit;dB\xb5V;\r\nValues;3;\r\n30000000;12,5;\r\n60000000;20,25;\r\n90000000;18;\r\n"
    "TRACE 2:\r\nTrace Mode;AVERAGE;\r\nx-Unit;Hz;\r\ny-Unit;dB\xb5V;\r\nValues;3;\r\n"
    "30000000;10;\r\n60000000;22,5;\r\n90000000;17;\r\n").encode("latin-1")


def bench_analyser(rows=30, points=30):
    """A bench analyser's CSV (CR LF): 33 key,value header lines, the trace's
    name and detector, "Trace Data", rows of Hz,dBm (X 30 MHz + i * 9 MHz,
    Y -90 + 0.75 * i with two decimals), then the blocks of blank traces."""
    header = ["Model,Bench Analyser", "Serial Number,000000", "Firmware,1.0.0",
              "Date,2026-12-14", "Time,12:00:00", "Mode,Spectrum",
              "Center Frequency,160500000", "Span,261000000", "Start Frequency,30000000",
              "Stop Frequency,291000000", "X Axis Unit,Hz", "Y Axis Unit,dBm",
              f"Number of Points,{points}", "RBW,120000", "VBW,300000", "Reference Level,0",
              "Attenuation,10", "Preamp,Off", "Sweep Time,0.05", "Sweep Mode,Auto",
              "Trigger,Free Run", "Averages,1", "Input,RF", "Impedance,50",
              "Scale,Log", "Scale Division,10", "Offset,0", "Correction,Off",
              "Limit Line,Off", "Markers,0", "Display Line,Off", "Title,Bench Scan",
              "Operator,Bench", "Trace Name,Trace A", "Trace Detector,Pos Peak",
              "Trace Type,Max Hold", "Trace Data"]
    data = [f"{30000000 + 9000000 * i},{-90 + 0.75 * i:.2f}" for i in range(rows)]
    blank = []
    for name in ("B", "C", "D"):
        blank += [f"Trace Name,Trace {name}", "Trace Type,Blank", "Trace Data"]
    return "".join(line + "\r\n" for line in header + data + blank)


BENCH = bench_analyser()

# Its envelope against a flat -75 dBm: the fixture wins from row 20 on
# (-75.00 ties there and the earlier curve keeps it).
BENCH_WANT = "".join(
    f"{30000000 + 9000000 * i},{-90 + 0.75 * i:.2f},1\n" if i >= 20 else f"{30000000 + 9000000 * i},-75,2\n"
    for i in range(30))


def sectioned(level_first=True):
    """A real-time analyser's export in [sections]: parameters, a markers
    table and a results table whose rows start with numbers, then [Traces]
    with two traces of 40 rows. Level first: "Trace n,,dBuVPerMeter,..."
    titles and rows level,frequency (frequency 30 MHz + i MHz, level
    20 + 1.5 * (i % 7) for trace 1, 50 for trace 2). Otherwise the EMC
    pre-scan: "ScanN" blocks with XUnits,Hz and rows frequency,level. Line
    ends LF and CR LF mixed."""
    lines = ["[Global Parameters]", "Device,Real-Time Analyser", "Software,PC 2.1",
             "Date,14.12.2026", "Mode," + ("Spectrum" if level_first else "EMC Pre-scan"),
             "[Markers]", "Marker,Frequency,Level", "1,45000000,33.5", "2,61000000,29",
             "[Trace Parameters]", "RBW,120000", "Detector,Peak",
             "[Results]", "Index,Frequency,Level,Limit,Verdict", "1,45000000,33.5,40,Pass",
             "2,61000000,29,40,Pass", "[Traces]"]
    for trace in (1, 2):
        lines.append("[Trace]")
        if level_first:
            lines += [f"Trace {trace},,dBuVPerMeter,{'Max Hold' if trace == 1 else 'Average'}",
                      "NumberPoints,40", "XStart,30000000", "XStop,69000000"]
        else:
            lines += [f"Scan{trace}", "XUnits,Hz", "YUnits,dBuV", "NumberPoints,40"]
        for i in range(40):
            level = f"{20 + 1.5 * (i % 7):.1f}" if trace == 1 else "50"
            x = str(30000000 + 1000000 * i)
            lines.append(f"{level},{x}" if level_first else f"{x},{level}")
    return "".join(line + ("\r\n" if n % 3 == 0 else "\n") for n, line in enumerate(lines))


RTA = sectioned(level_first=True)
PRESCAN = sectioned(level_first=False)
SECTIONED_OTHER = "".join(f"{30000000 + 1000000 * i},25,25\n" for i in range(40))


def sectioned_want(trace):
    """The envelope of a sectioned fixture's trace against a flat 25 (ties
    at 25 keep the fixture's "25.0")."""
    rows = []
    for i in range(40):
        x = 30000000 + 1000000 * i
        level = 20 + 1.5 * (i % 7) if trace == 1 else 50
        rows.append(f"{x},{level:.1f},1\n" if trace == 1 and level >= 25 else
                    f"{x},50,1\n" if trace == 2 else f"{x},25,2\n")
    return "".join(rows)


# Each case: the fixture, a second curve of the same X values, the options,
# and the envelope expected (X text of the first curve, Y text of the winner,
# decimal commas written as points).
LAYOUTS = [
    ("bare rows, LF, an exponent and 16 digits", "30,1\n40,5\n50,-3\n60,1e1\n70,0.1000000000000001\n",
     "30,2\n40,4\n50,-3.0\n60,2\n70,0.1\n", [],
     "30,2,2\n40,5,1\n50,-3,1\n60,1e1,1\n70,0.1000000000000001,1\n"),
    ("handheld: title, Freq,,Amp,, header, unit cells, CR LF",
     "Title,Scan 1\r\nFreq,,Amp,,\r\n500000000,Hz,-52.45,dBm,\r\n510000000,Hz,-50.1,dBm,\r\n",
     "500000000,-53\n510000000,-40\n", [], "500000000,-52.45,1\n510000000,-40,2\n"),
    ("unit cells with two traces, trace 2 (unit cells are not columns)",
     "Freq,,Amp,,Amp,,\n500000000,Hz,-52.45,dBm,-60.5,dBm,\n510000000,Hz,-50,dBm,-49,dBm,\n",
     "500000000,Hz,0,dBm,-70,dBm\n510000000,Hz,0,dBm,-48,dBm\n", ["--trace", "2"],
     "500000000,-60.5,1\n510000000,-48,2\n"),
    ("receiver: trace blocks, trace 1", RECEIVER, "30000000;13\n60000000;1\n90000000;1\n", [],
     "30000000,13,2\n60000000,20.25,1\n90000000,18,1\n"),
    ("receiver: trace blocks, trace 2", RECEIVER, "30000000;50;1\n60000000;50;1\n90000000;50;17\n",
     ["--trace", "2"], "30000000,10,1\n60000000,22.5,1\n90000000,17,1\n"),
    ("bench analyser: Y columns with titles, trace 2",
     "Model,Analyzer\nTrace Data\nFrequency (Hz),Trace 1 (dBm),Trace 2 (dBm)\n"
     "1000000,-80.5,-70.25\n2000000,-81,-60\n",
     "1000000,0,-75\n2000000,0,-75\n", ["--trace", "2"], "1000000,-70.25,1\n2000000,-60,1\n"),
    ("tab, decimal comma, BOM, CR line ends, UTF-8 header",
     "\ufeffFrequenz [kHz]\tPegel [dB\u00b5V]\r150\t30,5\r200\t31\r",
     "150,30.5\n200,32\n", [], "150,30.5,1\n200,32,2\n"),
    ("blanks with padding and a comment line", "# scan\n  30.0   12.0 \n  40.0   13.5 \n",
     "30,11\n40,14\n", [], "30.0,12.0,1\n40.0,14,2\n"),
    ("semicolons with a trailing one and padding, last line without line end",
     "X;Y;\n 30,5 ; 1,5 ;\n 40 ; -2,0 ;", "30.5;1\n40;-1\n", [], "30.5,1.5,1\n40,-1,2\n"),
    ("bench analyser: data followed by blank traces' blocks", BENCH,
     "".join(f"{30000000 + 9000000 * i},-75\n" for i in range(30)), [], BENCH_WANT),
    ("sectioned, level first, trace 1", RTA, SECTIONED_OTHER, [], sectioned_want(1)),
    ("sectioned, level first, trace 2", RTA, SECTIONED_OTHER, ["--trace", "2"], sectioned_want(2)),
    ("sectioned pre-scan, frequency first, trace 1", PRESCAN, SECTIONED_OTHER, [],
     sectioned_want(1)),
    ("sectioned pre-scan, frequency first, trace 2", PRESCAN, SECTIONED_OTHER, ["--trace", "2"],
     sectioned_want(2)),
]


class Layouts(Folder):
    def test_each_layout_merges_without_options(self):
        for name, fixture, other, options, want in LAYOUTS:
            with self.subTest(name):
                out, err = self.envelope({"fixture.csv": fixture, "other.csv": other},
                                         *options, "--winner", "fixture.csv", "other.csv")
                self.assertEqual(out.decode(), want)
                self.assertEqual(err, "")

    def test_a_last_line_ending_in_cr(self):
        # the file's only line end, and the CR of a CR LF cut short
        out, err = self.envelope({"a.csv": b"1,2\r", "b.csv": b"x,y\r\n1,3\r"}, "a.csv")
        self.assertEqual((out, err), (b"1,2\n", ""))
        out, err = self.envelope({}, "--verbose", "a.csv", "b.csv")
        self.assertEqual(out, b"1,3\n")
        self.assertIn("a.csv: separator ',', 0 header lines, 1 Y column, reading column 1, "
                      "X unit not stated, Y unit not stated, CR line ends", err)

    def test_one_curve_is_copied(self):
        out, _ = self.envelope({"a.csv": "30,1\r\n40,2.50\r\n"}, "a.csv")
        self.assertEqual(out, b"30,1\n40,2.50\n")

    def test_verbose_says_what_was_found(self):
        _, err = self.envelope({"r.csv": RECEIVER}, "--verbose", "--trace", "2", "r.csv")
        self.assertIn("r.csv: separator ';', decimal comma, 19 header lines, trace blocks 1, 2, "
                      "reading trace 2, X unit Hz, Y unit dB\u00b5V, CR LF line ends", err)
        self.assertIn("X is written in Hz, the unit of r.csv", err)
        # ';' between cells with decimal points: no decimal comma is named.
        _, err = self.envelope({"p.csv": "30;1.5\n40;2.5\n"}, "--verbose", "p.csv")
        self.assertIn("p.csv: separator ';', 0 header lines, 1 Y column", err)
        self.assertIn("p.csv: the same rows with --skip 0 --columns 1,2 --sep ';'\n", err)

    def test_many_curves_and_many_rows(self):
        rows = 20000
        files = {f"c{i}.csv": "".join(f"{x},{(x * 7 + i * 13) % 101}\n" for x in range(rows))
                 for i in range(6)}
        out, _ = self.envelope(files, "--winner", *files)
        want = []
        for x in range(rows):
            ys = [(x * 7 + i * 13) % 101 for i in range(6)]
            best = max(range(6), key=lambda i: (ys[i], -i))
            want.append(f"{x},{ys[best]},{best + 1}\n")
        self.assertEqual(out.decode(), "".join(want))

    def test_lines_and_line_ends_across_the_read_buffer(self):
        # The reader takes 128 KiB at a time and doubles its buffer for a
        # longer line, so a 1 MiB title ends with its CR as the buffer's last
        # byte; then a title longer than that, and CR-only rows running over
        # many refills.
        mib = 1 << 20
        rows = 300000
        ys = [(x * 7919) % 1000 for x in range(rows)]
        files = {"crlf.csv": "T" * (mib - 1) + "\r\n" + "".join(f"{x},{y}\r\n" for x, y in enumerate(ys)),
                 "long.csv": "T" * (mib + 5) + "\n" + "".join(f"{x},500\n" for x in range(rows)),
                 "cr.csv": "".join(f"{x};{y // 2},5\r" for x, y in enumerate(ys))}
        out, err = self.envelope(files, "--verbose", "crlf.csv", "long.csv", "cr.csv")
        want = []
        for x, y in enumerate(ys):
            texts = [(y, str(y)), (500, "500"), (y // 2 + 0.5, f"{y // 2}.5")]
            best = max(range(3), key=lambda i: (texts[i][0], -i))
            want.append(f"{x},{texts[best][1]}\n")
        self.assertEqual(out.decode(), "".join(want))
        self.assertIn("crlf.csv: separator ',', 1 header line,", err)
        self.assertIn("CR LF line ends", err)
        self.assertIn("cr.csv: separator ';', decimal comma, 0 header lines, 1 Y column, reading "
                      "column 1, X unit not stated, Y unit not stated, CR line ends", err)


# ---- the user's word on a layout -----------------------------------------------

# A layout the reader cannot know: a results table (rows starting with
# numbers) before the data, which are written level first.
UNKNOWN = ("Measurement results\r\nNo,Frequency,Level,Limit\r\n1,45.5,33.2,40\r\n"
           "2,90.25,35.0,40\r\nScan data\r\nLevel,Frequency\r\n20.5,30\r\n21,40\r\n"
           "-3.25,50.5\r\n")


class UsersWord(Folder):
    def test_an_unknown_layout_is_refused_with_where_the_data_was_taken_to_start(self):
        self.refused({"u.csv": UNKNOWN}, "u.csv",
                     message='u.csv line 5: no number where X should be: "Scan data" (the data was '
                             "taken to start at line 3, the first line that begins with numbers; "
                             "--skip N gives the lines before the data, --columns X,Y the columns "
                             "of X and Y)")
        # --verbose says what was found and how to say it
        code, _, err = run(self.dir, "--verbose", "u.csv")
        self.assertEqual(code, 1)
        self.assertIn("u.csv: the same rows with --skip 2 --columns 1,2 --sep ,\n", err)
        # the user's word: six lines before the data, X in column 2
        out, err = self.envelope({}, "--skip", "6", "--columns", "2,1", "u.csv")
        self.assertEqual((out, err), (b"30,20.5\n40,21\n50.5,-3.25\n", ""))
        # a --skip that leaves a header line as the first row says so
        self.refused({}, "--skip", "5", "--columns", "2,1", "u.csv",
                     message='u.csv line 6: no number where X should be: "Frequency" (column 2) '
                             "(the data was taken to start at line 6, the first line after the 5 "
                             "lines --skip passes;")
        self.refused({}, "--skip", "9", "u.csv",
                     message="u.csv line 9: no data rows after the 9 lines --skip passes")

    def test_the_options_verbose_gives_read_every_layout_the_same_way(self):
        fixtures = [(name, fixture, [o for o in options if o != "--winner"])
                    for name, fixture, _, options, _ in LAYOUTS]
        fixtures.append(("unknown layout read as told", UNKNOWN, ["--skip", "6", "--columns", "2,1"]))
        for name, fixture, options in fixtures:
            with self.subTest(name):
                out, err = self.envelope({"f.csv": fixture}, "--verbose", *options, "f.csv")
                said = [line for line in err.splitlines() if "f.csv: the same rows with " in line]
                self.assertEqual(len(said), 1, err)
                same = shlex.split(said[0].split("the same rows with ", 1)[1])
                again, err2 = self.envelope({}, *same, "f.csv")
                self.assertEqual(again, out, (same, err2))

    def test_separator_decimal_comma_and_columns(self):
        cases = [
            ("a separator of the user's", "30|1.5\n40|-2\n", ["--sep", "|"], "30,1.5\n40,-2\n"),
            ("decimal commas between blanks", "30,5  1,25\n40  -2,5\n",
             ["--sep", "space", "--decimal-comma"], "30.5,1.25\n40,-2.5\n"),
            ("tab by name, empty cells counted", "30\t\t1\t9\n40\t\t2\t9\n",
             ["--sep", "tab", "--columns", "1,3"], "30,1\n40,2\n"),
            ("level first without sections", "-50.5,30\n-49,40\n", ["--columns", "2,1"],
             "30,-50.5\n40,-49\n"),
            ("--columns finds the first row with numbers there", "Title,2\nA,30,1\nB,40,2\n",
             ["--columns", "2,3"], "30,1\n40,2\n"),
        ]
        for name, fixture, options, want in cases:
            with self.subTest(name):
                out, err = self.envelope({"f.csv": fixture}, *options, "f.csv")
                self.assertEqual((out.decode(), err), (want, ""))

    def test_columns_on_many_rows_of_several_curves(self):
        # long enough for the bulk of plain rows, which must not read X first here
        files = {f"c{i}.csv": "".join(f"{(x * 7 + i) % 50},{1000 + x}\n" for x in range(3000))
                 for i in range(3)}
        out, err = self.envelope(files, "--columns", "2,1", "--winner", *files)
        want = "".join(f"{1000 + x},{max((x * 7 + i) % 50 for i in range(3))},"
                       f"{max(range(3), key=lambda i: ((x * 7 + i) % 50, -i)) + 1}\n"
                       for x in range(3000))
        self.assertEqual((out.decode(), err), (want, ""))

    def test_units_for_files_that_state_none(self):
        files = {"none.csv": "30,1\n40,2\n", "hz.csv": "x-Unit;Hz;\ny-Unit;dBm;\n30000000;3\n40000000;1\n"}
        # none.csv is in MHz as the user says; hz.csv states its own unit
        out, err = self.envelope(files, "--x-unit", "MHz", "--y-unit", "dBm", "--verbose",
                                 "--winner", "none.csv", "hz.csv")
        self.assertEqual(out, b"30,3,2\n40,2,1\n")
        self.assertIn("X unit MHz (--x-unit), Y unit dBm (--y-unit)", err)
        self.refused(files, "--y-unit", "dBuV", "none.csv", "hz.csv",
                     message="hz.csv line 2: Y is in dBm, but none.csv (--y-unit) has dB\u00b5V")

    def test_stated_points_end_the_data(self):
        # one row more than stated, one row fewer
        self.refused({"b.csv": bench_analyser(rows=31)}, "b.csv",
                     message="b.csv line 68: a data row after the 30 points that line 13 states")
        self.refused({"b.csv": bench_analyser(rows=29)}, "b.csv",
                     message="b.csv line 67: the trace ends after 29 rows, but line 13 states 30 "
                             "points")
        # trace 2 of the bench file is a blank block
        self.refused({"b.csv": BENCH}, "--trace", "2", "b.csv",
                     message="b.csv line 76: no data rows in trace 2")

    def test_what_verbose_says_of_the_new_layouts(self):
        _, err = self.envelope({"b.csv": BENCH, "r.csv": RTA}, "--verbose", "b.csv")
        self.assertIn("b.csv: separator ',', 37 header lines, trace blocks 1 (Trace A), reading "
                      "trace 1, 30 points stated, X unit Hz, Y unit dBm, CR LF line ends, "
                      "detector Pos Peak\n", err)
        _, err = self.envelope({}, "--verbose", "--trace", "2", "r.csv")
        self.assertIn("r.csv: separator ',', 67 header lines, data in section [Trace], trace "
                      "blocks 1 (Trace 1), 2 (Trace 2), reading trace 2, X in column 2, Y in "
                      "column 1, 40 points stated, X unit not stated, Y unit dB\u00b5V/m, CR LF "
                      "line ends, detector Peak\n", err)


# ---- units --------------------------------------------------------------------


class Units(Folder):
    def test_hz_against_mhz(self):
        files = {"mhz.csv": "Frequency [MHz],Level [dBm]\n30,1\n40.5,2\n",
                 "hz.csv": "x-Unit;Hz;\n30000000;3\n40500000;1\n"}
        out, _ = self.envelope(files, "--winner", "mhz.csv", "hz.csv")
        self.assertEqual(out, b"30,3,2\n40.5,2,1\n")
        out, _ = self.envelope(files, "--winner", "hz.csv", "mhz.csv")
        self.assertEqual(out, b"30000000,3,1\n40500000,2,2\n")

    def test_ghz_against_khz_on_a_union_grid(self):
        files = {"ghz.csv": "Freq [GHz];Level [dBuV]\n0,03;10\n0,3;20\n",
                 "khz.csv": "100000,kHz,30,dB\xb5V\n500000,kHz,12,dB\xb5V\n".encode("latin-1")}
        out, err = self.envelope(files, "--grid", "union", "--winner", "ghz.csv", "khz.csv")
        # 100000 kHz is 0.1 GHz exactly as the text 0.1 reads; curve 1 is 13.2 there,
        # curve 2 17.7 at 0.3
        self.assertEqual(out.decode(), "0.03,10,1\n0.1,30,2\n0.3,20,1\n0.5,12,2\n")
        self.assertIn("curve 2 (khz.csv) covers X 0.1 to 0.5 GHz", err)

    def test_different_level_units_are_refused(self):
        self.refused({"a.csv": "x,y [dBm]\n30,1\n", "b.csv": "30,MHz,1,dBuV\n"},
                     "a.csv", "b.csv",
                     message="b.csv line 1: Y is in dB\u00b5V, but a.csv line 1 has dBm")


# ---- corrections ---------------------------------------------------------------

# Readings in dBuV at 10, 100 and 1000 MHz; an antenna factor of 10 to 30
# dB/m over those two decades (20 at 100: halfway in log X), a cable loss in
# GHz from 1 MHz to 10 GHz (1 to 3 dB over four decades: 1.5, 2, 2.5 at the
# curves' X) and a preamplifier's flat 20 dB gain.
CORRECTED = {"a.csv": "Frequency [MHz],Level [dBuV]\n10,20\n100,30\n1000,40\n",
             "b.csv": "10,25\n100,28\n1000,41.5\n",
             "af.csv": "# name: biconical\nMHz,dB/m\n10,10\n1000,30\n",
             "cable.csv": "Frequency (GHz),Loss (dB)\n0.001,1\n10,3\n",
             "pre.csv": "10,20\n1000,20\n"}


class Corrections(Folder):
    def test_factors_added_gains_taken_off_before_the_worst_case(self):
        # Corrections: 10 MHz 10 + 1.5 - 20 = -8.5; 100 MHz 20 + 2 - 20 = 2;
        # 1000 MHz 30 + 2.5 - 20 = 12.5. Winners: b 25 - 8.5 = 16.5, a 30 + 2
        # = 32, b 41.5 + 12.5 = 54.
        args = ["a.csv", "b.csv", "--factor", "af.csv", "--factor", "cable.csv", "--gain", "pre.csv"]
        out, err = self.envelope(CORRECTED, *args, "--winner", "--verbose")
        self.assertEqual(out, b"10,16.5,2\n100,32,1\n1000,54,2\n")
        self.assertIn("wcmerge envelope: Y is corrected, in dB\u00b5V/m\n", err)
        # Resampled grids are corrected alike: 10 MHz alone, no winner column.
        out, _ = self.envelope(CORRECTED, *args, "--grid", "union")
        self.assertEqual(out, b"10,16.5\n100,32\n1000,54\n")
        # Without corrections the texts are copied as written.
        out, _ = self.envelope(CORRECTED, "a.csv", "b.csv")
        self.assertEqual(out, b"10,25\n100,30\n1000,41.5\n")
        # A scan whose first X was computed one ulp below where the file
        # starts (0.15) is covered, on one grid and resampled: the end's dB.
        files = {"s.csv": "0.14999999999999997,20\n30,20\n", "c.csv": "0.15,1\n30,3\n"}
        for grid in ([], ["--grid", "union"]):
            out, _ = self.envelope(files, "s.csv", *grid, "--factor", "c.csv")
            self.assertEqual(out, b"0.14999999999999997,21\n30,23\n")

    def test_dbm_readings_to_dbuv(self):
        files = {"m.csv": "Frequency [MHz],Level [dBm]\n10,-80\n100,-70.25\n",
                 "n.csv": "10,-90\n100,-71\n"}
        out, _ = self.envelope(files, "m.csv", "n.csv", "--to-dbuv")
        self.assertEqual(out, b"10,27\n100,36.75\n")  # -80 + 107, -70.25 + 107
        self.refused(CORRECTED, "a.csv", "--to-dbuv",
                     message="--to-dbuv takes readings in dBm, but the curves are in dB\u00b5V")

    def test_correction_files_refused(self):
        cases = [
            ({"short.csv": "20,1\n500,1\n"}, "--factor",
             "the factor file short.csv runs from 20 to 500, which does not cover X 10 to 1000 of the curves"),
            ({"short.csv": "MHz,dB\n10,1\n0.9e3,1\n"}, "--gain",
             "the gain file short.csv runs from 10 to 900, which does not cover X 10 to 1000 of the curves"),
            ({"short.csv": "10,1\n5,1\n1000,1\n"}, "--factor", "short.csv line 2: X must rise from row to row"),
            ({"short.csv": "10,1\n1000;1\n"}, "--factor", "short.csv line 2: expected X,dB"),
            ({"short.csv": "MHz,dBuV\n10,1\n1000,1\n"}, "--factor",
             "short.csv line 1: a correction is in dB (dB, dB/m, ...), not dBuV"),
            ({}, "--factor", "short.csv: no such file"),
        ]
        for files, option, message in cases:
            with self.subTest(message=message):
                (Path(self.dir) / "short.csv").unlink(missing_ok=True)
                self.refused({**CORRECTED, **files}, "a.csv", "b.csv", option, "short.csv", message=message)
        # A factor file is an input: the output may not replace it.
        self.refused(CORRECTED, "a.csv", "--factor", "af.csv", "-o", "af.csv", message="af.csv")


# ---- grids --------------------------------------------------------------------

# A: 10..1000 in decades; B: 30 and 300, a shorter span with another step.
GRID_A = "10,0\n100,10\n1000,20\n"
GRID_B = "30,12\n300,5\n"


class Grids(Folder):
    def test_union_interpolates_in_log10_and_drops_curves_outside_their_span(self):
        out, err = self.envelope({"a.csv": GRID_A, "b.csv": GRID_B},
                                 "--grid", "union", "--winner", "a.csv", "b.csv")
        a_at_300 = log_line(300, 100, 10, 1000, 20)  # 14.77...: beats B's 5
        want = ("10,0,1\n"             # B does not reach down to 10
                "30,12,2\n"            # A is 4.77 here
                "100,10,1\n"           # B is 8.34 here
                f"300,{shortest(a_at_300)},1\n"
                "1000,20,1\n")         # B does not reach up to 1000
        self.assertEqual(out.decode(), want)
        self.assertEqual(err, "wcmerge envelope: curve 1 (a.csv) covers X 10 to 1000\n"
                              "wcmerge envelope: curve 2 (b.csv) covers X 30 to 300\n")

    def test_first_puts_every_curve_on_the_first_curves_x(self):
        files = {"a.csv": GRID_A, "b.csv": "30,30\n300,25\n"}
        out, _ = self.envelope(files, "--grid", "first", "--winner", "a.csv", "b.csv")
        b_at_100 = log_line(100, 30, 30, 300, 25)
        self.assertEqual(out.decode(), f"10,0,1\n100,{shortest(b_at_100)},2\n1000,20,1\n")

    def test_ties_keep_the_earlier_curve_on_every_grid(self):
        """Equal Y at an X: the earlier curve is the winner, on the same grid
        (its text is written) and resampled, as the merge keeps it."""
        files = {"a.csv": "10,5\n100,-0\n1000,7.0\n", "b.csv": "10,5.00\n100,0\n1000,7\n"}
        out, _ = self.envelope(files, "--winner", "a.csv", "b.csv")
        self.assertEqual(out.decode(), "10,5,1\n100,-0,1\n1000,7.0,1\n")
        for grid in ("first", "union"):
            with self.subTest(grid=grid):
                out, _ = self.envelope(files, "--grid", grid, "--winner", "a.csv", "b.csv")
                self.assertEqual(out.decode(), "10,5,1\n100,-0,1\n1000,7,1\n")

    def test_resampling_needs_x_above_zero(self):
        self.refused({"a.csv": "0,1\n10,2\n", "b.csv": GRID_B}, "--grid", "union", "a.csv",
                     "b.csv", message="a.csv line 1: X 0 is not above zero")


# ---- refusals -----------------------------------------------------------------


class Refusals(Folder):
    def test_each_refusal_names_file_and_line(self):
        cases = [
            ("no data rows", {"e.csv": "Title\nFreq,Amp\n"}, [], "e.csv line 2: no data rows"),
            ("empty file", {"e.csv": ""}, [], "e.csv has no data rows (it is empty)"),
            ("empty trace block", {"e.csv": "TRACE 1:\nValues;0;\nTRACE 2:\n1;2\n"}, [],
             "e.csv line 4: no data rows in trace 1"),
            ("no number for X", {"e.csv": "30,1\nabc,2\n"}, [],
             'e.csv line 2: no number where X should be: "abc"'),
            ("X run into text", {"e.csv": "30 1\n40x 2\n"}, [],
             'e.csv line 2: no number where X should be: "40x"'),
            ("no number for Y", {"e.csv": "30,1\n40,abc\n"}, [],
             'e.csv line 2: no number where Y should be: "abc"'),
            ("Y missing", {"e.csv": "30,1\n40\n"}, [], "e.csv line 2: no number where Y should be"),
            ("NaN", {"e.csv": "30,1\n40,NaN\n"}, [], "e.csv line 2: Y is NaN"),
            # beyond a double's range: in the first row too, never a header line
            ("Y beyond range", {"e.csv": "30,1\n40,1e400\n"}, [],
             'e.csv line 2: Y is beyond a double\'s range: "1e400"'),
            ("first Y beyond range", {"e.csv": "30,1e400\n40,1\n"}, [],
             'e.csv line 1: Y is beyond a double\'s range: "1e400"'),
            ("first X beyond range", {"e.csv": "Freq,Amp\n1e-400,1\n40,1\n"}, [],
             'e.csv line 2: X is beyond a double\'s range: "1e-400"'),
            ("X falls", {"e.csv": "30,1\n40,1\n35,1\n"}, [], "e.csv line 3: X falls: 35"),
            ("text after the data", {"e.csv": "30,1\nEnd of data\n"}, [],
             'e.csv line 2: no number where X should be: "End of data"'),
            ("trace column missing", {"e.csv": "x,a,b\n30,1,2\n"}, ["--trace", "3"],
             "e.csv line 2: no trace 3 (the row has 2 Y columns)"),
            ("trace block missing", {"e.csv": RECEIVER}, ["--trace", "3"],
             "e.csv line 22: no trace 3 (the file has traces 1, 2)"),
            ("missing file", {}, [], "e.csv cannot be opened"),
        ]
        for name, files, options, message in cases:
            with self.subTest(name):
                for f in Path(self.dir).iterdir():
                    f.unlink()
                self.refused(files, *options, "e.csv",
                             message=message)

    def test_grids_that_differ_are_refused(self):
        self.refused({"a.csv": "30,1\n40,1\n", "b.csv": "30,1\n41,1\n"}, "a.csv", "b.csv",
                     message="b.csv line 2 has X 41 where a.csv line 2 has X 40")
        self.refused({"a.csv": "30,1\n40,1\n", "b.csv": "30,1\n"}, "a.csv", "b.csv",
                     message="b.csv has no rows after line 1, but a.csv line 2 has X 40")

    def test_a_refusal_late_in_the_file_leaves_no_output(self):
        # more rows than the 64 KiB held in memory before standard output spills
        rows = "".join(f"{x},1\n" for x in range(250000)) + "1,1\n"
        write(self.dir, {"a.csv": rows, "out.csv": "old\n"})
        code, out, err = run(self.dir, "a.csv", "-o", "out.csv")
        self.assertEqual((code, out), (1, b""), err)
        self.assertIn("a.csv line 250001: X falls", err)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.csv", "out.csv"])
        self.assertEqual(Path(self.dir, "out.csv").read_text(), "old\n")
        code, out, err = run(self.dir, "a.csv")  # standard output gets nothing either
        self.assertEqual((code, out), (1, b""), err)


# ---- the output file ----------------------------------------------------------


class Output(Folder):
    def test_written_whole_in_place(self):
        write(self.dir, {"a.csv": "30,1\n", "b.csv": "30,2\n", "out.csv": "old\n"})
        os.chmod(Path(self.dir, "out.csv"), 0o640)
        code, out, err = run(self.dir, "a.csv", "b.csv", "-o", "out.csv")
        self.assertEqual((code, out, err), (0, b"", ""))
        self.assertEqual(Path(self.dir, "out.csv").read_bytes(), b"30,2\n")
        self.assertEqual(os.stat(Path(self.dir, "out.csv")).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.csv", "b.csv", "out.csv"])
        code, out, _ = run(self.dir, "a.csv", "b.csv", "-o", "-")
        self.assertEqual((code, out), (0, b"30,2\n"))

    def test_a_stop_signal_leaves_the_output_as_it_was(self):
        write(self.dir, {"out.csv": "old\n"})
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal_number.name):
                run = HeldRun(self, self.dir, "out.csv")
                wait_for(lambda: temporaries(self.dir), "the run's temporary")
                self.assertEqual(run.stop(signal_number), -signal_number)
                self.assertEqual(temporaries(self.dir), [])
                self.assertEqual(Path(self.dir, "out.csv").read_text(), "old\n")

    def test_a_killed_runs_temporary_goes_with_the_next_run_a_live_runs_stays(self):
        write(self.dir, {"a.csv": "30,1\n40,2\n", "out.csv": "old\n",
                         ".other.csv.1-1.tmp": "another output's\n"})
        killed = HeldRun(self, self.dir, "out.csv")
        wait_for(lambda: temporaries(self.dir), "the run's temporary")
        stale = temporaries(self.dir)
        self.assertEqual(killed.stop(signal.SIGKILL), -signal.SIGKILL)
        self.assertEqual(temporaries(self.dir), stale)  # nothing removes it at a kill
        # the next run of that output removes it
        live = HeldRun(self, self.dir, "out.csv")
        wait_for(lambda: temporaries(self.dir) and temporaries(self.dir) != stale,
                 "the second run's temporary")
        held = temporaries(self.dir)
        self.assertEqual(len(held), 1, held)
        # a third run writes the output while the second still runs, and
        # leaves the second's temporary alone
        code, out, err = run(self.dir, "a.csv", "-o", "out.csv")
        self.assertEqual((code, out, err), (0, b"", ""))
        self.assertEqual(Path(self.dir, "out.csv").read_bytes(), b"30,1\n40,2\n")
        self.assertEqual(temporaries(self.dir), held)
        code, out, err = live.finish()
        self.assertEqual((code, out, err), (0, b"", ""))
        self.assertEqual(Path(self.dir, "out.csv").read_bytes(), live.want)
        self.assertEqual(temporaries(self.dir), [])
        self.assertEqual(Path(self.dir, ".other.csv.1-1.tmp").read_text(), "another output's\n")

    def test_unsafe_outputs_are_refused(self):
        """The merge's refusals, in its words: exit 1, one line, no output,
        and neither the target nor what it leads to changes."""
        outside = tempfile.TemporaryDirectory(prefix="envelope-outside-")
        self.addCleanup(outside.cleanup)
        write(outside.name, {"far.csv": "keep\n"})
        write(self.dir, {"a.csv": "30,1\n", "b.csv": "30,2\n", "read-only.csv": "keep\n",
                         "linked.csv": "keep\n"})
        os.chmod(Path(self.dir, "read-only.csv"), 0o444)
        os.link(Path(self.dir, "linked.csv"), Path(self.dir, "second-name.csv"))
        os.symlink(Path(outside.name, "far.csv"), Path(self.dir, "out-link.csv"))
        os.symlink("missing.csv", Path(self.dir, "dangling.csv"))
        os.symlink("b.csv", Path(self.dir, "b-link.csv"))
        os.mkdir(Path(self.dir, "folder"))
        cases = [("b.csv", "the output is one of the curves read"),
                 ("./b.csv", "the output is one of the curves read"),
                 ("b-link.csv", "the output is one of the curves read"),
                 ("read-only.csv", "cannot be written: it is read-only"),
                 ("linked.csv", "cannot be written: it has more than one hard link"),
                 ("out-link.csv", "cannot be written: it is a link that leads outside its folder"),
                 ("dangling.csv",
                  "cannot be written: it is a link to a file that does not exist"),
                 ("folder", "cannot be written: it is not a regular file")]
        for target, message in cases:
            with self.subTest(target):
                self.refused({}, "a.csv", "b.csv", "-o", target, message=f"{target}: {message}")
        self.assertEqual(Path(self.dir, "b.csv").read_text(), "30,2\n")
        self.assertEqual(Path(self.dir, "read-only.csv").read_text(), "keep\n")
        self.assertEqual(Path(self.dir, "linked.csv").read_text(), "keep\n")
        self.assertEqual(os.stat(Path(self.dir, "linked.csv")).st_nlink, 2)
        self.assertEqual(Path(outside.name, "far.csv").read_text(), "keep\n")
        self.assertFalse(Path(self.dir, "missing.csv").exists())
        self.assertEqual(temporaries(self.dir, ""), [])

    def test_a_link_to_a_file_in_its_folder_is_written_through(self):
        """As the merge does: the link stays, its file takes the curve."""
        os.mkdir(Path(self.dir, "sub"))
        write(self.dir, {"a.csv": "30,1\n", "sub/real.csv": "old\n"})
        os.symlink("sub/real.csv", Path(self.dir, "link.csv"))
        self.assertEqual(self.envelope({}, "a.csv", "-o", "link.csv"), (b"", ""))
        self.assertTrue(Path(self.dir, "link.csv").is_symlink())
        self.assertEqual(Path(self.dir, "sub/real.csv").read_text(), "30,1\n")
        self.assertEqual(temporaries(Path(self.dir, "sub"), "real.csv"), [])


# ---- the command line ---------------------------------------------------------


class CommandLine(Folder):
    def test_bad_command_lines_exit_2(self):
        write(self.dir, {"a.csv": "30,1\n"})
        cases = [([], "no curve files"),
                 (["--trace", "0", "a.csv"], "--trace takes a trace number from 1"),
                 (["--grid", "log", "a.csv"], "--grid takes same, first or union"),
                 (["--bogus", "a.csv"], "unknown option --bogus"),
                 (["a.csv", "-o"], "-o needs a value"),
                 (["a.csv", "-o", "x.csv", "-o", "y.csv"], "more than one output"),
                 (["--skip", "-1", "a.csv"], "--skip takes a number of lines from 0"),
                 (["--skip", "a.csv"], "--skip takes a number of lines from 0"),
                 (["--columns", "2", "a.csv"], "--columns takes two different column numbers"),
                 (["--columns", "1,1", "a.csv"], "--columns takes two different column numbers"),
                 (["--columns", "0,2", "a.csv"], "--columns takes two different column numbers"),
                 (["--sep", "ab", "a.csv"], "--sep takes one character, tab or space"),
                 (["--sep", "1", "a.csv"], "--sep takes one character, tab or space"),
                 (["--x-unit", "dBm", "a.csv"], "--x-unit takes Hz, kHz, MHz or GHz"),
                 (["--y-unit", "MHz", "a.csv"], "--y-unit takes a level unit"),
                 (["--sep", ",", "--decimal-comma", "a.csv"],
                  "--decimal-comma needs a separator other than ','"),
                 # An option of one value comes once; a flag takes none.
                 (["--trace", "1", "--trace=2", "a.csv"], "--trace may be given only once"),
                 (["--grid", "first", "--grid", "union", "a.csv"], "--grid may be given only once"),
                 (["-o", "x.csv", "--output=y.csv", "a.csv"], "more than one output"),
                 (["a.csv", "--output"], "--output needs a value"),
                 (["--winner=yes", "a.csv"], "--winner takes no value")]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = run(self.dir, *args)
                self.assertEqual((code, out), (2, b""))
                self.assertIn(message, err)
        self.assertEqual(os.listdir(self.dir), ["a.csv"])

    def test_option_forms_and_the_end_of_options(self):
        """--name=value and --name value read alike; after "--" a name
        starting with "-" is a curve file; -o and --output are one option."""
        write(self.dir, {"a.csv": "30,1\n40,5\n", "-b.csv": "30,3\n40,2\n"})
        for args in (["--grid=same", "--output=w.csv", "a.csv", "--", "-b.csv"],
                     ["--grid", "same", "-o", "w.csv", "a.csv", "--", "-b.csv"],
                     ["-ow.csv", "--", "a.csv", "-b.csv"]):
            with self.subTest(args=args):
                code, out, err = run(self.dir, *args)
                self.assertEqual((code, out, err), (0, b"", ""))
                self.assertEqual((Path(self.dir) / "w.csv").read_bytes(), b"30,3\n40,5\n")

    def test_help(self):
        code, out, err = run(self.dir, "--help")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith(b"usage: wcmerge envelope [OPTIONS] CURVE... [-o OUT.CSV]\n"))
        for option in (b"--trace N", b"--grid union", b"--winner", b"--verbose", b"--skip N",
                       b"--columns X,Y", b"--sep C", b"--decimal-comma", b"--x-unit UNIT",
                       b"--y-unit UNIT", b"--factor FILE", b"--gain FILE", b"--to-dbuv"):
            self.assertIn(option, out)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    known, rest = parser.parse_known_args()
    EXE = os.path.abspath(known.exe)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=1)
