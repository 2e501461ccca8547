#!/usr/bin/env python3
"""The parts the workflow cuts a VCF/BCF file into: one per chromosome of
its index, or regions of a given size along each chromosome.

The Snakefile imports this module; run alone it prints the parts, one line
each, name<TAB>region, as the workflow will summarize them:

    workflow/vurn_parts.py FILE.vcf.gz --block 1M [--region-size 10M]

A part is named after its place in the index and its chromosome (characters
other than letters, digits, '.', '-' and '_' become '_'), so that names stay
distinct and sort in the file's order: 001_chr1, or 001_chr1_0002 for the
second region of chr1.  Regions start at position 1 and are region-size
long, which must be a whole number of blocks: each block of the merged
summaries then comes from one part only and holds what the whole file's
block holds.
"""

import argparse
import re
import subprocess
import sys

_SUFFIX = {"": 1, "k": 1000, "M": 1000000, "G": 1000000000}


class PartsError(Exception):
    """A configuration or file the parts cannot be made from; the message
    says which and why."""


def parse_size(text, what):
    """A positive size in positions written as vurn takes it, digits with an
    optional k, M or G (1M is 1,000,000); PartsError otherwise."""
    m = re.fullmatch(r"([0-9]+)([kMG]?)", str(text).strip())
    if not m or int(m.group(1)) == 0:
        raise PartsError("%s %r is not a size (digits with an optional k, M or G, above 0)"
                         % (what, text))
    return int(m.group(1)) * _SUFFIX[m.group(2)]


def sequences(path):
    """The chromosomes of an indexed VCF/BCF file that hold sites, in the
    index's order, as (name, length or None when the header gives none),
    from `bcftools index -s` (which reads .tbi and .csi indexes)."""
    try:
        run = subprocess.run(["bcftools", "index", "-s", path], capture_output=True, text=True)
    except FileNotFoundError:
        raise PartsError("bcftools is needed to list the chromosomes of %s "
                         "(Debian package bcftools)" % path)
    if run.returncode != 0:
        raise PartsError("could not list the chromosomes of %s from its index (make one with "
                         "`bcftools index` or `tabix -p vcf`): %s"
                         % (path, run.stderr.strip() or "bcftools index -s failed"))
    seqs = []
    for number, line in enumerate(run.stdout.splitlines(), 1):
        fields = line.split("\t")
        if len(fields) != 3 or not (fields[1] == "." or fields[1].isdigit()):
            raise PartsError("bcftools index -s %s: line %d is not name, length, sites: %r"
                             % (path, number, line))
        seqs.append((fields[0], None if fields[1] == "." else int(fields[1])))
    if not seqs:
        raise PartsError("the index of %s lists no chromosome with sites" % path)
    return seqs


def _safe(name):
    return re.sub(r"[^A-Za-z0-9._-]", "_", name)


def parts(path, block, region_size=None, warn=None):
    """The parts of the file at path as an ordered list of (name, region):
    one per chromosome, or, when region_size is given, regions
    chrom:from-to of region_size positions (the last one to the
    chromosome's length).  block and region_size are sizes as parse_size
    reads them; region_size must be a multiple of block.  A chromosome
    whose length the header does not give stays whole, and warn (a
    function of one message) is told so."""
    block_positions = parse_size(block, "block")
    step = None
    if region_size not in (None, "", 0, "0"):
        step = parse_size(region_size, "region_size")
        if step % block_positions:
            raise PartsError("region_size %s is not a whole number of blocks of %s: a block "
                             "would be cut between two parts" % (region_size, block))
    out = []
    for number, (chrom, length) in enumerate(sequences(path), 1):
        base = "%03d_%s" % (number, _safe(chrom))
        if step is None or length is None or length <= step:
            if step is not None and length is None and warn:
                warn("%s: the header gives no length for %s; it is summarized whole"
                     % (path, chrom))
            out.append((base, chrom))
            continue
        for k, start in enumerate(range(1, length + 1, step), 1):
            out.append(("%s_%04d" % (base, k),
                        "%s:%d-%d" % (chrom, start, min(start + step - 1, length))))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("file")
    ap.add_argument("--block", required=True)
    ap.add_argument("--region-size")
    a = ap.parse_args()
    try:
        for name, region in parts(a.file, a.block, a.region_size,
                                  warn=lambda m: print("vurn_parts: " + m, file=sys.stderr)):
            print("%s\t%s" % (name, region))
    except PartsError as e:
        print("vurn_parts: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
