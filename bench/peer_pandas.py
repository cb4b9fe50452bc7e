"""The merge with pandas, as a data analyst would write it.

    python3 peer_pandas.py LIST.CSV OUTPUT_FOLDER

Same rules as wcmerge (see peer_merge.py): the Y texts are kept as text and
compared by value; idxmax keeps the first of equal values.
"""
import os
import sys

import pandas as pd

ROWS = 1801


def main(list_path, out_folder):
    folder = os.path.dirname(list_path) or "."
    with open(list_path, newline="") as f:
        text = f.read()
    names = [n.strip() for n in text.replace("\r", ",").replace("\n", ",").split(",")]
    names = [n for n in names if n]
    for g in range(0, len(names) - 3, 4):
        frames = [pd.read_csv(os.path.join(folder, n[:-5] + "B.CSV"), header=None, names=["x", "y"],
                              dtype=str, nrows=ROWS, keep_default_na=False)
                  for n in names[g:g + 4]]
        x = frames[0]["x"]
        if any(not f["x"].equals(x) for f in frames[1:]) or len(x) < ROWS:
            print("X values are not the same.")
            return 1
        texts = pd.concat([f["y"] for f in frames], axis=1, ignore_index=True)
        best = texts.astype(float).to_numpy().argmax(axis=1)
        y = texts.to_numpy()[range(ROWS), best]
        name = names[g][:-11] + "-WC.CSV"
        pd.DataFrame({"x": x, "y": y}).to_csv(os.path.join(out_folder, name), header=False,
                                              index=False, lineterminator="\r\n")
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
