#!/bin/sh
# Makes the summaries of this folder again, with the vurn given (after a
# change of the summary format): run from the top of the source tree as
#   tests/data/vsum/make.sh build/vurn
# genome.vcf.gz is tests/data/vcf/genome.vcf bgzipped, with its tabix index.
set -e
vurn=$1
vcf=tests/data/vcf
out=tests/data/vsum
# Each chromosome of genome.vcf.gz on its own, in blocks of 10,000 positions.
"$vurn" summarize --popmap $vcf/genome.popmap -r chr1 --block 10k $vcf/genome.vcf.gz -o $out/genome_chr1.vsum
"$vurn" summarize --popmap $vcf/genome.popmap -r chr2 --block 10k $vcf/genome.vcf.gz -o $out/genome_chr2.vsum
# chr2 again in blocks of 20,000 positions, which do not merge with the others.
"$vurn" summarize --popmap $vcf/genome.popmap -r chr2 --block 20k $vcf/genome.vcf.gz -o $out/genome_chr2_20k.vsum
# deletion.vcf.gz in two regions that tile chr1 by position: the deletion
# at 98 reaching into the second is held by the first alone.
"$vurn" summarize --popmap $vcf/small.popmap -r chr1:1-100 --regions-overlap pos --block 100 $vcf/deletion.vcf.gz -o $out/deletion_1.vsum
"$vurn" summarize --popmap $vcf/small.popmap -r chr1:101-1000 --regions-overlap pos --block 100 $vcf/deletion.vcf.gz -o $out/deletion_2.vsum
# genome_chr2.vsum with one byte of its payload changed (its checksum kept),
# and cut short after 1,000 bytes.
python3 - $out <<'PY'
import sys
out = sys.argv[1]
data = bytearray(open(out + "/genome_chr2.vsum", "rb").read())
data[100] ^= 0x01
open(out + "/damaged.vsum", "wb").write(data)
open(out + "/cut.vsum", "wb").write(data[:1000])
PY
