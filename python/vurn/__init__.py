"""Theta and F = 1/(1+theta) of a Dirichlet-multinomial composite likelihood
of allele counts, as the command line vurn estimates them, to the same bits.

    import vurn
    r = vurn.estimate("study.gen", per_locus=True)
    r.theta, r.F, r.per_locus      # numbers, and a pandas DataFrame

`x` is a data file's path (any format vurn reads), a pandas DataFrame of
counts (columns population, locus, allele and count), or a mapping from
population to an array of allele counts of shape (loci, alleles).
"""

from collections.abc import Mapping
from dataclasses import dataclass, field
import math
import os
from typing import List, Optional

import numpy as np
import pandas as pd

from . import _vurn

__all__ = ["ReadError", "Result", "estimate", "per_locus", "pairwise", "jackknife",
           "bootstrap", "windows"]
__version__ = "2.0"


class ReadError(ValueError):
    """The data could not be read: `message` says why, `place` where
    ("FILE:LINE:COLUMN", "FILE", or for counts in memory "NAME, row N")."""

    def __init__(self, message, place):
        super().__init__(f"{place}: {message}")
        self.message = message
        self.place = place


@dataclass
class Result:
    """One estimate and the tables asked for, as the command line gives them."""
    file: str
    populations: int
    loci: int
    individuals: Optional[int]  # None for counts given as such (not known)
    theta: float  # NaN when not estimated (see status)
    se: float
    F: float
    status: str   # estimated, above-interval, ...
    message: Optional[str]
    se_jackknife: Optional[float] = None  # with jackknife=True
    ci_low: Optional[float] = None        # with bootstrap=N
    ci_high: Optional[float] = None
    estimates: pd.DataFrame = None  # the command line's estimates table, one row
    per_locus: Optional[pd.DataFrame] = None
    pairwise: Optional[pd.DataFrame] = None
    pairwise_F: Optional[pd.DataFrame] = None  # F of each pair, populations by populations
    windows: Optional[pd.DataFrame] = None
    notes: List[str] = field(default_factory=list)


_DTYPES = {"text": object, "integer": "Int64", "number": "float64"}


def _frame(table):
    columns = table["columns"]
    rows = table["rows"]
    data = {}
    for k, (name, kind) in enumerate(zip(columns, table["types"])):
        values = [row[k] for row in rows]
        if kind == "number":
            data[name] = np.array([math.nan if v is None else v for v in values], dtype="float64")
        elif kind == "integer":
            data[name] = (np.array(values, dtype="int64") if None not in values
                          else pd.array(values, dtype="Int64"))
        else:
            data[name] = pd.array(values, dtype=object) if values else np.array([], dtype=object)
    return pd.DataFrame(data, columns=columns)


def _matrix(pairs, names):
    """F of each pair of populations as a symmetric matrix, NaN on the
    diagonal and where a pair has no estimate."""
    m = pd.DataFrame(np.full((len(names), len(names)), math.nan), index=names, columns=names)
    for p1, p2, F in zip(pairs["population1"], pairs["population2"], pairs["F"]):
        m.loc[p1, p2] = F
        m.loc[p2, p1] = F
    return m


def _layout(v):
    if v is None:
        return -1
    return int(v)


def _statistics(per_locus, pairwise, jackknife, bootstrap, seed, level):
    if not 0 <= int(bootstrap or 0) <= 2147483647:
        raise ValueError(f"bootstrap must be from 0 to 2147483647 samples, not {bootstrap}")
    if not 0 <= int(seed) < 2**64:
        raise ValueError(f"seed must be from 0 to 18446744073709551615, not {seed}")
    if not 0 <= float(level) <= 1:
        raise ValueError(f"level must be from 0 to 1, not {level}")
    return (bool(per_locus), bool(pairwise), bool(jackknife), int(bootstrap or 0), int(seed),
            float(level))


def _count_rows(x, name):
    missing = [c for c in ("population", "locus", "allele", "count") if c not in x.columns]
    if missing:
        raise ValueError("the counts have no column " + ", ".join(missing) +
                         ": they need population, locus, allele and count")

    def names(column):
        return ["" if pd.isna(v) else str(v) for v in x[column]]

    # Counts that are not numbers are missing (NaN), which the reader refuses.
    counts = pd.to_numeric(x["count"].astype(object), errors="coerce").astype("float64").to_numpy()
    return (name, names("population"), names("locus"), names("allele"), counts.tolist())


def estimate(x, *, per_locus=False, pairwise=False, jackknife=False, bootstrap=0, seed=1,
             level=0.95, window=None, format="auto", popmap=None, region=None, threads=0,
             label=None, popdata=None, popflag=None, locdata=None, phenotype=None,
             extracols=None, markernames=None, onerowperind=None, ploidy=None, missing="-9",
             loci=None, name=None):
    """Estimates theta of `x` and the statistics asked for.

    x: a path; a DataFrame with columns population, locus, allele and count;
    or a mapping from population name to an array of shape (loci, alleles)
    of allele counts (loci named by `loci`, by default 0, 1, ...; alleles
    named by their column 0, 1, ...).
    The reading options are the command line's (a path only): format, popmap,
    region, threads, and the STRUCTURE layout (label, popdata, popflag,
    locdata, phenotype, extracols, markernames, onerowperind, ploidy: 0 or 1,
    None to tell from the content; missing: the missing allele's code).
    window: SIZE or (SIZE, STEP), for a VCF or BCF file.
    name: how the results name counts in memory (the column file).
    Raises ReadError when the data cannot be read.
    """
    stats = _statistics(per_locus, pairwise, jackknife, bootstrap, seed, level)
    if isinstance(x, (str, os.PathLike)):
        size, step = 0, 0
        if window is not None:
            size, step = (window, window) if np.isscalar(window) else tuple(window)
            if not (0 < int(size) and 0 < int(step)):
                raise ValueError(f"window size and step must be positive, not {window}")
        layout = [_layout(v) for v in (label, popdata, popflag, locdata, phenotype, extracols,
                                       markernames, onerowperind, ploidy)]
        d = _vurn.analyse_path(os.fspath(x), format or "auto", popmap or "", region or "",
                               int(threads), layout, str(missing), *stats, int(size), int(step))
    elif window is not None:
        raise ValueError("window needs the positions of a VCF or BCF file")
    elif isinstance(x, pd.DataFrame):
        d = _vurn.analyse_rows(*_count_rows(x, name or "counts"), *stats)
    elif isinstance(x, Mapping):
        populations = [str(p) for p in x]
        arrays = [np.ascontiguousarray(np.asarray(a, dtype="float64")) for a in x.values()]
        for p, a in zip(populations, arrays):
            if a.ndim != 2:
                raise ValueError(f"the counts of population {p} have shape {a.shape}, "
                                 "not (loci, alleles)")
        nloci = arrays[0].shape[0] if arrays else 0
        loci = [str(l) for l in (range(nloci) if loci is None else loci)]
        d = _vurn.analyse_arrays(name or "counts", populations, arrays, loci, *stats)
    else:
        raise TypeError("x must be a path, a DataFrame of counts or a mapping from population "
                        f"to an array of counts, not {type(x).__name__}")
    if not d["read"]:
        raise ReadError(d["message"], d["place"])
    estimates = _frame(d["estimates"])
    row = estimates.iloc[0]

    def value(column):
        return None if column not in estimates.columns else float(row[column])

    r = Result(file=row["file"], populations=int(row["populations"]), loci=int(row["loci"]),
               individuals=None if pd.isna(row["individuals"]) else int(row["individuals"]),
               theta=float(row["theta"]),
               se=float(row["se"]), F=float(row["F"]), status=row["status"],
               message=row["message"], se_jackknife=value("se_jackknife"),
               ci_low=value("ci_low"), ci_high=value("ci_high"), estimates=estimates,
               notes=list(d["notes"]))
    if per_locus:
        r.per_locus = _frame(d["per_locus"])
    if pairwise:
        r.pairwise = _frame(d["pairwise"])
        r.pairwise_F = _matrix(r.pairwise, list(d["population_names"]))
    if window is not None:
        r.windows = _frame(d["windows"])
        if d["message"] and not len(r.windows):
            raise ValueError(d["message"])
    return r


def per_locus(x, **options):
    """Theta of each locus alone: the command line's per-locus table."""
    return estimate(x, per_locus=True, **options).per_locus


def pairwise(x, **options):
    """Theta of each pair of populations from those two alone: the table, and
    the matrix of F."""
    r = estimate(x, pairwise=True, **options)
    return r.pairwise, r.pairwise_F


def jackknife(x, **options):
    """The estimates with the delete-one-locus jackknife standard error."""
    return estimate(x, jackknife=True, **options).estimates


def bootstrap(x, n=1000, seed=1, level=0.95, **options):
    """The estimates with the percentile interval of n bootstrap samples."""
    return estimate(x, bootstrap=n, seed=seed, level=level, **options).estimates


def windows(x, size, step=None, **options):
    """Theta in windows of `size` positions every `step` along each
    chromosome of a VCF or BCF file: the command line's windows table."""
    return estimate(x, window=(size, step or size), **options).windows
