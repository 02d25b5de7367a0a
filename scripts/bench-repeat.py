#!/usr/bin/env python3
"""The figures of docs/performance.md that have targets, each as median [min-max] of
N rounds, every figure beside its floor or peer from the same round. Rounds interleave the
programs, so a busy moment of a shared machine falls on a figure and its floor alike; the load
average is printed for each round. Needs the release build. Usage: scripts/bench-repeat.py [N [STEP...]],
STEP one of game_bench, headless_memory, player_bench, nrbf, pack_validate, hint_bench (default: all)
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
BUILD = os.path.join(ROOT, "build", "release")
rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
figures = {}  # name -> list of values
failed = []


def add(name, value):
    figures.setdefault(name, []).append(value)


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def run(name, cmd, env=None):
    e = dict(os.environ, RINGPEG_SOURCE_DIR=ROOT)
    e.update(env or {})
    r = subprocess.run(cmd, cwd=ROOT, env=e, capture_output=True, text=True)
    if r.returncode != 0:
        failed.append(f"{name} (status {r.returncode}): {r.stderr.strip()[-300:]}")
        return None
    return r.stdout


def game_bench():
    out = run("game_bench", [os.path.join(BUILD, "bench", "game_bench"), "--benchmark_format=json",
                             "--benchmark_filter=ContinuousPlay|FramesAfterStartLevel|FrameIdle|StartLevelLargest"])
    if out is None:
        return
    for b in json.loads(out)["benchmarks"]:
        n = b["name"].split("/")[0]
        if n == "BM_ContinuousPlay":
            add("continuous play, median frame (us)", b["median_us"])
            add("continuous play, p99 frame (us)", b["p99_us"])
        elif n == "BM_FrameIdle":
            add("idle frame, same board (us)", b["cpu_time"])
        elif n == "BM_FramesAfterStartLevel":
            add("worst frame after StartLevel (us)", b["worst_frame_us"])
            add("frame that frees the old board (us)", b["first_frame_us"])
        elif n == "BM_StartLevelLargest":
            add("StartLevel itself (us)", b["cpu_time"])


def player_bench():
    out = run("player_bench", [os.path.join(BUILD, "bench", "player_bench")])
    if out is None:
        return
    rows = {
        "start-up to the first drawn frame of level 1, new process": "fresh start-up, player (ms)",
        "the floor: a bare SDL program's first triangle": "fresh start-up, bare SDL floor (ms)",
        "peak memory while playing (resident, whole process)": "window peak memory (MB)",
        "the GL driver's floor: a window drawing one triangle": "window floor peak memory (MB)",
    }
    # Rows with a median and a p99.
    both = {
        "frame, level 100 (14 posts), hoops moving": "window frame, level 100, hoops moving (ms)",
        "main thread CPU in step": "window frame, main thread CPU in the scene step (ms)",
        "main thread CPU in renderer submit": "window frame, main thread CPU in the renderer (ms)",
    }
    for line in out.splitlines():
        for label, name in rows.items():
            if line.strip().startswith(label):
                add(name, float(re.findall(r"([0-9.]+) (?:ms|MB)", line)[0]))
        for label, name in both.items():
            if line.strip().startswith(label):
                median, p99 = re.findall(r"([0-9.]+) ms", line)[:2]
                add(name.replace(" (ms)", ", median (ms)"), float(median))
                add(name.replace(" (ms)", ", p99 (ms)"), float(p99))
    s, f = figures.get("fresh start-up, player (ms)"), figures.get("fresh start-up, bare SDL floor (ms)")
    if s and f and len(s) == len(f):
        add("fresh start-up, player / floor", s[-1] / f[-1])
    p, f = figures.get("window peak memory (MB)"), figures.get("window floor peak memory (MB)")
    if p and f and len(p) == len(f):
        add("window peak memory above the floor (MB)", p[-1] - f[-1])


def headless_memory():
    with tempfile.TemporaryDirectory(prefix="ringpeg-bench-") as data:
        cmd = [os.path.join(BUILD, "app", "ringpeg"), "--headless", "--level", "83", "--frames", "600", "--data-dir", data]
        pid = subprocess.Popen(cmd, cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).pid
        _, status, usage = os.wait4(pid, 0)
        if status != 0:
            failed.append(f"headless run (status {status})")
            return
        add("headless peak memory, largest level (MB)", usage.ru_maxrss / 1024.0)


def nrbf():
    out = run("nrbf-vs-mono", [os.path.join(ROOT, "scripts", "nrbf-vs-mono.sh")])
    if out is None:
        return
    for line in out.splitlines():
        m = re.match(r"(.*?): ours [0-9.]+ ns, mono [0-9.]+ ns per file: ours ([0-9.]+) times faster", line) or \
            re.match(r"ours is ([0-9.]+) times faster", line)
        floor = re.match(r"(.*?), opening and reading the files alone: ([0-9.]+) ns per file", line)
        bare = re.match(r"(.*?), bare system calls alone: ([0-9.]+) ns per file, ([0-9.]+) times faster than mono from disk, "
                        r"whose fiftieth is ([0-9.]+) ns", line)
        if bare:
            add(f"bare system calls alone, {bare.group(1)} (us)", float(bare.group(2)) / 1000)
            add(f"bare system calls alone / Mono from disk, {bare.group(1)} (x)", float(bare.group(3)))
            add(f"Mono from disk / 50, {bare.group(1)} (us)", float(bare.group(4)) / 1000)
            continue
        disk = re.match(r"(.*?), ((?:reader|general path) from disk): ours ([0-9.]+) ns", line)
        if floor:
            add(f"opening and reading alone, {floor.group(1)} (us)", float(floor.group(2)) / 1000)
            ratio = re.search(r"([0-9.]+) times faster than mono from disk", line)
            if ratio:
                add(f"opening and reading alone / Mono from disk, {floor.group(1)} (x)", float(ratio.group(1)))
            continue
        if disk:
            add(f"{disk.group(2)}, {disk.group(1)} (us)", float(disk.group(3)) / 1000)
        if m and len(m.groups()) == 2:
            add(f"level reader / Mono, {m.group(1)} (x)", float(m.group(2)))
        elif m:
            add("level reader / Mono, the pack (x)", float(m.group(1)))


def pack_validate():
    # On a copy with --write-pack: a par proven in this round that pack.json lists as unproven is
    # news for the pack, not a failed figure. One thread: the figure is what one core does.
    with tempfile.TemporaryDirectory(prefix="ringpeg-bench-") as pack:
        for name in os.listdir(os.path.join(ROOT, "assets", "levels")):
            with open(os.path.join(ROOT, "assets", "levels", name), "rb") as src, open(os.path.join(pack, name), "wb") as dst:
                dst.write(src.read())
        cmd = [os.path.join(BUILD, "tools", "ringpeg-levels"), "validate", "--stats", "--allow-unproven", "--write-pack", pack]
        out = run("ringpeg-levels validate", cmd)
    if out is None:
        return
    m = re.search(r"([0-9.]+) s, [0-9]+ positions \(at most [0-9]+ for one level\), peak ([0-9.]+) MB", out)
    if m:
        add("pack validate, whole run, one core (s)", float(m.group(1)))
        add("solver peak memory, any pack level (MB)", float(m.group(2)))
    unproven = re.search(r"([0-9]+) pars unproven", out)
    add("pack pars proven shortest (of 120)", 120 - (int(unproven.group(1)) if unproven else 0))


def hint_bench():
    out = run("hint_bench", [os.path.join(BUILD, "bench", "hint_bench"), "--benchmark_format=json"])
    if out is None:
        return
    for b in json.loads(out)["benchmarks"]:
        n = b["name"].split("/")
        ms = b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        if n[0] == "BM_HintFirstAskHardestLevel":
            add("hint, first press of the hardest level (ms)", ms)
        elif n[0] == "BM_HintAfterAMoveHardestLevel":
            add("hint, a press one move along its line (ms)", ms)
        elif n[0] == "BM_HintOffTheLineHardestLevel":
            add(f"hint, a press off the line, {n[1]} moves along (ms)", ms)
            add(f"hint, a press off the line, {n[1]} moves along, proven (of 1)", b["proven"])
        elif n[0] == "BM_FrameWithoutSearch":
            add("frame CPU, no hint search (us)", b["frame_cpu_us"])
        elif n[0] == "BM_FrameWhileHintSearches":
            add("frame CPU, a hint search on the worker (us)", b["frame_cpu_us"])


loads = []
for i in range(rounds):
    loads.append(load())
    print(f"round {i + 1} of {rounds}, load {loads[-1]:.1f}", file=sys.stderr)
    for step in (game_bench, headless_memory, player_bench, nrbf, pack_validate, hint_bench):
        if len(sys.argv) <= 2 or step.__name__ in sys.argv[2:]:
            step()

print(f"{rounds} interleaved rounds, load average {min(loads):.1f} to {max(loads):.1f} at their starts, {os.cpu_count()} cores")
for name, values in figures.items():
    fmt = "{:.2f}" if max(values) < 10 else "{:.1f}" if max(values) < 1000 else "{:.0f}"
    print(f"{name:48s} {fmt.format(statistics.median(values))} [{fmt.format(min(values))}-{fmt.format(max(values))}]"
          f"  ({len(values)} rounds)")
for f in failed:
    print("failed:", f)
sys.exit(1 if failed else 0)
