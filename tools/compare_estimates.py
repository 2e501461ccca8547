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

With --bootstrap N, ci_low and ci_high to the check's own bootstrap: the
same loci drawn (std::mt19937_64 written here, and vurn's mapping of a draw
to a locus), each replicate's summed likelihood maximised by the check, the
same quantiles.  With --window SIZE[:STEP] (once or more, a run of vurn
each), the windows table of an uncompressed VCF read here from its GT
fields and the --popmap: the same windows (start, end, sites) on each
chromosome, and each window's theta, se and F from the check of its sites
alone.  vurn finds a replicate's or a window's root by its closed-form
search, to 0.0001 or 1e-6 of theta, whichever is smaller: three times that,
plus the check's own floor (fast_allowance), is allowed; an interval's end
is allowed the largest allowance of the replicates.  The standard error of
a window at vurn's theta, as above, to 1e-3 of itself.

usage: tools/compare_estimates.py [--per-locus|--pairwise|--jackknife] VURN FILE...
       tools/compare_estimates.py --bootstrap N [--seed S] [--level L] VURN FILE...
       tools/compare_estimates.py --window SIZE[:STEP]... --popmap MAP VURN FILE.vcf...
"""
import argparse
import bisect
import math
import os
import re
import subprocess
import tempfile
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_estimate  # noqa: E402



def vurn_tables(vurn, args, check=False):
    """Runs vurn with `args`, each table to its own TSV file; returns the
    tables' texts by name.  With `check`, a run that fails raises
    RuntimeError with its message."""
    with tempfile.TemporaryDirectory() as folder:
        out = subprocess.run([vurn, "-o", folder + "/"] + args, capture_output=True, text=True)
        if check and out.returncode != 0:
            raise RuntimeError("vurn ended with status %d: %s"
                               % (out.returncode, out.stderr.strip()))
        tables = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name)) as f:
                tables[name[:-len(".tsv")]] = f.read()
        return tables

def main():
    args = sys.argv[1:]
    if args and args[0].startswith("--bootstrap"):
        return check_bootstrap(args)
    if args and args[0].startswith("--window"):
        return check_windows(args)
    mode = args[0] if args[0].startswith("--") else ""
    if mode:
        args = args[1:]
    per_locus, pairwise, jackknife = (mode == "--per-locus", mode == "--pairwise",
                                      mode == "--jackknife")
    vurn, files = args[0], args[1:]
    table = vurn_tables(vurn, ([mode] if mode else []) + files)[
        "per_locus" if per_locus else "pairwise" if pairwise else "estimates"]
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
        if pairwise:
            # Pairs come from the closed-form search.
            allowed = max(allowed, fast_allowance(theta, s, counts, nloci, single=True))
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



# ---------------------------------------------------------------------------
# What the bootstrap and the windows share.

def check_status(counts, nloci):
    """The check's estimate with vurn's statuses: ("estimated", theta, se),
    or ("uninformative" | "above-interval" | "below-interval", None, None).
    Where the check finds no maximum inside the interval, the higher end of
    the likelihood says which way theta lies; no locus of two alleles (the
    likelihood flat) is uninformative."""
    if not any(sum(c > 0 for c in pooled(counts, l).values()) >= 2 for l in range(nloci)):
        return "uninformative", None, None
    got = check_estimate.estimate(counts, nloci)
    if got is not None:
        return "estimated", got[0], got[1]
    low = check_estimate.loglik(1e-5, counts, nloci)
    high = check_estimate.loglik(1e4, counts, nloci)
    return ("above-interval" if high >= low else "below-interval"), None, None


def pooled(counts, l):
    total = {}
    for pop in counts:
        for a, c in pop[l].items():
            total[a] = total.get(a, 0) + c
    return total


def fast_allowance(theta, se, counts, nloci, single=False):
    """The allowance in theta of an estimate from vurn's closed-form search,
    which ends within 0.0001 or 1e-6 of theta, whichever is smaller: three
    times that, plus the rounding to single precision where vurn keeps
    theta as a float, plus the check's own floor.  The floor: the check's
    golden section tells two points apart only where the log-likelihood L
    differs by more than its rounding (taken as 1e-14 of |L|, a hundred
    rounding steps of its sums), which places the maximum to about
    se sqrt(2e-14 |L|)."""
    size = abs(check_estimate.loglik(theta, counts, nloci))
    return (3 * min(1e-4, 1e-6 * theta) + (theta * 2 ** -24 if single else 0)
            + se * math.sqrt(2e-14 * max(size, 1.0)))


# ---------------------------------------------------------------------------
# The bootstrap.

class MersenneTwister64:
    """std::mt19937_64: the 64-bit Mersenne twister with the C++ standard's
    parameters and seeding."""
    N, M = 312, 156
    MASK = (1 << 64) - 1
    UPPER, LOWER = 0xFFFFFFFF80000000, 0x7FFFFFFF
    A = 0xB5026F5AA96619E9

    def __init__(self, seed):
        mt = [seed & self.MASK]
        for i in range(1, self.N):
            mt.append((6364136223846793005 * (mt[-1] ^ (mt[-1] >> 62)) + i) & self.MASK)
        self.mt, self.i = mt, self.N

    def _twist(self):
        mt, n = self.mt, self.N
        for i in range(n):
            x = (mt[i] & self.UPPER) | (mt[(i + 1) % n] & self.LOWER)
            y = x >> 1
            if x & 1:
                y ^= self.A
            mt[i] = mt[(i + self.M) % n] ^ y
        self.i = 0

    def __call__(self):
        if self.i >= self.N:
            self._twist()
        y = self.mt[self.i]
        self.i += 1
        y ^= (y >> 29) & 0x5555555555555555
        y ^= (y << 17) & 0x71D67FFFEDA60000
        y ^= (y << 37) & 0xFFF7EEE000000000
        y ^= y >> 43
        return y & self.MASK


def twister_is_standard():
    """The C++ standard fixes the 10000th output of a default-seeded
    mt19937_64 (seed 5489)."""
    draw = MersenneTwister64(5489)
    for _ in range(9999):
        draw()
    return draw() == 9981545732273789042


def quantile(values, q):
    """vurn's quantile of sorted values: linear between the order statistics
    at q (n - 1), without inf - inf where two infinite ones meet."""
    at = q * (len(values) - 1)
    i = int(at)
    if i + 1 >= len(values):
        return values[-1]
    f = at - i
    if f == 0 or values[i] == values[i + 1]:
        return values[i]
    return values[i] + f * (values[i + 1] - values[i])


def bootstrap_interval(counts, nloci, replicates, seed, level):
    """The check's interval: (low, high, allowance), or None when no
    replicate enters it.  Each replicate draws nloci loci, locus
    (draw * nloci) >> 64 (from 0), and is estimated on the sum of their
    likelihoods, a locus drawn twice counted twice."""
    draw = MersenneTwister64(seed)
    values, allowance = [], 0.0
    for _ in range(replicates):
        drawn = [(draw() * nloci) >> 64 for _ in range(nloci)]
        sample = [[pop[l] for l in drawn] for pop in counts]
        status, theta, se = check_status(sample, nloci)
        if status == "uninformative":
            continue
        if status == "estimated":
            values.append(theta)
            allowance = max(allowance, fast_allowance(theta, se, sample, nloci))
        else:
            values.append(math.inf if status == "above-interval" else 0.0)
    if not values:
        return None
    values.sort()
    return (quantile(values, (1 - level) / 2), quantile(values, 1 - (1 - level) / 2),
            allowance)


def check_bootstrap(args):
    ap = argparse.ArgumentParser(prog="compare_estimates.py --bootstrap")
    ap.add_argument("--bootstrap", type=int, required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--level", default="0.95")
    ap.add_argument("vurn")
    ap.add_argument("files", nargs="+")
    a = ap.parse_args(args)
    if not twister_is_standard():
        print("the Mersenne twister here is not std::mt19937_64")
        return 1
    level = float(a.level)
    out = subprocess.run([a.vurn, "--tsv", "--bootstrap", str(a.bootstrap), "--seed",
                          str(a.seed), "--level", a.level] + a.files,
                         capture_output=True, text=True)
    if out.returncode != 0:
        print("vurn ended with status %d: %s" % (out.returncode, out.stderr.strip()))
        return 1
    rows = [line.split("\t") for line in out.stdout.splitlines()]
    header, rows = rows[0], rows[1:]
    bad, worst, share = 0, 0.0, 0.0
    for row in rows:
        r = dict(zip(header, row))
        counts, nloci = check_estimate.read_counts(r["file"])
        # vurn draws only for an estimated file.
        got = (bootstrap_interval(counts, nloci, a.bootstrap, a.seed, level)
               if r["status"] == "estimated" else None)
        if got is None or r["ci_low"] == "":
            ok = got is None and r["ci_low"] == r["ci_high"] == ""
            print("%s: no interval in %s%s" % (r["file"], "both" if ok else
                                               "vurn" if got else "the check",
                                               "" if ok else "  DIFFERS"))
            bad += not ok
            continue
        low, high, allowed = got
        ok = True
        for name, mine in (("ci_low", low), ("ci_high", high)):
            theirs = float(r[name])
            if math.isinf(mine) or math.isinf(theirs) or mine == 0 or theirs == 0:
                ok = ok and mine == theirs
            else:
                worst = max(worst, abs(theirs - mine))
                share = max(share, abs(theirs - mine) / allowed)
                ok = ok and abs(theirs - mine) <= allowed
        print("%s: ci %s to %s (check %.9g to %.9g, allowed %.2g)%s"
              % (r["file"], r["ci_low"], r["ci_high"], low, high, allowed,
                 "" if ok else "  DIFFERS"))
        bad += not ok
    print("largest difference in an interval's end: %.3g (%.3g of its allowance)"
          % (worst, share))
    return 1 if bad else 0


# ---------------------------------------------------------------------------
# The windows.

def read_popmap(path):
    """sample -> population number from 0, populations numbered in order of
    first appearance; blank lines and # lines passed over."""
    pops, of = {}, {}
    for line in open(path):
        line = line.rstrip()
        if not line or line.startswith("#"):
            continue
        sample, pop = line.split("\t")[:2]
        of[sample] = pops.setdefault(pop, len(pops))
    return of, len(pops)


def read_vcf_sites(path, popmap):
    """The sites of an uncompressed VCF as (chromosome, position, counts):
    counts[p] the copies of each allele index that population p's samples
    call in GT (haploid or diploid, "." missing); samples not in the map are
    left out.  Chromosomes numbered in order of first appearance."""
    of, npops = read_popmap(popmap)
    chroms, sites, columns = {}, [], None
    for line in open(path):
        if line.startswith("##"):
            continue
        fields = line.rstrip("\n").split("\t")
        if line.startswith("#"):
            columns = [of.get(name) for name in fields[9:]]
            continue
        keys = fields[8].split(":")
        gt = keys.index("GT")
        counts = [dict() for _ in range(npops)]
        for p, field in zip(columns, fields[9:]):
            if p is None:
                continue
            values = field.split(":")
            for copy in re.split("[/|]", values[gt] if gt < len(values) else "."):
                if copy != ".":
                    counts[p][int(copy)] = counts[p].get(int(copy), 0) + 1
        c = chroms.setdefault(fields[0], len(chroms))
        sites.append((c, int(fields[1]), counts))
    return sites, npops, list(chroms)


LAST = 2 ** 63 - 1  # the last position a 64-bit signed end can hold


def windows_of(positions, size, step):
    """The windows (start, end, first, last) on sorted positions that hold
    a site, sites [first, last).  Window k, from 1 + k step, holds position
    p when (p - size) / step <= k <= (p - 1) / step: the windows are the
    union of those ranges of k, found without walking the empty ones."""
    ranges = sorted((max(0, -((size - p) // step)), (p - 1) // step) for p in positions)
    ks = []
    for lo, hi in ranges:
        k = max(lo, ks[-1] + 1 if ks else lo)
        ks.extend(range(k, hi + 1))
    found = []
    for k in ks:
        start = 1 + k * step
        end = min(start + size - 1, LAST)
        first = bisect.bisect_left(positions, start)
        last = bisect.bisect_right(positions, end)
        found.append((start, end, first, last))
    return found


def check_windows(args):
    ap = argparse.ArgumentParser(prog="compare_estimates.py --window")
    ap.add_argument("--window", action="append", required=True)
    ap.add_argument("--popmap", required=True)
    ap.add_argument("vurn")
    ap.add_argument("files", nargs="+")
    a = ap.parse_args(args)
    bad, worst, compared = 0, 0.0, 0
    for shape in a.window:
        size, _, step = shape.partition(":")
        size = int(size)
        step = int(step) if step else size
        try:
            table = vurn_tables(a.vurn, ["--window", shape, "--popmap", a.popmap] + a.files,
                                check=True)["windows"]
        except RuntimeError as e:
            print("--window %s: %s" % (shape, e))
            bad += 1
            continue
        lines = [line.split("\t") for line in table.splitlines()]
        theirs = [dict(zip(lines[0], line)) for line in lines[1:]]
        mine = []
        for path in a.files:
            sites, npops, chroms = read_vcf_sites(path, a.popmap)
            for c, name in enumerate(chroms):
                here = sorted((s for s in sites if s[0] == c), key=lambda s: s[1])
                positions = [s[1] for s in here]
                for start, end, first, last in windows_of(positions, size, step):
                    counts = [[s[2][p] for s in here[first:last]] for p in range(npops)]
                    mine.append((path, name, start, end, last - first, counts))
        if len(mine) != len(theirs):
            print("--window %s: vurn has %d windows, the check %d  DIFFERS"
                  % (shape, len(theirs), len(mine)))
            bad += 1
        for (path, chrom, start, end, sites, counts), r in zip(mine, theirs):
            where = "%s %s:%d-%d (--window %s)" % (path, chrom, start, end, shape)
            if (r["file"], r["chrom"], r["start"], r["end"], r["sites"]) != (
                    path, chrom, str(start), str(end), str(sites)):
                print("%s: vurn has %s %s:%s-%s with %s sites, the check %d  DIFFERS"
                      % (where, r["file"], r["chrom"], r["start"], r["end"], r["sites"], sites))
                bad += 1
                continue
            compared += 1
            status, theta, check_se = check_status(counts, sites)
            if status != "estimated" or r["status"] != "estimated":
                ok = status == r["status"]
                print("%s: vurn %s, the check %s%s" % (where, r["status"], status,
                                                       "" if ok else "  DIFFERS"))
                bad += not ok
                continue
            t, s, f = float(r["theta"]), float(r["se"]), float(r["F"])
            se = check_estimate.standard_error(t, counts, sites)
            # Windows come from the whole estimate's bisection.
            allowed = (1e-4 + 1e-5 * theta + (theta / 2 ** 23 if theta > 1024 else 0)
                       + 1e-5 * s)
            dt, ds = abs(t - theta), abs(s - se) / se
            # F is vurn's own theta turned round; against the check's theta
            # it may move by the allowance in theta times |dF/dtheta|.
            df = abs(f - 1 / (1 + theta))
            worst = max(worst, dt / allowed)
            ok = (dt <= allowed and ds <= 1e-3 and f == 1 / (1 + t)
                  and df <= allowed / (1 + min(t, theta)) ** 2)
            print("%s: %d site%s, theta %.9g (check %.9g, allowed %.2g), se %.9g (check %.9g), "
                  "F %.9g%s" % (where, sites, "" if sites == 1 else "s", t, theta, allowed, s, se, f,
                                "" if ok else "  DIFFERS"))
            bad += not ok
    print("%d windows compared; largest difference in theta: %.3g of its allowance"
          % (compared, worst))
    return 1 if bad or not compared else 0

if __name__ == "__main__":
    sys.exit(main())
