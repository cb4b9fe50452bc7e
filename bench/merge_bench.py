"""The merge benchmark: wcmerge against the floors and the peers a user
would pick instead, side by side in one run.

    python3 bench/merge_bench.py --wcmerge EXE --floor-buffered EXE --floor-lines EXE --floor-synced EXE
                                 [--work DIR] [--runs N] [--idle-seconds S] [--no-idle]

Sections: the data set; running one command; the merge table; peak memory;
the report of 2,000 groups; the envelope of long curves; start-up to the first
prompt; start to exit against plain Python; the merge beside two busy loops;
idle CPU at a prompt (window under Xvfb, terminal under tmux).

Times are wall-clock medians of --runs runs; the runs of all tools are
interleaved so that a load from elsewhere falls on all of them alike. "net"
is the median less the same command's median on an empty list (start-up and
exit). Every tool's outputs are compared byte for byte with wcmerge's.
"""
import argparse
import functools
import os
import random
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROWS = 1801
GROUPS = 200
BIG_GROUPS = 2000
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# ---- the data set -------------------------------------------------------------


def entry(group, position):
    """A listed name; the curve read is this less 5 characters plus B.CSV."""
    return f"RUN{group:04d}_RE_H_POS{position:02d}A.CSV"


def make_data(folder, groups):
    """`groups` groups of four 1,801-row curves, CR LF, X like 30.000000 and Y
    like 23.4567, with negative values and ties written two ways (the earlier
    curve's text must win)."""
    folder.mkdir(parents=True, exist_ok=True)
    rng = random.Random(1801)
    xs = [f"{30 + i * 970 / (ROWS - 1):.6f}" for i in range(ROWS)]
    names = []
    for g in range(1, groups + 1):
        base = [rng.uniform(-8, 45) for _ in range(ROWS)]
        curves = []
        for p in range(1, 5):
            ys = [f"{b + rng.gauss(0, 3):.4f}" for b in base]
            curves.append(ys)
        for i in range(0, ROWS, 37):  # ties: the same value, another text
            curves[2][i] = curves[0][i] + "0"
            curves[3][i] = curves[1][i]
        for p, ys in enumerate(curves, 1):
            name = entry(g, p)
            names.append(name)
            text = "".join(f"{x},{y}\r\n" for x, y in zip(xs, ys))
            (folder / (name[:-5] + "B.CSV")).write_bytes(text.encode())
    return names


def write_list(path, names):
    lines = [",".join(names[i:i + 4]) for i in range(0, len(names), 4)]
    path.write_bytes("".join(line + "\r\n" for line in lines).encode())


def outputs_of(names):
    return [names[i][:-11] + "-WC.CSV" for i in range(0, len(names) - 3, 4)]


# ---- running one command ------------------------------------------------------


class Result:
    def __init__(self, seconds, user, system, peak_kb, status):
        self.seconds, self.user, self.system = seconds, user, system
        self.peak_kb, self.status = peak_kb, status


def run(argv, env=None, stdout=subprocess.DEVNULL):
    started = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                            stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - started
    proc.returncode = os.waitstatus_to_exitcode(status)
    return Result(seconds, usage.ru_utime, usage.ru_stime, usage.ru_maxrss, proc.returncode)


@functools.cache
def pandas_python():
    """A Python that has pandas: this one, else Debian's (python3-pandas), so
    that a Python of one's own on the PATH does not hide the peer; None when
    neither has it."""
    for python in (sys.executable, "/usr/bin/python3"):
        if Path(python).exists() and subprocess.run([python, "-c", "import pandas"],
                                                    capture_output=True).returncode == 0:
            return python
    return None


# ---- the merge table ----------------------------------------------------------


def tools(args, data, out):
    """(name, command for a list, output folder or None, kind)."""
    found = []
    curves = sorted(str(p) for p in data.glob("*B.CSV"))
    found.append(("cat (input bytes)", lambda lst: ["cat", *curves] if lst.name == "LIST.CSV" else ["cat"],
                  None, "floor"))
    found.append(("C++ buffered reads+writes",
                  lambda lst: [args.floor_buffered, str(lst), str(out / "buffered")], out / "buffered", "floor"))
    found.append(("C++ buffered, synced",
                  lambda lst: [args.floor_synced, str(lst), str(out / "synced")], out / "synced", "floor"))
    found.append(("C++ one write per line",
                  lambda lst: [args.floor_lines, str(lst), str(out / "lines")], out / "lines", "floor"))
    here = Path(__file__).resolve().parent
    found.append(("python3", lambda lst: [sys.executable, str(here / "peer_merge.py"), str(lst),
                                          str(out / "python")], out / "python", "peer"))
    if shutil.which("gawk"):
        found.append(("gawk", lambda lst: ["gawk", "-f", str(here / "peer_merge.awk"), "-v", f"list={lst}",
                                           "-v", f"out={out / 'gawk'}"], out / "gawk", "peer"))
    if pandas_python():
        found.append(("pandas", lambda lst: [pandas_python(), str(here / "peer_pandas.py"), str(lst),
                                             str(out / "pandas")], out / "pandas", "peer"))
    found.append(("wcmerge", lambda lst: [args.wcmerge, str(lst)], data, "wcmerge"))
    return found


def merge_table(args, work):
    data = work / "data"
    names = make_data(data, GROUPS) if not (data / "LIST.CSV").exists() else None
    if names is None:
        names = [entry(g, p) for g in range(1, GROUPS + 1) for p in range(1, 5)]
    write_list(data / "LIST.CSV", names)
    write_list(data / "EMPTY.CSV", [])
    out = work / "out"
    shutil.rmtree(out, ignore_errors=True)
    for name in ("buffered", "synced", "lines", "python", "gawk", "pandas"):
        (out / name).mkdir(parents=True)
    table = tools(args, data, out)
    times = {name: [] for name, *_ in table}
    empty = {name: [] for name, *_ in table}
    users, systems, peaks = [], [], []
    for _ in range(args.runs):
        for name, command, _, _ in table:
            r = run(command(data / "LIST.CSV"))
            if r.status != 0:
                sys.exit(f"{name} failed with status {r.status}")
            times[name].append(r.seconds)
            if name == "wcmerge":
                users.append(r.user)
                systems.append(r.system)
                peaks.append(r.peak_kb)
            empty[name].append(run(command(data / "EMPTY.CSV")).seconds)

    expected = {o: (data / o).read_bytes() for o in outputs_of(names)}
    same = {}
    for name, _, folder, _ in table:
        if folder is None:
            same[name] = "-"
        elif name == "wcmerge":
            same[name] = "reference"
        else:
            same[name] = "same" if all((folder / o).read_bytes() == b for o, b in expected.items()) \
                else "DIFFERENT"

    net = {n: max(statistics.median(times[n]) - statistics.median(empty[n]), 1e-6) for n in times}
    wc = net["wcmerge"]
    print(f"== merge: {GROUPS} groups ({4 * GROUPS} curves of {ROWS} rows, CR LF), "
          f"median of {args.runs} interleaved runs")
    print(f"{'':27} {'seconds':>8} {'start-up':>9} {'net':>7} {'groups/s':>9} {'wcmerge/this':>13}  output")
    for name, _, _, kind in table:
        med = statistics.median(times[name])
        print(f"{name:27} {med:8.3f} {statistics.median(empty[name]):9.3f} {net[name]:7.3f} "
              f"{GROUPS / net[name]:9.0f} {wc / net[name]:12.2f}x  {same[name]}")
    print(f"wcmerge CPU: {statistics.median(users):.3f} s user, {statistics.median(systems):.3f} s system "
          f"(medians)")
    peers = [(net[n], n) for n, _, _, kind in table if kind == "peer"]
    fastest_time, fastest = min(peers)
    print(f"target: wcmerge / fastest peer ({fastest}) = {wc / fastest_time:.2f}x (at most 1.0x)")
    print(f"target: wcmerge / C++ buffered floor = {wc / net['C++ buffered reads+writes']:.2f}x (at most 2.0x)")
    print(f"(wcmerge syncs every output before it takes its name: against the floor with the same "
          f"syncs {wc / net['C++ buffered, synced']:.2f}x)")
    print()
    return data, names, max(peaks)


# ---- peak memory --------------------------------------------------------------


def peak_rss_kb(argv):
    """The largest resident set of the program itself, read by GNU time: a
    child forked from this Python process would count Python's own pages
    from before its exec."""
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as report:
        started = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *argv],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - started
        if proc.returncode != 0:
            sys.exit(f"{argv[0]} failed with status {proc.returncode}")
        return int(report.read().split()[-1]), seconds


def peak_memory(args, data, names, peak_200_kb):
    # 2,000 groups: the 200 groups listed ten times (the same curves read
    # again, the same outputs written again), so the disk holds 800 curves.
    write_list(data / "BIG.CSV", names * (BIG_GROUPS // GROUPS))
    small, _ = peak_rss_kb([args.wcmerge, str(data / "LIST.CSV")])
    big, seconds = peak_rss_kb([args.wcmerge, str(data / "BIG.CSV")])
    print(f"== peak memory of wcmerge (maximum resident set, GNU time)")
    print(f"{GROUPS:5} groups: {small / 1024:6.1f} MB")
    print(f"{BIG_GROUPS:5} groups: {big / 1024:6.1f} MB  ({seconds:.2f} s)")
    print()


# ---- the report of 2,000 groups -----------------------------------------------


def report_big(args, data):
    """`wcmerge report` on the 2,000-group list (BIG.CSV, whose outputs the
    merge table's runs wrote) with a limit: seconds, peak memory (GNU time)
    and the page's size."""
    if not shutil.which("gnuplot"):
        print("== report: skipped (gnuplot missing)")
        print()
        return
    limit = data / "REPORT-LIMIT.CSV"
    limit.write_text("30,40\n230,40\n230,47\n1000,47\n")
    page = data / "BIG-report.html"
    page.unlink(missing_ok=True)
    peak, seconds = peak_rss_kb([args.wcmerge, "report", str(data / "BIG.CSV"), "--limit", str(limit)])
    size = page.stat().st_size
    print(f"== report: {BIG_GROUPS} groups with a limit (wcmerge report BIG.CSV --limit ...)")
    print(f"{seconds:.2f} s (target under 60 s), peak memory {peak / 1024:.1f} MB, page {size / 1e6:.1f} MB "
          f"({size / BIG_GROUPS / 1024:.1f} KB per group)")
    print()


# ---- start-up to the first prompt ---------------------------------------------


# ---- the envelope of long curves ----------------------------------------------

ENVELOPE_CURVES = 4


def make_envelope_data(folder, rows):
    """Four curves of `rows` bare X,Y rows on one grid (X in Hz from 30 MHz,
    Y like -52.45), LF; made once per row count and kept in the work folder."""
    folder.mkdir(parents=True, exist_ok=True)
    paths = [folder / f"curve{k + 1}-{rows}.csv" for k in range(ENVELOPE_CURVES)]
    if all(p.exists() for p in paths):
        return paths
    rng = random.Random(rows)
    xs = [str(30_000_000 + i * 970) for i in range(rows)]
    for p in paths:
        p.write_text("".join(f"{x},{rng.uniform(-90, -20):.2f}\n" for x in xs))
    return paths


def envelope_section(args, work):
    folder = work / "envelope"
    rows = 1_000_000
    curves = [str(p) for p in make_envelope_data(folder, rows)]
    out = folder / "out"
    out.mkdir(exist_ok=True)
    here = Path(__file__).resolve().parent
    one_row = folder / "one-row.csv"
    one_row.write_text("30000000,-52.45\n")
    table = [("cat (input bytes)", ["cat", *curves]),
             ("wcmerge envelope", [args.wcmerge, "envelope", *curves, "-o", str(out / "wcmerge.csv")]),
             ("wcmerge envelope, 1 row", [args.wcmerge, "envelope", str(one_row), "-o",
                                          str(out / "one-row.csv")])]
    if pandas_python():
        table.append(("pandas", [pandas_python(), str(here / "peer_envelope_pandas.py"),
                                 str(out / "pandas.csv"), *curves]))
    else:
        print("(pandas is not installed: its peer is left out)")
    runs = min(args.runs, 3)
    times = {name: [] for name, _ in table}
    cpu = {name: [] for name, _ in table}
    for _ in range(runs):
        for name, command in table:
            r = run(command)
            if r.status != 0:
                sys.exit(f"{name} failed with status {r.status}")
            times[name].append(r.seconds)
            cpu[name].append(r.user + r.system)
    med = {name: statistics.median(t) for name, t in times.items()}
    med_cpu = {name: statistics.median(t) for name, t in cpu.items()}
    wc = med["wcmerge envelope"]
    print(f"== envelope: {ENVELOPE_CURVES} curves of {rows:,} rows (same grid), "
          f"median of {runs} interleaved runs; CPU is user + system time, which a load from "
          f"elsewhere moves less than wall time")
    print(f"{'':27} {'seconds':>8} {'wcmerge/this':>13} {'CPU s':>7}")
    for name, _ in table:
        print(f"{name:27} {med[name]:8.3f} {wc / med[name]:12.2f}x {med_cpu[name]:7.3f}")
    if "pandas" in med:
        same = (out / "wcmerge.csv").read_bytes().count(b"\n") == (out / "pandas.csv").read_bytes().count(b"\n")
        print(f"pandas output rows {'same count' if same else 'DIFFERENT count'}")
        print(f"target: wcmerge envelope / pandas = {wc / med['pandas']:.2f}x (at most 0.25x)")
    print(f"target: wcmerge envelope / cat = {wc / med['cat (input bytes)']:.2f}x (at most 3x; "
          f"CPU {med_cpu['wcmerge envelope'] / max(med_cpu['cat (input bytes)'], 1e-3):.2f}x, "
          f"of which start-up, the 1-row run, {med_cpu['wcmerge envelope, 1 row'] / max(med_cpu['cat (input bytes)'], 1e-3):.2f}x)")
    for n in (100_000, rows):
        paths = [str(p) for p in make_envelope_data(folder, n)]
        kb, seconds = peak_rss_kb([args.wcmerge, "envelope", *paths, "-o", str(out / f"peak-{n}.csv")])
        print(f"peak resident set, {n:>9,} rows per curve: {kb / 1024:6.1f} MiB ({seconds:.2f} s)")
    print()


def startup(args):
    """Script host: from the start of the process to the first prompt. The
    host types an answer only once the program waits at the prompt, and the
    transcript shows the prompt line with its answer at once; then standard
    input ends and the process stops at the second prompt."""
    samples = []
    for _ in range(args.runs * 2):
        started = time.perf_counter()
        proc = subprocess.Popen([args.wcmerge, "--script"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        proc.stdin.write(b"W\n")
        proc.stdin.flush()
        seen = b""
        # The prompt, then the answer's line (later text may come in the same read).
        while b"W\n" not in seen.partition(b"Enter disk letter")[2]:
            if not select.select([proc.stdout], [], [], 10)[0]:
                proc.kill()
                sys.exit("wcmerge --script showed no prompt within 10 s")
            chunk = os.read(proc.stdout.fileno(), 4096)
            if not chunk:
                sys.exit("wcmerge --script ended before its first prompt")
            seen += chunk
        samples.append(time.perf_counter() - started)
        proc.stdin.close()
        proc.wait(10)
        proc.stdout.close()
    print(f"== start-up to the first prompt (script host, median of {len(samples)}): "
          f"{statistics.median(samples) * 1000:.1f} ms (target under 100 ms)")
    print()


# ---- start to exit, and a merge under load -------------------------------------


def start_to_exit(args, work):
    """Start to exit as a script calling wcmerge for each list sees it: the
    bundled example and an empty list, side by side with plain Python doing
    the same job (medians of interleaved runs)."""
    here = Path(__file__).resolve().parent
    example = work / "exit" / "data"
    if example.exists():
        shutil.rmtree(example.parent)
    shutil.copytree(here.parent / "examples" / "data", example)
    (example / "EMPTY.CSV").write_bytes(b"")
    out = work / "exit" / "python"
    out.mkdir()
    rows = {}
    for _ in range(args.runs * 2):
        for name, lst in (("example", example / "FILELIST.CSV"), ("empty list", example / "EMPTY.CSV")):
            for who, argv in (("wcmerge", [args.wcmerge, str(lst)]),
                              ("python3", [sys.executable, str(here / "peer_merge.py"), str(lst), str(out)])):
                rows.setdefault((name, who), []).append(run(argv).seconds)
    print(f"== start to exit (median of {args.runs * 2} interleaved runs)")
    print(f"{'':12} {'wcmerge':>10} {'python3':>10} {'wcmerge/python3':>16}")
    for name, target in (("empty list", "under 50 ms"), ("example", "at most 1.0x python3")):
        w = statistics.median(rows[(name, "wcmerge")]) * 1000
        p = statistics.median(rows[(name, "python3")]) * 1000
        print(f"{name:12} {w:8.1f}ms {p:8.1f}ms {w / p:15.2f}x   target: {target}")
    print()


def busy_loop():
    return subprocess.Popen([sys.executable, "-c", "while True: pass"])


def under_load(args, work):
    """The 200-group merge on the idle machine and beside two busy loops:
    wall time against the run's own CPU time. Threads that poll with sleeps
    wake late on busy cores; waits that wake on their event do not."""
    data = work / "data"
    if not (data / "LIST.CSV").exists():
        sys.exit("the load section needs the merge section's data: run with --only merge load")
    print("== 200 groups, idle and beside two busy loops (median of runs)")
    print(f"{'':14} {'wall s':>8} {'CPU s':>8} {'wall/CPU':>9}")
    for label, loops in (("idle", 0), ("two busy loops", 2)):
        busy = [busy_loop() for _ in range(loops)]
        try:
            results = [run([args.wcmerge, str(data / "LIST.CSV")]) for _ in range(args.runs)]
        finally:
            for b in busy:
                b.kill()
                b.wait()
        wall = statistics.median(r.seconds for r in results)
        cpu = statistics.median(r.user + r.system for r in results)
        print(f"{label:14} {wall:8.3f} {cpu:8.3f} {wall / cpu:8.2f}x")
    print("target: beside two busy loops, wall time at most 1.5x the CPU time")
    print()


# ---- idle CPU -----------------------------------------------------------------


def process_counters(pid):
    """CPU seconds of all threads, context switches of all threads, bytes written.

    CPU time is the scheduler's own account of each thread's time on a CPU
    (/proc/PID/task/TID/schedstat, in nanoseconds); where the kernel keeps
    none, the clock-tick sampled user and system time of /proc/PID/stat."""
    cpu = 0.0
    switches = 0
    exact = True
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            for line in (task / "status").read_text().splitlines():
                if "ctxt_switches" in line:
                    switches += int(line.split()[1])
            cpu += int((task / "schedstat").read_text().split()[0]) / 1e9
        except (FileNotFoundError, ProcessLookupError):
            pass
        except (OSError, ValueError, IndexError):
            exact = False
    if not exact:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    written = 0
    for line in Path(f"/proc/{pid}/io").read_text().splitlines():
        if line.startswith("wchar:"):
            written = int(line.split()[1])
    return cpu, switches, written


def measure_idle(pid, seconds, windows=3, settle_s=1.5):
    """The median over `windows` back-to-back windows of `seconds` each."""
    time.sleep(settle_s)  # let the prompt's own drawing finish
    samples = []
    for _ in range(windows):
        cpu0, sw0, w0 = process_counters(pid)
        t0 = time.perf_counter()
        time.sleep(seconds)
        cpu1, sw1, w1 = process_counters(pid)
        elapsed = time.perf_counter() - t0
        samples.append((100 * (cpu1 - cpu0) / elapsed, (sw1 - sw0) / elapsed, w1 - w0))
    return sorted(samples)[len(samples) // 2]


def wait_for(predicate, timeout_s, what):
    deadline = time.monotonic() + timeout_s
    while not predicate():
        if time.monotonic() > deadline:
            raise RuntimeError(f"timed out waiting for {what}")
        time.sleep(0.1)


def idle_data(work):
    """Two groups of the data set under drive W: folder IDLE, list IDLE."""
    folder = work / "idle"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    names = [entry(g, p) for g in (1, 2) for p in range(1, 5)]
    for n in names:
        shutil.copy(work / "data" / (n[:-5] + "B.CSV"), folder)
    write_list(folder / "IDLE.CSV", names)
    last = folder / outputs_of(names)[-1]
    return last


def finished(path):
    return path.exists() and path.read_bytes().count(b"\n") == ROWS


def idle_window(args, work, env):
    last = idle_data(work)
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    proc = None
    try:
        number = b""
        while not number.endswith(b"\n"):
            if not select.select([read_fd], [], [], 20)[0]:
                raise RuntimeError("Xvfb did not start")
            number += os.read(read_fd, 16)
        os.close(read_fd)
        env = dict(env, DISPLAY=":" + number.decode().strip())
        proc = subprocess.Popen([args.wcmerge, "--window"], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def xdo(*a):
            return subprocess.run(["xdotool", *a], env=env, capture_output=True, timeout=30)
        window = []
        wait_for(lambda: window.append(xdo("search", "--onlyvisible", "--name", "^Untitled$").stdout.split())
                 or window[-1], 20, "the window")
        first = measure_idle(proc.pid, args.idle_seconds)
        wid = window[-1][0].decode()
        for line in ("W", "idle", "IDLE"):
            xdo("windowfocus", "--sync", wid)
            xdo("type", "--delay", "40", line)
            xdo("key", "Return")
        wait_for(lambda: finished(last), 60, "the merge in the window")
        end = measure_idle(proc.pid, args.idle_seconds)
        return first, end
    finally:
        if proc is not None:
            proc.kill()
            proc.wait(10)
        xvfb.terminate()
        xvfb.wait(10)


def idle_terminal(args, work, env):
    last = idle_data(work)
    socket = f"wcbench{os.getpid()}"
    session = "bench"

    def tmux(*a):
        return subprocess.run(["tmux", "-L", socket, *a], env=env, capture_output=True, timeout=30)

    command = f"exec {args.wcmerge} --terminal"
    tmux("new-session", "-d", "-s", session, "-x", "100", "-y", "30", command)
    try:
        pane = lambda: tmux("capture-pane", "-p", "-t", session).stdout.decode(errors="replace")
        wait_for(lambda: "Enter disk letter" in pane(), 20, "the first prompt in tmux")
        pid = int(tmux("display", "-p", "-t", session, "#{pane_pid}").stdout.decode().strip())
        first = measure_idle(pid, args.idle_seconds)
        for line in ("W", "idle", "IDLE"):
            tmux("send-keys", "-t", session, "-l", line)
            tmux("send-keys", "-t", session, "Enter")
            time.sleep(0.3)
        wait_for(lambda: "Press any key" in pane(), 60, "the end prompt in tmux")
        end = measure_idle(pid, args.idle_seconds)
        return first, end
    finally:
        tmux("kill-server")


def idle(args, work):
    env = {k: v for k, v in os.environ.items() if not k.startswith("WCMERGE_DRIVE_")}
    env["WCMERGE_DRIVE_W"] = str(work)
    print(f"== idle at a prompt: CPU of the wcmerge process over {args.idle_seconds:g} s, median of "
          f"3 windows (all threads, /proc/PID/task/*/schedstat), target under 1% of one core")
    print(f"{'':22} {'CPU %':>7} {'switches/s':>11} {'bytes written':>14}")
    rows = []
    if shutil.which("Xvfb") and shutil.which("xdotool"):
        first, end = idle_window(args, work, env)
        rows += [("window, first prompt", first), ("window, end prompt", end)]
    else:
        print("(window skipped: Xvfb or xdotool missing)")
    if shutil.which("tmux"):
        first, end = idle_terminal(args, work, env)
        rows += [("terminal, first prompt", first), ("terminal, end prompt", end)]
    else:
        print("(terminal skipped: tmux missing)")
    for name, (cpu, switches, written) in rows:
        print(f"{name:22} {cpu:7.2f} {switches:11.0f} {written:14}")
    print()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--wcmerge", required=True)
    p.add_argument("--floor-buffered", required=True)
    p.add_argument("--floor-lines", required=True)
    p.add_argument("--floor-synced", required=True)
    p.add_argument("--work", default="/tmp/wcmerge-bench")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--idle-seconds", type=float, default=10)
    p.add_argument("--no-idle", action="store_true")
    sections = ["merge", "report", "envelope", "startup", "exit", "load", "idle"]
    p.add_argument("--only", nargs="+", default=sections, choices=sections, help="sections to run")
    args = p.parse_args()
    args.wcmerge = str(Path(args.wcmerge).resolve())
    work = Path(args.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    if "merge" in args.only:
        data, names, peak = merge_table(args, work)
        peak_memory(args, data, names, peak)
    if "report" in args.only:
        data = work / "data"
        if not (data / "BIG.CSV").exists():
            sys.exit("the report section needs the merge section's data: run with --only merge report")
        report_big(args, data)
    if "envelope" in args.only:
        envelope_section(args, work)
    if "startup" in args.only:
        startup(args)
    if "exit" in args.only:
        start_to_exit(args, work)
    if "load" in args.only:
        under_load(args, work)
    if "idle" in args.only and not args.no_idle:
        if not (work / "data" / "LIST.CSV").exists():
            make_data(work / "data", 2)
        idle(args, work)


if __name__ == "__main__":
    main()
