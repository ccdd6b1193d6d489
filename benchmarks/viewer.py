#!/usr/bin/env python3
"""The viewer of long runs in its real window, against the floor of reading the file:
  open    a day's recording at 250 ms (345,600 rows) from Load to the window painted with it,
          beside `wc -l` of the same cached file, and the memory a sample takes;
  redraw  zooms and pans of a run of 10,000,000 samples, each repainted at once (median, 95th
          percentile and worst frame), beside `wc -l` of that file.
The program is bench_viewer on a virtual X server of its own.

usage: benchmarks/viewer.py [--runs 5] [--dir FOLDER] [--bin BINDIR] [--rows-long 10000000]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_support as bs  # noqa: E402


def figures(command, env):
    proc = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=600)
    if proc.returncode != 0:
        raise RuntimeError(f"{command[0]} failed: {proc.stderr.decode().strip()}")
    out = {}
    for line in proc.stdout.decode().splitlines():
        key, _, value = line.partition(" ")
        out[key] = float(value)
    return out


def wc_ms(path):
    t0 = time.perf_counter()
    subprocess.run(["wc", "-l", path], check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - t0) * 1000


def cached(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dir", default=None)
    parser.add_argument("--bin", default=bs.DEFAULT_BIN)
    parser.add_argument("--rows-long", type=int, default=10_000_000)
    args = parser.parse_args()
    bench = os.path.join(args.bin, "bench_viewer")
    work = tempfile.mkdtemp(prefix="kelo-viewer-", dir=args.dir)
    xvfb = bs.Xvfb()
    try:
        env = xvfb.env()
        day = os.path.join(work, "day.csv")
        long = os.path.join(work, "long.csv")
        subprocess.run([bench, "--make", day, "--rows", "345600"], check=True)
        subprocess.run([bench, "--make", long, "--rows", str(args.rows_long)], check=True)
        for f in (day, long):
            cached(f)
        opens, wc_day, wc_long, redraws = [], [], [], []
        for run in range(args.runs):
            wc_day.append(min(wc_ms(day) for _ in range(3)))
            opens.append(figures([bench, "--open", day], env))
            print(f"run {run + 1}: open {opens[-1]['open_ms']:.1f} ms (wc -l {wc_day[-1]:.1f} ms)")
            sys.stdout.flush()
        for run in range(max(1, args.runs // 2)):
            wc_long.append(min(wc_ms(long) for _ in range(3)))
            redraws.append(figures([bench, "--redraw", long], env))
            r = redraws[-1]
            print(f"run {run + 1}: redraw of {r['samples']:.0f} samples: median "
                  f"{r['redraw_median_ms']:.2f} ms, p95 {r['redraw_p95_ms']:.2f} ms, worst "
                  f"{r['redraw_max_ms']:.2f} ms (wc -l {wc_long[-1]:.1f} ms)")
            sys.stdout.flush()
        print()
        rows = [["figure", "median", "goal", "floor: wc -l"]]
        rows.append(["open 345,600 rows, ms", f"{bs.median([o['open_ms'] for o in opens]):.1f}",
                     "300", f"{bs.median(wc_day):.1f}"])
        rows.append(["bytes a sample", f"{bs.median([o['bytes_per_sample'] for o in opens]):.1f}",
                     "32", ""])
        for key, name in (("redraw_median_ms", "redraw median, ms"),
                          ("redraw_p95_ms", "redraw 95th percentile, ms"),
                          ("redraw_max_ms", "redraw worst, ms")):
            rows.append([f"{name} ({args.rows_long:,} samples)",
                         f"{bs.median([r[key] for r in redraws]):.2f}", "16",
                         f"{bs.median(wc_long):.1f}"])
        bs.table(rows)
    finally:
        xvfb.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
