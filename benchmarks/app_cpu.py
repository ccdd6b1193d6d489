#!/usr/bin/env python3
"""CPU of the program a minute, with the X server's, on a virtual X server (Xvfb) of its own:
  idle     the program (bin/kelo) as started, before Start;
  running  Start pressed (bin/bench_app --start): live text, sampling "1 SEC", kelo-meter on a
           pseudo-terminal at the line rate.
Every program and phase runs at the same time, each with its own X server and meter, so that
programs given as LABEL=BINDIR are measured side by side. CPU time is counted over the window,
after a few seconds of start-up.

usage: benchmarks/app_cpu.py [--seconds 60] [--runs 1] [--bin [LABEL=]BINDIR ...]
           [--phase idle,running]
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

WARM_UP = 5.0


class Subject:
    """One program in one phase: its X server, its meter, the program."""

    def __init__(self, label, bindir, phase, seconds, work):
        self.label, self.phase = label, phase
        self.xvfb = bs.Xvfb()
        self.meter, device = bs.start_meter(os.path.join(bindir, "kelo-meter"),
                                            seconds + WARM_UP + 10)
        folder = tempfile.mkdtemp(dir=work)
        env = self.xvfb.env()
        env["KELO_INI"] = bs.write_ini(folder, device)
        argv = [os.path.join(bindir, "kelo")] if phase == "idle" else [
            os.path.join(bindir, "bench_app"), "--start"]
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def started(self):
        if self.phase == "idle":
            return self.proc.poll() is None
        return self.proc.stdout.readline().decode().strip() == "running 1"

    def snapshot(self):
        if self.proc.poll() is not None:
            return None
        return bs.cpu_seconds(self.proc.pid), bs.cpu_seconds(self.xvfb.proc.pid)

    def close(self):
        bs.stop(self.proc)
        bs.stop(self.meter)
        self.xvfb.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--bin", action="append", default=[])
    parser.add_argument("--phase", default="idle,running")
    args = parser.parse_args()
    programs = bs.labelled(args.bin, bs.DEFAULT_BIN, "program")
    phases = args.phase.split(",")

    collected = {}
    work = tempfile.mkdtemp(prefix="kelo-app-cpu-")
    try:
        for run in range(args.runs):
            subjects = [Subject(label, bindir, phase, args.seconds, work)
                        for label, bindir in programs for phase in phases]
            try:
                ok = {id(s): s.started() for s in subjects}
                time.sleep(WARM_UP)
                first = [s.snapshot() for s in subjects]
                t0 = time.perf_counter()
                time.sleep(args.seconds)
                last = [s.snapshot() for s in subjects]
                wall = time.perf_counter() - t0
            finally:
                for s in subjects:
                    s.close()
            print(f"run {run + 1}:")
            for s, a, b in zip(subjects, first, last):
                if not ok[id(s)] or a is None or b is None:
                    print(f"  {s.label} {s.phase}: did not start or ended early")
                    continue
                program = 100 * (b[0] - a[0]) / wall
                xserver = 100 * (b[1] - a[1]) / wall
                collected.setdefault((s.label, s.phase), []).append((program, xserver))
                print(f"  {s.label:>10} {s.phase:>8}: {program:.2f} % of a core, X server "
                      f"{xserver:.2f} %")
            sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"\nMedians of {args.runs} run(s), % of one core (CPU seconds a minute / 0.6):")
    rows = [["program", "phase", "program %", "X server %", "together %"]]
    for label, _ in programs:
        for phase in phases:
            rs = collected.get((label, phase), [])
            p = bs.median([r[0] for r in rs])
            x = bs.median([r[1] for r in rs])
            rows.append([label, phase, f"{p:.2f}", f"{x:.2f}",
                         f"{bs.median([r[0] + r[1] for r in rs]):.2f}"])
    bs.table(rows)


if __name__ == "__main__":
    main()
