#!/usr/bin/env python3
"""Fails when a test of the suite has no time limit of its own, or one over three minutes.

Usage: time_limits.py CTEST BUILD_DIR
"""
import json
import subprocess
import sys

LONGEST = 180


def main() -> int:
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    faults = []
    for test in tests:
        limits = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
        if not limits:
            faults.append(f"{test['name']}: no TIMEOUT")
        elif not 0 < float(limits[0]) <= LONGEST:
            faults.append(f"{test['name']}: TIMEOUT {limits[0]}")
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"{len(tests)} tests, {len(faults)} without a fitting time limit")
    return 1 if faults or not tests else 0


if __name__ == "__main__":
    sys.exit(main())
