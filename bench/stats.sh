#!/usr/bin/env bash
# Benchmarks the statistics beside the one number, as ratios to runs of the
# same build in the same go: on the 40 MB diploid study, `--bootstrap 1000`,
# `--pairwise` and `--jackknife` against one plain estimate of the file;
# on a generated VCF (100,000 sites, 500 samples, 20 populations), `--window`
# against reading and estimating the file without it.
#
#   bench/stats.sh [--runs N]      (medians of N runs; default 3)
#
# Builds vurn and make_data in build-bench/ (Release) and keeps the data in
# build-bench/data/.  Needs cmake, g++, python3 and /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
if [ "${1:-}" = --runs ]; then runs="$2"; fi
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVURN_BENCH=ON -DVURN_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target vurn make_data >/dev/null
data="$build/data"
mkdir -p "$data"
study="$data/stats_diploid_40MB.nex"
[ -s "$study" ] || "$build/make_data" --ploidy diploid --pops 99 --loci 99 --individuals 1000 \
  --alleles 8 --missing 0.02 --seed 1 "$study"
vcf="$data/stats_s100000_n500_p20.vcf"
map="$data/stats_s100000_n500_p20.map"
[ -s "$vcf" ] || python3 bench/make_vcf.py --sites 100000 --samples 500 --pops 20 --map "$map" >"$vcf"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Median wall time in seconds of vurn with the given arguments.
timed() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e" "$build/vurn" "$@" 2>&1 >/dev/null | tail -1
  done | median
}
printf '%-34s %9s %7s\n' run seconds ratio
row() { printf '%-34s %9.2f %7.2f\n' "$1" "$2" "$(awk -v a="$2" -v b="$3" 'BEGIN { print a / b }')"; }
plain=$(timed "$study")
row "40 MB study: plain" "$plain" "$plain"
for opt in "--bootstrap 1000" "--pairwise" "--jackknife"; do
  # shellcheck disable=SC2086
  t=$(timed $opt "$study")
  row "40 MB study: $opt" "$t" "$plain"
done
read=$(timed --popmap "$map" "$vcf")
row "VCF: plain" "$read" "$read"
for opt in "--window 100000" "--window 10000" "--window 100000:50000"; do
  # shellcheck disable=SC2086
  t=$(timed $opt --popmap "$map" "$vcf")
  row "VCF: $opt" "$t" "$read"
done
