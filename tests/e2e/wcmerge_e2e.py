#!/usr/bin/env python3
"""End-to-end tests of wcmerge: the real program in a real window.

    wcmerge_e2e.py --list
    wcmerge_e2e.py --exe build/entry/wcmerge --case examples [--keep]

Each case makes its files in a fresh temporary folder, maps drive X to it
(WCMERGE_DRIVE_X), starts wcmerge under its own Xvfb, types the three
answers, reads the screen, answers dialogs, ends the run and compares every
output file byte for byte. --keep leaves the folder for a look afterwards.
"""
import argparse
import os
import shutil
import sys
import time
from pathlib import Path

from wcmerge_session import E2EFailure, Session, new_workdir, require_tools

HERE = Path(__file__).resolve().parent
EXAMPLES = HERE.parent.parent / "examples"
ROWS = 1801
CRLF = "\r\n"

PROMPT_DRIVE = "Enter disk letter for the system data (e.g., C)"
INSTRUCTIONS = [
    "INPUT THE FOLDER NAME (e.g.,Working\\LA) ",
    "C:\\ in front of folder name is implied. ",
    "Output files will appear in this folder.",
]
LIST_INSTRUCTIONS = [
    "INPUT PATHS FILE NAME (e.g., FileList) ",
    ".CSV file name extension is implied. ",
]
MISMATCH = "X values are not the same."
END_PROMPT = "Press any key to continue"


# ---- Files ----------------------------------------------------------------

def lines_bytes(lines, end=CRLF, final=True):
    text = end.join(lines) + (end if final and lines else "")
    return text.encode("latin-1")


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def x_text(row):
    return f"{100 + 0.5 * row:.1f}"


def filler_rows(seed=0):
    """1,801 rows whose winner is plain: curve (row + seed) % 4 has .7, the
    others .0 to .3 on the same whole number."""
    rows = []
    for r in range(ROWS):
        winner = (r + seed) % 4
        base = (r * 7 + seed) % 50
        ys = [f"{base}.{7 if k == winner else k}" for k in range(4)]
        rows.append((x_text(r), ys, ys[winner]))
    return rows


class Group:
    """Four list items, the curve files behind them and the expected output."""

    def __init__(self, items, rows, disk_names=None):
        self.items = items
        self.rows = rows  # (x, [y1..y4], kept) or (x, [y1..y4], kept, [x1..x4])
        self.disk_names = disk_names or [curve_name(i) for i in items]

    def curve_lines(self, k):
        out = []
        for row in self.rows:
            xs = row[3] if len(row) > 3 else [row[0]] * 4
            out.append(f"{xs[k]},{row[1][k]}")
        return out

    def write_curves(self, folder, end=CRLF, extra_rows=0):
        for k in range(4):
            lines = self.curve_lines(k) + [f"{9000 + i},{-1}" for i in range(extra_rows)]
            write(folder / self.disk_names[k], lines_bytes(lines, end))

    def output_name(self):
        return output_name(self.items[0])

    def expected(self, rows=ROWS):
        return lines_bytes([f"{r[0]},{r[2]}" for r in self.rows[:rows]])


def curve_name(item):
    return item.strip()[:-5] + "B.CSV" if len(item.strip()) > 5 else "B.CSV"


def output_name(item):
    item = item.strip()
    return item[:max(len(item) - 11, 0)] + "-WC.CSV"


def folder_files(folder):
    return {p.name for p in folder.iterdir()}


def assert_bytes(path, want, what):
    if not path.exists():
        raise E2EFailure(f"{what}: {path.name} was not written")
    got = path.read_bytes()
    if got != want:
        gl, wl = got.split(b"\r\n"), want.split(b"\r\n")
        first = next((i for i, (a, b) in enumerate(zip(gl, wl)) if a != b), min(len(gl), len(wl)))
        raise E2EFailure(f"{what}: {path.name} differs at line {first + 1}: "
                         f"got {gl[first:first + 1]!r}, want {wl[first:first + 1]!r} "
                         f"({len(got)} bytes, want {len(want)})")


def check(condition, message):
    if not condition:
        raise E2EFailure(message)


# ---- The dialogue -------------------------------------------------------------

class Answers:
    def __init__(self, drive="X", folder="curves", list_name="FILELIST"):
        self.drive, self.folder, self.list_name = drive, folder, list_name

    def list_path(self):
        return f"{self.drive}:\\{self.folder}\\{self.list_name}.CSV"

    def transcript(self):
        """The lines the prompts leave on the screen, up to the list path."""
        return (["", f"{PROMPT_DRIVE}? {self.drive}", ""] + INSTRUCTIONS
                + [f"? {self.folder}", "", ""] + LIST_INSTRUCTIONS
                + [f"? {self.list_name}", "", self.list_path()])


def answer_prompts(session, answers):
    # Each prompt is on a known row: wait for it before typing its answer.
    session.wait_row_written(2)
    session.type_line(answers.drive)
    session.wait_row_written(7)
    session.type_line(answers.folder)
    session.wait_row_written(12)
    session.type_line(answers.list_name)


def screen_rows(transcript, end_prompt):
    """Rows 1 to 25 after printing `transcript` line by line: rows 1-24
    scroll, row 25 holds only the end prompt."""
    rows, cursor = [""] * 24, 0
    for line in transcript:
        rows[cursor] = line
        if cursor == 23:
            rows = rows[1:] + [""]
        else:
            cursor += 1
    return rows + [END_PROMPT if end_prompt else ""]


def check_screen(session, screen, transcript, end_prompt=True, timeout_s=5):
    """The screen must come to show exactly the transcript (the window may
    lag behind the program by a few frames)."""
    rows = screen_rows(transcript, end_prompt)
    deadline = time.monotonic() + timeout_s
    while True:
        problems = screen.check_text(rows)
        if not problems or time.monotonic() > deadline:
            break
        time.sleep(0.2)
        screen = session.grab()
    check(not problems, "screen differs:\n  " + "\n  ".join(problems[:12]))


def finish_at_end_prompt(session, answers, printed):
    """The run reaches the end prompt showing `printed` after the list path;
    a key then ends it with exit code 0."""
    screen = session.wait_end_prompt()
    check_screen(session, screen, answers.transcript() + printed)
    end_with_key(session)


def end_with_key(session):
    """A key at the end prompt ends the run with exit code 0. The prompt
    drops keys that came before it was ready, so the key is repeated if the
    program is still there after a while."""
    for attempt in range(3):
        session.press_key("space")
        try:
            code = session.wait_exit(5)
            break
        except E2EFailure:
            if attempt == 2:
                raise
    check(code == 0, f"exit code {code}, want 0")


def check_dialog(session, caption, line, message, key):
    """Waits for the unhandled-error dialog, checks what it says (also written
    to stderr) and answers it with `key`."""
    dialog = session.wait_dialog(caption)
    err = session.stderr()
    for text in (caption, f"Line: {line} (in main module)", message, "Continue?"):
        check(text in err, f"stderr lacks {text!r} for {caption}:\n{err}")
    session.answer_dialog(dialog, key)


# ---- Cases ------------------------------------------------------------------

def case_examples(exe, work):
    """The example data set, as a new user runs it; one of the outputs exists
    already from an earlier run (longer than the new one) and is replaced."""
    data = work / "curves"
    shutil.copytree(EXAMPLES / "data", data)
    expected = sorted((EXAMPLES / "expected").iterdir())
    stale = data / expected[0].name
    stale.write_bytes(b"old,1\r\n" * 10000)
    before = folder_files(data)
    answers = Answers()
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, answers)
        names = [g.split(",")[0] for g in
                 (EXAMPLES / "data" / "FILELIST.CSV").read_text().splitlines()]
        finish_at_end_prompt(s, answers, [output_name(n) for n in names])
    for path in expected:
        assert_bytes(data / path.name, path.read_bytes(), "example output")
    check(folder_files(data) == before | {p.name for p in expected},
          f"unexpected files: {sorted(folder_files(data) - before)}")


def merge_rule_rows():
    """Rows that pin the Y choice, each repeated down the file between filler
    rows; (y1, y2, y3, y4, kept)."""
    return [
        # equal values: the earlier curve keeps its text as spelled
        ("2.50", "2.5", "+2.5", "25e-1", "2.50"),
        ("2", "1.5", "2.0", "1.5", "2"),
        ("-0", "0", "0.000", "-0.0", "-0"),
        # the largest value wins, wherever it is; negatives compare as numbers
        ("-3", "-1", "-7", "-12.5", "-1"),
        ("5", "6", "7", "8", "8"),
        ("1E2", "99.5", "100.1", "100", "100.1"),
        ("1D3", "999", "1000", "1000.5", "1000.5"),
        # compared in extended precision: equal as doubles, not here
        ("1.00000000000000001", "1.00000000000000002", "0", "1", "1.00000000000000002"),
        # text that is not a number: the value of its leading number, or 0
        ("abc", "-0.5", "-1", "-2", "abc"),
        ("12abc", "11.9", "3", "4", "12abc"),
        # blanks around a field are not part of it
        ("  3.5 ", "3.25", "1", "\t1", "3.5"),
        ('" 7.25 "', "7", "7.2", "-7", "7.25"),
    ]


def case_merge_rules(exe, work):
    """One run over groups that pin the merge rules: the Y choice (ties,
    negatives, extended precision, non-numbers), X texts that agree after
    trimming, curve files longer than 1,801 rows, and the naming rules for
    short items."""
    folder = work / "curves"
    rules = merge_rule_rows()
    rows = []
    for r, (x, ys, kept) in enumerate(filler_rows(1)):
        if r % 3 == 0:
            *ys, kept = rules[(r // 3) % len(rules)]
        rows.append((x, list(ys), kept))
    # X texts that agree once trimmed, the quoted one by the program itself
    padded = [(x, ys, kept, [x, f"  {x}", f"{x}\t", f'"  {x} "']) for x, ys, kept in filler_rows(2)]
    groups = [
        Group([f"ANT_GAIN_SWEEP_{p}A.CSV" for p in ("P0001", "P0002", "P0003", "P0004")], rows),
        Group(["PADDED_X_RUN01A.CSV", "PADDED_X_RUN02A.CSV", "PADDED_X_RUN03A.CSV",
               "PADDED_X_RUN04A.CSV"], padded),
        # 12 characters: output R-WC.CSV; 7 and 5 characters: -WC.CSV and B.CSV
        Group(["RUN_A01A.CSV", "RUN_A02A.CSV", "RUN_A03A.CSV", "RUN_A04A.CSV"], filler_rows(3)),
        Group(["Q7A.CSV", "A.CSV", "Q8A.CSV", "Q9A.CSV"], filler_rows(4)),
    ]
    for i, g in enumerate(groups):
        g.write_curves(folder, extra_rows=5 if i == 2 else 0)
    # one group per line, with blanks around the names
    write(folder / "FILELIST.CSV", lines_bytes([",".join(f" {i} " for i in g.items)
                                                for g in groups]))
    answers = Answers()
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, answers)
        finish_at_end_prompt(s, answers, [g.output_name() for g in groups])
    check([g.output_name() for g in groups][2:] == ["R-WC.CSV", "-WC.CSV"], "test names")
    for g in groups:
        assert_bytes(folder / g.output_name(), g.expected(), f"group {g.items[0]}")


def case_line_ends(exe, work):
    """LF-only, CR-only and CR LF curve files, one without a final line end,
    listed in a list file with CR-only line ends and two groups on one line:
    every output is CR LF."""
    folder = work / "curves"
    ends = [("LF_ONLY_RUN01", "\n", True), ("CR_ONLY_RUN01", "\r", True),
            ("NO_FINAL_END1", CRLF, False)]
    groups = []
    for n, (stem, end, final) in enumerate(ends):
        g = Group([f"{stem}{k}A.CSV" for k in range(1, 5)], filler_rows(n))
        for k in range(4):
            write(folder / g.disk_names[k], lines_bytes(g.curve_lines(k), end, final))
        groups.append(g)
    items = [i for g in groups for i in g.items]
    write(folder / "FILELIST.CSV",
          lines_bytes([",".join(items[:8]), ",".join(items[8:])], "\r", final=False))
    answers = Answers()
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, answers)
        finish_at_end_prompt(s, answers, [g.output_name() for g in groups])
    for g in groups:
        assert_bytes(folder / g.output_name(), g.expected(), f"group {g.items[0]}")


def case_x_mismatch(exe, work):
    """X texts that differ only in letter case at row 700 of the second group:
    the message, no third group, the second output holding rows 0-699."""
    folder = work / "curves"
    rows = [(f"{r}E-1", ys, kept) for r, (_, ys, kept) in enumerate(filler_rows(5))]
    rows[700] = (rows[700][0], rows[700][1], rows[700][2], ["700E-1", "700E-1", "700e-1", "700E-1"])
    groups = [Group([f"GROUP{g}_SCAN{k:02d}A.CSV" for k in range(1, 5)], rows if g == 2 else filler_rows(g))
              for g in (1, 2, 3)]
    for g in groups:
        g.write_curves(folder)
    write(folder / "FILELIST.CSV", lines_bytes([",".join(g.items) for g in groups]))
    answers = Answers()
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, answers)
        finish_at_end_prompt(s, answers, [groups[0].output_name(), groups[1].output_name(), MISMATCH])
    assert_bytes(folder / groups[0].output_name(), groups[0].expected(), "group before")
    assert_bytes(folder / groups[1].output_name(), groups[1].expected(700), "mismatched group")
    check(not (folder / groups[2].output_name()).exists(), "the group after the mismatch was merged")


def case_short_curve(exe, work):
    """Curve 3 ends after 1,000 rows: error 62 at the INPUT # of line 70,
    answered No; the output keeps the 1,000 rows written before."""
    folder = work / "curves"
    g = Group([f"SHORT_CURVE_{k:02d}A.CSV" for k in range(1, 5)], filler_rows(6))
    g.write_curves(folder)
    write(folder / g.disk_names[2], lines_bytes(g.curve_lines(2)[:1000]))
    write(folder / "FILELIST.CSV", lines_bytes([",".join(g.items)]))
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, Answers())
        check_dialog(s, "Unhandled Error #62", 70, "Input past end of file", "n")
        code = s.wait_exit()
    check(code == 0, f"exit code {code}, want 0")
    assert_bytes(folder / g.output_name(), g.expected(1000), "short group")


def case_slow_failure(exe, work):
    """Curve 4 ends after row 1,000, whose Y field starts with 32 MB of
    blanks: reading them takes a while after the screen last changed, so
    the window is at rest when the dialog is asked for. It must appear
    without any input (no mouse move, no key)."""
    folder = work / "curves"
    g = Group([f"SLOW_FAIL_RUN_{k:02d}A.CSV" for k in range(1, 5)], filler_rows(8))
    g.write_curves(folder)
    lines = g.curve_lines(3)[:1000]
    x, y = lines[-1].split(",")
    lines[-1] = x + "," + " " * (32 << 20) + y
    write(folder / g.disk_names[3], lines_bytes(lines))
    write(folder / "FILELIST.CSV", lines_bytes([",".join(g.items)]))
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, Answers())
        check_dialog(s, "Unhandled Error #62", 71, "Input past end of file", "n")
        code = s.wait_exit()
    check(code == 0, f"exit code {code}, want 0")
    assert_bytes(folder / g.output_name(), g.expected(1000), "the rows before the failure")


def case_missing_curve(exe, work):
    """Curve 2 is missing: File not found at line 58, answered Yes; the run
    goes on (the output name is shown) until INPUT #12 at line 69 fails with
    Bad file name or number, answered No. The output is created, empty."""
    folder = work / "curves"
    g = Group([f"MISSING_RUN_{k:02d}A.CSV" for k in range(1, 5)], filler_rows(7))
    g.write_curves(folder)
    (folder / g.disk_names[1]).unlink()
    write(folder / "FILELIST.CSV", lines_bytes([",".join(g.items)]))
    answers = Answers()
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, answers)
        check_dialog(s, "Unhandled Error #53", 58, "File not found", "y")
        dialog = s.wait_dialog("Unhandled Error #52")
        check_screen(s, s.grab(), answers.transcript() + [g.output_name()], end_prompt=False)
        err = s.stderr()
        for text in ("Line: 69 (in main module)", "Bad file name or number"):
            check(text in err, f"stderr lacks {text!r}:\n{err}")
        s.answer_dialog(dialog, "n")
        code = s.wait_exit()
    check(code == 0, f"exit code {code}, want 0")
    assert_bytes(folder / g.output_name(), b"", "output of the failed group")


def case_empty_list(exe, work):
    """An empty list file: no group, the end prompt, no file written."""
    folder = work / "curves"
    write(folder / "FILELIST.CSV", b"")
    answers = Answers()
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, answers)
        finish_at_end_prompt(s, answers, [])
    check(folder_files(folder) == {"FILELIST.CSV"}, f"files: {sorted(folder_files(folder))}")


def case_extra_empty_line(exe, work):
    """One empty line after the last group: the loop runs once more and the
    second item of the missing group fails with error 62 at line 36."""
    folder = work / "curves"
    g = Group([f"EXTRA_LINE_{k:02d}_A.CSV" for k in range(1, 5)], filler_rows(8))
    g.write_curves(folder)
    write(folder / "FILELIST.CSV", lines_bytes([",".join(g.items), ""]))
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, Answers())
        check_dialog(s, "Unhandled Error #62", 36, "Input past end of file", "n")
        code = s.wait_exit()
    check(code == 0, f"exit code {code}, want 0")
    assert_bytes(folder / g.output_name(), g.expected(), "the listed group")
    check("Unhandled Error #" not in s.stderr().replace("Unhandled Error #62", "", 1),
          f"more than one dialog:\n{s.stderr()}")


def many_groups(folder, count=600):
    """`count` groups: each first curve has a name of its own (a hard link
    to one file), so each group has its own output; the other curves are
    shared. A group takes some 20 ms, so the run lasts seconds."""
    shared = Group([f"SHARED_SET_0{k}A.CSV" for k in range(1, 5)], filler_rows(9))
    shared.write_curves(folder)
    groups = []
    for n in range(count):
        g = Group([f"LONGRUN_{n:03d}_RUN01A.CSV"] + shared.items[1:], filler_rows(9))
        os.link(folder / shared.disk_names[0], folder / g.disk_names[0])
        groups.append(g)
    write(folder / "FILELIST.CSV", lines_bytes([",".join(g.items) for g in groups]))
    return groups


def case_key_stops(exe, work):
    """A key pressed during the merge stops the run before the next group:
    every group shown is complete and no further output exists."""
    folder = work / "curves"
    groups = many_groups(folder)
    answers = Answers()
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, answers)
        s.wait_row_written(15)  # the first output name: the merge runs
        s.press_key("q")
        screen = s.wait_end_prompt()
        done = [g for g in groups if (folder / g.output_name()).exists()]
        check(0 < len(done) < len(groups), f"{len(done)} of {len(groups)} groups merged")
        check_screen(s, screen, answers.transcript() + [g.output_name() for g in done])
        end_with_key(s)
    for g in done:
        assert_bytes(folder / g.output_name(), g.expected(), f"group {g.items[0]}")


def case_close_during_merge(exe, work):
    """The close button during the merge ends the process with code 0; the
    output in progress holds whole lines only."""
    folder = work / "curves"
    groups = many_groups(folder)
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, Answers())
        s.wait_row_written(15)
        s.close_window()
        code = s.wait_exit()
    check(code == 0, f"exit code {code}, want 0")
    outputs = [folder / g.output_name() for g in groups]
    written = [p for p in outputs if p.exists()]
    check(0 < len(written) < len(groups), f"{len(written)} of {len(groups)} outputs")
    check(written == outputs[:len(written)], "outputs out of order")
    full = groups[0].expected()
    for p in written[:-1]:
        assert_bytes(p, full, "finished group")
    last = written[-1].read_bytes()
    check(full.startswith(last) and (last == b"" or last.endswith(b"\r\n")),
          f"the last output is not whole lines of the merge ({len(last)} bytes)")


def case_letter_case(exe, work):
    """Names typed and listed in another letter case than on disk find their
    files; the output gets its name as the list writes it. A second group's
    output exists from an earlier run in capitals: it is replaced, never
    joined by a second file of the same name in other letters (Windows
    cannot hold two; on Linux, which can, the merge matches the name as
    Windows does and writes the one there is). Which letters the replaced
    file keeps is left open: a file renamed over another may take either.
    """
    folder = work / "Scans"
    g = Group([f"Mixed_Case_RUN{k:02d}A.CSV" for k in range(1, 5)], filler_rows(10))
    g.disk_names = [curve_name(i).lower() for i in g.items]
    g.write_curves(folder)
    again = Group([f"Older_Run_POS{k:02d}A.CSV" for k in range(1, 5)], filler_rows(11))
    again.write_curves(folder)
    earlier = again.output_name().upper()
    write(folder / earlier, b"old,1\r\n" * 3000)
    write(folder / "filelist.csv", lines_bytes([",".join(g.items), ",".join(again.items)]))
    answers = Answers(drive="x", folder="SCANS", list_name="FileList")
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, answers)
        finish_at_end_prompt(s, answers, [g.output_name(), again.output_name()])
    files = folder_files(folder)
    check(g.output_name() in files, f"files: {sorted(files)}")
    assert_bytes(folder / g.output_name(), g.expected(), "group")
    replaced = [n for n in files if n.upper() == earlier]
    check(len(replaced) == 1, f"two outputs for one name: {replaced}")
    assert_bytes(folder / replaced[0], again.expected(), "replaced output")


def case_umlauts_typed(exe, work):
    """A folder name typed with umlauts (Latin-1 keysyms, as a German
    keyboard gives them) reaches the screen as the code page's umlauts and
    finds the folder of that name (UTF-8 on disk)."""
    folder = work / "Prüfung März"
    g = Group([f"RUN_POS0{k}A.CSV" for k in range(1, 5)], filler_rows(10))
    g.write_curves(folder)
    write(folder / "FILELIST.CSV", lines_bytes([",".join(g.items)]))
    answers = Answers(folder="Prüfung März")
    with Session(exe, {"X": work}, work) as s:
        answer_prompts(s, answers)
        finish_at_end_prompt(s, answers, [g.output_name()])
    assert_bytes(folder / g.output_name(), g.expected(), "group")


def case_paste_and_copy(exe, work):
    """The folder answer pasted with Shift+Insert from the clipboard (its
    first line only: umlauts, longer than the key queue's 15 keys) and Return
    pressed with it; the list answer pasted with the middle button from
    PRIMARY. The merge runs. At the end prompt Ctrl+Insert is no key to the
    program and puts the screen on the clipboard: its 25 rows, trailing
    blanks trimmed, as UTF-8 (as Latin-1 for STRING), byte for byte."""
    answers = Answers(folder="Prüfung März Antenne 2026")
    folder = work / answers.folder
    g = Group([f"PASTED_RUN_0{k}A.CSV" for k in range(1, 5)], filler_rows(11))
    g.write_curves(folder)
    write(folder / "FILELIST.CSV", lines_bytes([",".join(g.items)]))
    with Session(exe, {"X": work}, work) as s:
        offered = answers.folder + "\nnot this line\n"
        s.offer("clipboard", offered)
        s.offer("primary", answers.list_name)
        s.wait_row_written(2)
        s.type_line(answers.drive)
        s.wait_row_written(7)
        s.press_key("shift+Insert", "Return")
        s.wait_row_written(12)
        s.middle_click()
        # Keys of another connection than the button's: Return waits for
        # the answer's last character on the screen.
        last = 2 + len(answers.list_name)
        wait_until(lambda: s.running_grab(lambda sc: sc.cell(12, last) != bytes(16)), 20,
                   "the pasted list name")
        s.press_key("Return")
        printed = [g.output_name()]
        screen = s.wait_end_prompt()
        check_screen(s, screen, answers.transcript() + printed)
        s.press_key("ctrl+Insert")
        rows = screen_rows(answers.transcript() + printed, True)
        want = "".join(r.rstrip() + "\n" for r in rows).encode()
        wait_until(lambda: s.selection_as("clipboard") != offered.encode(), 10,
                   "the copy on the clipboard")
        got = s.selection_as("clipboard")
        check(got == want, f"clipboard differs:\n{got!r}\nwant\n{want!r}")
        check(s.selection_as("clipboard", "STRING") == want.decode().encode("latin-1"),
              "the clipboard as STRING is not the Latin-1 text")
        check(s.proc.poll() is None, "Ctrl+Insert ended the run")
        end_with_key(s)
    assert_bytes(folder / g.output_name(), g.expected(), "group")


def wait_until(predicate, timeout_s, what):
    deadline = time.monotonic() + timeout_s
    while not predicate():
        if time.monotonic() > deadline:
            raise E2EFailure(f"timed out after {timeout_s} s waiting for {what}")
        time.sleep(0.1)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--exe")
    parser.add_argument("--case", action="append")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if args.list:
        print(";".join(CASES))
        return 0
    require_tools()
    failed = 0
    for name in args.case or list(CASES):
        work = new_workdir(name)
        try:
            CASES[name](Path(args.exe).resolve(), work)
            print(f"PASS {name}")
        except E2EFailure as e:
            failed += 1
            print(f"FAIL {name}: {e}")
            print(f"  files kept in {work}")
            continue
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
