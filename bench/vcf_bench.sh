#!/usr/bin/env bash
# Benchmarks the VCF reader against bcftools on one generated bgzipped VCF:
# the whole of `vurn --tsv --popmap map.tsv file.vcf.gz` beside
# `bcftools +fill-tags file.vcf.gz -Ou -- -S map.tsv -t AC,AN`, which reads
# the same genotypes and counts the same alleles per population.  Prints
# the median wall and CPU time of each over the runs (the file warm in the
# page cache), their ratios, and the peak memory of each from
# /usr/bin/time; vurn is also timed with --threads 2.  Before timing,
# checks that vurn's estimate for the file equals its estimate for the
# sites-only file that bcftools' AC_/AN_ counts make of it.
#
#   bench/vcf_bench.sh [--runs N] [--sites N] [--samples N] [--pops N]
#
#   --runs N      timed runs of each program; medians are shown (default 3)
#   --sites N     sites in the file (default 100000)
#   --samples N   samples (default 500)
#   --pops N      populations (default 20)
#
# Builds vurn in build-bench-vcf/ (Release) unless VURN names a binary, and
# keeps the data in build-bench-vcf/data/ for the next run.  Needs cmake,
# g++, python3, bcftools, bgzip and tabix (Debian packages bcftools and
# tabix) and /usr/bin/time (package time).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
sites=100000
samples=500
pops=20
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --sites) sites="$2"; shift 2 ;;
    --samples) samples="$2"; shift 2 ;;
    --pops) pops="$2"; shift 2 ;;
    *) echo "usage: bench/vcf_bench.sh [--runs N] [--sites N] [--samples N] [--pops N]" >&2; exit 2 ;;
  esac
done

for tool in bcftools bgzip tabix python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench/vcf_bench.sh needs $tool (apt-get install bcftools tabix time)" >&2
    exit 1
  fi
done

build=build-bench-vcf
if [ -z "${VURN:-}" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVURN_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target vurn >/dev/null
  VURN="$build/vurn"
fi

data="$build/data"
mkdir -p "$data"
name="s${sites}_n${samples}_p${pops}"
vcf="$data/$name.vcf.gz"
map="$data/$name.map.tsv"
if [ ! -s "$vcf.tbi" ]; then
  echo "generating $vcf ..." >&2
  python3 bench/make_vcf.py --sites "$sites" --samples "$samples" --pops "$pops" --map "$map" \
    | bgzip > "$vcf.tmp"
  mv "$vcf.tmp" "$vcf"
  tabix -f -p vcf "$vcf"
fi

# The same counts through bcftools, as a sites-only file: vurn must give
# the same estimate from it as from the genotypes.  Theta must match to the
# bit; se and F only to 12 digits, since a sites-only file numbers alleles
# REF first where genotypes number them by first appearance, and the sums
# behind se then run in another order.
sitesOnly="$data/$name.sites.vcf.gz"
if [ ! -s "$sitesOnly" ]; then
  bcftools +fill-tags "$vcf" -Ou -- -S "$map" -t AC,AN | bcftools view -G -Oz -o "$sitesOnly"
fi
fromGenotypes=$("$VURN" --tsv --popmap "$map" "$vcf" | tail -1 | cut -f2,3,5-8)
fromCounts=$("$VURN" --tsv "$sitesOnly" | tail -1 | cut -f2,3,5-8)
if ! awk -F'\t' -v a="$fromGenotypes" -v b="$fromCounts" 'BEGIN {
    split(a, x, "\t"); split(b, y, "\t")
    if (x[1] != y[1] || x[2] != y[2] || x[3] != y[3] || x[6] != y[6] || x[6] != "estimated") exit 1
    for (i = 4; i <= 5; i++) { d = x[i] - y[i]; if (d < 0) d = -d; if (d > 1e-12 * x[i]) exit 1 }
  }'; then
  echo "vurn's row from the genotypes differs from its row from bcftools' counts:" >&2
  echo "  genotypes: $fromGenotypes" >&2
  echo "  counts:    $fromCounts" >&2
  exit 1
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# One run of the command in "$@", output thrown away: prints its wall
# seconds, CPU seconds (user + system) and peak resident MiB.  CPU time is
# shown beside wall time since it hardly moves when other work shares the
# machine.
measure() {
  local out
  out=$(mktemp)
  /usr/bin/time -f '%e %U %S %M' -o "$out" "$@" >/dev/null 2>&1
  awk '{ printf "%.2f %.2f %.1f\n", $1, $2 + $3, $4 / 1024 }' "$out"
  rm -f "$out"
}

cat "$vcf" > /dev/null  # warm the page cache
declare -A wall cpu peak
labels=("vurn --tsv --popmap" "vurn --tsv --popmap --threads 2" "bcftools +fill-tags -Ou -t AC,AN")
# Runs command k of the labels above through measure.
measure_command() {
  case "$1" in
    0) measure "$VURN" --tsv --popmap "$map" "$vcf" ;;
    1) measure "$VURN" --tsv --popmap "$map" --threads 2 "$vcf" ;;
    2) measure bcftools +fill-tags "$vcf" -Ou -- -S "$map" -t AC,AN ;;
  esac
}
for ((i = 0; i < runs; i++)); do
  for k in 0 1 2; do
    read -r w c m < <(measure_command "$k")
    wall[$k]+="$w "
    cpu[$k]+="$c "
    peak[$k]=$(awk -v a="${peak[$k]:-0}" -v b="$m" 'BEGIN { print (b > a) ? b : a }')
  done
done
med() { printf '%s\n' $1 | median; }

size=$(stat -c %s "$vcf")
printf '\n%s: %d sites, %d samples, %d populations, %.1f MiB bgzipped\n' \
  "$vcf" "$sites" "$samples" "$pops" "$(awk -v s="$size" 'BEGIN { print s / 1048576 }')"
printf 'estimate (same from the genotypes and from bcftools AC/AN): %s\n' "$fromGenotypes"
printf '\n%-36s %12s %12s %10s\n' "median of $runs runs" "wall s" "CPU s" "peak MiB"
for k in 0 1 2; do
  printf '%-36s %12s %12s %10s\n' "${labels[$k]}" "$(med "${wall[$k]}")" "$(med "${cpu[$k]}")" "${peak[$k]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '\nratio vurn / bcftools: wall %s, CPU %s\n' \
  "$(ratio "$(med "${wall[0]}")" "$(med "${wall[2]}")")" "$(ratio "$(med "${cpu[0]}")" "$(med "${cpu[2]}")")"
printf 'wall seconds of each run: vurn %s| --threads 2 %s| bcftools %s\n' "${wall[0]}" "${wall[1]}" "${wall[2]}"
