#!/usr/bin/env python3
"""Writes a VCF of diploid genotypes for the VCF reader's benchmark, and
its population map.

The VCF goes to standard output (pipe it through bgzip); the map, lines of
sample<TAB>population, to --map.  The same map serves bcftools +fill-tags
as its -S groups file.  Populations differ in their allele frequencies
(each drawn around the site's frequency with F = 0.1, as in a
Balding-Nichols model), so that theta has something to estimate.  About 5%
of sites carry a second ALT allele and 1% of genotypes are missing.
Samples are listed population by population in the map but interleaved in
the file's columns, so the reader's mapping is exercised.

--chromosomes K spreads the sites over chr1..chrK (the first sites % K
chromosomes one site more), each its own run of sites in the file;
--length L makes each chromosome L positions long (declared in its contig
line) with the sites spaced evenly from position 1, L / (its sites) apart.
Without --length, sites are 100 positions apart.

    bench/make_vcf.py --sites 100000 --samples 500 --pops 20 --map map.tsv \\
        | bgzip > file.vcf.gz
    bench/make_vcf.py --sites 3000 --samples 40 --pops 4 --chromosomes 3 \\
        --length 3000000 --map map.tsv | bgzip > three.vcf.gz

The output depends only on the arguments (--seed included).
"""

import argparse
import random
import sys


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--sites", type=int, default=100000)
    ap.add_argument("--samples", type=int, default=500)
    ap.add_argument("--pops", type=int, default=20)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--chromosomes", type=int, default=1)
    ap.add_argument("--length", type=int, help="positions per chromosome")
    ap.add_argument("--map", required=True, help="where to write the population map")
    a = ap.parse_args()
    if a.sites < 1 or a.pops < 1 or a.samples < a.pops:
        ap.error("need at least one site, one population and a sample per population")
    if a.chromosomes < 1 or a.chromosomes > a.sites:
        ap.error("need between one chromosome and one per site")
    # Sites on each chromosome, their spacing and the chromosome's length.
    per_chrom = [a.sites // a.chromosomes + (1 if c < a.sites % a.chromosomes else 0)
                 for c in range(a.chromosomes)]
    if a.length is not None and a.length < max(per_chrom):
        ap.error("--length leaves less than one position per site")
    step = [a.length // n if a.length is not None else 100 for n in per_chrom]
    length = [a.length if a.length is not None else n * 100 + 100 for n in per_chrom]
    # Where each site goes: chromosome name and position.
    place = [("chr%d" % (c + 1), j * step[c] + 1)
             for c in range(a.chromosomes) for j in range(per_chrom[c])]

    rng = random.Random(a.seed)
    names = ["s%05d" % i for i in range(a.samples)]
    # Sample i belongs to population i % pops: columns interleave the
    # populations; the map lists them one population after another.
    pop_of = [i % a.pops for i in range(a.samples)]
    members = [[i for i in range(a.samples) if pop_of[i] == p] for p in range(a.pops)]
    with open(a.map, "w") as m:
        for p in range(a.pops):
            for i in members[p]:
                m.write("%s\tpop%02d\n" % (names[i], p + 1))

    out = sys.stdout
    out.write("##fileformat=VCFv4.2\n")
    for c in range(a.chromosomes):
        out.write("##contig=<ID=chr%d,length=%d>\n" % (c + 1, length[c]))
    out.write('##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n')
    out.write("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" + "\t".join(names) + "\n")

    bases = "ACGT"
    f_st = 0.1
    missing = 0.01
    scale = (1 - f_st) / f_st
    biallelic = ["0/0", "0/1", "1/1", "./."]
    triallelic = ["0/0", "0/1", "1/1", "0/2", "1/2", "2/2", "./."]
    chunk = []
    for s in range(a.sites):
        ref = rng.randrange(4)
        three = rng.random() < 0.05
        alts = [b for b in range(4) if b != ref]
        rng.shuffle(alts)
        alts = alts[:2] if three else alts[:1]
        # The site's frequencies, then each population's around them.
        if three:
            g = [rng.gammavariate(1.0, 1.0) for _ in range(3)]
        else:
            g = [rng.uniform(0.05, 0.95)]
            g.append(1 - g[0])
        total = sum(g)
        site = [x / total for x in g]
        cols = [None] * a.samples
        for p in range(a.pops):
            draws = [rng.gammavariate(max(scale * x, 1e-3), 1.0) for x in site]
            t = sum(draws)
            q = [x / t for x in draws]
            keep = 1 - missing
            if three:
                w = [q[0] * q[0], 2 * q[0] * q[1], q[1] * q[1],
                     2 * q[0] * q[2], 2 * q[1] * q[2], q[2] * q[2]]
                calls = triallelic
            else:
                w = [q[0] * q[0], 2 * q[0] * q[1], q[1] * q[1]]
                calls = biallelic
            w = [x * keep for x in w] + [missing]
            for i, gt in zip(members[p], rng.choices(calls, weights=w, k=len(members[p]))):
                cols[i] = gt
        chunk.append("%s\t%d\t.\t%s\t%s\t.\t.\t.\tGT\t%s\n"
                     % (place[s][0], place[s][1], bases[ref], ",".join(bases[b] for b in alts), "\t".join(cols)))
        if len(chunk) >= 1000:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))


if __name__ == "__main__":
    main()
