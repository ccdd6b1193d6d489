#!/usr/bin/env python3
"""Delay from a frame's last byte on the line to its record on the logger's stdout, for kelo-log
and, beside it on its own pseudo-terminal fed the same bytes at the same moments, the floor:
a bare C loop (poll_floor) that reads every 50 ms and writes each frame. The bytes are paced as
the line carries them, 960 a second, one a write. Also prints each one's CPU time.

usage: benchmarks/latency.py [--seconds 60] [--kelo-log [LABEL=]PATH ...] [--floor PATH]
"""
import argparse
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_support as bs  # noqa: E402


class Logger:
    """A logger process and the arrival times of the values it writes."""

    def __init__(self, label, argv, record_size, value_at):
        self.label = label
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.record_size, self.value_at = record_size, value_at
        self.arrived = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            record = self.proc.stdout.read(self.record_size)
            if len(record) < self.record_size:
                return
            now = time.perf_counter()
            self.arrived.append((record[self.value_at:self.value_at + 6], now))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--kelo-log", action="append", default=[])
    parser.add_argument("--floor", default=os.path.join(bs.DEFAULT_BIN, "poll_floor"))
    args = parser.parse_args()
    logs = bs.labelled(args.kelo_log, os.path.join(bs.DEFAULT_BIN, "kelo-log"), "kelo-log")

    lines = [bs.open_line() for _ in range(len(logs) + 1)]
    try:
        # The floor writes the frames themselves (value at 3), kelo-log its 68-byte records
        # (value text at 61).
        loggers = [Logger("floor", [args.floor, lines[0][2]], bs.FRAME_SIZE, 3)]
        for (label, path), line in zip(logs, lines[1:]):
            loggers.append(Logger(label, [path, "--device", line[2], "--ticks", "1"], 68, 61))
        time.sleep(0.5)  # let them open their ports
        cpu0 = [bs.cpu_seconds(l.proc.pid) for l in loggers]

        sent = {}  # value text -> when the frame's last byte went out
        feeder = bs.Feeder([m for m, _, _ in lines], "byte")
        feeder.on_frame_end = lambda data, value, t: sent.__setitem__(value, t)
        start = time.perf_counter()
        feeder.run_until(start + args.seconds)
        wall = time.perf_counter() - start
        time.sleep(0.3)  # the last frame's tick
        cpu1 = [bs.cpu_seconds(l.proc.pid) for l in loggers]
        for l in loggers:
            bs.stop(l.proc)
            l.reader.join(5)
    finally:
        for master, slave, _ in lines:
            os.close(master)
            os.close(slave)

    print(f"frames sent: {feeder.frames} in {wall:.1f} s ({feeder.frames / wall:.1f} a second),"
          f" a byte a write at {bs.BYTES_PER_SECOND} bytes a second")
    rows = [["logger", "records", "median ms", "p99 ms", "max ms", "CPU s", "% of a core"]]
    for l, a, b in zip(loggers, cpu0, cpu1):
        delays = sorted((t - sent[v]) * 1000 for v, t in l.arrived if v in sent)
        if not delays:
            rows.append([l.label, "0", "-", "-", "-", f"{b - a:.3f}", ""])
            continue
        p99 = delays[min(len(delays) - 1, int(0.99 * len(delays)))]
        rows.append([l.label, str(len(l.arrived)), f"{statistics.median(delays):.1f}",
                     f"{p99:.1f}", f"{delays[-1]:.1f}", f"{b - a:.3f}",
                     f"{100 * (b - a) / wall:.2f}"])
    bs.table(rows)


if __name__ == "__main__":
    main()
