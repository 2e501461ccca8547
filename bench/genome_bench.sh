#!/usr/bin/env bash
# The genome-scale benchmark: generates a whole-genome-like bgzipped VCF (and
# a BCF of it), then measures, in one run, vurn against the tools users run
# on such files, and prints the ratios.
#
#   bench/genome_bench.sh [--sites N] [--samples N] [--pops N] [--runs N]
#                         [--steps LIST] [--data DIR] [--small]
#
#   --sites N     sites of the large file (default 2000000); the small file
#                 of step a has a hundredth of them
#   --samples N   diploid samples (default 500)
#   --pops N      populations (default 25)
#   --runs N      timed runs of each command; medians shown (default 3)
#   --steps LIST  which measures, a comma list of the letters below (default
#                 all of them)
#   --data DIR    where the generated files are kept for the next run
#                 (default build-bench-genome/data)
#   --small       a smoke test: 4000 sites, 60 samples, 6 populations, one
#                 run, blocks of 10k (what CI runs; well under a minute)
#
# The measures (wall and CPU seconds, peak resident memory from
# /usr/bin/time -f %M):
#   a  peak memory of the whole run (`vurn --window --block --bootstrap`) on
#      the small and the large file, and their ratio
#   b  the whole run on .vcf.gz against `plink2 --vcf --pheno --fst POP
#      method=wc` (all pairs), and `vurn --pairwise` against plink2
#   c  the whole run against `bcftools view -Ou -o /dev/null`
#   d  the whole run against `bcftools +fill-tags -- -S POPMAP -t AC,AN` and
#      `vcftools --weir-fst-pop` over every population
#   e  the whole run on the BCF against bcftools +fill-tags on it
#   f  summaries: the size of one chromosome's .vsum, and the time to merge
#      about 100 .vsum (regions of whole blocks) and estimate
# A measure the program cannot run yet (no --block, no summarize) says so
# and is left out.
#
# vurn runs with --threads set to the cores the process may use; plink2
# takes them by itself.  Builds vurn and the generator make_genome_vcf in
# build-bench-genome/ (Release, -DVURN_BENCH=ON) unless VURN and
# MAKE_GENOME_VCF name binaries.  Needs bgzip, tabix, bcftools, plink2,
# vcftools and /usr/bin/time (Debian packages tabix, bcftools, plink2,
# vcftools, time).
set -euo pipefail
cd "$(dirname "$0")/.."

sites=2000000
samples=500
pops=25
runs=3
steps=a,b,c,d,e,f
data=build-bench-genome/data
block=1M
window=2M
replicates=200
small=0
usage() {
  echo "usage: bench/genome_bench.sh [--sites N] [--samples N] [--pops N] [--runs N] [--steps a,b,c,d,e,f] [--data DIR] [--small]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --sites) sites="$2"; shift 2 ;;
    --samples) samples="$2"; shift 2 ;;
    --pops) pops="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --steps) steps="$2"; shift 2 ;;
    --data) data="$2"; shift 2 ;;
    --small) small=1; sites=4000; samples=60; pops=6; runs=1; block=10k; window=20k
      replicates=20; shift ;;
    *) usage ;;
  esac
done
[ $# -eq 0 ] || usage
step() { [[ ",$steps," == *",$1,"* ]]; }

for tool in bgzip tabix bcftools plink2 vcftools python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench/genome_bench.sh needs $tool (apt-get install tabix bcftools plink2 vcftools time)" >&2
    exit 1
  fi
done

build=build-bench-genome
if [ -z "${VURN:-}" ] || [ -z "${MAKE_GENOME_VCF:-}" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVURN_TESTS=OFF -DVURN_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target vurn make_genome_vcf >/dev/null
  VURN=${VURN:-$build/vurn}
  MAKE_GENOME_VCF=${MAKE_GENOME_VCF:-$build/make_genome_vcf}
fi
cores=$(nproc)

# What this vurn can do: blocks and summaries came with genome-scale work.
has_block=0 has_summarize=0
"$VURN" --help 2>/dev/null | grep -q -- '--block' && has_block=1
"$VURN" --help 2>/dev/null | grep -q 'summarize' && has_summarize=1
run_options=(--window "$window" --bootstrap "$replicates" --seed 1)
if [ $has_block = 1 ]; then
  run_options+=(--block "$block")
else
  echo "note: this vurn has no --block: the whole run resamples single sites" >&2
fi

# The files of one size: VCF, its index, BCF, popmap, plink2's phenotype
# file and one sample list per population for vcftools; made once.
mkdir -p "$data"
make_files() {  # sites -> sets the prefix in $prefix
  local n=$1
  prefix="$data/s${n}_n${samples}_p${pops}"
  if [ ! -s "$prefix.vcf.gz.tbi" ]; then
    echo "generating $prefix.vcf.gz ..." >&2
    "$MAKE_GENOME_VCF" --sites "$n" --samples "$samples" --pops "$pops" --dp \
      --map "$prefix.map.tsv" | bgzip -@2 >"$prefix.vcf.gz.tmp"
    mv "$prefix.vcf.gz.tmp" "$prefix.vcf.gz"
    tabix -f -p vcf "$prefix.vcf.gz"
  fi
  if [ ! -s "$prefix.bcf.csi" ]; then
    bcftools view --threads 2 -Ob -o "$prefix.bcf.tmp" "$prefix.vcf.gz"
    mv "$prefix.bcf.tmp" "$prefix.bcf"
    bcftools index -f -c "$prefix.bcf"
  fi
  if [ ! -s "$prefix.pheno" ]; then
    { printf '#IID\tPOP\n'; cat "$prefix.map.tsv"; } >"$prefix.pheno"
    rm -rf "$prefix.pops" && mkdir -p "$prefix.pops"
    awk -F'\t' -v d="$prefix.pops" '{ print $1 > (d "/" $2 ".txt") }' "$prefix.map.tsv"
  fi
}

small_sites=$((sites / 100))
[ $small_sites -ge 1 ] || small_sites=1
if step a; then
  make_files "$small_sites"
  smallPrefix=$prefix
fi
make_files "$sites"
large=$prefix
vcf=$large.vcf.gz
map=$large.map.tsv

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# One run of the command in "$@", its output thrown away: prints its wall
# seconds, CPU seconds (user + system) and peak resident MiB.  A command
# that fails stops the benchmark with its error output.
measure() {
  local out=$scratch/time.txt
  if ! /usr/bin/time -f '%e %U %S %M' -o "$out" "$@" >/dev/null 2>"$scratch/stderr.txt"; then
    echo "failed: $*" >&2
    cat "$scratch/stderr.txt" >&2
    exit 1
  fi
  awk '{ printf "%.3f %.3f %.1f\n", $1, $2 + $3, $4 / 1024 }' "$out"
}

# The commands, by label; each measured $runs times.
declare -A command
labels=()
add() { labels+=("$1"); command[$1]=$2; }
whole="$VURN --threads $cores ${run_options[*]} --popmap"
step a && add "vurn whole run, $small_sites sites" "$whole $smallPrefix.map.tsv -o $scratch/small $smallPrefix.vcf.gz"
add "vurn whole run, $sites sites" "$whole $map -o $scratch/large $vcf"
if step b; then
  add "plink2 --fst POP method=wc" "plink2 --vcf $vcf --pheno $large.pheno --fst POP method=wc --out $scratch/plink"
  add "vurn --pairwise" "$VURN --threads $cores --pairwise --popmap $map -o $scratch/pairwise $vcf"
fi
step c && add "bcftools view -Ou" "bcftools view -Ou -o /dev/null $vcf"
if step d; then
  add "bcftools +fill-tags -t AC,AN" "bcftools +fill-tags $vcf -Ou -o /dev/null -- -S $map -t AC,AN"
  add "vcftools --weir-fst-pop (all)" "vcftools --gzvcf $vcf $(for f in "$large".pops/*.txt; do printf -- '--weir-fst-pop %s ' "$f"; done)--out $scratch/vcftools"
fi
if step e; then
  add "vurn whole run, BCF" "$whole $map -o $scratch/bcf $large.bcf"
  add "bcftools +fill-tags, BCF" "bcftools +fill-tags $large.bcf -Ou -o /dev/null -- -S $map -t AC,AN"
fi

cat "$vcf" "$large.bcf" >/dev/null  # warm the page cache
declare -A wall cpu peak
for ((i = 0; i < runs; i++)); do
  for label in "${labels[@]}"; do
    # shellcheck disable=SC2086 # each command is words without spaces in them
    w=
    read -r w c m < <(measure ${command[$label]}) || true
    [ -n "${w:-}" ] || exit 1
    wall[$label]+="$w "
    cpu[$label]+="$c "
    peak[$label]=$(awk -v a="${peak[$label]:-0}" -v b="$m" 'BEGIN { print (b > a) ? b : a }')
  done
done
med() { printf '%s\n' $1 | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }

size=$(stat -c %s "$vcf")
printf '\n%s: %d sites, %d samples, %d populations, %.1f MiB bgzipped; %d cores\n' \
  "$vcf" "$sites" "$samples" "$pops" "$(awk -v s="$size" 'BEGIN { print s / 1048576 }')" "$cores"
printf 'whole run: vurn --threads %d %s\n' "$cores" "${run_options[*]}"
printf '\n%-40s %10s %10s %10s\n' "median of $runs runs" "wall s" "CPU s" "peak MiB"
for label in "${labels[@]}"; do
  printf '%-40s %10s %10s %10s\n' "$label" "$(med "${wall[$label]}")" "$(med "${cpu[$label]}")" "${peak[$label]}"
done

echo "ratios are vurn's time over the other's: below 1, vurn is the faster"
W() { med "${wall[$1]}"; }
C() { med "${cpu[$1]}"; }
big="vurn whole run, $sites sites"
echo
if step a; then
  printf '(a) peak memory, %d sites / %d sites: %s (%s MiB / %s MiB)\n' "$sites" "$small_sites" \
    "$(ratio "${peak[$big]}" "${peak["vurn whole run, $small_sites sites"]}")" \
    "${peak[$big]}" "${peak["vurn whole run, $small_sites sites"]}"
fi
# A ratio of vurn's time to another tool's, wall and CPU.
show() { printf '%s: wall %s, CPU %s\n' "$1" "$(ratio "$(W "$2")" "$(W "$3")")" "$(ratio "$(C "$2")" "$(C "$3")")"; }
if step b; then
  show "(b) whole run / plink2 --fst" "$big" "plink2 --fst POP method=wc"
  show "(b) --pairwise / plink2 --fst" "vurn --pairwise" "plink2 --fst POP method=wc"
fi
step c && show "(c) whole run / bcftools view" "$big" "bcftools view -Ou"
if step d; then
  show "(d) whole run / bcftools +fill-tags" "$big" "bcftools +fill-tags -t AC,AN"
  show "(d) whole run / vcftools --weir-fst-pop" "$big" "vcftools --weir-fst-pop (all)"
fi
step e && show "(e) BCF: whole run / bcftools +fill-tags" "vurn whole run, BCF" "bcftools +fill-tags, BCF"

if step f; then
  if [ $has_summarize = 0 ] || [ $has_block = 0 ]; then
    echo "(f) summaries: this vurn has no summarize command or no --block; left out"
  else
    # One chromosome's summary, then about 100 parts of whole blocks, each
    # summarized alone, merged and estimated in one run.
    summarize() {  # its warnings (loci of one allele) kept unless it fails
      "$VURN" summarize --threads "$cores" --popmap "$map" --block "$block" "$@" \
        2>"$scratch/summarize.txt" || { cat "$scratch/summarize.txt" >&2; exit 1; }
    }
    summarize -r chr1 -o "$scratch/chr1.vsum" "$vcf"
    mkdir -p "$scratch/parts"
    block_positions=$(python3 -c "import sys; sys.path.insert(0, 'workflow'); import vurn_parts; print(vurn_parts.parse_size('$block', 'block'))")
    total=$(bcftools index -s "$vcf" | awk '{ t += $2 } END { print t }')
    region=$(((total / 100 + block_positions / 2) / block_positions * block_positions))
    [ "$region" -ge "$block_positions" ] || region=$block_positions
    python3 workflow/vurn_parts.py "$vcf" --block "$block" --region-size "$region" >"$scratch/parts.tsv"
    # (The generated sites are all SNPs, so no record reaches over a
    # region's edge: vurn reads each region through the index.)
    while IFS=$'\t' read -r name part; do
      if [ -z "$(bcftools view -H -r "$part" "$vcf" | head -n 1)" ]; then
        continue  # a region past the chromosome's last site
      fi
      summarize -r "$part" -o "$scratch/parts/$name.vsum" "$vcf"
    done <"$scratch/parts.tsv"
    count=$(ls "$scratch"/parts/*.vsum | wc -l)
    merged=() plain=()
    for ((i = 0; i < runs; i++)); do
      w=
      read -r w c m < <(measure "$VURN" --threads "$cores" -o "$scratch/plain" \
        "$scratch"/parts/*.vsum) || true
      [ -n "${w:-}" ] || exit 1
      plain+=("$w")
      w=
      read -r w c m < <(measure "$VURN" --threads "$cores" "${run_options[@]}" \
        -o "$scratch/merged" "$scratch"/parts/*.vsum) || true
      [ -n "${w:-}" ] || exit 1
      merged+=("$w")
    done
    # The merged tables are those of the whole file (but the file column,
    # and the summary a warning in the message column names).
    same() { cut -f2- "$1" | sed 's/warning: [^;]*\.vsum: /warning: /g'; }
    for t in estimates windows; do
      if ! cmp -s <(same "$scratch/merged.$t.tsv") <(same "$scratch/large.$t.tsv"); then
        echo "(f) the merged summaries' $t differ from the whole file's" >&2
        exit 1
      fi
    done
    printf '(f) chr1 summary: %.1f KiB (%s sites); merging %d summaries: %s s wall (median) for the estimate alone, %s s with the whole run'"'"'s options, peak %s MiB\n' \
      "$(awk -v s="$(stat -c %s "$scratch/chr1.vsum")" 'BEGIN { print s / 1024 }')" \
      "$(bcftools index -s "$vcf" | awk '$1 == "chr1" { print $3 }')" "$count" \
      "$(printf '%s\n' "${plain[@]}" | median)" "$(printf '%s\n' "${merged[@]}" | median)" "$m"
  fi
fi
