"""The envelope with pandas, as a data analyst would write it.

    python3 peer_envelope_pandas.py OUT.CSV CURVE...

read_csv of each curve (bare X,Y rows), concat of the Y columns, the
row-wise max, to_csv with the first curve's X. The grids are taken to be
the same (as wcmerge envelope checks).
"""
import sys

import pandas as pd


def main(out, curves):
    frames = [pd.read_csv(c, header=None, names=["x", "y"]) for c in curves]
    ys = pd.concat([f["y"] for f in frames], axis=1, ignore_index=True)
    pd.DataFrame({"x": frames[0]["x"], "y": ys.max(axis=1)}).to_csv(out, header=False, index=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
