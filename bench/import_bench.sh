#!/usr/bin/env bash
# Import against the field's tools: 16 loci for SAMPLES samples from a VCF of SITES sites, side by
# side with bcftools extracting the same genotypes (`bcftools view ... | bcftools query`).
#   - plain VCF, loci by ID: the whole file is read (`bcftools view -i 'ID=@ids'`);
#   - bgzipped VCF with a tabix index, loci by region: only the region is fetched
#     (`bcftools view -r`).
# Each timing is the best of REPEAT runs (other work on the machine only ever makes a run slower);
# the ratio is velmora / bcftools (goal: 1 or less). Also checks that both read the same genotypes.
# The full size writes a 1.2 GB VCF and takes about 2.5 minutes on two cores.
#   bench/import_bench.sh [BUILD_DIR] [SAMPLES] [SITES] [REPEAT]  (default: build/release 100000 3000 1)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build/release}" && pwd)"
samples="${2:-100000}"
sites="${3:-3000}"
repeat="${4:-1}"
cli="$build/cli/velmora-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build/bench/make_vcf" --seed 5 --samples "$samples" --sites "$sites" --missing-rate 0.01 \
  --unphenotyped-every 0 --strangers 0 --out cohort.vcf --phenotypes ph.tsv
bgzip -c cohort.vcf >cohort.vcf.gz
tabix -p vcf cohort.vcf.gz
# 16 named sites spread over chromosome 1 (every site of make_vcf but every fifth has an ID), and
# a region of chromosome 1 holding 16 sites.
awk -v half=$((sites / 2)) 'BEGIN {
  for (i = 0; i < half; ++i) if (i % 5 != 4) named[n++] = i
  for (k = 0; k < 16; ++k) print "rs" 7000 + named[int(k * n / 16)]
}' >ids.txt
loci=$(paste -sd, ids.txt)
region="1:1000-2500"

best() {  # best wall time in seconds of REPEAT runs of the command
  local best_time="" t
  for ((r = 0; r < repeat; ++r)); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [[ -z "$best_time" ]] || (($(echo "$t < $best_time" | bc -l))); then best_time=$t; fi
  done
  printf '%.3f' "$best_time"
}

import() { "$cli" import --phenotypes ph.tsv --model GENOTYPE --target 1 --description bench "$@"; }
bcftools_ids() { bcftools view -i 'ID=@ids.txt' cohort.vcf | bcftools query -f '%ID[\t%GT]\n' >"$1"; }
bcftools_region() { bcftools view -r "$region" cohort.vcf.gz | bcftools query -f '%ID[\t%GT]\n' >"$1"; }

# The same genotypes: codes of the data file against the GT strings of bcftools query.
check() {  # data file, query output
  python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1]).read().split("\n")
loci = int(data[1].split("\t")[0])
subjects = [line.split("\t")[2:] for line in data[2 + loci:-2]]
for k, line in enumerate(open(sys.argv[2])):
    calls = line.rstrip("\n").split("\t")[1:]
    for s, call in enumerate(calls):
        alleles = call.replace("|", "/").split("/")
        code = "3" if "." in alleles else str(alleles.count("1"))
        if subjects[s][k] != code:
            sys.exit(f"locus {k + 1}, subject {s + 1}: {subjects[s][k]} against {call}")
PY
}

import --vcf cohort.vcf --loci "$loci" --out by_id.txt 2>/dev/null
bcftools_ids by_id.query
check by_id.txt by_id.query
import --vcf cohort.vcf.gz --region "$region" --out by_region.txt 2>/dev/null
bcftools_region by_region.query
check by_region.txt by_region.query

echo "$samples samples, $sites sites, 16 loci; best of $repeat; seconds"
printf '%-34s %9s %9s %7s\n' case velmora bcftools ratio
row() {
  printf '%-34s %9s %9s %7.2f\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
}
v=$(best import --vcf cohort.vcf --loci "$loci" --out a.txt)
b=$(best bcftools_ids q.txt)
row "plain VCF, by ID (whole file)" "$v" "$b"
v=$(best import --vcf cohort.vcf.gz --region "$region" --out a.txt)
b=$(best bcftools_region q.txt)
row "bgzipped + tabix, by region" "$v" "$b"
