#!/usr/bin/env python3
"""Open and Save of a large log file in the program, against the floor of the same work:
  Open  from Enter in the file dialog to the log list painted with the file's lines, and the
        peak resident memory above the idle program, against `wc -l` of the same cached file;
  Save  from Enter in the file dialog until the file is down, against one plain write and
        fsync of the same bytes into the same folder, which the program does right after its
        Save, so that both find the disk and the memory alike.
The program is bench_app (the program with the key pressed for it) on a virtual X server of
its own. Several programs (LABEL=BINDIR) take turns within each run.

usage: benchmarks/open_save.py [--records 1000000] [--runs 3] [--dir FOLDER]
           [--bin [LABEL=]BINDIR ...] [--platform xcb|offscreen]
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


def make_log_file(path, records):
    line = b" 12:00:00         1.234 Vdc" + b" " * 14 + b"DCV                  1.234"
    record = line[:67].ljust(67) + b"\n"
    with open(path, "wb") as f:
        f.write(record * records)
    return os.path.getsize(path)


def timed(call):
    t0 = time.perf_counter()
    call()
    return (time.perf_counter() - t0) * 1000


def wc_ms(path):
    return timed(lambda: subprocess.run(["wc", "-l", path], check=True,
                                        stdout=subprocess.DEVNULL))


def run_program(bench_app, env, file, out):
    proc = subprocess.run([bench_app, "--open", file, "--save", out], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    figures = {}
    for line in proc.stdout.decode().splitlines():
        key, _, value = line.partition(" ")
        figures[key] = float(value)
    if proc.returncode != 0 or figures.get("plain_write_ms", -1) < 0:
        raise RuntimeError(f"{bench_app} failed: {proc.stderr.decode().strip()}")
    if os.path.exists(out):
        os.unlink(out)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dir", default=None, help="folder on the disk to test (default: the"
                        " system's temporary folder)")
    parser.add_argument("--bin", action="append", default=[])
    parser.add_argument("--platform", default="xcb", choices=["xcb", "offscreen"])
    args = parser.parse_args()
    programs = bs.labelled(args.bin, bs.DEFAULT_BIN, "program")

    work = tempfile.mkdtemp(prefix="kelo-open-save-", dir=args.dir)
    xvfb = bs.Xvfb() if args.platform == "xcb" else None
    try:
        env = xvfb.env() if xvfb else dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env["KELO_INI"] = os.path.join(work, "kelo.ini")
        file = os.path.join(work, "million.kvd")
        size = make_log_file(file, args.records)
        with open(file, "rb") as f:
            f.read()  # and the file is in the page cache
        print(f"log file: {args.records} records, {size / 1e6:.1f} MB in {work}")
        floors = {"wc": []}
        results = {label: [] for label, _ in programs}
        for run in range(args.runs):
            floors["wc"].append(min(wc_ms(file) for _ in range(3)))
            for label, bindir in programs:
                r = run_program(os.path.join(bindir, "bench_app"), env, file,
                                os.path.join(work, f"saved-{label}-{run}.kvd"))
                results[label].append(r)
                print(f"run {run + 1} {label}: open {r['open_ms']:.1f} ms (wc -l "
                      f"{floors['wc'][-1]:.1f} ms), peak {r['open_peak_above_idle_kb'] * 1024 / 1e6:.1f}"
                      f" MB above idle, save {r['save_ms']:.1f} ms (write+fsync "
                      f"{r['plain_write_ms']:.1f} ms)")
                sys.stdout.flush()

        wc = bs.median(floors["wc"])
        mb = size / 1e6
        print(f"\nMedians of {args.runs} run(s); wc -l {wc:.1f} ms, file {mb:.1f} MB")
        rows = [["program", "open ms", "x wc -l", "peak MB above idle", "x file", "save ms",
                 "write+fsync ms", "x write+fsync"]]
        for label, _ in programs:
            rs = results[label]
            open_ms = bs.median([r["open_ms"] for r in rs])
            peak = bs.median([r["open_peak_above_idle_kb"] for r in rs]) * 1024 / 1e6
            save_ms = bs.median([r["save_ms"] for r in rs])
            plain = bs.median([r["plain_write_ms"] for r in rs])
            # each run's ratio is taken against the floor measured beside it
            ratio = bs.median([r["save_ms"] / r["plain_write_ms"] for r in rs])
            open_ratio = bs.median([r["open_ms"] / w for r, w in zip(rs, floors["wc"])])
            rows.append([label, f"{open_ms:.1f}", f"{open_ratio:.1f}", f"{peak:.1f}",
                         f"{peak / mb:.2f}", f"{save_ms:.1f}", f"{plain:.1f}", f"{ratio:.2f}"])
        bs.table(rows)
    finally:
        if xvfb:
            xvfb.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
