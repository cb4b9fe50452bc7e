#!/usr/bin/env python3
"""The report command on the bundled example, seen and printed in headless
Chromium (pdfinfo, pdftotext and pdftoppm from poppler-utils read the PDFs).

    report_e2e.py --exe PATH_TO_wcmerge [--save-plot PNG]

Copies examples/data and the expected outputs to a private folder, runs
`wcmerge report FILELIST.CSV --limit examples/limit_class_b_10m.csv`, checks
that every group's SVG draws a path for each curve, the worst case and the
limit, then has Chromium take a screenshot of the page and checks that the
plot colours are on it. --save-plot also writes the screenshot of one
group's section, cropped, as the README shows it.
"""
import argparse
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
EXAMPLES = ROOT / "examples"
LIMIT = EXAMPLES / "limit_class_b_10m.csv"
GROUPS = ["CHARGER_RE_HORIZ", "CHARGER_RE_VERT", "MOTORDRIVE_RE_HORIZ"]
BINS = 300  # report_plot_bins: the most points a curve is drawn with
# Plot order in each SVG: the four curves, the limit, the worst case on top; the colours
# the report gives them.
PLOTS = ["curve 1", "curve 2", "curve 3", "curve 4", "limit", "worst case"]
COLOURS = {"worst case": (0, 0, 0), "curve 1": (0x4E, 0x79, 0xA7), "curve 2": (0x59, 0xA1, 0x4F),
           "curve 3": (0xB0, 0x7A, 0xA1), "curve 4": (0xF2, 0x8E, 0x2B), "limit": (0xD6, 0x27, 0x28)}
TIMEOUT_S = 180


# ---- PNG, as much as a screenshot needs ----

def png_read(path):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG form"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = prev[i]
            c = prev[i - step] if i >= step else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def png_write(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def crop_to_content(rows, margin=12):
    """The rows cut to the box of pixels that are not white, plus a margin."""
    ys = [y for y, row in enumerate(rows) if any(px != (255, 255, 255) for px in row)]
    xs = [x for x in range(len(rows[0])) if any(rows[y][x] != (255, 255, 255) for y in ys)]
    top, bottom = max(ys[0] - margin, 0), min(ys[-1] + margin, len(rows) - 1)
    left, right = max(xs[0] - margin, 0), min(xs[-1] + margin, len(rows[0]) - 1)
    return [row[left:right + 1] for row in rows[top:bottom + 1]]


# ---- The checks ----

def screenshot(html, png, width, height):
    profile = tempfile.mkdtemp(prefix="wcreport-chromium-")
    try:
        subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                        "--no-first-run", "--disable-background-networking", "--disable-component-update",
                        "--disable-sync", f"--user-data-dir={profile}", "--hide-scrollbars",
                        "--virtual-time-budget=5000", f"--screenshot={png}", f"--window-size={width},{height}",
                        Path(html).as_uri()],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT_S, check=True)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def plot_paths(svg, prefix):
    """For each plot of one SVG: the number of line segments its paths draw."""
    counts = []
    for k in range(1, len(PLOTS) + 2):
        start = svg.find(f'id="{prefix}gnuplot_plot_{k}"')
        if start < 0:
            break
        end = svg.find(f'id="{prefix}gnuplot_plot_{k + 1}"')
        if end < 0:  # the last plot ends where the border (stroke 'black') is drawn
            end = svg.find("<path stroke='black'", start)
        block = svg[start:end if end > 0 else len(svg)]
        paths = re.findall(r"<path [^>]*\bd='([^']*)'", block)
        counts.append(sum(d.count("L") for d in paths))
    return counts


def check_page(page, problems):
    svgs = re.findall(r"<svg.*?</svg>", page, re.S)
    if len(svgs) != len(GROUPS):
        problems.append(f"{len(svgs)} plots on the page, want {len(GROUPS)}")
        return
    for i, (group, svg) in enumerate(zip(GROUPS, svgs)):
        counts = plot_paths(svg, f"p{i + 1}-")
        if len(counts) != len(PLOTS):
            problems.append(f"{group}: {len(counts)} plots in the SVG, want {len(PLOTS)}")
            continue
        for name, n in zip(PLOTS, counts):
            # a curve is drawn with a point per plot column (each column's peak);
            # the limit draws at least one segment
            low, high = (1, 50) if name == "limit" else (BINS // 2, BINS)
            if not low <= n <= high:
                problems.append(f"{group}: the {name} draws {n} segments, want {low} to {high}")
    for text in ["<td class=\"pass\">pass</td>", "<td class=\"fail\">fail</td>", "over the limit"]:
        if text not in page:
            problems.append(f"the page lacks {text}")
    if "<script" in page or "src=" in page:
        problems.append("the page runs or fetches something")


def check_screenshot(png, problems):
    _, _, rows = png_read(png)
    near = {}  # every colour within 8 of a plot colour, and whose it is
    for name, (r, g, b) in COLOURS.items():
        for dr in range(-8, 9):
            for dg in range(-8, 9):
                for db in range(-8, 9):
                    near[(r + dr, g + dg, b + db)] = name
    seen = {name: 0 for name in COLOURS}
    for row in rows:
        for px in row:
            name = near.get(px)
            if name:
                seen[name] += 1
    print("pixels per colour:", seen)
    for name, n in seen.items():
        if n < 200:
            problems.append(f"screenshot: {n} pixels of the {name} colour, want at least 200")


# ---- Print ----

PAPERS = {"A4": (595, 842), "letter": (612, 792)}  # points, as pdfinfo gives them
# pdftotext's word boxes are 1.16 times the font size high: 8 pt gives 9.3.
MIN_WORD_HEIGHT_PT = 8 * 1.16 - 0.1


def print_pdf(html, pdf):
    profile = tempfile.mkdtemp(prefix="wcreport-chromium-")
    try:
        subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                        "--disable-background-networking", "--disable-component-update", "--disable-sync",
                        f"--user-data-dir={profile}", "--no-pdf-header-footer", f"--print-to-pdf={pdf}",
                        Path(html).as_uri()],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT_S, check=True)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def pdf_info(pdf):
    out = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True, check=True).stdout
    pages = int(re.search(r"Pages:\s+(\d+)", out).group(1))
    w, h = re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", out).groups()
    return pages, (round(float(w)), round(float(h)))


def check_print(page, work, problems):
    """The page printed on A4 and on Letter: the first page for the run and
    the summary, then one page per group, each with its plot, its peak table
    under its caption and its files; no text under 8 pt; the over-limit peak
    marked in a way that survives printing without backgrounds."""
    for paper, size in PAPERS.items():
        html = work / f"print-{paper}.html"
        html.write_text(page.replace("</head>", f"<style>@page {{ size: {paper}; }}</style></head>", 1),
                        encoding="utf-8")
        pdf = work / f"print-{paper}.pdf"
        print_pdf(html, pdf)
        pages, got = pdf_info(pdf)
        if got != size:
            problems.append(f"{paper}: pages of {got} points, want {size}")
        if pages != 1 + len(GROUPS):
            problems.append(f"{paper}: {pages} pages, want {1 + len(GROUPS)}")
            continue
        for number, group in enumerate(GROUPS, start=2):
            text = subprocess.run(["pdftotext", "-f", str(number), "-l", str(number), "-layout", str(pdf), "-"],
                                  capture_output=True, text=True, check=True).stdout
            for want in [group, "peaks of the worst case", f"Files read for {group}"]:
                if want not in text:
                    problems.append(f"{paper}, page {number}: {want!r} is not on it")
            if group == "MOTORDRIVE_RE_HORIZ" and "\u25b2 over the limit" not in text:
                problems.append(f"{paper}, page {number}: the over-limit peak is not marked")
        boxes = subprocess.run(["pdftotext", "-bbox", str(pdf), "-"], capture_output=True, text=True,
                               check=True).stdout
        heights = [(float(y1) - float(y0), w) for y0, y1, w in
                   re.findall(r'<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)<', boxes)]
        small = [w for h, w in heights if h < MIN_WORD_HEIGHT_PT]
        if small:
            problems.append(f"{paper}: text under 8 pt: {small[:5]}")
        # The last group's page as pixels: the plot's lines are on it.
        subprocess.run(["pdftoppm", "-f", "4", "-l", "4", "-r", "100", "-png", "-singlefile", str(pdf),
                        str(work / f"page4-{paper}")], check=True, timeout=TIMEOUT_S)
        _, _, rows = png_read(work / f"page4-{paper}.png")
        colours = {name: 0 for name in ("worst case", "limit")}
        for row in rows:
            for px in row:
                for name in colours:
                    if all(abs(a - b) <= 24 for a, b in zip(px, COLOURS[name])):
                        colours[name] += 1
        for name, n in colours.items():
            if n < 100:  # the dashed limit gives about 280 at 100 dpi
                problems.append(f"{paper}, page 4 as pixels: {n} pixels of the {name} colour, want 100 or more")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--save-plot")
    args = ap.parse_args()
    problems = []
    work = Path(tempfile.mkdtemp(prefix="wcreport-e2e-"))
    try:
        data = work / "data"
        shutil.copytree(EXAMPLES / "data", data)
        for f in (EXAMPLES / "expected").glob("*.CSV"):
            shutil.copy(f, data / f.name)
        before = {f.name: f.read_bytes() for f in data.iterdir()}
        run = subprocess.run([args.exe, "report", str(data / "FILELIST.CSV"), "--limit", str(LIMIT)],
                             capture_output=True, text=True, timeout=TIMEOUT_S)
        html = data / "FILELIST-report.html"
        # Status 3: MOTORDRIVE_RE_HORIZ is over the limit.
        if run.returncode != 3 or not html.exists():
            print(f"wcmerge report failed ({run.returncode}): {run.stderr.strip()}")
            return 1
        if {f.name: f.read_bytes() for f in data.iterdir() if f != html} != before:
            problems.append("the report changed a file it read")
        page = html.read_text(encoding="utf-8")
        check_page(page, problems)

        png = work / "report.png"
        screenshot(html, png, 1100, 3800)
        check_screenshot(png, problems)
        check_print(page, work, problems)

        # --pdf: the same print beside the page, on the paper --paper names.
        for paper, size in PAPERS.items():
            run = subprocess.run([args.exe, "report", str(data / "FILELIST.CSV"), "--limit", str(LIMIT), "--pdf",
                                  "--paper", paper.lower()], capture_output=True, text=True, timeout=TIMEOUT_S)
            pdf = data / "FILELIST-report.pdf"
            if run.returncode != 3 or run.stdout.splitlines() != [str(html), str(pdf)]:
                problems.append(f"--pdf: status {run.returncode}, said {run.stdout!r} {run.stderr!r}")
            elif pdf_info(pdf) != (1 + len(GROUPS), size):
                problems.append(f"--pdf --paper {paper}: {pdf_info(pdf)}, want {(1 + len(GROUPS), size)}")

        if args.save_plot:
            # One section on a page of its own, the way the README shows it.
            head = page[:page.index("<body>") + len("<body>")]
            section = re.search(r'<section id="group-3">.*?</figure>', page, re.S).group(0)
            single = work / "one-group.html"
            single.write_text(head + section + "</section></body></html>", encoding="utf-8")
            shot = work / "one-group.png"
            screenshot(single, shot, 1000, 900)
            _, _, rows = png_read(shot)
            png_write(args.save_plot, crop_to_content(rows))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
