# The module against the command line on the same data, to the bit; counts
# from DataFrames and arrays; faults as exceptions.
import math
import os
import re

import numpy as np
import pandas as pd
import pytest

import vurn
from conftest import REPO, bits, cli_tables, expect_same, write_counts

ALL = dict(per_locus=True, pairwise=True, jackknife=True, bootstrap=60, seed=7, level=0.9)
ALL_ARGS = ["--per-locus", "--pairwise", "--jackknife", "--bootstrap", "60", "--seed", "7",
            "--level", "0.9"]

FILES = sorted(str(p.relative_to(REPO)) for p in (REPO / "examples").glob("*.nex")) + [
    "tests/data/nexus/small.nex", "tests/data/nexus/generated_study.nex",
    "tests/data/genepop/small.gen", "tests/data/fstat/small.dat",
    "tests/data/structure/small.str", "tests/data/counts/small.tsv"]


def expect_result_like_cli(r, tables):
    expect_same(tables["estimates"], r.estimates)
    for name in ("per_locus", "pairwise", "windows"):
        if name in tables:
            expect_same(tables[name], getattr(r, name))


@pytest.mark.parametrize("path", FILES)
def test_every_statistic_of_a_file_has_the_command_lines_bits(path, monkeypatch):
    monkeypatch.chdir(REPO)
    r = vurn.estimate(path, **ALL)
    expect_result_like_cli(r, cli_tables([*ALL_ARGS, path]))
    # The fields are the estimates table's first row.
    row = r.estimates.iloc[0]
    for field in ("theta", "se", "F", "se_jackknife", "ci_low", "ci_high"):
        value = getattr(r, field)
        assert (math.isnan(value) and math.isnan(row[field])) or value == row[field]
    assert (r.file, r.status) == (path, row["status"])


@pytest.mark.parametrize("args,options", [
    (["--window", "1000", "--popmap", "tests/data/vcf/windows.popmap", "tests/data/vcf/windows.vcf"],
     dict(window=1000, popmap="tests/data/vcf/windows.popmap")),
    (["--window", "2500:1000", "--popmap", "tests/data/vcf/windows.popmap",
      "tests/data/vcf/windows.vcf"],
     dict(window=(2500, 1000), popmap="tests/data/vcf/windows.popmap")),
    (["--region", "chr1:1-200", "--popmap", "tests/data/vcf/small.popmap",
      "tests/data/vcf/small.vcf.gz"],
     dict(region="chr1:1-200", popmap="tests/data/vcf/small.popmap")),
    (["--format", "vcf", "tests/data/vcf/small_sites.vcf"], dict(format="vcf")),
    (["--label", "1", "--popdata", "1", "--missing", "-9", "tests/data/structure/small.str"],
     dict(label=1, popdata=1, missing="-9")),
], ids=["windows", "windows-step", "region", "sites-only", "structure-layout"])
def test_read_options_and_windows_are_the_command_lines(args, options, monkeypatch):
    monkeypatch.chdir(REPO)
    path = args[-1]
    r = vurn.estimate(path, **options)
    expect_result_like_cli(r, cli_tables(args))
    if "window" in options:
        assert len(r.windows) > 0
        size, step = (options["window"],) * 2 if np.isscalar(options["window"]) else options["window"]
        assert vurn.windows(path, size, step, popmap=options["popmap"]).equals(r.windows)


def test_the_statistics_functions_return_the_tables_of_estimate():
    path = str(REPO / "examples/diploid_study.nex")
    r = vurn.estimate(path, **ALL)
    assert vurn.per_locus(path).equals(r.per_locus)
    table, matrix = vurn.pairwise(path)
    assert table.equals(r.pairwise)
    assert list(matrix.index) == list(matrix.columns) == ["pop1", "pop2", "pop3", "pop4", "pop5"]
    assert matrix.loc["pop2", "pop5"] == matrix.loc["pop5", "pop2"] == \
        r.pairwise.query("population1 == 'pop2' and population2 == 'pop5'")["F"].item()
    assert np.isnan(np.diag(matrix.to_numpy())).all()
    assert vurn.jackknife(path)["se_jackknife"].item() == r.se_jackknife
    b = vurn.bootstrap(path, 60, seed=7, level=0.9)
    assert (b["ci_low"].item(), b["ci_high"].item()) == (r.ci_low, r.ci_high)


def genind_like_counts():
    """Counts of 3 populations at 4 loci, with alleles absent from some
    populations and one row of 0 copies."""
    rng = np.random.default_rng(3)
    rows = []
    for p in ("north", "south", "east"):
        for l in ("L1", "L2", "L3", "L4"):
            for a in (100, 102, 104):
                rows.append((p, l, a, int(rng.integers(0, 7))))
    rows.append(("north", "L1", 106, 0))
    return pd.DataFrame(rows, columns=["population", "locus", "allele", "count"])


def test_a_dataframe_of_counts_is_its_count_table(tmp_path):
    counts = genind_like_counts()
    path = write_counts(counts, tmp_path / "counts.tsv")
    r = vurn.estimate(counts, name=str(path), **ALL)
    expect_result_like_cli(r, cli_tables([*ALL_ARGS, "--format", "counts", path]))
    zeros = int((counts["count"] == 0).sum())
    assert zeros > 1 and r.notes == [f"{zeros} rows with a count of 0 skipped"]
    # Other columns are ignored, as the reader ignores them, and counts as
    # floats are the same counts.
    wider = counts.assign(extra="x", count=counts["count"].astype(float))
    assert vurn.estimate(wider, name=str(path), **ALL).estimates.equals(r.estimates)
    categories = counts.astype({"population": "category", "count": "category"})
    assert vurn.estimate(categories, name=str(path), **ALL).estimates.equals(r.estimates)


def test_arrays_per_population_are_their_count_table(tmp_path):
    rng = np.random.default_rng(5)
    arrays = {p: rng.integers(0, 9, size=(6, 3)) for p in ("a", "b", "c", "d")}
    arrays["b"][2] = 0  # no copies of locus 2 in b
    # The same counts as rows: population, locus (row), allele (column).
    rows = [(p, str(l), str(j), int(a[l, j])) for p, a in arrays.items()
            for l in range(a.shape[0]) for j in range(a.shape[1])]
    path = write_counts(pd.DataFrame(rows, columns=["population", "locus", "allele", "count"]),
                        tmp_path / "arrays.tsv")
    r = vurn.estimate(arrays, name=str(path), **ALL)
    expect_result_like_cli(r, cli_tables([*ALL_ARGS, "--format", "counts", path]))
    assert (r.populations, r.loci) == (4, 6)
    assert list(r.per_locus["locus"]) == [str(l) for l in range(6)]
    named = vurn.estimate(arrays, loci=[f"snp{i}" for i in range(6)], name=str(path))
    assert list(vurn.per_locus(arrays, loci=[f"snp{i}" for i in range(6)])["locus"]) == \
        [f"snp{i}" for i in range(6)]
    assert bits(named.theta) == bits(r.theta)


@pytest.mark.parametrize("data,message,place", [
    (pd.DataFrame({"population": ["p", "p", "q"], "locus": ["l"] * 3, "allele": ["a", "b", "a"],
                   "count": [1, 2.5, 3]}), "the count 2.5 is not a whole number", "counts, row 2"),
    (pd.DataFrame({"population": ["p", "q"], "locus": ["l"] * 2, "allele": ["a", "a"],
                   "count": [1, None]}), "the count NA is not a whole number", "counts, row 2"),
    (pd.DataFrame({"population": ["p", "q"], "locus": ["l"] * 2, "allele": ["a", "a"],
                   "count": [1, -2]}), "the count -2 is negative", "counts, row 2"),
    (pd.DataFrame({"population": ["p", "q"], "locus": ["l"] * 2, "allele": ["a", "a"],
                   "count": [1, 0]}), "population q has no copies at any locus", "counts, row 2"),
    ({"p": np.array([[1, 2], [3, 4]]), "q": np.array([[1, -1], [0, 2]])},
     "the count -1 is negative", "counts, row 6"),
], ids=["fraction", "missing", "negative", "empty-population", "array-negative"])
def test_counts_that_cannot_be_read_raise_the_readers_words(data, message, place):
    with pytest.raises(vurn.ReadError) as e:
        vurn.estimate(data)
    assert (e.value.message, e.value.place) == (message, place)
    assert isinstance(e.value, ValueError)
    assert str(e.value) == f"{place}: {message}"


@pytest.mark.parametrize("text,options", [
    ("#NEXUS\nbegin vurndata;\n", {}),
    ("population\tlocus\tallele\tcount\np\tl\ta\tx\n", dict(format="counts")),
    ("not a known format\n", {}),
], ids=["nexus-truncated", "count-not-a-number", "unknown-format"])
def test_files_that_cannot_be_read_raise_the_command_lines_message(text, options, tmp_path,
                                                                  monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "bad").write_text(text)
    with pytest.raises(vurn.ReadError) as e:
        vurn.estimate("bad", **options)
    args = ["--format", options["format"]] if options else []
    row = cli_tables([*args, "bad"], cwd=tmp_path)["estimates"].iloc[0]
    assert (row["status"], row["message"]) == ("unreadable", e.value.message)
    assert e.value.place.startswith("bad")


@pytest.mark.parametrize("call,words", [
    (lambda: vurn.estimate(str(REPO / "examples/diploid.nex"), window=100),
     "needs the positions of a VCF or BCF file"),
    (lambda: vurn.estimate(str(REPO / "examples/diploid.nex"), level=1.5), "level must be"),
    (lambda: vurn.estimate(str(REPO / "examples/diploid.nex"), bootstrap=-1), "bootstrap must be"),
    (lambda: vurn.estimate(str(REPO / "examples/diploid.nex"), format="xml"), "format must be"),
    (lambda: vurn.estimate(pd.DataFrame({"population": ["p"], "count": [1]})),
     "no column locus, allele"),
    (lambda: vurn.estimate({"p": np.zeros(3)}), "not (loci, alleles)"),
    (lambda: vurn.estimate({"p": np.ones((2, 2)), "q": np.ones((3, 2))}), "have 3 loci"),
    (lambda: vurn.estimate(3), "must be a path"),
])
def test_wrong_arguments_are_refused(call, words):
    with pytest.raises((ValueError, TypeError), match=re.escape(words)):
        call()


def python_examples_of_readme():
    text = (REPO / "README.md").read_text()
    section = text.split("## Python", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"```python\n(.*?)```", section, re.S)


def test_the_readmes_python_examples_run_as_written(monkeypatch, capsys):
    examples = python_examples_of_readme()
    assert examples
    monkeypatch.chdir(REPO)
    for code in examples:
        exec(compile(code, "README.md", "exec"), {})
    assert "estimated" in capsys.readouterr().out
