#!/usr/bin/env python3
"""CPU time of kelo-log against the floor: a bare C loop (poll_floor) that reads its line every
50 ms without blocking and writes each frame. Each runs on a pseudo-terminal of its own, all fed
the same stream at the 9600-baud line rate, in three pacings:
  meter  as kelo-meter sends it (a few bytes a write, every 2 ms), one kelo-meter per line;
  byte   one byte a write;
  frame  a whole 26-byte frame a write;
and at two rates of logging: 20 readings a second (--ticks 1) and one a second (--interval 1s).
Beside plain kelo-log, each kelo-log also runs with each sink: --record (a recording in a
scratch folder), --mqtt (a local mosquitto) and --influx (a local influxd), all in the same
window, each in several copies (--copies), whose median is its figure. CPU time counts every
thread of each process and of its children, from a few seconds after the start to the end of
the window, so start-up is left out; it is printed per minute with the context switches and
the ratios. At the end of each window every kelo-log stops and
the readings are counted where they went: at the broker (a subscriber), by a query of InfluxDB,
and in the recording.

usage: benchmarks/line_cpu.py [--seconds 60] [--runs 1] [--copies 3] [--pacing meter,byte,frame]
           [--rates 20,1] [--sinks plain,record,mqtt,influx]
           [--kelo-log [LABEL=]PATH ...] [--floor PATH] [--kelo-meter PATH]
Several --kelo-log (e.g. before=old/bin/kelo-log after=build/bin/kelo-log) run side by side.
"""
import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_support as bs  # noqa: E402

WARM_UP = 3.0
RECORD_SIZE = 68
RATES = {"20": ["--ticks", "1"], "1": ["--interval", "1s"]}


class Consumer:
    def __init__(self, label, argv, env=None):
        self.label = label
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env)
        self.bytes = 0
        self.errors = b""
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.error_reader = threading.Thread(target=self._read_errors, daemon=True)
        self.error_reader.start()

    def _read(self):
        while True:
            chunk = self.proc.stdout.read1(65536)
            if not chunk:
                return
            self.bytes += len(chunk)

    def _read_errors(self):
        self.errors = self.proc.stderr.read()

    def snapshot(self):
        if self.proc.poll() is not None:
            return None
        return bs.cpu_seconds(self.proc.pid), bs.context_switches(self.proc.pid), self.bytes

    def finish(self):
        bs.stop(self.proc, timeout=15)
        self.reader.join(5)
        self.error_reader.join(5)


class Servers:
    """One mosquitto with a subscriber that writes each reading's topic to a file, and one
    influxd, for the whole benchmark."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.broker, self.mqtt_port = bs.start_broker(scratch)
        self.influx, self.influx_port = bs.start_influx(scratch)
        self.topics_path = os.path.join(scratch, "topics")
        self.topics = open(self.topics_path, "wb")
        self.subscriber = subprocess.Popen(
            ["mosquitto_sub", "-p", str(self.mqtt_port), "-q", "1", "-t", "line/+/reading",
             "-F", "%t"], stdout=self.topics, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def at_broker(self, prefix):
        self.topics.flush()
        with open(self.topics_path, "rb") as f:
            return f.read().count(f"line/{prefix}/reading\n".encode())

    def in_influx(self, db):
        r = bs.query(self.influx_port, "SELECT count(over_range) FROM dmm", db)
        try:
            return r["results"][0]["series"][0]["values"][0][1]
        except (KeyError, IndexError):
            return 0

    def close(self):
        for p in (self.subscriber, self.broker, self.influx):
            bs.stop(p)
        self.topics.close()


def sink_arguments(sink, name, servers, folder):
    """kelo-log's options for a sink, and the environment it runs in."""
    env = dict(os.environ)
    if sink == "record":
        env["XDG_DATA_HOME"] = folder
        return ["--record"], env
    if sink == "mqtt":
        return ["--mqtt", f"mqtt://127.0.0.1:{servers.mqtt_port}/line/{name}"], env
    if sink == "influx":
        bs.query(servers.influx_port, f"CREATE DATABASE {name}")
        return ["--influx", f"http://127.0.0.1:{servers.influx_port}/?db={name}"], env
    return [], env


def recorded_rows(folder):
    rows = 0
    for path in glob.glob(os.path.join(folder, "kelo", "recordings", "*")):
        with open(path, "rb") as f:
            rows += max(0, f.read().count(b"\n") - 1)  # less the header
    return rows


def delivered(consumers, sinks, servers):
    """{label: (where it went, lines logged)}, over its copies, once the counts have settled."""
    out = {}
    deadline = time.time() + 10
    for c, (sink, name, folder) in zip(consumers, sinks):
        if sink in (None, "plain"):
            continue
        logged = c.bytes // RECORD_SIZE
        while True:
            if sink == "mqtt":
                got = servers.at_broker(name)
            elif sink == "influx":
                got = servers.in_influx(name)
            else:
                got = recorded_rows(folder)
            if got >= logged or time.time() > deadline:
                break
            time.sleep(0.2)
        g, n = out.get(c.label, (0, 0))
        out[c.label] = (g + got, n + logged)
    return out


def one_window(args, pacing, rate, logs, servers, window):
    meters = []
    lines = []
    paths = []
    # Each in several copies side by side: one process's cost moves by a third with where it
    # lands and what ran there before, and the median of its copies moves far less.
    consumers = [entry for _ in range(args.copies) for entry in
                 [("floor", None, None)] + [(f"{label} {sink}", binary, sink)
                                            for label, binary in logs for sink in args.sinks]]
    running = []
    sinks = []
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
        for n, ((label, binary, sink), path) in enumerate(zip(consumers, paths)):
            name = f"w{window}c{n}"
            folder = os.path.join(servers.scratch, name)
            if binary is None:
                running.append(Consumer(label, [args.floor, path]))
            else:
                extra, env = sink_arguments(sink, name, servers, folder)
                running.append(Consumer(label, [binary, "--device", path, *RATES[rate], *extra],
                                        env))
            sinks.append((sink, name, folder))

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
        copies = {}
        for c, a, b in zip(running, first, last):
            if a is None or b is None:
                copies[c.label] = None
                continue
            if c.label in copies and copies[c.label] is None:
                continue
            scale = 60.0 / wall
            copies.setdefault(c.label, []).append(((b[0] - a[0]) * scale, (b[1] - a[1]) * scale,
                                                   (b[2] - a[2]) / wall))
        results = {label: None if rs is None else tuple(bs.median([r[i] for r in rs])
                                                          for i in range(3))
                   for label, rs in copies.items()}
        for c in running:
            c.finish()
        return results, delivered(running, sinks, servers)
    finally:
        for c in running:
            if c.proc.poll() is None:
                c.proc.kill()
        for m in meters:
            bs.stop(m)
        for master, slave in lines:
            os.close(master)
            os.close(slave)


def print_window(run, pacing, rate, results, counts):
    print(f"run {run + 1}, pacing {pacing}, {rate} a second:")
    floor = results.get("floor")
    for label, r in results.items():
        if r is None:
            print(f"  {label}: ended before the window closed")
            continue
        ratio = f"{r[0] / floor[0]:.2f} x the floor" if label != "floor" and floor else ""
        print(f"  {label:>16}: {r[0]:.3f} s CPU a minute, {r[1]:.0f} context switches"
              f" a minute, {r[2]:.0f} bytes out a second {ratio}")
    for label, (got, logged) in counts.items():
        print(f"  {label:>16}: {got} of {logged} logged readings delivered")
    sys.stdout.flush()


def summary(args, logs, collected, counts):
    print(f"\nMedians of {args.runs} run(s): CPU seconds a minute; plain kelo-log's ratio to the"
          " floor, each sink's to plain kelo-log of the same build, in the same window")
    rows = [["pacing", "rate", "floor"] + [f"{label} {sink}" for label, _ in logs
                                           for sink in args.sinks]]
    for pacing in args.pacing:
        for rate in args.rates:
            key = (pacing, rate)
            row = [pacing, f"{rate}/s", f"{bs.median([r[0] for r in collected[key]['floor']]):.3f}"]
            for label, _ in logs:
                for sink in args.sinks:
                    rs = collected[key][f"{label} {sink}"]
                    cpu = bs.median([r[0] for r in rs])
                    ratio = bs.median([r[1] for r in rs])
                    row.append(f"{cpu:.3f} ({ratio:.2f} x)")
            rows.append(row)
    bs.table(rows)
    print("\nDelivered, over all windows (readings counted where they went, of those logged):")
    for label, (got, logged) in sorted(counts.items()):
        print(f"  {label}: {got} of {logged}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--pacing", default="meter,byte,frame")
    parser.add_argument("--rates", default="20,1")
    parser.add_argument("--sinks", default="plain,record,mqtt,influx")
    parser.add_argument("--copies", type=int, default=3,
                        help="copies of each consumer in a window; its figure is their median")
    parser.add_argument("--kelo-log", action="append", default=[])
    parser.add_argument("--floor", default=os.path.join(bs.DEFAULT_BIN, "poll_floor"))
    parser.add_argument("--kelo-meter", default=os.path.join(bs.DEFAULT_BIN, "kelo-meter"))
    args = parser.parse_args()
    args.pacing = args.pacing.split(",")
    args.rates = args.rates.split(",")
    args.sinks = args.sinks.split(",")
    if "plain" not in args.sinks:
        args.sinks.insert(0, "plain")
    logs = bs.labelled(args.kelo_log, os.path.join(bs.DEFAULT_BIN, "kelo-log"), "kelo-log")

    # A stopped benchmark stops its servers and programs too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    scratch = tempfile.mkdtemp(prefix="kelo-line-cpu-")
    servers = Servers(scratch)
    collected = {}
    counts = {}
    window = 0
    try:
        for run in range(args.runs):
            for pacing in args.pacing:
                for rate in args.rates:
                    window += 1
                    results, delivered_now = one_window(args, pacing, rate, logs, servers,
                                                        window)
                    print_window(run, pacing, rate, results, delivered_now)
                    into = collected.setdefault((pacing, rate), {})
                    floor = results.get("floor")
                    for label, r in results.items():
                        if r is None or not floor:
                            continue
                        base = floor[0] if label == "floor" or label.endswith(" plain") else \
                            (results.get(label.rsplit(" ", 1)[0] + " plain") or [float("nan")])[0]
                        into.setdefault(label, []).append((r[0], r[0] / base if base else 0))
                    for label, (got, logged) in delivered_now.items():
                        g, n = counts.get(label, (0, 0))
                        counts[label] = (g + got, n + logged)
        summary(args, logs, collected, counts)
    finally:
        servers.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
