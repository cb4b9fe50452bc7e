#!/usr/bin/env python3
"""`wcmerge report` the way a user meets it: the real program on files in a
private folder, its exit status, its standard error and the files it leaves.

    report_cli_test.py PATH_TO_wcmerge [unittest options]

Every run has a generous bound (HANG_S) so that a run that hangs fails the
test instead of stopping the suite; no test measures speed.
"""
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

EXE = None
ROWS = 1801
HANG_S = 120
GROUP_FILES = ("G_POS01B.CSV", "G_POS02B.CSV", "G_POS03B.CSV", "G_POS04B.CSV")


def curve(base, peak_row=-1, peak="0"):
    """A curve's text: X from 200 in steps of 0.5, Y = base (the peak row's Y
    is `peak` as written)."""
    rows = []
    for r in range(ROWS):
        y = peak if r == peak_row else f"{base:.2f}"
        rows.append(f"{200 + 0.5 * r:.1f},{y}\r\n")
    return "".join(rows)


def write_group(folder, prefix, peak="0"):
    """Curves and output of one group named `prefix`; curve 2 has `peak` at
    row 100 when given."""
    for i in range(1, 5):
        text = curve(10 + i, 100, peak) if i == 2 and peak != "0" else curve(10 + i)
        (folder / f"{prefix}_POS0{i}B.CSV").write_text(text, newline="")
    out = curve(14, 100, peak) if peak != "0" else curve(14)
    (folder / f"{prefix}-WC.CSV").write_text(out, newline="")
    return ",".join(f"{prefix}_POS0{i}A.CSV" for i in range(1, 5)) + "\r\n"


class ReportCommand(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="wcreport-cli-"))
        self.dir = self.work / "data"
        self.dir.mkdir()
        (self.dir / "LIST.CSV").write_text(write_group(self.dir, "G"), newline="")
        (self.dir / "limit.csv").write_text("150,30\n1200,40\n")
        self.env = dict(os.environ)

    def tearDown(self):
        for p in self.work.rglob("*"):  # read-only files and folders must not stop the clean-up
            if not p.is_symlink():
                os.chmod(p, 0o755 if p.is_dir() else 0o644)
        shutil.rmtree(self.work, ignore_errors=True)

    def report(self, *args, env=None):
        return subprocess.run([EXE, "report", *map(str, args)], env=env or self.env, capture_output=True,
                              text=True, timeout=HANG_S, stdin=subprocess.DEVNULL)

    def assert_refused(self, run, *says):
        """Status 1 and one line on standard error holding every text of `says`."""
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
        self.assertTrue(run.stderr.startswith("wcmerge report: "), run.stderr)
        for text in says:
            self.assertIn(text, run.stderr)

    def leftovers(self):
        """Files of an unfinished page in the data folder."""
        return sorted(p.name for p in self.dir.iterdir() if p.name.endswith(".tmp"))

    def fake_gnuplot(self, body, version='echo "gnuplot 5.4"; exit 0'):
        """A `gnuplot` first on the PATH: a shell script that runs `body`
        (`gnuplot --version` runs `version`, which answers)."""
        bin_dir = self.work / "bin"
        bin_dir.mkdir(exist_ok=True)
        script = bin_dir / "gnuplot"
        script.write_text(f'#!/bin/sh\nif [ "$1" = --version ]; then\n{version}\nfi\n{body}\n')
        script.chmod(0o755)
        env = dict(self.env)
        env["PATH"] = f"{bin_dir}:{env.get('PATH', '')}"
        return env

    def wait_for(self, condition, what, proc=None):
        """Polls `condition` until it holds (bounded by HANG_S); fails early
        when `proc` ends first."""
        deadline = time.monotonic() + HANG_S
        while not condition():
            self.assertLess(time.monotonic(), deadline, what)
            if proc is not None:
                self.assertIsNone(proc.poll(), proc.stderr.read() if proc.poll() is not None else "")
            time.sleep(0.05)

    def fake_gnuplot_with_a_child(self, pids_file, when="drawing"):
        """A gnuplot that starts a child of its own, writes both pids to
        `pids_file` and sleeps; `when` is "drawing" (a plot) or "version"
        (the `--version` probe)."""
        hang = f"sleep 1000 &\necho $$ $! > {pids_file}.new\nmv {pids_file}.new {pids_file}\nsleep 1000"
        if when == "version":
            return self.fake_gnuplot("exit 1", version=hang)
        return self.fake_gnuplot(hang)

    def assert_ended(self, pids_file):
        """Both pids in `pids_file` end (polled; they may take a moment)."""
        pids = [int(p) for p in pids_file.read_text().split()]
        self.assertEqual(len(pids), 2, pids)

        def gone(pid):
            try:
                # A zombie whose parent has not reaped it yet has ended too.
                with open(f"/proc/{pid}/stat") as f:
                    return f.read().rsplit(")", 1)[1].split()[0] == "Z"
            except (FileNotFoundError, ProcessLookupError):
                return True
        try:
            self.wait_for(lambda: all(gone(p) for p in pids), f"gnuplot and its child {pids} still run")
        finally:
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    # ---- where the page may go ----

    def test_output_rules_leave_the_target_untouched(self):
        kept = "<p>kept</p>"

        def link_outside(path):
            outside = self.work / (path.name + ".outside")
            outside.write_text(kept)
            path.symlink_to(outside)
            return outside

        def read_only(path):
            path.write_text(kept)
            path.chmod(0o444)
            return path

        def hard_linked(path):
            path.write_text(kept)
            os.link(path, self.work / (path.name + ".second"))
            return path

        def dangling(path):
            path.symlink_to(self.work / "nothing.html")
            return None

        def folder(path):
            path.mkdir()
            return None

        cases = [
            ("default page, a link outside", False, link_outside, "leads outside the list's folder"),
            ("--output, a link outside", True, link_outside, "leads outside the list's folder"),
            ("default page, read-only (also for root)", False, read_only, "is read-only"),
            ("--output, read-only", True, read_only, "is read-only"),
            ("two hard links", True, hard_linked, "more than one hard link"),
            ("a dangling link", True, dangling, "link to a file that does not exist"),
            ("a folder", True, folder, "not a regular file"),
        ]
        for n, (what, named, make, says) in enumerate(cases):
            with self.subTest(what):
                # Each case has a list of its own, so its default page is its own too.
                shutil.copy(self.dir / "LIST.CSV", self.dir / f"L{n}.CSV")
                page = self.dir / (f"out{n}.html" if named else f"L{n}-report.html")
                target = make(page)
                args = [self.dir / f"L{n}.CSV"] + (["--output", page] if named else [])
                self.assert_refused(self.report(*args), str(page), says)
                if target is not None:
                    self.assertEqual(target.read_text(), kept)
                self.assertFalse((self.work / "nothing.html").exists())
                self.assertEqual(self.leftovers(), [])

    def test_page_replaces_a_plain_file_and_a_link_inside_the_folder(self):
        (self.dir / "pages").mkdir()
        page = self.dir / "pages" / "page.html"
        page.write_text("old")
        page.chmod(0o640)
        (self.dir / "LIST-report.html").symlink_to(page)
        run = self.report(self.dir / "LIST.CSV")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        self.assertTrue((self.dir / "LIST-report.html").is_symlink())  # the link stays,
        self.assertIn("<svg", page.read_text())                       # its file gets the page
        self.assertEqual(stat.S_IMODE(page.stat().st_mode), 0o640)     # with the bits it had
        self.assertEqual(self.leftovers(), [])

    # ---- files that are not plain files, and files too large ----

    def test_inputs_that_are_not_regular_files_are_refused(self):
        os.mkfifo(self.work / "fifo")
        for name in ("fifo.csv", "G_POS03B.CSV", "G-WC.CSV"):
            (self.dir / name).unlink(missing_ok=True)
        os.mkfifo(self.dir / "fifo.csv")
        cases = [
            # (what, arguments, file the line names, what it says)
            ("a FIFO as list", [self.dir / "fifo.csv"], "fifo.csv", "not a regular file"),
            ("/dev/urandom as list", ["/dev/urandom"], "/dev/urandom", "not a regular file"),
            ("a FIFO as limit", [self.dir / "LIST.CSV", "--limit", self.dir / "fifo.csv"], "fifo.csv",
             "not a regular file"),
            ("/dev/zero as limit", [self.dir / "LIST.CSV", "--limit", "/dev/zero"], "/dev/zero",
             "not a regular file"),
            ("a FIFO as --output", [self.dir / "LIST.CSV", "--output", self.dir / "fifo.csv"], "fifo.csv",
             "not a regular file"),
        ]
        for what, args, names, says in cases:
            with self.subTest(what):
                self.assert_refused(self.report(*args), names, says)
        # A curve and a group's output that lead to a FIFO and to /dev/zero.
        (self.dir / "G_POS01B.CSV").rename(self.work / "saved01")
        (self.dir / "G_POS01B.CSV").symlink_to("/dev/zero")
        self.assert_refused(self.report(self.dir / "LIST.CSV"), "cannot read the curve file", "G_POS01B.CSV",
                            "not a regular file")
        (self.dir / "G_POS01B.CSV").unlink()
        (self.work / "saved01").rename(self.dir / "G_POS01B.CSV")
        (self.dir / "G_POS03B.CSV").symlink_to(self.work / "fifo")
        self.assert_refused(self.report(self.dir / "LIST.CSV"), "cannot read the curve file", "G_POS03B.CSV",
                            "not a regular file")
        (self.dir / "G_POS03B.CSV").unlink()
        (self.dir / "G_POS03B.CSV").write_text(curve(13), newline="")
        os.mkfifo(self.dir / "G-WC.CSV")
        self.assert_refused(self.report(self.dir / "LIST.CSV"), "cannot read the output file", "G-WC.CSV",
                            "not a regular file")
        self.assertFalse((self.dir / "LIST-report.html").exists())
        self.assertEqual(self.leftovers(), [])

    def test_files_over_64_mib_are_refused(self):
        big = 64 * 1024 * 1024 + 1
        for what, name, args in [("curve", "G_POS02B.CSV", [self.dir / "LIST.CSV"]),
                                 ("limit", "limit.csv", [self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv"]),
                                 ("list", "LIST.CSV", [self.dir / "LIST.CSV"])]:
            with self.subTest(what):
                saved = (self.dir / name).read_bytes()
                with open(self.dir / name, "r+b") as f:
                    f.truncate(big)  # sparse: the rows, then zero bytes
                self.assert_refused(self.report(*args), name, "larger than 64 MiB")
                (self.dir / name).write_bytes(saved)

    # ---- gnuplot ----

    def test_a_gnuplot_that_hangs_is_stopped_with_its_children(self):
        pids_file = self.work / "gnuplot.pids"
        env = self.fake_gnuplot_with_a_child(pids_file)
        env["WCMERGE_GNUPLOT_TIMEOUT_S"] = "1"
        run = self.report(self.dir / "LIST.CSV", env=env)
        self.assert_refused(run, "gnuplot did not finish within 1 s", "WCMERGE_GNUPLOT_TIMEOUT_S")
        self.assertFalse((self.dir / "LIST-report.html").exists())
        self.assertEqual(self.leftovers(), [])
        self.assert_ended(pids_file)

    def test_the_version_check_has_the_same_time_limit(self):
        # The check ends at the one limit, well before a minute, and takes
        # the child of gnuplot with it.
        pids_file = self.work / "gnuplot.pids"
        env = self.fake_gnuplot_with_a_child(pids_file, when="version")
        env["WCMERGE_GNUPLOT_TIMEOUT_S"] = "1"
        started = time.monotonic()
        run = self.report(self.dir / "LIST.CSV", env=env)
        self.assertLess(time.monotonic() - started, 30)
        self.assertEqual(run.stderr, 'wcmerge report: gnuplot did not answer "gnuplot --version" within 1 s and '
                                     'was stopped (WCMERGE_GNUPLOT_TIMEOUT_S sets the limit)\n')
        self.assertEqual(run.returncode, 1)
        self.assert_ended(pids_file)

    def test_a_stop_signal_ends_gnuplot_and_its_children(self):
        """SIGINT, SIGTERM and SIGHUP while gnuplot draws and while it is
        asked its version: the report ends by the signal, gnuplot and what it
        started end too (they are in a process group of their own, out of
        the reach of a terminal's Ctrl+C), and no file is left behind."""
        for when in ("drawing", "version"):
            for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(when=when, signal=number.name):
                    pids_file = self.work / f"{when}-{number.name}.pids"
                    env = self.fake_gnuplot_with_a_child(pids_file, when)
                    proc = subprocess.Popen([EXE, "report", str(self.dir / "LIST.CSV")], env=env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE,
                                            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
                    try:
                        self.wait_for(pids_file.exists, "gnuplot has not started", proc)
                        proc.send_signal(number)
                        self.assertEqual(proc.wait(HANG_S), -number)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                            proc.wait()
                        proc.stderr.close()
                        self.assert_ended(pids_file)
                    self.assertEqual(self.leftovers(), [])
                    self.assertFalse((self.dir / "LIST-report.html").exists())

    def test_gnuplot_errors_are_shown_in_full(self):
        # gnuplot draws the first group's picture and stops at the second's.
        (self.dir / "LIST.CSV").write_text(write_group(self.dir, "G") + write_group(self.dir, "H"), newline="")
        env = self.fake_gnuplot("printf '<svg>drawn</svg>\\n'\n"
                                'echo "first line of the complaint" >&2\necho "second line" >&2\nexit 1')
        run = self.report(self.dir / "LIST.CSV", env=env)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stderr, "wcmerge report: gnuplot failed on H-WC.CSV:\n"
                                     "first line of the complaint\nsecond line\n")
        self.assertFalse((self.dir / "LIST-report.html").exists())
        self.assertEqual(self.leftovers(), [])

    def test_control_characters_never_reach_standard_error_raw(self):
        """A file name with an escape sequence and a gnuplot that rings the
        bell: each error line shows them as \\xNN."""
        env = self.fake_gnuplot('printf "bad \\033[2J\\007 thing\\n" >&2\nexit 1')
        run = self.report(self.dir / "LIST.CSV", env=env)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertNotIn("\x1b", run.stderr)
        self.assertNotIn("\x07", run.stderr)
        self.assertIn("bad \\x1B[2J\\x07 thing\n", run.stderr)
        evil = self.dir / "\x1b]0;owned\x07.CSV"
        run = self.report(evil)
        self.assert_refused(run, "\\x1B]0;owned\\x07.CSV")
        self.assertNotIn("\x1b", run.stderr)

    # ---- values and limits ----

    def test_a_value_beyond_a_plot_gets_a_note_and_the_others_their_plots(self):
        text = write_group(self.dir, "BIG", peak="1E400") + write_group(self.dir, "G")
        text += write_group(self.dir, "TINYX")
        # X 1E-400 is above zero for the merge but is no X a plot can show.
        for name in ["TINYX_POS01B.CSV", "TINYX_POS02B.CSV", "TINYX_POS03B.CSV", "TINYX_POS04B.CSV", "TINYX-WC.CSV"]:
            rows = (self.dir / name).read_bytes()
            (self.dir / name).write_bytes(b"1E-400" + rows[rows.index(b","):])
        (self.dir / "LIST.CSV").write_text(text, newline="")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv")
        self.assertEqual(run.returncode, 4, run.stderr)
        self.assertEqual(run.stderr, "")
        page = (self.dir / "LIST-report.html").read_text()
        notes = re.findall(r'<p class="note">([^<]*)</p>', page)
        self.assertEqual(len(notes), 2, notes)
        self.assertIn("Curve BIG_POS02B.CSV has Y 1E400", notes[0])
        self.assertIn("Curve TINYX_POS01B.CSV has X 1E-400", notes[1])
        self.assertEqual(page.count("<svg"), 1)
        self.assertTrue('<section id="group-2">\n<h2>G</h2>\n<p>Output file G-WC.CSV</p>\n<figure>' in page)

    def test_curves_at_one_x_or_none_a_plot_has(self):
        """--curves with X at or below zero gets the note list mode gives;
        so does a value beyond what gnuplot draws (1E300 each way); one row,
        or every row at one X, is drawn on an axis a tenth of a decade wider
        each way, its points shown."""
        others = "5,2\n10,3\n"
        cases = [
            ("0,2\n1,3\n", "Curve {a} has X 0, which a logarithmic axis cannot show."),
            ("-1,2\n1,3\n", "Curve {a} has X -1, which a logarithmic axis cannot show."),
            ("5,1e308\n10,-1e308\n", "Curve {a} has Y 1e308, beyond the range a plot can show."),
            ("1e301,2\n", "Curve {a} has X 1e301, which a logarithmic axis cannot show."),
            ("7,2\n", None),
            ("7,2\n7,3\n7,1\n", None),
            ("1e-300,1e300\n1e300,-1e300\n", None),  # the widest range drawn
        ]
        # Status 4 (not judged): a note, or rows of B, C and D outside A's
        # span at 7; 0 where A's span holds every row.
        statuses = [4, 4, 4, 4, 4, 4, 0]
        for name in "bcd":
            (self.dir / f"{name}.csv").write_text(others)
        names = [self.dir / n for n in ("a.csv", "b.csv", "c.csv", "d.csv")]
        for (text, note), status in zip(cases, statuses):
            with self.subTest(curve=text):
                (self.dir / "a.csv").write_text(text)
                (self.dir / "a-report.html").unlink(missing_ok=True)
                run = self.report("--curves", *names)
                self.assertEqual(run.returncode, status, run.stderr)
                page = (self.dir / "a-report.html").read_text()
                notes = re.findall(r'<p class="note">([^<]*)</p>', page)
                if note:
                    self.assertEqual(notes, [note.format(a=names[0])])
                    self.assertEqual(page.count("<svg"), 0)
                else:
                    self.assertEqual(notes, [])
                    self.assertEqual(page.count("<svg"), 1)
        # B at X 0 is no X for its values either, wherever A lies.
        (self.dir / "a.csv").write_text(others)
        (self.dir / "b.csv").write_text("0,2\n10,3\n")
        run = self.report("--curves", *names)
        self.assertEqual(run.returncode, 4, run.stderr)
        self.assertEqual(re.findall(r'<p class="note">([^<]*)</p>', (self.dir / "a-report.html").read_text()),
                         [f"Curve {names[1]} has X 0, which a logarithmic axis cannot show."])
        # A one-row curve's axis: 5.56 to 8.81, ticks labelled 6, 7 and 8.
        (self.dir / "a.csv").write_text("7,2\n")
        (self.dir / "b.csv").write_text(others)
        self.assertEqual(self.report("--curves", *names).returncode, 4)  # B, C, D beyond A's span
        self.assertIn("6|7|8|", "|".join(self.svg_texts((self.dir / "a-report.html").read_text())) + "|")
        # A limit written with the curves' own ends covers them, though
        # --curves reads doubles (0.15 just below 0.15, 30.3 just above).
        for name in "abcd":
            (self.dir / f"{name}.csv").write_text("0.15,2\n30.3,3\n")
        (self.dir / "limit.csv").write_text("0.15,40\n30.3,40\n")
        run = self.report("--curves", *names, "--limit", self.dir / "limit.csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("<td class=\"pass\">pass</td>", (self.dir / "a-report.html").read_text())

    def test_a_first_row_beyond_a_double_and_what_a_killed_run_left(self):
        """A first row whose Y is beyond a double's range is a data row the
        group cannot be judged on (never a header skipped); temporaries of
        the page that a killed run left are removed, look-alikes are not."""
        for name in "bcd":
            (self.dir / f"{name}.csv").write_text("30,2\n100,3\n")
        (self.dir / "a.csv").write_text("30,1e400\n100,3\n")
        left = self.dir / ".a-report.html.99999-0.tmp"
        left.write_text("<html>half a page")
        alike = self.dir / ".a-report.html.9x-0.tmp"
        alike.write_text("not a temporary of ours")
        run = self.report("--curves", *(self.dir / f"{n}.csv" for n in "abcd"))
        self.assertEqual(run.returncode, 4, run.stderr)
        page = (self.dir / "a-report.html").read_text()
        self.assertEqual(re.findall(r'<p class="note">([^<]*)</p>', page),
                         [f"Curve {self.dir / 'a.csv'}: line 1: Y is beyond a double&#39;s range: "
                          "&quot;1e400&quot;."])
        self.assertIn("<td>not shown: see its section</td>", page)
        self.assertFalse(left.exists())
        self.assertEqual(alike.read_text(), "not a temporary of ours")

    def test_limit_files_with_a_byte_order_mark_and_beyond_a_plot(self):
        (self.dir / "limit.csv").write_bytes(b"\xef\xbb\xbf150,30\r\n1200,40\r\n")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue("<td class=\"pass\">pass</td>" in (self.dir / "LIST-report.html").read_text())
        (self.dir / "limit.csv").write_text("150,30\n1200,1E400\n")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv", "--output", self.dir / "x.html")
        self.assert_refused(run, "limit.csv, line 2: beyond the range a plot can show")
        self.assertFalse((self.dir / "x.html").exists())

    def test_shipped_limits_by_name_and_their_list(self):
        # Four curves in MHz, flat at 20 except one emission each: 45 at
        # 100 MHz (class B 3 m: 40 below 230 MHz, so 5 over) and 46 at
        # 300 MHz (47 there: 1 under).
        xs = [30, 100, 300, 1000]
        for name, ys in [("a.csv", [20, 45, 20, 20]), ("b.csv", [20, 20, 46, 20]),
                         ("c.csv", [20] * 4), ("d.csv", [20] * 4)]:
            (self.dir / name).write_text("".join(f"{x},{y}\n" for x, y in zip(xs, ys)))
        names = [self.dir / n for n in ("a.csv", "b.csv", "c.csv", "d.csv")]
        run = self.report("--curves", *names, "--limit", "cispr32-b-rad-3m")
        self.assertEqual(run.returncode, 3, run.stderr)
        page = (self.dir / "a-report.html").read_text()
        self.assertIn("CISPR 32 class B radiated, 3 m, quasi-peak", page)
        self.assertTrue('<tr class="over"><td class="n">100</td><td class="n">45.00</td><td class="n">40.00</td>'
                        '<td class="n">-5.00</td>' in page)
        self.assertTrue('<td class="n">300</td><td class="n">46.00</td><td class="n">47.00</td>'
                        '<td class="n">1.00</td>' in page)
        self.assertIn("Frequency (MHz)", self.svg_texts(page))  # the shipped file's header
        # A file of that name in the working folder is read instead.
        (self.dir / "cispr32-b-rad-3m").write_text("10,60\n2000,60\n")
        run = subprocess.run([EXE, "report", "--curves", *map(str, names), "--limit", "cispr32-b-rad-3m",
                              "--output", "own.html"], cwd=self.dir, capture_output=True, text=True,
                             timeout=HANG_S, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue('<td class="n">100</td><td class="n">45.00</td><td class="n">60.00</td>' in
                        (self.dir / "own.html").read_text())
        run = self.report("--curves", *names, "--limit", "cispr99-b-rad-3m")
        self.assert_refused(run, "no limit file cispr99-b-rad-3m, and no shipped limit of that name in ",
                            "(wcmerge report --limits lists them)")

        # The list, from the folder beside the program (the build tree).
        run = self.report("--limits")
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.split("\n")
        self.assertEqual(lines[0], f"Shipped limits in {Path(EXE).parent / 'limits'} (--limit NAME):")
        entry = lines.index("fcc15-b-rad-3m          QP  FCC Part 15 class B radiated, 3 m, quasi-peak")
        self.assertEqual(lines[entry + 1], " " * 28 + "47 CFR 15.109(a), class B digital device, 3 m: 100, 150, "
                         "200 and 500 uV/m (20 log10 of uV/m)")
        self.assertIn("cispr32-b-cond-av       AV  CISPR 32 class B conducted, average", lines)
        self.assertEqual(len(lines), 1 + 2 * 30 + 1)  # 30 limits, then the last line's end

        # Installed: /usr/bin/wcmerge finds /usr/share/wcmerge/limits.
        usr = self.work / "usr"
        (usr / "bin").mkdir(parents=True)
        (usr / "share" / "wcmerge" / "limits").mkdir(parents=True)
        shutil.copy(EXE, usr / "bin" / "wcmerge")
        (usr / "share" / "wcmerge" / "limits" / "site-x.csv").write_text(
            "# name: Site X\n# detector: pk\n1,2\n2,2\n")
        run = subprocess.run([usr / "bin" / "wcmerge", "report", "--limits"], capture_output=True, text=True,
                             timeout=HANG_S, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, f"Shipped limits in {usr / 'share' / 'wcmerge' / 'limits'} (--limit NAME):\n"
                                     "site-x                  PK  Site X\n")

    def test_corrections_before_the_worst_case_and_the_limit(self):
        # Readings at 10, 100 and 1000 MHz in dBuV. Antenna factor 10 to 30
        # dB/m over two decades (20 at 100), cable 2 dB, preamplifier 25 dB:
        # corrections -13, -3 and +7. Worst: h1 50 - 13 = 37; h2 48 - 3 = 45;
        # h2 35 + 7 = 42. Against a flat 40: margins 3, -5, -2.
        for name, rows in [("h1.csv", "Frequency [MHz],Level [dBuV]\n10,50\n100,45\n1000,30\n"),
                           ("h2.csv", "10,40\n100,48\n1000,35\n"),
                           ("v1.csv", "10,20\n100,20\n1000,20\n"), ("v2.csv", "10,20\n100,20\n1000,20\n"),
                           ("af.csv", "# name: biconical\nMHz,dB/m\n10,10\n1000,30\n"),
                           ("cable.csv", "MHz,dB\n1,2\n2000,2\n"), ("pre.csv", "10,25\n1000,25\n"),
                           ("flat40.csv", "MHz,dBuV/m\n10,40\n1000,40\n")]:
            (self.dir / name).write_text(rows)
        names = [self.dir / n for n in ("h1.csv", "h2.csv", "v1.csv", "v2.csv")]
        run = self.report("--curves", *names, "--factor", self.dir / "af.csv", "--factor", self.dir / "cable.csv",
                          "--gain", self.dir / "pre.csv", "--limit", self.dir / "flat40.csv")
        self.assertEqual(run.returncode, 3, run.stderr)
        page = (self.dir / "h1-report.html").read_text()
        # frequency, reading, correction, level, limit, margin, curve
        for row in ['<tr><th>frequency (MHz)</th><th>reading (dB\u00b5V)</th><th>correction (dB)</th>'
                    '<th>level (dB\u00b5V/m)</th><th>limit (dB\u00b5V/m)</th><th>margin (dB)</th>',
                    '<td class="n">100</td><td class="n">48.00</td><td class="n">-3.00</td><td class="n">45.00</td>'
                    '<td class="n">40.00</td><td class="n">-5.00</td><td>2: h2.csv</td>',
                    '<td class="n">1000</td><td class="n">35.00</td><td class="n">7.00</td><td class="n">42.00</td>'
                    '<td class="n">40.00</td><td class="n">-2.00</td><td>2: h2.csv</td>',
                    '<td class="n">10</td><td class="n">50.00</td><td class="n">-13.00</td><td class="n">37.00</td>'
                    '<td class="n">40.00</td><td class="n">3.00</td><td>1: h1.csv</td>']:
            self.assertTrue(row in page, row)
        self.assertTrue('<p class="corrections">Corrections: + af.csv (biconical) in dB/m; + cable.csv in dB; '
                        '\u2212 pre.csv; corrected levels in dB\u00b5V/m</p>' in page)
        self.assertIn("Level (dB\u00b5V/m)", self.svg_texts(page))
        self.assertEqual(page.count('<td rowspan="2">factor</td>'), 2)
        self.assertEqual(page.count('<td rowspan="2">gain</td>'), 1)

        # dBm readings to dBuV: -80 + 107 = 27 against 40: margin 13.
        for name in ("m1.csv", "m2.csv", "m3.csv", "m4.csv"):
            (self.dir / name).write_text("Frequency [MHz],Level [dBm]\n10,-80\n1000,-80\n")
        dbm = [self.dir / n for n in ("m1.csv", "m2.csv", "m3.csv", "m4.csv")]
        (self.dir / "flat40-cond.csv").write_text("MHz,dBuV\n10,40\n1000,40\n")
        run = self.report("--curves", *dbm, "--to-dbuv", "--limit", self.dir / "flat40-cond.csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "m1-report.html").read_text()
        self.assertTrue('<td class="n">10</td><td class="n">-80.00</td><td class="n">107.00</td><td class="n">27.00</td>'
                        '<td class="n">40.00</td><td class="n">13.00</td>' in page)
        self.assertTrue("readings in dBm + 107 dB = dB\u00b5V (50 \u03a9)" in page)

        # A list's groups: X 200 to 1100, output 14; a flat 6 dB factor makes
        # it 20, and the limit at 200 is 30 + 10 log(200/150) / log(1200/150)
        # = 31.38: worst margin 11.38 (17.38 without).
        (self.dir / "six.csv").write_text("100,6\n2000,6\n")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv", "--factor", self.dir / "six.csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn('<td class="n">11.38</td><td class="pass">pass</td>', (self.dir / "LIST-report.html").read_text())

        # Refusals: a file short of the curves' X, a level unit, dBuV readings with --to-dbuv.
        (self.dir / "short.csv").write_text("MHz,dB/m\n20,10\n500,12\n")
        for args, says in [(["--factor", self.dir / "short.csv"],
                            "the factor file " + str(self.dir / "short.csv") + " runs from 20 to 500, which does "
                            "not cover X 10 to 1000 of the curves (Curves h1.csv and 3 more)"),
                           (["--gain", self.dir / "flat40.csv"],
                            "flat40.csv, line 1: a correction is in dB (dB, dB/m, ...), not dBuV/m"),
                           (["--to-dbuv"], "--to-dbuv takes readings in dBm, but the curves are in dB\u00b5V")]:
            run = self.report("--curves", *names, *args, "--output", self.dir / "refused.html")
            self.assert_refused(run, says)
            self.assertFalse((self.dir / "refused.html").exists())
        run = self.report("--curves", *names, "--factor", self.dir / "af.csv", "--output", self.dir / "af.csv")
        self.assert_refused(run, "the report would replace")

    def test_qp_and_av_limits_each_judge_their_trace(self):
        # A receiver's conducted scan: trace 1 quasi-peak, trace 2 average.
        def scan(qp, av):
            block = "TRACE {}:\nDetector;{};\nx-Unit;MHz;\ny-Unit;dBuV;\n"
            xs = [0.15, 0.3, 1, 10, 30]
            return (block.format(1, "QUASIPEAK") + "".join(f"{x};{y}\n" for x, y in zip(xs, qp)) +
                    block.format(2, "AVERAGE") + "".join(f"{x};{y}\n" for x, y in zip(xs, av)))
        (self.dir / "c1.csv").write_text(scan([60, 50, 52, 45, 40], [50, 49, 40, 35, 30]))
        for n in (2, 3, 4):
            (self.dir / f"c{n}.csv").write_text(scan([30] * 5, [20] * 5))
        names = [self.dir / f"c{n}.csv" for n in (1, 2, 3, 4)]
        run = self.report("--curves", *names, "--limit", "cispr32-b-cond-qp", "--limit", "cispr32-b-cond-av")
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "c1-report.html").read_text()
        # QP: 56 - 52 = 4 at 1 MHz is the worst. AV at 0.3 MHz: 56 - 10 *
        # log(0.3/0.15) / log(0.5/0.15) = 50.24 against 49: 1.24.
        qp_title = "Curves c1.csv and 3 more against CISPR 32 class B conducted, quasi-peak (trace 1)"
        av_title = "Curves c1.csv and 3 more against CISPR 32 class B conducted, average (trace 2)"
        self.assertTrue(f'<tr><td>{qp_title}</td><td></td><td class="n">5</td><td class="n">4.00</td>'
                        '<td class="pass">pass</td></tr>' in page)
        self.assertTrue(f'<tr><td>{av_title}</td><td></td><td class="n">5</td><td class="n">1.24</td>'
                        '<td class="pass">pass</td></tr>' in page)
        self.assertTrue(f"<h2>{qp_title}</h2>" in page and f"<h2>{av_title}</h2>" in page)
        self.assertTrue("quasi-peak [QP] on trace 1; CISPR 32 class B conducted, average [AV] on trace 2" in page)
        self.assertEqual(page.count('<td rowspan="2">limit</td>'), 2)
        # Each plot draws its own limit and, dotted, the other one.
        texts = re.findall(r"<text>([^<]*)</text>", page)  # both plots
        self.assertEqual(texts.count("limit: CISPR 32 class B conducted, quasi-peak"), 1)
        self.assertEqual(texts.count("other limit: CISPR 32 class B conducted, quasi-peak"), 1)
        self.assertEqual(texts.count("other limit: CISPR 32 class B conducted, average"), 1)
        # :trace=1 puts the AV limit on the QP trace: 52 at 1 MHz is 6 over 46.
        run = self.report("--curves", *names, "--limit", "cispr32-b-cond-av:trace=1", "--output", self.dir / "t1.html")
        self.assertEqual(run.returncode, 3, run.stderr)
        self.assertIn('<td class="n">-6.00</td><td class="fail">fail</td>', (self.dir / "t1.html").read_text())
        self.assertNotIn("pre-scan", (self.dir / "t1.html").read_text())  # trace 1 states its QP
        run = self.report("--curves", *names, "--limit", "cispr32-b-cond-qp:trace=1", "--limit",
                          "cispr32-b-cond-av:trace=1", "--output", self.dir / "t11.html")
        self.assertEqual(run.returncode, 3, run.stderr)
        self.assertNotIn("pre-scan", (self.dir / "t11.html").read_text())
        run = self.report("--curves", *names, "--limit", "cispr32-b-cond-av:trace=0")
        self.assertEqual(run.returncode, 2)
        self.assertIn("--limit FILE:trace=N needs a whole number N from 1", run.stderr)

        # A pre-scan: one peak trace, flat 45, judged against both: QP 60 - 45
        # = 15 and AV 50 - 45 = 5 at 30 MHz; the page says so.
        for n in (1, 2, 3, 4):
            (self.dir / f"p{n}.csv").write_text("Detector;Pos Peak;\nx-Unit;MHz;\ny-Unit;dBuV;\n0.15;45\n30;45\n")
        run = self.report("--curves", *[self.dir / f"p{n}.csv" for n in (1, 2, 3, 4)],
                          "--limit", "cispr32-b-cond-qp", "--limit", "cispr32-b-cond-av")
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "p1-report.html").read_text()
        self.assertTrue('<p class="remark">pre-scan: peak against QP and AV</p>' in page)
        self.assertTrue('<p class="overall">Overall: <span class="pass">pass</span></p>' in page)
        self.assertTrue('quasi-peak (trace 1)</td><td></td><td class="n">2</td><td class="n">15.00</td>' in page)
        self.assertTrue('average (trace 1)</td><td></td><td class="n">2</td><td class="n">5.00</td>' in page)

        # A list: every group against each limit, a summary row each.
        (self.dir / "high.csv").write_text("150,12\n1200,12\n")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv", "--limit", self.dir / "high.csv")
        self.assertEqual(run.returncode, 3, run.stderr)  # against high.csv: fail
        page = (self.dir / "LIST-report.html").read_text()
        self.assertTrue('<tr><td>G against limit.csv</td><td>G-WC.CSV</td><td class="n">1,801</td>'
                        '<td class="n">17.38</td><td class="pass">pass</td></tr>' in page)
        self.assertTrue('<tr><td>G against high.csv</td><td>G-WC.CSV</td><td class="n">1,801</td>'
                        '<td class="n">-2.00</td><td class="fail">fail</td></tr>' in page)
        self.assertIn("1 pass, 1 fail", page)
        self.assertIn('<p class="overall">Overall: <span class="fail">fail</span></p>', page)

    def test_title_and_test_record_head_the_page(self):
        (self.dir / "eut.txt").write_text("# the lab's record\nEUT: Power supply PS-12\nSerial: 0042\n"
                                          "Test site: Chamber 2: 3 m\nOperator: A. Tester\nNotes: <none>\n")
        run = self.report(self.dir / "LIST.CSV", "--title", "Radiated emissions, PS-12", "--info", self.dir / "eut.txt")
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "LIST-report.html").read_text()
        self.assertTrue("<title>Radiated emissions, PS-12</title>" in page)
        self.assertTrue('<h1>Radiated emissions, PS-12</h1>\n<table class="info">\n<caption>Test record</caption>\n'
                        "<tr><th>EUT</th><td>Power supply PS-12</td></tr>\n<tr><th>Serial</th><td>0042</td></tr>\n"
                        "<tr><th>Test site</th><td>Chamber 2: 3 m</td></tr>\n"
                        "<tr><th>Operator</th><td>A. Tester</td></tr>\n<tr><th>Notes</th><td>&lt;none&gt;</td></tr>\n"
                        "</table>\n" in page)
        self.assertTrue('<td rowspan="2">test record</td>' in page)
        (self.dir / "bad.txt").write_text("EUT: x\nno key here\n")
        self.assert_refused(self.report(self.dir / "LIST.CSV", "--info", self.dir / "bad.txt"),
                            "test record " + str(self.dir / "bad.txt") + ", line 2: expected key: value")
        self.assert_refused(self.report(self.dir / "LIST.CSV", "--info", self.dir / "eut.txt", "--output",
                                        self.dir / "eut.txt"), "the report would replace")

    def test_final_table_on_the_page_and_as_csv(self):
        # Group G: curve 4 is 14 at every X from 200 to 1100, its only peak at
        # 200. A limit falling from 40 at 150 to 30 at 1200 is closest at the
        # last row, which is no peak but is in the table: 40 - 10 *
        # log(1100/150) / log(8) = 30.42. At 200: 40 - 10 * log(200/150) /
        # log(8) = 38.62. A flat 6 dB factor: reading 14, level 20.
        (self.dir / "fall.csv").write_text("# detector: QP\n150,40\n1200,30\n")
        (self.dir / "six.csv").write_text("100,6\n2000,6\n")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "fall.csv", "--factor", self.dir / "six.csv",
                          "--table", self.dir / "final.csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, f"{self.dir / 'LIST-report.html'}\n{self.dir / 'final.csv'}\n")
        self.assertEqual((self.dir / "final.csv").read_bytes(),
                         b"group,limit,frequency,reading,correction,level,limit level,margin,detector,position,result\r\n"
                         b"G-WC.CSV,fall.csv,1100.0,14.00,6.00,20.00,30.42,10.42,QP,4: G_POS04B.CSV,under\r\n"
                         b"G-WC.CSV,fall.csv,200.0,14.00,6.00,20.00,38.62,18.62,QP,4: G_POS04B.CSV,under\r\n")
        page = (self.dir / "LIST-report.html").read_text()
        # The peak table is the final table: the row of worst margin first.
        self.assertTrue("<caption>The peak of the worst case closest to the limit, after the row of smallest "
                        "margin (level = reading + correction; margin = limit minus level)</caption>\n"
                        "<tr><th>frequency</th><th>reading</th><th>correction (dB)</th><th>level</th><th>limit</th>"
                        "<th>margin (dB)</th><th>detector</th><th>curve</th><th>status</th></tr>\n"
                        '<tr><td class="n">1100.0</td><td class="n">14.00</td><td class="n">6.00</td>'
                        '<td class="n">20.00</td><td class="n">30.42</td><td class="n">10.42</td><td>QP</td>'
                        '<td>4: G_POS04B.CSV</td><td></td></tr>\n'
                        '<tr><td class="n">200.0</td>' in page)
        # Names with commas are quoted; a table may not be the page.
        (self.dir / "fall.csv").write_text("# name: Falling, test\n150,40\n1200,30\n")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "fall.csv", "--table", self.dir / "final.csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b'G-WC.CSV,"Falling, test",1100.0,14.00,0.00,14.00,30.42,16.42,,4: G_POS04B.CSV,under\r\n',
                      (self.dir / "final.csv").read_bytes())
        self.assert_refused(self.report(self.dir / "LIST.CSV", "--limit", self.dir / "fall.csv", "--table",
                                        self.dir / "same.html", "--output", self.dir / "same.html"),
                            "the table and the page cannot both be")

    def test_positions_named_by_label_or_by_the_files_trace_name(self):
        labels = ["H 1 m", "H 4 m", "V 1 m", "V 4 m"]
        args = [x for label in labels for x in ("--label", label)]
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv", *args)
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "LIST-report.html").read_text()
        texts = self.svg_texts(page)
        for i, label in enumerate(labels, 1):
            self.assertIn(f"{i}: {label} (G_POS0{i}B.CSV)", texts)  # the legend
        self.assertIn("<td>4: V 4 m (G_POS04B.CSV)</td>", page)  # curve 4 (14) gives every row
        run = self.report(self.dir / "LIST.CSV", *args, "--label", "fifth")
        self.assertEqual(run.returncode, 2)
        self.assertIn("--label names the four curves of a group, not more", run.stderr)

        # With --curves, a file's own trace name, where no --label is given.
        (self.dir / "a.csv").write_text("Model,Bench\nX Axis Unit,MHz\nY Axis Unit,dBuV/m\nNumber of Points,2\n"
                                        "Trace Name,Horizontal 1 m\nTrace Data\n200,30\n1000,30\n")
        for name in ("b.csv", "c.csv", "d.csv"):
            (self.dir / name).write_text("200,20\n1000,20\n")
        names = [self.dir / n for n in ("a.csv", "b.csv", "c.csv", "d.csv")]
        run = self.report("--curves", *names, "--limit", self.dir / "limit.csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "a-report.html").read_text()
        self.assertIn("1: Horizontal 1 m (a.csv)", self.svg_texts(page))
        self.assertIn("2: b.csv", self.svg_texts(page))
        # The polarisation a file states joins the name, or stands alone.
        (self.dir / "b.csv").write_text("Polarization;Vertical;\n200;20\n1000;20\n")
        (self.dir / "c.csv").write_text("Trace Name,Scan 2\nAntenna Polarisation,Horizontal\nTrace Data\n"
                                        "200,20\n1000,20\n")
        run = self.report("--curves", *names, "--output", self.dir / "p.html")
        self.assertEqual(run.returncode, 0, run.stderr)
        texts = self.svg_texts((self.dir / "p.html").read_text())
        self.assertIn("2: Vertical (b.csv)", texts)
        self.assertIn("3: Scan 2, Horizontal (c.csv)", texts)
        run = self.report("--curves", *names, "--label", "H", "--output", self.dir / "h.html")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("1: H (a.csv)", self.svg_texts((self.dir / "h.html").read_text()))

    def test_the_worked_example_of_the_readme(self):
        example = Path(__file__).resolve().parents[2] / "examples" / "emc"
        for f in example.iterdir():
            shutil.copy(f, self.dir / f.name)
        d = self.dir
        run = self.report("--curves", *(d / f"rad_{k}.csv" for k in ("h1", "h4", "v1", "v4")),
                          "--label", "H 1 m", "--label", "H 4 m", "--label", "V 1 m", "--label", "V 4 m",
                          "--factor", d / "antenna_factor.csv", "--factor", d / "cable_radiated.csv",
                          "--limit", "cispr32-b-rad-3m", "--title", "Radiated emissions, PS-12",
                          "--info", d / "record_radiated.txt", "--table", d / "radiated.csv",
                          "--output", d / "radiated.html")
        self.assertEqual(run.returncode, 0, run.stderr)
        rows = (d / "radiated.csv").read_text().splitlines()
        # 100 MHz, H 1 m: 25.0 dBuV + 11.5 dB/m + 1.0 dB = 37.5 against 40.
        # 300 MHz, V 4 m: 28.0 + 14.0 + 1.8 = 43.8 against 47.
        lim = '"CISPR 32 class B radiated, 3 m, quasi-peak"'
        self.assertEqual(rows[1], f"Curves rad_h1.csv and 3 more,{lim},100,25.00,12.50,37.50,40.00,2.50,QP,"
                                  "1: H 1 m (rad_h1.csv),under")
        self.assertEqual(rows[2], f"Curves rad_h1.csv and 3 more,{lim},300,28.00,15.80,43.80,47.00,3.20,QP,"
                                  "4: V 4 m (rad_v4.csv),under")
        # The conducted scans are in Hz against limits in MHz: at 500 kHz
        # L1 mode 1 reads 42.1 QP and 33.0 AV, +10.2 dB (limiter and LISN):
        # 52.3 against 56 and 43.2 against 46.
        run = self.report("--curves", *(d / f"cond_{k}.csv" for k in ("l1_mode1", "n_mode1", "l1_mode2", "n_mode2")),
                          "--factor", d / "limiter_lisn.csv", "--limit", "cispr32-b-cond-qp",
                          "--limit", "cispr32-b-cond-av", "--table", d / "conducted.csv", "--output", d / "c.html")
        self.assertEqual(run.returncode, 0, run.stderr)
        table = (d / "conducted.csv").read_text()
        self.assertIn(',"CISPR 32 class B conducted, quasi-peak",500000,42.10,10.20,52.30,56.00,3.70,QP,'
                      "1: cond_l1_mode1.csv,under\n", table)
        self.assertIn(',"CISPR 32 class B conducted, average",500000,33.00,10.20,43.20,46.00,2.80,AV,'
                      "1: cond_l1_mode1.csv,under\n", table)

    def test_curves_one_or_many_and_several_traces(self):
        # Six files, two Y columns each (trace 1, trace 2); file 6 is highest
        # on trace 1 at 300 (50), file 1 on trace 2 at 100 (44).
        for n in range(1, 7):
            rows = {100: (20, 44 if n == 1 else 30), 300: (50 if n == 6 else 20 + n, 25)}
            (self.dir / f"s{n}.csv").write_text("".join(f"{x},{a},{b}\n" for x, (a, b) in rows.items()))
        (self.dir / "flat45.csv").write_text("100,45\n300,45\n")
        (self.dir / "flat40.csv").write_text("100,40\n300,40\n")
        six = [self.dir / f"s{n}.csv" for n in range(1, 7)]
        run = self.report("--curves", *six, "--limit", self.dir / "flat45.csv")
        self.assertEqual(run.returncode, 3, run.stderr)
        page = (self.dir / "s1-report.html").read_text()
        self.assertIn("6: s6.csv", self.svg_texts(page))
        self.assertTrue("<tr><td>Curves s1.csv and 5 more</td><td></td><td class=\"n\">2</td>"
                        '<td class="n">-5.00</td><td class="fail">fail</td></tr>' in page)
        # One file alone is its own worst case.
        run = self.report("--curves", six[0], "--limit", self.dir / "flat45.csv", "--output", self.dir / "one.html")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue('<tr><td>Curves s1.csv</td><td></td><td class="n">2</td><td class="n">24.00</td>'
                        in (self.dir / "one.html").read_text())
        # --trace 1,2 without a limit: a section per trace; with two limits
        # that name no trace, the first judges trace 1 (50 against 45: -5)
        # and the second trace 2 (44 against 40: -4).
        run = self.report("--curves", *six, "--trace", "1,2", "--output", self.dir / "t.html")
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "t.html").read_text()
        self.assertTrue("<h2>Curves s1.csv and 5 more (trace 1)</h2>" in page and
                        "<h2>Curves s1.csv and 5 more (trace 2)</h2>" in page)
        run = self.report("--curves", *six, "--trace", "1,2", "--limit", self.dir / "flat45.csv",
                          "--limit", self.dir / "flat40.csv", "--output", self.dir / "l.html")
        self.assertEqual(run.returncode, 3, run.stderr)
        page = (self.dir / "l.html").read_text()
        self.assertTrue("against flat45.csv (trace 1)</td><td></td><td class=\"n\">2</td><td class=\"n\">-5.00</td>"
                        in page)
        self.assertTrue("against flat40.csv (trace 2)</td><td></td><td class=\"n\">2</td><td class=\"n\">-4.00</td>"
                        in page)
        for bad, says in [(["--trace", "1,,2"], "--trace needs a whole number from 1 up, or several"),
                          (["--trace", "0"], "--trace needs a whole number from 1 up"),
                          (["--label", "a", "--label", "b"], "--label names each curve given once: 2 labels for 1 curve;")]:
            run = self.report("--curves", six[0], *bad)
            self.assertEqual(run.returncode, 2, bad)
            self.assertIn(says, run.stderr)

    def test_help_names_every_option(self):
        run = self.report("--help")
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        for option in ["--limit NAME", "--limit L:trace=N", "--limits", "--factor FILE", "--gain FILE",
                       "--to-dbuv", "--title TEXT", "--info FILE", "--label TEXT", "--table FILE.csv",
                       "--curves A [B ...]", "--trace N[,N...]"]:
            self.assertIn(option, run.stdout)

    # ---- partial data ----

    def test_curves_longer_than_the_merge_reads_are_incomplete_never_pass(self):
        # G: curve 3 goes on past row 1,801 (13 more rows up to X 1,200), far
        # below the limit: incomplete. H: read whole, within the limit: pass.
        # O: longer curves and a row over the limit where read.
        text = write_group(self.dir, "G") + write_group(self.dir, "H") + write_group(self.dir, "O", peak="35")
        (self.dir / "LIST.CSV").write_text(text, newline="")
        extra = "".join(f"{1101 + 7.5 * r:.1f},12\r\n" for r in range(13)) + "\r\n"
        for name in ("G_POS03B.CSV", "O_POS01B.CSV"):
            with open(self.dir / name, "a", newline="") as f:
                f.write(extra)
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv")
        self.assertEqual(run.returncode, 3, run.stderr)  # O is over the limit where read
        page = (self.dir / "LIST-report.html").read_text()
        results = re.findall(r"<td( class=\"\w+\")?>([^<]*)</td></tr>", re.search(r'<table class="summary">.*?</table>', page, re.S).group(0))
        self.assertEqual([r[1] for r in results],
                         ["incomplete", "pass", "incomplete (over the limit where read)"])
        self.assertIn("1 pass, 0 fail, 2 incomplete, 0 not shown.", page)
        # Overall never a pass where a group was not judged whole.
        self.assertIn('<p class="overall">Overall: <span class="incomplete">incomplete</span> '
                      "(not every group was judged whole)</p>", page)
        notes = re.findall(r'<p class="unread">([^<]*)</p>', page)
        self.assertEqual(len(notes), 2, notes)
        self.assertIn("G_POS03B.CSV (13 more)", notes[0])
        self.assertIn("Evaluated: X 200 to 1100. Not evaluated: X 1101 to 1191.", notes[0])
        # Without a limit there is no pass or fail, but incomplete stays.
        run = self.report(self.dir / "LIST.CSV", "--output", self.dir / "nolimit.html")
        self.assertEqual(run.returncode, 4, run.stderr)  # incomplete, and no limit
        self.assertIn("1 without a verdict (no limit), 2 incomplete", (self.dir / "nolimit.html").read_text())

    # ---- units and labels ----

    def svg_texts(self, page):
        svg = re.search(r"<svg.*?</svg>", page, re.S).group(0)
        return re.findall(r"<text>([^<]*)</text>", svg)

    def test_a_curve_is_drawn_over_its_own_span_only(self):
        """B covers 300 to 500 of A's 100 to 1000: its line in the plot runs
        from 300 to 500, with no points at 0 outside (seen in the script the
        real gnuplot is given)."""
        (self.dir / "a.csv").write_text("".join(f"{x},20\n" for x in range(100, 1001, 100)))
        (self.dir / "b.csv").write_text("300,30\n400,31\n500,30\n")
        script = self.work / "script.gp"
        env = self.fake_gnuplot(f'cp "$1" {script}\nexec {shutil.which("gnuplot")} "$@"')
        run = self.report("--curves", self.dir / "a.csv", self.dir / "b.csv", env=env)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual((self.dir / "a-report.html").read_text().count("<svg"), 1)
        blocks = dict(re.findall(r"\$(\w+) << EOD\n(.*?)EOD\n", script.read_text(), re.S))
        self.assertEqual([line.split() for line in blocks["curve2"].splitlines()],
                         [["300", "30"], ["400", "31"], ["500", "30"]])
        self.assertEqual(len(blocks["curve1"].splitlines()), 10)

    def test_units_ticks_legend_and_limit_name_in_the_plot(self):
        # A limit with a header line and a name: its units label the axes.
        (self.dir / "limit.csv").write_text("# name: Class B 10 m\nFrequency (MHz),Level (dBuV/m)\n150,30\n1200,40\n")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "LIST-report.html").read_text()
        texts = self.svg_texts(page)
        for want in ["200 MHz", "500 MHz", "1 GHz", "Frequency (MHz)", "Level (dBuV/m)", "limit: Class B 10 m",
                     "1: G_POS01B.CSV", "4: G_POS04B.CSV"]:
            self.assertIn(want, texts)
        self.assertNotIn("1e+06", page)
        self.assertIn("Limit: Class B 10 m (file limit.csv)", page)
        # The worst case is the last plot: drawn on top of the curves.
        legend = [t for t in texts if t.startswith(("1:", "2:", "3:", "4:", "limit", "worst case"))]
        self.assertEqual(legend[-1], "worst case G-WC.CSV")
        # Units given on the command line win; X in Hz reads in kHz.
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv", "--x-unit", "Hz",
                          "--y-unit=dBm", "--output", self.dir / "hz.html")
        self.assertEqual(run.returncode, 0, run.stderr)
        texts = self.svg_texts((self.dir / "hz.html").read_text())
        for want in ["200 Hz", "1 kHz", "Frequency (Hz)", "Level (dBm)"]:
            self.assertIn(want, texts)
        # Without a unit: engineering prefixes, "Frequency" and "Level".
        (self.dir / "limit.csv").write_text("150,30\n1200,40\n")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv", "--output", self.dir / "bare.html")
        texts = self.svg_texts((self.dir / "bare.html").read_text())
        for want in ["200", "1k", "Frequency", "Level", "limit: limit.csv"]:
            self.assertIn(want, texts)
        run = self.report(self.dir / "LIST.CSV", "--x-unit")
        self.assertEqual(run.returncode, 2)
        self.assertIn("--x-unit needs a unit", run.stderr)

    # ---- peaks ----

    def test_the_row_of_worst_margin_is_listed_past_a_limit_step(self):
        """One emission across a limit that steps down from 50 to 35 at 600:
        its highest row (599.0, 40) is 10 under, a lower row past the step
        (600.5, 36) 1 over. With one peak asked for, the table still shows
        the row the summary's worst margin comes from, first."""
        bumps = {797: "30", 798: "40", 799: "39", 800: "34", 801: "36"}  # rows of 598.5 to 600.5
        rows = curve(12).splitlines(keepends=True)
        out = curve(14).splitlines(keepends=True)
        for r, y in bumps.items():
            rows[r] = out[r] = f"{200 + 0.5 * r:.1f},{y}\r\n"
        (self.dir / "G_POS02B.CSV").write_text("".join(rows), newline="")
        (self.dir / "G-WC.CSV").write_text("".join(out), newline="")
        (self.dir / "step.csv").write_text("150,50\n600,50\n600,35\n1200,35\n")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "step.csv", "--peaks", "1")
        self.assertEqual(run.returncode, 3, run.stderr)
        page = (self.dir / "LIST-report.html").read_text()
        table = re.search(r'<table class="peaks">.*?</table>', page, re.S).group(0)
        self.assertIn("The peak of the worst case closest to the limit, after the row of smallest margin", table)
        got = [re.findall(r"<td[^>]*>([^<]*)</td>", row)[:4] for row in re.findall(r"<tr.*?</tr>", table)[1:]]
        self.assertEqual(got, [["600.5", "36.00", "35.00", "-1.00"], ["599.0", "40.00", "50.00", "10.00"]])

    def test_peak_list_one_line_per_emission(self):
        # Curve 2 holds one emission at 599.0 and 599.5 (two rows, both over
        # the limit) and a separate one at 300.0.
        bumps = {200: "25", 798: "38", 799: "37.5"}
        rows = curve(12).splitlines(keepends=True)
        out = curve(14).splitlines(keepends=True)
        for r, y in bumps.items():
            rows[r] = out[r] = f"{200 + 0.5 * r:.1f},{y}\r\n"
        (self.dir / "G_POS02B.CSV").write_text("".join(rows), newline="")
        (self.dir / "G-WC.CSV").write_text("".join(out), newline="")

        def peak_rows(*args):
            run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv", *args)
            self.assertEqual(run.returncode, 3, run.stderr)  # the emission is over the limit
            table = re.search(r'<table class="peaks">.*?</table>', (self.dir / "LIST-report.html").read_text(), re.S)
            return [(re.findall(r"<td[^>]*>([^<]*)</td>", row), 'class="over"' in row)
                    for row in re.findall(r"<tr.*?</tr>", table.group(0))[1:]]

        got = peak_rows("--peaks", "2")
        self.assertEqual([(cells[0], cells[1], cells[4], over) for cells, over in got],
                         [("599.0", "38.00", "2: G_POS02B.CSV", True), ("300.0", "25.00", "2: G_POS02B.CSV", False)])
        self.assertEqual(got[0][0][5], "\u25b2 over the limit")
        self.assertEqual(got[0][0][3], "-1.34")  # limit 36.66 at 599 MHz
        # A window narrower than one row's step makes every row a peak.
        got = peak_rows("--peak-window=1/10000", "--peaks", "3")
        self.assertEqual([cells[0] for cells, _ in got], ["599.0", "599.5", "300.0"])
        # By default (1/100 decade, 10 peaks): the two emissions and the
        # flat scan's first row, nothing more.
        self.assertEqual([cells[0] for cells, _ in peak_rows()], ["599.0", "300.0", "200.0"])
        for bad in (["--peaks", "0"], ["--peaks", "x"], ["--peak-window", "0"], ["--peak-window", "1/0"],
                    ["--peak-window", "2"]):
            run = self.report(self.dir / "LIST.CSV", *bad)
            self.assertEqual(run.returncode, 2, bad)
            self.assertIn(bad[0] + " needs", run.stderr)

    # ---- traceability ----

    def test_the_page_records_its_run_and_every_file_read(self):
        import hashlib
        for name in ["LIST.CSV", "limit.csv", "G_POS03B.CSV"]:
            os.utime(self.dir / name, (1_000_000_000, 1_000_000_000))
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv", "--y-unit", "dB uV")
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "LIST-report.html").read_text()
        version = subprocess.run([EXE, "--version"], capture_output=True, text=True).stdout.split()[-1]
        self.assertIn(f"<tr><th>by</th><td>wcmerge {version}</td></tr>", page)
        self.assertRegex(page, r"<tr><th>made</th><td>\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC</td></tr>")
        self.assertIn(f"<code>wcmerge report {self.dir}/LIST.CSV --limit {self.dir}/limit.csv --y-unit &#39;dB uV&#39;"
                      "</code>", page)
        rows = {}  # role: path or name, size, modified, SHA-256 (each file takes two table rows)
        for row in re.findall(r'<tr class="file">.*?</tr>\n<tr>.*?</tr>', page, re.S):
            cells = re.findall(r"<td[^>]*>([^<]*)</td>", row)
            rows[cells[0]] = [cells[1]] + cells[-3:]
        want = {"list": "LIST.CSV", "limit": "limit.csv", "curve 1": "G_POS01B.CSV", "curve 2": "G_POS02B.CSV",
                "curve 3": "G_POS03B.CSV", "curve 4": "G_POS04B.CSV", "output": "G-WC.CSV"}
        self.assertEqual(sorted(rows), sorted(want))
        for role, name in want.items():
            data = (self.dir / name).read_bytes()
            path, size, _, digest = rows[role]
            self.assertEqual(Path(path).name, name)
            self.assertEqual(size, f"{len(data):,}")
            self.assertEqual(digest, hashlib.sha256(data).hexdigest(), role)
        for role in ["list", "limit", "curve 3"]:
            self.assertEqual(rows[role][2], "2001-09-09 01:46:40 UTC", role)

    # ---- print ----

    def test_pdf_without_chromium_names_the_package_and_keeps_the_page(self):
        bin_dir = self.work / "bin"  # gnuplot and nothing else on the PATH
        bin_dir.mkdir()
        (bin_dir / "gnuplot").symlink_to(shutil.which("gnuplot"))
        env = dict(self.env)
        env["PATH"] = str(bin_dir)
        run = self.report(self.dir / "LIST.CSV", "--pdf", env=env)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stderr, "wcmerge report: the page was written, but --pdf needs Chromium; "
                                     "install it with: apt-get install chromium\n")
        self.assertEqual(run.stdout, f"{self.dir}/LIST-report.html\n")
        self.assertTrue((self.dir / "LIST-report.html").exists())
        self.assertFalse((self.dir / "LIST-report.pdf").exists())
        self.assertEqual(self.leftovers(), [])
        self.assertEqual([p.name for p in self.dir.iterdir() if p.name.startswith(".")], [])

    def test_paper_from_the_option_or_the_locale(self):
        """The printed page's size is the page's @page rule, which Chromium
        prints by: --paper, else with --pdf the locale's paper (LC_PAPER's
        height: 279 mm is Letter, A4 otherwise)."""
        bin_dir = self.work / "bin"  # gnuplot, and a Chromium that writes a stand-in PDF
        bin_dir.mkdir()
        (bin_dir / "gnuplot").symlink_to(shutil.which("gnuplot"))
        chromium = bin_dir / "chromium"
        chromium.write_text('#!/bin/sh\nfor a; do case "$a" in --print-to-pdf=*) '
                            'printf "%%PDF" > "${a#--print-to-pdf=}";; esac; done\n')
        chromium.chmod(0o755)
        env = {k: v for k, v in self.env.items() if not k.startswith("LC_") and k != "LANG"}
        env["PATH"] = str(bin_dir)
        rule = re.compile(r"@page \{ size: ([^;]*); \}")

        def paper(*args, run_env=env):
            (self.dir / "LIST-report.html").unlink(missing_ok=True)
            run = self.report(self.dir / "LIST.CSV", *args, env=run_env)
            self.assertEqual(run.returncode, 0, run.stderr)
            return rule.findall((self.dir / "LIST-report.html").read_text())

        self.assertEqual(paper(), [])  # no PDF, no paper asked for: the browser's
        self.assertEqual(paper("--paper", "letter"), ["letter"])
        self.assertEqual(paper("--paper=a4", "--pdf"), ["A4"])
        self.assertEqual((self.dir / "LIST-report.pdf").read_text(), "%PDF")
        self.assertEqual(paper("--pdf", run_env=dict(env, LC_ALL="C")), ["A4"])
        # A locale of Letter paper, made for the test where the system has
        # the sources; --paper outweighs it.
        locales = self.work / "locales"
        made = shutil.which("localedef") and subprocess.run(
            ["localedef", "-i", "en_US", "-f", "UTF-8", str(locales / "en_US.UTF-8")],
            capture_output=True, timeout=HANG_S).returncode in (0, 1)
        if made and (locales / "en_US.UTF-8").exists():
            us = dict(env, LOCPATH=str(locales), LC_PAPER="en_US.UTF-8")
            self.assertEqual(paper("--pdf", run_env=us), ["letter"])
            self.assertEqual(paper("--pdf", "--paper", "a4", run_env=us), ["A4"])
            self.assertEqual(paper("--pdf", run_env=dict(us, LC_ALL="C")), ["A4"])

    # ---- the command line and the exit status ----

    def test_an_option_is_never_a_curve_and_one_value_options_come_once(self):
        names = [self.dir / n for n in GROUP_FILES]
        # Two files, then the limit: the limit judges them (11 and 12 under 30).
        run = self.report("--curves", names[0], names[1], "--limit", self.dir / "limit.csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "G_POS01B-report.html").read_text()
        self.assertNotIn("No limit given", page)
        self.assertIn('<p class="limit">Limit: limit.csv</p>', page)
        self.assertIn("Curves G_POS01B.CSV and 1 more", page)
        # -o is --output, as in the envelope command.
        run = self.report("--curves", names[0], "-o", self.dir / "short.html")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, f"{self.dir / 'short.html'}\n")
        for args, says in [
                (["-o", self.dir / "a.html", "--output", self.dir / "b.html"],
                 "--output may be given only once"),
                (["--title", "A", "--title", "B"], "--title may be given only once"),
                ([f"--output={self.dir / 'a.html'}", "--output", self.dir / "b.html"],
                 "--output may be given only once"),
                (["--limit", self.dir / "limit.csv", "--peaks", "3", "--peaks=4"], "--peaks may be given only once"),
                (["--paper", "a4", "--paper", "letter"], "--paper may be given only once"),
                (["--x-unit", "MHz", "--x-unit=MHz"], "--x-unit may be given only once"),
                (["--paper", "b5"], "--paper needs a4 or letter, not b5"),
                (["--pdf=yes"], "--pdf takes no value"),
                (["--colour"], "unknown option --colour"),
                (["--title"], "--title needs a text"),
                (["--curves", "--limit", "limit.csv"], "--curves needs one or more curve files")]:
            with self.subTest(args=args):
                run = self.report(self.dir / "LIST.CSV", *args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertTrue(run.stderr.startswith(f"wcmerge report: {says}; usage: "), run.stderr)
                self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                self.assertFalse((self.dir / "LIST-report.html").exists())

    def test_exit_status_tells_pass_fail_and_not_judged(self):
        """0: every group passes; 3: some group fails; 4: some group is not
        shown or incomplete; 3 where both. G's worst case is 14 at every X;
        H has no files (not shown)."""
        (self.dir / "low.csv").write_text("150,13\n1200,13\n")  # 14 is 1 over
        g = write_group(self.dir, "G")
        h = ",".join(f"H_POS0{i}A.CSV" for i in range(1, 5)) + "\r\n"
        for groups, limit, status, summary in [
                (g, "limit.csv", 0, "1 pass, 0 fail, 0 incomplete, 0 not shown."),
                (g, "low.csv", 3, "0 pass, 1 fail, 0 incomplete, 0 not shown."),
                (g, None, 0, None),
                (g + h, "limit.csv", 4, "1 pass, 0 fail, 0 incomplete, 1 not shown."),
                (g + h, "low.csv", 3, "0 pass, 1 fail, 0 incomplete, 1 not shown."),
                (h, None, 4, None)]:
            with self.subTest(groups=groups, limit=limit):
                (self.dir / "LIST.CSV").write_text(groups, newline="")
                run = self.report(self.dir / "LIST.CSV", *(["--limit", self.dir / limit] if limit else []))
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(run.stderr, "")
                if summary:
                    self.assertIn(summary, (self.dir / "LIST-report.html").read_text())
        help_text = self.report("--help").stdout
        for line in ("  3  some group fails a limit", "  4  some group could not be judged"):
            self.assertIn(line, help_text)

    # ---- one group of curves in any layout ----

    def test_curves_in_any_layout(self):
        xs = [30e6, 100e6, 200e6, 400e6, 600e6, 800e6, 1000e6]

        def block(label, ys):
            return (f"TRACE {label}:\r\nx-Unit;Hz;\r\ny-Unit;dB\xb5V;\r\nValues;{len(xs)};\r\n" +
                    "".join(f"{int(x)};{str(y).replace('.', ',')};\r\n" for x, y in zip(xs, ys)))
        # A receiver's export (trace blocks, decimal commas, Hz), X in MHz,
        # a plain CSV, and a tab-separated file that goes on past 1 GHz.
        (self.dir / "a.csv").write_bytes(("Type;Receiver;\r\n" + block(1, [20, 21, 22, 23, 24, 25, 26]) +
                                          block(2, [38, 38, 38, 38, 38, 38, 38])).encode("latin-1"))
        (self.dir / "b.csv").write_text("x-Unit;MHz;\n" + "".join(
            f"{x / 1e6:g};{y}\n" for x, y in zip(xs, [10, 10, 10, 10, 45, 10, 10])))
        (self.dir / "c.csv").write_text("".join(f"{int(x)},15.5\n" for x in xs))
        (self.dir / "d.csv").write_text("".join(f"{int(x)}\t12\n" for x in xs + [1500e6, 2000e6]))
        (self.dir / "lim.csv").write_text("1e7,40\n3e9,40\n")
        names = [self.dir / n for n in ("a.csv", "b.csv", "c.csv", "d.csv")]

        run = self.report("--curves", *names, "--limit", self.dir / "lim.csv")
        self.assertEqual(run.returncode, 3, run.stderr)  # over the limit where read, though incomplete
        page = (self.dir / "a-report.html").read_text()
        texts = self.svg_texts(page)
        for want in ["100 MHz", "1 GHz", "Frequency (Hz)", "Level (dB\u00b5V)", "2: b.csv", "worst case"]:
            self.assertIn(want, texts)  # units from the receiver's export
        # The peak at 600 MHz comes from b.csv, read in MHz; d.csv goes on
        # past the first curve's span, so the group is incomplete, not fail.
        self.assertIn('<tr class="over"><td class="n">600</td><td class="n">45.00</td>', page)  # in MHz
        self.assertIn("<td>2: b.csv</td>", page)
        self.assertIn("incomplete (over the limit where read)", page)
        self.assertIn("d.csv (2 more). Evaluated: X 30000000 to 1000000000. Not evaluated: X 1500000000 to "
                      "2000000000.", page)
        self.assertEqual(page.count('<tr class="file">'), 5)  # four curves and the limit
        # --trace 2 reads the receiver's second block; the plain files have
        # one Y column, and the group's note says so.
        run = self.report("--curves", *names, "--trace", "2", "--output", self.dir / "t2.html")
        self.assertEqual(run.returncode, 4, run.stderr)  # not shown: a note says why
        self.assertIn("Curve " + str(names[1]), (self.dir / "t2.html").read_text())
        for bad, says in [(["--curves", "--trace", "2"], "--curves needs one or more curve files"),
                          (["LIST.CSV", "--curves", *names], "a list file and --curves cannot both be given"),
                          (["--curves", *names, "--trace", "0"], "--trace needs a whole number")]:
            run = self.report(*bad)
            self.assertEqual(run.returncode, 2, bad)
            self.assertIn(says, run.stderr)

    def test_curves_and_limit_ends_and_units(self):
        def write(name, text):
            (self.dir / name).write_text(text)
            return self.dir / name
        # A scan from 0.15 MHz whose first X was computed one ulp below it,
        # and the same scan in Hz, against a limit from 0.15 to 30 MHz: both
        # covered. 40 against 66 at 0.15 MHz, 60.00 at 29.9985 MHz: worst
        # margin 20.00.
        scan = write("scan.csv", "Frequency [MHz],Level [dBuV]\n0.14999999999999997,40\n1,40\n29.9985,40\n")
        hz = write("hz.csv", "Frequency [Hz],Level [dBuV]\n150000,40\n1000000,40\n29998500,40\n")
        dbm = write("dbm.csv", "Frequency [MHz],Level [dBm]\n0.15,-50\n30,-50\n")
        cond = write("cond.csv", "MHz,dBuV\n0.15,66\n30,60\n")
        af = write("af.csv", "MHz,dB/m\n0.1,10\n100,10\n")
        # A cable loss of 0 dB over the limit's span corrects the scan as well.
        cable = write("cable.csv", "MHz,dB\n0.15,0\n30,0\n")
        for curve, more in [(scan, []), (hz, []), (scan, ["--factor", cable])]:
            with self.subTest(curve.name, more=more):
                run = self.report("--curves", curve, *more, "--limit", cond, "--output", self.dir / "ok.html")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn('<td class="n">20.00</td><td class="pass">pass</td>',
                              (self.dir / "ok.html").read_text())
        # Stated Y units that differ, curves against the limit or against
        # each other, are refused in one line; no page is made.
        for args, says in [([dbm, "--limit", cond], f"dbm.csv line 1: Y is in dBm, but the limit in {cond} has dBuV"),
                           ([hz, "--factor", af, "--limit", cond],
                            f"the corrected curves: Y is in dB\u00b5V/m, but the limit in {cond} has dBuV"),
                           ([scan, dbm], f"{dbm} line 1: Y is in dBm, but {scan} line 1 has dB\u00b5V")]:
            with self.subTest(says):
                run = self.report("--curves", *args, "--output", self.dir / "refused.html")
                self.assert_refused(run, says)
                self.assertFalse((self.dir / "refused.html").exists())

    def test_verbose_names_a_decimal_comma_only_where_one_is_written(self):
        for text, says in [("0.15;40.5\n30;40.5\n", "separator ';', 0 header lines"),
                           ("0.15\t40.5\n30\t40.5\n", "separator tab, 0 header lines"),
                           ("0,15;40,5\n30;40,5\n", "separator ';', decimal comma, 0 header lines")]:
            with self.subTest(text):
                (self.dir / "v.csv").write_text(text)
                run = self.report("--curves", self.dir / "v.csv", "--verbose", "--output", self.dir / "v.html")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn(f"{self.dir / 'v.csv'}: {says}", run.stderr)

    def test_curves_of_sectioned_and_bench_exports_and_the_users_word(self):
        xs = [30000000 * k for k in range(1, 9)]  # 30 to 240 MHz

        def mixed(lines):  # LF and CR LF mixed
            return "".join(line + ("\r\n" if n % 2 else "\n") for n, line in enumerate(lines))
        # A sectioned export written level first (its results rows start with
        # a number), a bench analyser's CSV with blank traces after the data,
        # a sectioned pre-scan written frequency first, and a plain CSV.
        (self.dir / "a.csv").write_text(mixed(
            ["[Global Parameters]", "Device,RTA", "[Results]", "1,45000000,33.5,40", "[Traces]", "[Trace]",
             "Trace 1,,dBuVPerMeter,Max Hold", f"NumberPoints,{len(xs)}", f"XStart,{xs[0]}",
             f"XStop,{xs[-1]}"] + [f"20,{x}" for x in xs]), newline="")
        (self.dir / "b.csv").write_text(mixed(
            ["Model,Bench", "X Axis Unit,Hz", "Y Axis Unit,dBuV/m", f"Number of Points,{len(xs)}",
             "Trace Name,Trace A", "Trace Detector,Pos Peak", "Trace Data"] +
            [f"{x},{45 if x == 150000000 else 10}" for x in xs] +
            ["Trace Name,Trace B", "Trace Type,Blank"]), newline="")
        (self.dir / "c.csv").write_text(mixed(
            ["[Global Parameters]", "Mode,Pre-scan", "[Traces]", "[Trace]", "Scan1", "XUnits,Hz",
             "YUnits,dBuVPerMeter", f"NumberPoints,{len(xs)}"] + [f"{x},15.5" for x in xs]), newline="")
        (self.dir / "d.csv").write_text("".join(f"{x},12\n" for x in xs))
        (self.dir / "lim.csv").write_text("1e7,40\n3e9,40\n")
        names = [self.dir / n for n in ("a.csv", "b.csv", "c.csv", "d.csv")]
        run = self.report("--curves", *names, "--limit", self.dir / "lim.csv")
        self.assertEqual((run.returncode, run.stderr), (3, ""))
        page = (self.dir / "a-report.html").read_text()
        self.assertIn("Level (dB\u00b5V/m)", self.svg_texts(page))
        # the peak at 150 MHz comes from b.csv; every curve read all its rows
        # a.csv states no X unit: X as written
        self.assertIn('<tr class="over"><td class="n">150000000</td><td class="n">45.00</td>', page)
        self.assertNotIn("Not evaluated", page)

        # Four files of a layout the reader cannot know: a results table
        # before the data, written level first.
        for i, name in enumerate(names):
            name.write_text("Results\r\n1,45.5,33.2\r\nScan data\r\nLevel,Frequency\r\n" +
                            "".join(f"{50 if (i, x) == (2, 90000000) else 20 + i},{x}\r\n" for x in xs),
                            newline="")
        run = self.report("--curves", *names, "--output", self.dir / "refused.html")
        self.assertEqual(run.returncode, 4, run.stderr)  # not shown: a note says why
        self.assertIn("line 3: no number where X should be: &quot;Scan data&quot; (the data was taken "
                      "to start at line 2, the first line that begins with numbers; --skip N gives the "
                      "lines before the data, --columns X,Y the columns of X and Y)",
                      (self.dir / "refused.html").read_text())
        run = self.report("--curves", *names, "--skip", "4", "--columns", "2,1", "--verbose",
                          "--x-unit", "Hz", "--limit", self.dir / "lim.csv")
        self.assertEqual(run.returncode, 3, run.stderr)  # 90 MHz is over
        for name in names:
            self.assertIn(f"wcmerge report: {name}: separator ',', 4 header lines, X in column 2, "
                          "Y in column 1, X unit Hz (--x-unit), Y unit not stated, CR LF line ends\n",
                          run.stderr)
            self.assertIn(f"wcmerge report: {name}: the same rows with --skip 4 --columns 2,1 --sep , "
                          "--x-unit Hz\n", run.stderr)
        page = (self.dir / "a-report.html").read_text()
        # Hz read, MHz shown: the unit of the plot's ticks
        self.assertIn('<th>frequency (MHz)</th>', page)
        self.assertIn('<tr class="over"><td class="n">90</td><td class="n">50.00</td>', page)
        self.assertIn("100 MHz", self.svg_texts(page))  # Hz as --x-unit says
        for bad, says in [(["LIST.CSV", "--skip", "3"], "--skip, --columns, --sep, --decimal-comma and "
                                                         "--verbose go with --curves"),
                          (["--curves", *names, "--skip", "-1"], "--skip needs a number of lines from 0"),
                          (["--curves", *names, "--columns", "2"], "--columns needs two different"),
                          (["--curves", *names, "--sep", "ab"], "--sep needs one character"),
                          (["--curves", *names, "--sep", ",", "--decimal-comma"],
                           "--decimal-comma needs a separator other than ','")]:
            run = self.report(*bad)
            self.assertEqual(run.returncode, 2, bad)
            self.assertIn(says, run.stderr)

    # ---- the merge's rules ----

    def test_dot_dot_stops_at_the_drive_as_in_the_merge(self):
        # A decoy group above the data folder is over the limit.
        write_group(self.work, "G", peak="35")
        (self.dir / "LIST.CSV").write_text(
            ",".join(f"..\\G_POS0{i}A.CSV" for i in range(1, 5)) + "\r\n", newline="")
        env = dict(self.env)
        env["WCMERGE_DRIVE_W"] = str(self.dir)  # the data folder is drive W:
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv", env=env)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("1 pass, 0 fail", (self.dir / "LIST-report.html").read_text())
        env.pop("WCMERGE_DRIVE_W")  # the drive is the root: ".." reaches the decoy
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv", env=env)
        self.assertEqual(run.returncode, 3, run.stderr)
        self.assertIn("0 pass, 1 fail", (self.dir / "LIST-report.html").read_text())

    # ---- long lists ----

    def test_page_size_per_group_is_bounded(self):
        # 20 groups of noisy 1,801-row curves, the worst case for a plot's size.
        lines = []
        for g in range(20):
            prefix = f"N{g:02d}"
            ys = [[f"{10 + ((r * 7919 + i * 104729 + g) % 2000) / 100:.2f}" for r in range(ROWS)] for i in range(4)]
            for i in range(4):
                (self.dir / f"{prefix}_POS0{i + 1}B.CSV").write_text(
                    "".join(f"{200 + 0.5 * r:.1f},{ys[i][r]}\r\n" for r in range(ROWS)), newline="")
            worst = [max(ys[i][r] for i in range(4)) for r in range(ROWS)]  # same width: text order is value order
            (self.dir / f"{prefix}-WC.CSV").write_text(
                "".join(f"{200 + 0.5 * r:.1f},{worst[r]}\r\n" for r in range(ROWS)), newline="")
            lines.append(",".join(f"{prefix}_POS0{i}A.CSV" for i in range(1, 5)) + "\r\n")
        (self.dir / "LIST.CSV").write_text("".join(lines), newline="")
        run = self.report(self.dir / "LIST.CSV", "--limit", self.dir / "limit.csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        page = (self.dir / "LIST-report.html").read_text()
        self.assertEqual(page.count("</svg>"), 20)
        self.assertNotIn("class=\"note\"", page)
        per_group = len(page.encode()) / 20
        self.assertLess(per_group, 60_000, "bytes per group")  # a few MB per 100 groups
        # Each group's plot: the worst case, four curves and the limit, in order.
        for g in range(1, 21):
            ids = re.findall(rf'id="p{g}-gnuplot_plot_(\d+)"', page)
            self.assertEqual(ids, ["1", "2", "3", "4", "5", "6"], g)

    def test_a_stopped_run_leaves_the_page_as_it_was(self):
        pid_file = self.work / "gnuplot.pid"
        env = self.fake_gnuplot(f"echo $$ > {pid_file}\nexec sleep 600")
        (self.dir / "LIST-report.html").write_text("the page before")
        proc = subprocess.Popen([EXE, "report", str(self.dir / "LIST.CSV")], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + HANG_S
            while not (pid_file.exists() and pid_file.read_text().strip()):  # gnuplot has started
                self.assertLess(time.monotonic(), deadline, "no gnuplot run")
                self.assertIsNone(proc.poll(), proc.stderr.read() if proc.poll() is not None else "")
                time.sleep(0.05)
            self.assertNotEqual(self.leftovers(), [])  # the new page is being written beside the old
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(HANG_S), -signal.SIGTERM)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stderr.close()
            if pid_file.exists():
                try:
                    os.kill(int(pid_file.read_text()), signal.SIGKILL)
                except (ValueError, ProcessLookupError):
                    pass
        self.assertEqual((self.dir / "LIST-report.html").read_text(), "the page before")
        self.assertEqual(self.leftovers(), [])


def main():
    global EXE
    EXE = str(Path(sys.argv.pop(1)).resolve())
    unittest.main()


if __name__ == "__main__":
    main()
