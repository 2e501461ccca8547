#!/usr/bin/env python3
"""Writes the example files whose dimensions lie beyond 99 populations,
99 loci or 49 alleles at a locus: many_loci.nex (678 haploid loci),
many_populations.nex (150 diploid populations) and many_alleles.nex (at least 60
alleles at one diploid locus).  Populations draw their allele frequencies
around shared ones (theta about 5), from a fixed seed, so the files are the
same on every run.

usage: tools/make_wide_examples.py [DIR]   (default: examples)
"""
import os
import random
import sys

SYMBOLS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&*+-.<=>@^_~"


def population_frequencies(rng, shared, theta):
    draws = [rng.gammavariate(theta * p, 1.0) + 1e-12 for p in shared]
    total = sum(draws)
    return [d / total for d in draws]


def write(path, npops, alleles_per_locus, individuals, diploid, rng, theta=5.0):
    nloci = len(alleles_per_locus)
    shared = []
    for m in alleles_per_locus:
        w = [rng.random() + 0.5 for _ in range(m)]
        shared.append([x / sum(w) for x in w])
    lines = ["#nexus", "begin vurndata;",
             "dimensions npops=%d nloci=%d;" % (npops, nloci),
             "format %s missing=?%s;" % ("diploid" if diploid else "haploid",
                                         " separator=/" if diploid else ""),
             "locusallelelabels"]
    lines.append(", ".join("%d L%d" % (l + 1, l + 1) for l in range(nloci)) + ";")
    lines.append("matrix")
    for p in range(npops):
        freqs = [population_frequencies(rng, s, theta) for s in shared]
        rows = []
        for i in range(individuals):
            genos = []
            for l in range(nloci):
                def copy():
                    if rng.random() < 0.02:
                        return "?"
                    return SYMBOLS[rng.choices(range(len(freqs[l])), freqs[l])[0]]
                genos.append(copy() + "/" + copy() if diploid else copy())
            body = (" " if diploid else "").join(genos)
            mark = "" if i < individuals - 1 else ("," if p < npops - 1 else ";")
            rows.append("  i%d %s%s" % (i + 1, body, mark))
        lines.append("pop%d: %s" % (p + 1, rows[0].strip()))
        lines.extend(rows[1:])
    lines.append("end;")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "examples"
    rng = random.Random(20261212)
    write(os.path.join(out, "many_loci.nex"), 6, [rng.randint(2, 8) for _ in range(678)],
          20, False, rng)
    write(os.path.join(out, "many_populations.nex"), 150, [4, 6, 3, 8, 5], 10, True, rng)
    write(os.path.join(out, "many_alleles.nex"), 4, [64, 5, 3], 120, True, rng, theta=20.0)


if __name__ == "__main__":
    main()
