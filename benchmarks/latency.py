#!/usr/bin/env python3
"""Runs kelo-log for a while against a meter at the full 9600-baud line rate and reports the
logger's CPU time and the delay from a frame's last byte to its log line on stdout.

usage: benchmarks/latency.py [--seconds 60] [--kelo-log build/bin/kelo-log]
"""
import argparse
import os
import pty
import resource
import statistics
import subprocess
import threading
import time
import tty

FRAME_TIME = 26 / 960.0  # 26 bytes at 960 bytes a second


def frame(i):
    value = f" {i // 1000}.{i % 1000:03d}"
    return b"\x02B " + value.encode() + b" VDC  " + b" " * 10 + b"\r", value.encode()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--kelo-log", default=os.path.join(here, "..", "build", "bin", "kelo-log"))
    args = parser.parse_args()

    master, slave = pty.openpty()
    tty.setraw(slave)
    slave_path = os.ttyname(slave)
    log = subprocess.Popen([args.kelo_log, "--device", slave_path, "--ticks", "1",
                            "--seconds", str(args.seconds)],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    time.sleep(0.5)  # let it open the port

    sent = {}  # value text -> time its last byte went out
    arrived = []
    done = threading.Event()

    def reader():
        while True:
            record = log.stdout.read(68)
            if len(record) < 68:
                break
            now = time.perf_counter()
            arrived.append((record[61:67], now))
        done.set()

    threading.Thread(target=reader, daemon=True).start()
    start = time.perf_counter()
    i = 0
    while log.poll() is None and time.perf_counter() - start < args.seconds - 0.5:
        due = start + i * FRAME_TIME
        delay = due - time.perf_counter()
        if delay > 0:
            time.sleep(delay)
        data, value = frame(i % 3999)
        os.write(master, data)
        sent[value] = time.perf_counter()
        i += 1
    log.wait()
    done.wait(5)
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    delays = sorted((t - sent[v]) * 1000 for v, t in arrived if v in sent)
    wall = time.perf_counter() - start
    print(f"frames sent: {i} in {wall:.1f} s ({i / wall:.1f} a second)")
    print(f"lines logged: {len(arrived)}")
    print(f"kelo-log CPU time: {usage.ru_utime + usage.ru_stime:.2f} s "
          f"({100 * (usage.ru_utime + usage.ru_stime) / wall:.2f} % of one core)")
    if delays:
        p99 = delays[min(len(delays) - 1, int(0.99 * len(delays)))]
        print(f"delay last byte -> log line: median {statistics.median(delays):.1f} ms, "
              f"p99 {p99:.1f} ms, max {delays[-1]:.1f} ms")
    os.close(master)


if __name__ == "__main__":
    main()
