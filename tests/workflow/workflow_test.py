#!/usr/bin/env python3
"""The Snakemake workflow (workflow/Snakefile) on a generated VCF of three
chromosomes, bgzipped and indexed, in a scratch folder.

    workflow_test.py plan VURN SOURCE_DIR SCRATCH
    workflow_test.py run VURN SOURCE_DIR SCRATCH [SNAKEMAKE_ARGS...]

plan: the parts listed from a .tbi and from a .csi index, by chromosome and
by regions; region and window sizes that would cut a block refused; and the
jobs `snakemake -n` plans (one summarize per part, one estimate).

run: the workflow run with `snakemake --cores 2` (or the arguments given,
e.g. a Slurm profile), by chromosome and by regions of 1M (one of them
without a site), must write the
same estimates and windows as one vurn run on the whole file with the same
options, all but the file column (and the summary a warning names).  A deletion reaching across a region's
edge is in the file, so a part that also counted the sites it overlaps
would show.
"""

import csv
import os
import re
import shutil
import subprocess
import sys

# Three chromosomes with sites over 3 Mb, blocks of 100 kb, regions of
# 1 Mb; chr3's header says 4 Mb, so its fourth region holds no site.
SITES, SAMPLES, POPS, CHROMS, LENGTH = 3000, 40, 4, 3, 3000000
HEADER_LENGTH = {1: LENGTH, 2: LENGTH, 3: 4000000}
BLOCK, WINDOW, REGION = "100k", "500k:300k", "1M"
REPLICATES, SEED = 50, 3
# The deletion on chr2 whose REF reaches from before a region's end into
# the next region: it belongs to the first region's block only.
DELETION_POS = 999998

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)


def run(cmd, cwd, **kw):
    r = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        print("$ " + " ".join(cmd), file=sys.stderr)
        print(r.stdout[-4000:] + r.stderr[-4000:], file=sys.stderr)
    return r


def make_data(source, scratch):
    """The VCF (bgzipped, .tbi and .csi copies) and the popmap; returns the
    paths of the .tbi-indexed file, the .csi-indexed file and the popmap."""
    popmap = os.path.join(scratch, "popmap.tsv")
    text = subprocess.run(
        [sys.executable, os.path.join(source, "bench", "make_vcf.py"), "--sites", str(SITES),
         "--samples", str(SAMPLES), "--pops", str(POPS), "--chromosomes", str(CHROMS),
         "--length", str(LENGTH), "--map", popmap],
        check=True, capture_output=True, text=True).stdout
    lines = text.splitlines(keepends=True)
    lines = [l.replace("ID=chr3,length=%d>" % LENGTH, "ID=chr3,length=%d>" % HEADER_LENGTH[3])
             for l in lines]
    # The deletion, with the genotypes of the site before it on chr2.
    at = max(i for i, l in enumerate(lines)
             if l.startswith("chr2\t") and int(l.split("\t", 2)[1]) < DELETION_POS)
    fields = lines[at].rstrip("\n").split("\t")
    gts = [g.replace("2", "1") for g in fields[9:]]
    lines.insert(at + 1, "\t".join(["chr2", str(DELETION_POS), "del", "ACGTA", "A", ".", ".",
                                    ".", "GT"] + gts) + "\n")
    vcf = os.path.join(scratch, "genome.vcf.gz")
    with open(vcf, "wb") as out:
        subprocess.run(["bgzip", "-c"], input="".join(lines).encode(), stdout=out, check=True)
    csi_dir = os.path.join(scratch, "csi")
    os.makedirs(csi_dir, exist_ok=True)
    csi = os.path.join(csi_dir, "genome.vcf.gz")
    shutil.copyfile(vcf, csi)
    subprocess.run(["tabix", "-f", "-p", "vcf", vcf], check=True)
    subprocess.run(["bcftools", "index", "-f", "-c", csi], check=True)
    return vcf, csi, popmap


def config(scratch, name, vurn, vcf, popmap, region_size):
    path = os.path.join(scratch, name + ".yaml")
    with open(path, "w") as f:
        f.write("vcf: %s\npopmap: %s\nblock: %s\nwindow: '%s'\nbootstrap: %d\nseed: %d\n"
                "jackknife: true\nregion_size: '%s'\noutdir: %s\nvurn: %s\nthreads: 1\n"
                % (vcf, popmap, BLOCK, WINDOW, REPLICATES, SEED, region_size,
                   os.path.join(scratch, name), vurn))
    return path


def expected_parts(by_region):
    if not by_region:
        return [("%03d_chr%d" % (c, c), "chr%d" % c) for c in range(1, CHROMS + 1)]
    return [("%03d_chr%d_%04d" % (c, c, k), "chr%d:%d-%d" % (c, s, s + 999999))
            for c in range(1, CHROMS + 1)
            for k, s in enumerate(range(1, HEADER_LENGTH[c], 1000000), 1)]


def plan(vurn, source, scratch):
    sys.path.insert(0, os.path.join(source, "workflow"))
    import vurn_parts
    vcf, csi, popmap = make_data(source, scratch)
    for path in (vcf, csi):
        for by_region in (False, True):
            got = vurn_parts.parts(path, BLOCK, REGION if by_region else None)
            check(got == expected_parts(by_region),
                  "parts of %s %s: %s" % (path, "by region" if by_region else "by chromosome", got))
    # Sizes that would cut a block, and a file without an index.
    for block, region in (("100k", "150k"), ("1M", "500k")):
        try:
            vurn_parts.parts(vcf, block, region)
            check(False, "region_size %s with blocks of %s accepted" % (region, block))
        except vurn_parts.PartsError as e:
            check("whole number of blocks" in str(e), "message for region_size %s: %s" % (region, e))
    bare = os.path.join(scratch, "bare.vcf.gz")
    shutil.copyfile(vcf, bare)
    try:
        vurn_parts.parts(bare, BLOCK)
        check(False, "a file without an index gave parts")
    except vurn_parts.PartsError as e:
        check("index" in str(e), "message for a file without an index: %s" % e)

    snakefile = os.path.join(source, "workflow", "Snakefile")
    for by_region in (False, True):
        cfg = config(scratch, "plan", vurn, vcf, popmap, REGION if by_region else "")
        r = run(["snakemake", "-s", snakefile, "--configfile", cfg, "-n", "--cores", "2"], scratch)
        check(r.returncode == 0, "snakemake -n failed")
        jobs = {}
        for line in r.stdout.splitlines():
            f = line.split()
            if len(f) >= 2 and f[0] in ("summarize", "estimate", "all") and f[1].isdigit():
                jobs[f[0]] = int(f[1])
        check(jobs == {"all": 1, "estimate": 1, "summarize": len(expected_parts(by_region))},
              "jobs planned %s: %s" % ("by region" if by_region else "by chromosome", jobs))
    for window, region in (("250k", ""), ("500k:50k", "1M")):
        cfg = config(scratch, "plan", vurn, vcf, popmap, region)
        r = subprocess.run(["snakemake", "-s", snakefile, "--configfile", cfg, "--config",
                            "window=" + window, "-n", "--cores", "2"],
                           cwd=scratch, capture_output=True, text=True)
        check(r.returncode != 0 and "not a whole number of blocks" in r.stdout + r.stderr,
              "window %s with blocks of %s not refused" % (window, BLOCK))


def table(path):
    """Rows of a TSV table without its file column; in the message column,
    a warning's summary named ("warning: PART.vsum: locus ...", which part
    the locus came from) reads as the whole file's ("warning: locus ...")."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    keep = [i for i, name in enumerate(rows[0]) if name != "file"]
    message = rows[0].index("message") if "message" in rows[0] else None
    out = []
    for n, row in enumerate(rows):
        if n and message is not None:
            row = row[:message] + [re.sub(r"warning: [^;]*?\.vsum: ", "warning: ", row[message])] + \
                row[message + 1:]
        out.append([row[i] for i in keep])
    return out


def run_workflow(vurn, source, scratch, snakemake_args):
    vcf, _, popmap = make_data(source, scratch)
    whole = os.path.join(scratch, "whole") + "/"
    os.makedirs(whole, exist_ok=True)
    r = run([vurn, "--popmap", popmap, "--window", WINDOW, "--jackknife", "--bootstrap",
             str(REPLICATES), "--seed", str(SEED), "--block", BLOCK, "-o", whole, vcf], scratch)
    check(r.returncode == 0, "vurn on the whole file failed")
    snakefile = os.path.join(source, "workflow", "Snakefile")
    for name, region in (("by_chromosome", ""), ("by_region", REGION)):
        cfg = config(scratch, name, vurn, vcf, popmap, region)
        r = run(["snakemake", "-s", snakefile, "--configfile", cfg] +
                (snakemake_args or ["--cores", "2"]), scratch)
        if r.returncode != 0:
            for log in sorted(os.listdir(os.path.join(scratch, name, "logs", "summarize")) or []):
                print(log + ": " + open(os.path.join(scratch, name, "logs", "summarize", log))
                      .read(), file=sys.stderr)
        check(r.returncode == 0, "snakemake %s failed" % name)
        if r.returncode != 0:
            continue
        parts = sorted(os.listdir(os.path.join(scratch, name, "parts")))
        check(len(parts) == len(expected_parts(bool(region))), "%s parts: %s" % (name, parts))
        for t in ("estimates", "windows"):
            got = table(os.path.join(scratch, name, t + ".tsv"))
            want = table(os.path.join(whole, t + ".tsv"))
            check(got == want, "%s %s differ from the whole file's:\n%s\n%s" % (name, t, got, want))
        estimates = table(os.path.join(scratch, name, "estimates.tsv"))
        header = estimates[0]
        for column in ("theta", "se_jackknife", "ci_low", "ci_high"):
            check(column in header and estimates[1][header.index(column)] != "",
                  "%s: no %s in the estimates" % (name, column))
        check(len(table(os.path.join(scratch, name, "windows.tsv"))) > CHROMS,
              "%s: too few windows" % name)
        with open(os.path.join(scratch, name, "theta.svg")) as f:
            check("<svg" in f.read(200), "%s: theta.svg is not a picture" % name)


def main():
    if len(sys.argv) < 5 or sys.argv[1] not in ("plan", "run"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, vurn, source, scratch = sys.argv[1:5]
    vurn, source = os.path.abspath(vurn), os.path.abspath(source)
    scratch = os.path.abspath(scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    if mode == "plan":
        plan(vurn, source, scratch)
    else:
        run_workflow(vurn, source, scratch, sys.argv[5:])
    print("%d failure(s)" % len(failures) if failures else "workflow %s: all checks passed" % mode)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
