#!/usr/bin/env bash
# Benchmarks VURN on two large generated data files and prints, for each, how
# long the whole program takes (the file name and "quit" typed on standard
# input) beside `wc -l` on the same file, the share of the run spent
# estimating, and the peak memory.  Then the Google Benchmark figures for the
# reader and one score evaluation.
#
#   bench/run.sh [--runs N] [--check] [--small] [--no-gbench] [--sweep]
#
#   --runs N      timed runs per file; medians are shown (default 5)
#   --check       also compute each estimate with the plain loops and compare
#                 the result lines byte for byte (slow on the 1 GB file), and
#                 read each file on one core and compare the records
#   --small       only the 40 MB diploid file
#   --no-gbench   skip the Google Benchmark programs
#   --sweep       instead of the two files, the shapes of data that change
#                 the work: populations close or far apart, 2 to 49 alleles,
#                 haploid written together or apart, diploid, missing data,
#                 long labels, few populations with millions of copies; eight
#                 at about 40 MB and two at about 1 GB (with --small, the 40 MB
#                 ones only), then the worst ratio and the worst share
#
# Builds what it needs in build-bench/ (Release) and writes the data files to
# build-bench/data/ (about 1 GB; kept for the next run).  Needs cmake, g++,
# libbenchmark-dev and /usr/bin/time (Debian package "time").
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
check=0
small=0
gbench=1
sweep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --check) check=1; shift ;;
    --small) small=1; shift ;;
    --no-gbench) gbench=0; shift ;;
    --sweep) sweep=1; shift ;;
    *) echo "usage: bench/run.sh [--runs N] [--check] [--small] [--no-gbench] [--sweep]" >&2; exit 2 ;;
  esac
done

if [ ! -x /usr/bin/time ]; then
  echo "bench/run.sh needs /usr/bin/time: install the Debian package \"time\"" >&2
  echo "(apt-get install time)" >&2
  exit 1
fi

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVURN_BENCH=ON -DVURN_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target vurn make_data vurn_phases vurn_bench >/dev/null

data="$build/data"
mkdir -p "$data"
# name | generator arguments
files=("diploid_40MB|--ploidy diploid --pops 99 --loci 99 --individuals 1000 --alleles 8 --missing 0.02 --seed 1")
if [ "$small" = 0 ]; then
  files+=("haploid_1GB|--ploidy haploid --pops 99 --loci 99 --individuals 94000 --alleles 8 --missing 0.02 --seed 2")
fi
if [ "$sweep" = 1 ]; then
  # name | generator arguments; each about 40 MB, the last two about 1 GB.
  files=(
    "far_dip_8|--ploidy diploid --pops 99 --loci 99 --individuals 1000 --alleles 8 --missing 0.02 --seed 1"
    "close_dip_2-12|--ploidy diploid --pops 99 --loci 99 --individuals 1000 --alleles 2:12 --theta 20 --missing 0.02 --seed 3"
    "close_hap_2-12|--ploidy haploid --pops 99 --loci 99 --individuals 3800 --alleles 2:12 --theta 20 --missing 0.02 --seed 4"
    "close_apart_2-12|--ploidy haploid-apart --pops 99 --loci 99 --individuals 2000 --alleles 2:12 --theta 20 --missing 0.02 --seed 5"
    "close_dip_49|--ploidy diploid --pops 99 --loci 99 --individuals 1000 --alleles 49 --theta 5 --missing 0.02 --seed 6"
    "missing_30pc|--ploidy diploid --pops 99 --loci 99 --individuals 1000 --alleles 2:12 --theta 20 --missing 0.3 --seed 7"
    "labels_60|--ploidy diploid --pops 99 --loci 20 --individuals 2850 --alleles 2:12 --theta 20 --label 60 --missing 0.02 --seed 8"
    "2pops_1locus|--ploidy haploid --pops 2 --loci 1 --individuals 1700000 --alleles 2:12 --theta 20 --missing 0.02 --seed 9"
  )
  if [ "$small" = 0 ]; then
    files+=(
      "far_hap_1GB|--ploidy haploid --pops 99 --loci 99 --individuals 94000 --alleles 8 --missing 0.02 --seed 2"
      "8pops_10M_1GB|--ploidy haploid --pops 8 --loci 1 --individuals 10000000 --alleles 2:12 --theta 20 --missing 0.02 --seed 10"
    )
  fi
fi
summary=()

now_ns() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '\n%-16s %9s %9s %10s %7s %10s %7s %9s\n' \
  file size "wc -l" "whole run" ratio estimate share "peak mem"
for entry in "${files[@]}"; do
  name="${entry%%|*}"
  args="${entry#*|}"
  file="$data/$name.nex"
  # Regenerate when the arguments or the generator changed.
  stamp="$file.args"
  if [ ! -f "$file" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$args" ] ||
     [ "$build/make_data" -nt "$file" ]; then
    # shellcheck disable=SC2086
    "$build/make_data" $args "$file"
    echo "$args" > "$stamp"
  fi
  bytes=$(stat -c %s "$file")
  cat "$file" > /dev/null  # warm the page cache
  wc -l "$file" > /dev/null

  wc_t=() run_t=() est_t=() mem_k=()
  expected=""
  for ((i = 0; i < runs; i++)); do
    t0=$(now_ns); wc -l "$file" > /dev/null; t1=$(now_ns)
    wc_t+=("$(( t1 - t0 ))")

    t0=$(now_ns)
    printf '%s\nquit\n' "$file" |
      /usr/bin/time -v -o "$data/time.txt" "$build/vurn" > "$data/out.txt" 2> "$data/err.txt" || true
    t1=$(now_ns)
    run_t+=("$(( t1 - t0 ))")
    mem_k+=("$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$data/time.txt")")
    result=$(grep -o 'Estimate of theta: .*' "$data/out.txt" || true)
    if [ -z "$result" ]; then
      echo "no estimate from vurn on $file:" >&2
      cat "$data/out.txt" "$data/err.txt" >&2
      exit 1
    fi
    [ -z "$expected" ] && expected="$result"
    if [ "$result" != "$expected" ]; then
      echo "vurn printed different results on the same file: $expected / $result" >&2
      exit 1
    fi

    "$build/vurn_phases" "$file" > "$data/phases.txt"
    est_t+=("$(awk '/^estimate / { print $2 * 1e9 }' "$data/phases.txt")")
    phase_result=$(grep -o 'Estimate of theta: .*' "$data/phases.txt")
    if [ "$phase_result" != "$result" ]; then
      echo "vurn_phases and vurn disagree: $phase_result / $result" >&2
      exit 1
    fi
  done

  wc_s=$(printf '%s\n' "${wc_t[@]}" | median | awk '{ printf "%.4f", $1 / 1e9 }')
  run_s=$(printf '%s\n' "${run_t[@]}" | median | awk '{ printf "%.4f", $1 / 1e9 }')
  est_s=$(printf '%s\n' "${est_t[@]}" | median | awk '{ printf "%.4f", $1 / 1e9 }')
  mem_m=$(printf '%s\n' "${mem_k[@]}" | sort -g | tail -1 | awk '{ printf "%.1f MB", $1 / 1024 }')
  ratio=$(awk -v a="$run_s" -v b="$wc_s" 'BEGIN { printf "%.1fx", a / b }')
  share=$(awk -v a="$est_s" -v b="$run_s" 'BEGIN { printf "%.0f%%", 100 * a / b }')
  size=$(awk -v b="$bytes" 'BEGIN { printf "%.0f MB", b / 1e6 }')
  printf '%-16s %9s %8ss %9ss %7s %9ss %7s %9s\n' \
    "$name" "$size" "$wc_s" "$run_s" "$ratio" "$est_s" "$share" "$mem_m"
  echo "                 result: $result"
  summary+=("$name $(awk -v a="$run_s" -v b="$wc_s" 'BEGIN { print a / b }') $(awk -v a="$est_s" -v b="$run_s" 'BEGIN { print 100 * a / b }') $mem_m")

  if [ "$check" = 1 ]; then
    parts=$(awk '/^record / { print $2 }' "$data/phases.txt")
    one=$("$build/vurn_phases" --one-reader "$file" | awk '/^record / { print $2 }')
    if [ "$one" = "$parts" ]; then
      echo "              one core reads the same record ($one)"
    else
      echo "              one core reads another record: $one against $parts  -- DIFFERENT" >&2
      exit 1
    fi
    plain=$(  "$build/vurn_phases" --plain "$file" | grep -o 'Estimate of theta: .*')
    if [ "$plain" = "$result" ]; then
      echo "              the plain loops print the same result"
    else
      echo "              the plain loops print: $plain  -- DIFFERENT" >&2
      exit 1
    fi
  fi
done
echo "(medians of $runs runs; whole run = vurn with the file name and \"quit\" on"
echo " standard input; estimate = tables, search and standard error, timed inside"
echo " a separate run of the same code; share = estimate / whole run;"
echo " peak mem = maximum resident set size of vurn, from /usr/bin/time -v)"
if [ "$sweep" = 1 ]; then
  printf '%s\n' "${summary[@]}" | sort -k2 -g | tail -1 |
    awk '{ printf "worst ratio to wc -l: %s, %.1fx\n", $1, $2 }'
  printf '%s\n' "${summary[@]}" | sort -k3 -g | tail -1 |
    awk '{ printf "worst estimating share: %s, %.0f%%\n", $1, $3 }'
  printf '%s\n' "${summary[@]}" | sort -k4 -g | tail -1 |
    awk '{ printf "most memory: %s, %s MB\n", $1, $4 }'
fi

if [ "$gbench" = 1 ]; then
  echo
  "$build/vurn_bench" --benchmark_min_time=0.5 2>&1 | grep -E '^(BM_|Benchmark|-)'
fi
