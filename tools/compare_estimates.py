#!/usr/bin/env python3
"""Holds vurn's command-line estimates to the independent check of
tools/check_estimate.py, which maximises the same likelihood with log-gamma
functions instead of solving the score by bisection.  theta must agree to
the bisection's tolerance (0.0001, or one single-precision step above
1024) plus 1e-5 of theta and 1e-5 of the standard error (the check cannot
place the maximum of a flat likelihood more closely); the standard error at
vurn's theta to 1e-3 of itself.  Files
without an estimate must have none in either.

With --per-locus, each locus's own estimate (vurn --per-locus) is held to
the check of that locus alone, in the same way; with --pairwise, each pair
of populations' estimate to the check of those two alone; with --jackknife,
se_jackknife to the jackknife of the check's own estimates without each
locus, to 2e-3 of itself.

usage: tools/compare_estimates.py [--per-locus|--pairwise|--jackknife] VURN FILE...
"""
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_estimate  # noqa: E402


def main():
    args = sys.argv[1:]
    mode = args[0] if args[0].startswith("--") else ""
    if mode:
        args = args[1:]
    per_locus, pairwise, jackknife = (mode == "--per-locus", mode == "--pairwise",
                                      mode == "--jackknife")
    vurn, files = args[0], args[1:]
    out = subprocess.run([vurn, "--tsv"] + ([mode] if mode else []) + files,
                         capture_output=True, text=True)
    table = out.stdout.split("\n\n")[1 if per_locus or pairwise else 0]
    if jackknife:
        return check_jackknife(table)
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
        if pairwise:
            k = seen.get(r["file"], 0)
            seen[r["file"]] = k + 1
            pairs = [(a, b) for a in range(len(counts)) for b in range(a + 1, len(counts))]
            a, b = pairs[k]
            counts = [counts[a], counts[b]]
            r["file"] += " pair " + r["population1"] + " " + r["population2"]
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
        # Where the likelihood is flat (a large standard error), the check's
        # maximisation finds theta only to a small share of that error.
        allowed = (1e-4 + 1e-5 * theta + (theta / 2 ** 23 if theta > 1024 else 0)
                   + 1e-5 * s)
        dt, ds = abs(t - theta), abs(s - se) / se
        worst = max(worst, dt / theta)
        ok = dt <= allowed and ds <= 1e-3
        print("%s: theta %.9g (check %.9g), se %.9g (check %.9g)%s"
              % (r["file"], t, theta, s, se, "" if ok else "  DIFFERS"))
        bad += not ok
    print("largest relative difference in theta: %.3g" % worst)
    return 1 if bad else 0


def check_jackknife(table):
    rows = [line.split("\t") for line in table.splitlines()]
    header, rows = rows[0], rows[1:]
    bad = 0
    for row in rows:
        r = dict(zip(header, row))
        counts, nloci = check_estimate.read_counts(r["file"])
        left = []
        for out in range(nloci):
            rest = [[pop[l] for l in range(nloci) if l != out] for pop in counts]
            got = check_estimate.estimate(rest, nloci - 1)
            if got is None:
                left = None
                break
            left.append(got[0])
        if left is None or nloci < 2:
            ok = r["se_jackknife"] == ""
            print("%s: no jackknife (vurn %s)%s" % (r["file"], r["se_jackknife"] or "none",
                                                   "" if ok else "  DIFFERS"))
            bad += not ok
            continue
        mean = sum(left) / nloci
        se = math.sqrt((nloci - 1) / nloci * sum((t - mean) ** 2 for t in left))
        got = float(r["se_jackknife"])
        ok = abs(got - se) <= 2e-3 * se
        print("%s: se_jackknife %.9g (check %.9g)%s" % (r["file"], got, se,
                                                       "" if ok else "  DIFFERS"))
        bad += not ok
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
