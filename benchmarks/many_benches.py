#!/usr/bin/env python3
"""Eight benches, one broker: runs 8 kelo-log processes, each on its own simulated meter
(kelo-meter on a pseudo-terminal), all publishing to one local mosquitto, for a minute, and
reports the CPU time of each logger and of the broker and what a subscriber received.

usage: benchmarks/many_benches.py [--seconds 60] [--loggers 8] [--interval 250ms]
                                  [--bin build/bin] [--influx]
The broker (and with --influx an influxd) is started on free loopback ports in a scratch
folder and stopped at the end.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_support import query, start_broker, start_influx  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of a running process, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--loggers", type=int, default=8)
    parser.add_argument("--interval", default="250ms")
    parser.add_argument("--bin", default=os.path.join(here, "..", "build", "bin"))
    parser.add_argument("--influx", action="store_true", help="also write to a local influxd")
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="kelo-benches-")
    broker, port = start_broker(scratch)
    influx = iport = None
    if args.influx:
        influx, iport = start_influx(scratch)
    # Into a file: a pipe nobody reads would stall the subscriber and make the broker drop.
    received_path = os.path.join(scratch, "received")
    received_file = open(received_path, "wb")
    counted = subprocess.Popen(["mosquitto_sub", "-p", str(port), "-q", "1", "-t",
                                "benches/+/reading", "-F", "%t"], stdout=received_file,
                               stderr=subprocess.DEVNULL)
    meters, loggers = [], []
    try:
        for n in range(args.loggers):
            link = os.path.join(scratch, f"meter{n}")
            meters.append(subprocess.Popen(
                [os.path.join(args.bin, "kelo-meter"), "--pty", link, "--function", "B",
                 "--quiet"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            for _ in range(100):
                if os.path.exists(link):
                    break
                time.sleep(0.05)
        time.sleep(0.3)
        broker_cpu0 = cpu_seconds(broker.pid)
        influx_cpu0 = cpu_seconds(influx.pid) if influx else 0
        start = time.time()
        for n in range(args.loggers):
            cmd = [os.path.join(args.bin, "kelo-log"), "--device",
                   os.path.join(scratch, f"meter{n}"), "--interval", args.interval,
                   "--seconds", str(args.seconds), "--mqtt",
                   f"mqtt://127.0.0.1:{port}/benches/bench{n}"]
            if influx:
                cmd += ["--influx", f"http://127.0.0.1:{iport}/?db=benches"]
            loggers.append(subprocess.Popen(cmd, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE))
        results = []
        for log in loggers:
            _, status, usage = os.wait4(log.pid, 0)
            err = log.stderr.read().decode(errors="replace")
            results.append((usage.ru_utime + usage.ru_stime, usage.ru_maxrss, status, err))
        wall = time.time() - start
        time.sleep(0.5)
        broker_cpu = cpu_seconds(broker.pid) - broker_cpu0
        influx_cpu = (cpu_seconds(influx.pid) - influx_cpu0) if influx else 0
    finally:
        for p in loggers + meters:
            if p.poll() is None:
                p.terminate()
        for p in meters:
            p.wait()
        counted.terminate()
        counted.wait()
        received_file.close()
        with open(received_path, "rb") as f:
            received = f.read().count(b"\n")
        broker.terminate()
        broker.wait()

    points = None
    if influx:
        r = query(iport, "SELECT count(value) FROM dmm", "benches")
        try:
            points = r["results"][0]["series"][0]["values"][0][1]
        except (KeyError, IndexError):
            points = 0
        influx.terminate()
        influx.wait()
    shutil.rmtree(scratch, ignore_errors=True)

    print(f"{args.loggers} loggers, a sample every {args.interval}, {wall:.1f} s of wall time")
    delivered = 0
    for n, (cpu, rss, status, err) in enumerate(results):
        line = [l for l in err.splitlines() if "mqtt:" in l and "delivered" in l]
        summary = line[-1].split("mqtt: ", 1)[1] if line else "no summary"
        if line:
            delivered += int(summary.split()[0])
        print(f"  logger {n}: CPU {cpu:6.2f} s = {100 * cpu / wall:5.2f} %, max RSS "
              f"{rss / 1024:5.1f} MiB, exit {os.waitstatus_to_exitcode(status)}, {summary}")
    total = sum(r[0] for r in results)
    print(f"  all loggers: CPU {total:.2f} s = {100 * total / wall:.2f} % of one core")
    print(f"  mosquitto:   CPU {broker_cpu:.2f} s = {100 * broker_cpu / wall:.2f} % of one core")
    if influx:
        print(f"  influxd:     CPU {influx_cpu:.2f} s = {100 * influx_cpu / wall:.2f} % of one "
              f"core, {points} points stored")
    print(f"  subscriber received {received} readings; the loggers say {delivered} delivered")


if __name__ == "__main__":
    main()
