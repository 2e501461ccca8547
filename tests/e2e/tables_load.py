#!/usr/bin/env python3
"""Runs the man page's examples as written, then checks that every table the
command line writes loads in one call: TSV with pandas.read_csv(sep="\\t")
and R's read.delim, JSON with json.load.

Usage: tables_load.py VURN SOURCE_DIR

The examples run in a scratch folder that holds links to the source tree's
examples/ and tests/, with VURN's folder first on PATH; a block's output, when
it shows one, must match what the commands print (standard output and
standard error together) line for line.  The dialogue's example, which needs
a person at the prompt, is left out.
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import pandas


def groff_text(line):
    """The text a reader sees of one line of the man page's source."""
    line = re.sub(r"\\f[BIRP]", "", line)
    for esc, ch in (("\\-", "-"), ("\\(aq", "'"), ("\\(rs", "\\"), ("\\(dq", '"')):
        line = line.replace(esc, ch)
    return line


def examples(man_page):
    """(command, expected output or None) for each command of EXAMPLES."""
    text = open(man_page, encoding="utf-8").read()
    section = text[text.index(".SH EXAMPLES"):text.index(".SH NOTES")]
    found = []
    for block in re.findall(r"^\.nf\n(.*?)^\.fi\n", section, re.M | re.S):
        lines = [groff_text(l) for l in block.splitlines()]
        i = 0
        while i < len(lines):
            assert lines[i].startswith("$ "), lines[i]
            command = lines[i][2:]
            i += 1
            while i < len(lines) and lines[i].startswith("    "):
                command += "\n" + lines[i]
                i += 1
            out = []
            while i < len(lines) and not lines[i].startswith("$ "):
                out.append(lines[i])
                i += 1
            found.append((command, out))
    return found


def run_examples(vurn, source, scratch):
    env = dict(os.environ)
    env["PATH"] = os.path.dirname(os.path.abspath(vurn)) + ":/usr/bin:/bin"
    for name in ("examples", "tests"):
        os.symlink(os.path.join(source, name), os.path.join(scratch, name))
    failures = []
    ran = 0
    for command, expected in examples(os.path.join(source, "docs", "vurn.1")):
        if command == "vurn":
            continue  # the dialogue: a person answers its prompts
        got = subprocess.run(["bash", "-o", "pipefail", "-c", "{ " + command + "\n} 2>&1"], cwd=scratch,
                             env=env, capture_output=True, text=True)
        ran += 1
        lines = got.stdout.splitlines()
        if expected and lines != expected:
            failures.append("$ %s\nexpected:\n%s\ngot:\n%s" % (command, "\n".join(expected),
                                                              got.stdout))
        if not expected and got.returncode != 0:
            failures.append("$ %s\nexit status %d:\n%s" % (command, got.returncode, got.stdout))
    return ran, failures


# Columns that hold numbers in every table, when they hold anything.
NUMERIC = {"populations", "loci", "individuals", "theta", "se", "F", "se_jackknife", "ci_low",
           "ci_high", "start", "end", "sites", "population1_index", "population2_index"}


def check_tables(scratch):
    """Loads every table written in `scratch`; returns the problems."""
    problems = []
    tsv = sorted(glob.glob(os.path.join(scratch, "**", "*.tsv"), recursive=True))
    tsv = [f for f in tsv if "/examples/" not in f and "/tests/" not in f]
    shapes = {}
    for f in tsv:
        frame = pandas.read_csv(f, sep="\t")
        shapes[f] = frame.shape
        for column in frame.columns:
            if column in NUMERIC and len(frame[column].dropna()) and \
                    frame[column].dtype.kind not in "if":
                problems.append("%s: pandas reads %s as %s" % (f, column, frame[column].dtype))
    # R reads them all in one go: one line per file, rows and columns and
    # the numeric columns it found.
    script = ("for (f in commandArgs(TRUE)) { x <- read.delim(f); "
              "num <- names(x)[sapply(x, function(c) is.numeric(c) && !all(is.na(c)))]; "
              "cat(f, nrow(x), ncol(x), paste(num, collapse=','), '\\n', sep='\\t') }")
    r = subprocess.run(["Rscript", "-e", script] + tsv, capture_output=True, text=True)
    if r.returncode != 0:
        problems.append("R: " + r.stderr)
    for line in r.stdout.splitlines():
        f, rows, cols, num = line.split("\t")[:4]
        if (int(rows), int(cols)) != shapes[f]:
            problems.append("%s: R reads %s x %s, pandas %s" % (f, rows, cols, shapes[f]))
        frame = pandas.read_csv(f, sep="\t")
        want = [c for c in frame.columns if c in NUMERIC and len(frame[c].dropna())]
        if sorted(want) != sorted(n for n in num.split(",") if n):
            problems.append("%s: R's numeric columns %s, expected %s" % (f, num, want))
    for f in glob.glob(os.path.join(scratch, "**", "*.json"), recursive=True):
        with open(f) as j:
            value = json.load(j)
        if not isinstance(value, (list, dict)):
            problems.append("%s: neither an array nor an object" % f)
    return len(tsv), problems


def main():
    vurn, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    scratch = tempfile.mkdtemp(prefix="vurn_tables_")
    try:
        ran, failures = run_examples(vurn, source, scratch)
        # Every table of every statistic, in each format that has files.
        vcf = os.path.join(source, "tests/data/vcf")
        runs = [
            ["-o", "all", "-l", "-p", "-j", "-b", "50", "-w", "100k", "--popmap",
             vcf + "/windows.popmap", vcf + "/windows.vcf"],
            ["-O", "j", "-o", "json/", "-l", "-p", "-j", "-b", "50",
             os.path.join(source, "examples/diploid_study.nex"), "missing.gen"],
            ["-O", "s", "-j", "-b", "20", os.path.join(source, "examples/haploid_study.nex"),
             "missing.gen"],
            ["-O", "j", "-w", "1M", "--popmap", vcf + "/windows.popmap", vcf + "/windows.vcf"],
        ]
        os.mkdir(os.path.join(scratch, "json"))
        for i, args in enumerate(runs):
            got = subprocess.run([vurn] + args, cwd=scratch, capture_output=True)
            if i >= 2:
                ext = "tsv" if "s" in args else "json"
                with open(os.path.join(scratch, "stdout%d.%s" % (i, ext)), "wb") as f:
                    f.write(got.stdout)
        loaded, problems = check_tables(scratch)
        for p in failures + problems:
            print(p, file=sys.stderr)
        print("%d examples run, %d TSV files loaded by pandas and R" % (ran, loaded))
        return 1 if failures or problems or loaded < 10 else 0
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    sys.exit(main())
