#!/usr/bin/env python3
"""Writes the example data set and the outputs wcmerge must make from it.

    python3 examples/make_examples.py [--check]

data/      FILELIST.CSV and the twelve curve files (three groups of four),
           as a receiver writes them: X,Y lines ended by CR LF.
expected/  the three worst-case files, made by the reference merge below
           (not by wcmerge), byte for byte what wcmerge writes.

With --check nothing is written; the script only reports whether the
committed files are what it would write (exit code 1 when they differ).

The scenario: radiated emissions of two products, measured from 200 MHz to
1100 MHz in 0.5 MHz steps (1,801 points) with the product turned to four
positions. The worst case of each setup is the highest level at every
frequency over the four positions.
"""
import math
import random
import sys
from decimal import Decimal
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROWS = 1801
SEED = 20240611

# (group stem, clock of the emitting product in MHz, peak strengths at each
# of the four positions in dB)
GROUPS = [
    ("CHARGER_RE_HORIZ", 48.0, [14.0, 17.5, 11.0, 15.5]),
    ("CHARGER_RE_VERT", 48.0, [12.5, 10.0, 16.0, 13.0]),
    ("MOTORDRIVE_RE_HORIZ", 66.6, [9.0, 13.5, 12.0, 18.0]),
]
POSITIONS = ["POS01", "POS02", "POS03", "POS04"]


def list_item(stem, position):
    """The name the list file gives: the raw trace, ending in A."""
    return f"{stem}_{position}A.CSV"


def curve_name(item):
    """The file wcmerge opens for a list item: its last 5 characters become B.CSV."""
    return item[:-5] + "B.CSV"


def output_name(first_item):
    """The output of a group: its first item less the last 11 characters, -WC.CSV."""
    return first_item[: max(len(first_item) - 11, 0)] + "-WC.CSV"


def x_texts():
    return [f"{200.0 + 0.5 * i:.1f}" for i in range(ROWS)]


def curve(rng, clock_mhz, strength_db):
    """Levels in dBuV/m: a sloping noise floor plus harmonics of the clock."""
    levels = []
    for i in range(ROWS):
        f = 200.0 + 0.5 * i
        level = 16.0 + 0.004 * (f - 200.0) + rng.gauss(0.0, 0.9)
        harmonic = round(f / clock_mhz) * clock_mhz
        level += strength_db * math.exp(-(((f - harmonic) / 1.2) ** 2))
        level -= 0.006 * (f - 200.0) * (1.0 if harmonic > 700 else 0.3)
        levels.append(f"{level:.2f}")
    return levels


def crlf_lines(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def reference_merge(curves):
    """curves: four lists of (x, y) texts. Keeps curve 1's X and the Y of
    largest value, the earlier curve winning a tie; X texts must agree."""
    out = []
    for row in zip(*curves):
        x = row[0][0]
        if any(c[0] != x for c in row):
            raise ValueError(f"X values are not the same at {x}")
        best = row[0][1]
        for _, y in row[1:]:
            if Decimal(y) > Decimal(best):
                best = y
        out.append(f"{x},{best}")
    return out


def build():
    rng = random.Random(SEED)
    files = {}
    list_lines = []
    xs = x_texts()
    for stem, clock, strengths in GROUPS:
        items = [list_item(stem, p) for p in POSITIONS]
        list_lines.append(",".join(items))
        curves = []
        for item, strength in zip(items, strengths):
            ys = curve(rng, clock, strength)
            pairs = list(zip(xs, ys))
            curves.append(pairs)
            files[Path("data") / curve_name(item)] = crlf_lines(f"{x},{y}" for x, y in pairs)
        files[Path("expected") / output_name(items[0])] = crlf_lines(reference_merge(curves))
    files[Path("data") / "FILELIST.CSV"] = crlf_lines(list_lines)
    return files


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for rel, data in sorted(build().items()):
        path = HERE / rel
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(str(rel))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
    if stale:
        print("differs from the generator:", ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
