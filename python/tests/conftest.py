# What every test of the module shares: the repository's data files, and the
# command line run on the same data for comparison.
import io
import os
import pathlib
import subprocess
import tempfile

import numpy as np
import pandas as pd
import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]


def cli_tables(args, cwd=REPO):
    """The command line's tables for `args`, by name (estimates, per_locus,
    pairwise, windows), each as text cells exactly as written.  Every
    comparison with the command line goes through here, so that a change of
    its output needs one change of the tests."""
    binary = os.environ.get("VURN_BIN")
    if not binary:
        pytest.skip("VURN_BIN does not name the command line vurn")
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([binary, "-o", folder + "/", *map(str, args)], cwd=cwd,
                       capture_output=True, text=True)
        tables = {}
        for name in ("estimates", "per_locus", "pairwise", "windows"):
            path = os.path.join(folder, name + ".tsv")
            if os.path.exists(path):
                tables[name] = pd.read_csv(path, sep="\t", dtype=str, keep_default_na=False)
    return tables


def bits(x):
    return np.float64(x).tobytes()


def expect_same(cli, frame):
    """The binding's DataFrame holds the command line's table: the same
    columns (in any order), rows, texts and integers, and numbers to the bit
    (the command line writes the shortest text that reads back as the
    double; an empty field is NaN or None)."""
    assert sorted(cli.columns) == sorted(frame.columns)
    assert len(cli) == len(frame)
    for column in cli.columns:
        for i, (text, value) in enumerate(zip(cli[column], frame[column])):
            where = f"{column} of row {i}"
            if text == "":
                assert value is None or pd.isna(value), where
            elif frame[column].dtype == np.float64:
                assert bits(float(text)) == bits(value), f"{where}: {text} != {value!r}"
            elif pd.api.types.is_integer_dtype(frame[column].dtype):
                assert int(text) == int(value), where
            else:
                assert text == value, where


def write_counts(frame, path):
    """A DataFrame of counts as the count table file the command line reads."""
    frame.to_csv(path, sep="\t", index=False, columns=["population", "locus", "allele", "count"])
    return path
