#!/usr/bin/env python3
"""Holds vurn's command-line estimates to the independent check of
tools/check_estimate.py, which maximises the same likelihood with log-gamma
functions instead of solving the score by bisection.  theta must agree to
the bisection's tolerance (0.0001, or one single-precision step above
1024) plus 1e-5 of theta; the standard error at vurn's theta to 1e-3 of
itself.  Files
without an estimate must have none in either.

With --per-locus, each locus's own estimate (vurn --per-locus) is held to
the check of that locus alone, in the same way.

usage: tools/compare_estimates.py [--per-locus] VURN FILE...
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_estimate  # noqa: E402


def main():
    args = sys.argv[1:]
    per_locus = args[0] == "--per-locus"
    if per_locus:
        args = args[1:]
    vurn, files = args[0], args[1:]
    out = subprocess.run([vurn, "--tsv"] + (["--per-locus"] if per_locus else []) + files,
                         capture_output=True, text=True)
    table = out.stdout.split("\n\n")[1 if per_locus else 0]
    rows = [line.split("\t") for line in table.splitlines()]
    header, rows = rows[0], rows[1:]
    worst = 0.0
    bad = 0
    seen = {}
    for row in rows:
        r = dict(zip(header, row))
        counts, nloci = check_estimate.read_counts(r["file"])
        if per_locus:
            l = seen.get(r["file"], 0)
            seen[r["file"]] = l + 1
            counts, nloci = [[pop[l]] for pop in counts], 1
            r["file"] += " locus " + r["locus"]
        got = check_estimate.estimate(counts, nloci)
        if got is None or r["status"] != "estimated":
            if (got is None) != (r["status"] != "estimated"):
                print("%s: vurn says %s, the check %s" % (r["file"], r["status"], got))
                bad += 1
            continue
        theta = got[0]
        t, s = float(r["theta"]), float(r["se"])
        # The standard error where vurn found theta: the same quantity, so
        # that a flat likelihood's error in theta does not move it.
        se = check_estimate.standard_error(t, counts, nloci)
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
