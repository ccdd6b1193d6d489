#!/usr/bin/env python3
"""CPU time of kelo-log against the floor: a bare C loop (poll_floor) that reads its line every
50 ms without blocking and writes each frame. Each runs on a pseudo-terminal of its own, all fed
the same stream at the 9600-baud line rate, in three pacings:
  meter  as kelo-meter sends it (a few bytes a write, every 2 ms), one kelo-meter per line;
  byte   one byte a write;
  frame  a whole 26-byte frame a write.
CPU time is counted from a few seconds after the start to the end of the window, so start-up is
left out; it is printed per minute with the context switches and the ratio to the floor.

usage: benchmarks/line_cpu.py [--seconds 60] [--runs 1] [--pacing meter,byte,frame]
           [--kelo-log [LABEL=]PATH ...] [--floor PATH] [--kelo-meter PATH]
Several --kelo-log (e.g. before=old/bin/kelo-log after=build/bin/kelo-log) run side by side.
"""
import argparse
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_support as bs  # noqa: E402

WARM_UP = 3.0


class Consumer:
    def __init__(self, label, argv):
        self.label = label
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.bytes = 0
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            chunk = self.proc.stdout.read1(65536)
            if not chunk:
                return
            self.bytes += len(chunk)

    def snapshot(self):
        if self.proc.poll() is not None:
            return None
        return bs.cpu_seconds(self.proc.pid), bs.context_switches(self.proc.pid), self.bytes


def one_window(args, pacing, logs):
    meters = []
    lines = []
    paths = []
    consumers = [("floor", None)] + logs
    try:
        for _ in consumers:
            if pacing == "meter":
                proc, path = bs.start_meter(args.kelo_meter, args.seconds + WARM_UP)
                meters.append(proc)
            else:
                master, slave, path = bs.open_line()
                lines.append((master, slave))
            paths.append(path)
        feeder = bs.Feeder([m for m, _ in lines], pacing) if lines else None
        running = []
        for (label, binary), path in zip(consumers, paths):
            argv = [args.floor, path] if binary is None else [
                binary, "--device", path, "--ticks", "1"]
            running.append(Consumer(label, argv))

        def wait(seconds):
            deadline = time.perf_counter() + seconds
            if feeder:
                feeder.run_until(deadline)
            else:
                time.sleep(seconds)

        wait(WARM_UP)
        first = [c.snapshot() for c in running]
        start = time.perf_counter()
        wait(args.seconds)
        last = [c.snapshot() for c in running]
        wall = time.perf_counter() - start
        results = {}
        for c, a, b in zip(running, first, last):
            if a is None or b is None:
                results[c.label] = None
                continue
            scale = 60.0 / wall
            results[c.label] = ((b[0] - a[0]) * scale, (b[1] - a[1]) * scale,
                                (b[2] - a[2]) / wall)
        for c in running:
            bs.stop(c.proc)
        return results
    finally:
        for m in meters:
            bs.stop(m)
        for master, slave in lines:
            os.close(master)
            os.close(slave)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--pacing", default="meter,byte,frame")
    parser.add_argument("--kelo-log", action="append", default=[])
    parser.add_argument("--floor", default=os.path.join(bs.DEFAULT_BIN, "poll_floor"))
    parser.add_argument("--kelo-meter", default=os.path.join(bs.DEFAULT_BIN, "kelo-meter"))
    args = parser.parse_args()
    logs = bs.labelled(args.kelo_log, os.path.join(bs.DEFAULT_BIN, "kelo-log"), "kelo-log")
    pacings = args.pacing.split(",")

    collected = {(p, label): [] for p in pacings for label in ["floor"] + [l for l, _ in logs]}
    for run in range(args.runs):
        for pacing in pacings:
            results = one_window(args, pacing, logs)
            print(f"run {run + 1}, pacing {pacing}:")
            floor = results.get("floor")
            for label, r in results.items():
                if r is None:
                    print(f"  {label}: ended before the window closed")
                    continue
                ratio = r[0] / floor[0] if floor and floor[0] > 0 else float("nan")
                collected[(pacing, label)].append((*r, ratio))
                ratio = f"{ratio:.1f} x" if label != "floor" else ""
                print(f"  {label:>10}: {r[0]:.3f} s CPU a minute, {r[1]:.0f} context switches"
                      f" a minute, {r[2]:.0f} bytes out a second {ratio}")
            sys.stdout.flush()

    print(f"\nMedians of {args.runs} run(s): CPU seconds a minute (its ratio to the floor's in"
          " the same window)")
    rows = [["pacing"] + ["floor"] + [label for label, _ in logs]]
    for pacing in pacings:
        floor = bs.median([r[0] for r in collected[(pacing, "floor")]])
        row = [pacing, f"{floor:.3f}"]
        for label, _ in logs:
            cpu = bs.median([r[0] for r in collected[(pacing, label)]])
            ratio = bs.median([r[3] for r in collected[(pacing, label)]])
            row.append(f"{cpu:.3f} ({ratio:.1f} x)")
        rows.append(row)
    bs.table(rows)


if __name__ == "__main__":
    main()
