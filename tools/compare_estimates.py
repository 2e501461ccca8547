#!/usr/bin/env python3
"""Holds vurn's command-line estimates to the independent check of
tools/check_estimate.py, which maximises the same likelihood with log-gamma
functions instead of solving the score by bisection.  theta must agree to
the bisection's tolerance (0.0001, or one single-precision step above
1024) plus 1e-5 of theta, the standard error to 1e-3 of itself.  Files
without an estimate must have none in either.

usage: tools/compare_estimates.py VURN FILE...
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_estimate  # noqa: E402


def main():
    vurn, files = sys.argv[1], sys.argv[2:]
    out = subprocess.run([vurn, "--tsv"] + files, capture_output=True, text=True)
    rows = [line.split("\t") for line in out.stdout.splitlines()]
    header, rows = rows[0], rows[1:]
    worst = 0.0
    bad = 0
    for row in rows:
        r = dict(zip(header, row))
        got = check_estimate.estimate(*check_estimate.read_counts(r["file"]))
        if got is None or r["status"] != "estimated":
            if (got is None) != (r["status"] != "estimated"):
                print("%s: vurn says %s, the check %s" % (r["file"], r["status"], got))
                bad += 1
            continue
        theta, se = got
        t, s = float(r["theta"]), float(r["se"])
        allowed = 1e-4 + 1e-5 * theta + (theta / 2 ** 23 if theta > 1024 else 0)
        dt, ds = abs(t - theta), abs(s - se) / se
        worst = max(worst, dt / theta)
        ok = dt <= allowed and ds <= 1e-3
        print("%s: theta %.9g (check %.9g), se %.9g (check %.9g)%s"
              % (r["file"], t, theta, s, se, "" if ok else "  DIFFERS"))
        bad += not ok
    print("largest relative difference in theta: %.3g" % worst)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
