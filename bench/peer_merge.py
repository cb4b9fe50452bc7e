"""The merge in plain Python 3, as a user would write it instead of wcmerge.

    python3 peer_merge.py LIST.CSV OUTPUT_FOLDER

Same rules as wcmerge: curve = entry less 5 characters + B.CSV, output =
first entry less 11 characters + -WC.CSV, 1,801 rows, X texts equal, the
largest Y by value copied as written, ties keep the earlier curve.
"""
import os
import sys

ROWS = 1801


def read_rows(path):
    with open(path, newline="") as f:
        lines = f.read().splitlines()[:ROWS]
    if len(lines) < ROWS:
        sys.exit(f"{path}: input past end of file")
    return [line.split(",", 1) for line in lines]


def main(list_path, out_folder):
    folder = os.path.dirname(list_path) or "."
    with open(list_path, newline="") as f:
        text = f.read()
    names = [n.strip() for n in text.replace("\r", ",").replace("\n", ",").split(",")]
    names = [n for n in names if n]
    for g in range(0, len(names) - 3, 4):
        curves = [read_rows(os.path.join(folder, n[:-5] + "B.CSV")) for n in names[g:g + 4]]
        out = []
        for a, b, c, d in zip(*curves):
            x = a[0]
            if b[0] != x or c[0] != x or d[0] != x:
                print("X values are not the same.")
                return 1
            best = a
            for other in (b, c, d):
                if float(other[1]) > float(best[1]):
                    best = other
            out.append(f"{x},{best[1]}\r\n")
        name = names[g][:-11] + "-WC.CSV"
        with open(os.path.join(out_folder, name), "w", newline="") as f:
            f.write("".join(out))
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
