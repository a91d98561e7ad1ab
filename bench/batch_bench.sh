#!/usr/bin/env bash
# Batch against single runs: 1000 samples over about 100 distinct genotypes of a 7-locus,
# 500-subject phenotype, with `velmora-cli batch` on 1 and 2 threads and with 1000 separate
# `velmora-cli run` calls. Each timing is the best of REPEAT runs (other work on the machine only
# ever makes a run slower). Also checks that the batch's risk texts equal those of `run`.
#   bench/batch_bench.sh [BUILD_DIR] [REPEAT]     (default: build/release, 3)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build/release}" && pwd)"
repeat="${2:-3}"
cli="$build/cli/velmora-cli"
make_cohort="$build/bench/make_cohort"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$make_cohort" --seed 20250505 --subjects 500 --loci 7 \
  --frequencies "$here/../examples/founders/nat2.txt" \
  --locus-names L1,L2,L3,L4,L5,L6,L7 --allele-names G/A,C/T,T/C,C/T,G/A,A/G,G/A \
  --mode RECESSIVE --target 0100100 --penetrance 0.05,0.35 --unknown-rate 0.02 \
  --description "batch benchmark" --out cohort.txt >/dev/null
printf 'bench\tcohort.txt\tcohort_estimates.txt\n' >control.txt

# 100 distinct genotypes: every code of the first locus with a spread of the others (unknowns
# included), then 1000 samples drawn from them in a fixed scrambled order.
awk 'BEGIN {
  n = 0
  for (g = 0; n < 100; ++g) {
    x = g * 2654435761 % 4294967296; s = ""
    for (k = 0; k < 7; ++k) { c = int(x / 4 ^ k) % 4; if (c == 3 && k % 3 != 0) c = 0; s = s "\t" c }
    if (!(s in seen)) { seen[s] = 1; genotype[n++] = s }
  }
  print "sample_id\tL1\tL2\tL3\tL4\tL5\tL6\tL7"
  for (i = 0; i < 1000; ++i) printf "S%04d%s\n", i, genotype[(i * 37 + int(i / 100)) % 100]
}' >sheet.tsv
distinct=$(tail -n +2 sheet.tsv | cut -f2- | sort -u | wc -l)

best() {  # best wall time in seconds of REPEAT runs of the command
  local best_time="" t
  for ((r = 0; r < repeat; ++r)); do
    local start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    t=$(echo "$(date +%s.%N) - $start" | bc -l)
    if [[ -z "$best_time" ]] || (($(echo "$t < $best_time" | bc -l))); then best_time=$t; fi
  done
  echo "$best_time"
}

single_runs() {
  tail -n +2 sheet.tsv | while IFS=$'\t' read -r id c1 c2 c3 c4 c5 c6 c7; do
    "$cli" run --control control.txt --phenotype bench --genotype "$c1,$c2,$c3,$c4,$c5,$c6,$c7" \
      --risk-out "runs/$id.txt" --population-out population.txt
  done
}

mkdir -p runs
batch=("$cli" batch --control control.txt --phenotype bench --samples sheet.tsv)
t1=$(best "${batch[@]}" --jobs 1 --out out1.tsv)
t2=$(best "${batch[@]}" --jobs 2 --out out2.tsv)
# With the 1000 risk texts as files, each written and synced like run --risk-out writes it.
tt=$(best "${batch[@]}" --jobs 2 --out out3.tsv --texts-dir texts)
ts=$(best single_runs)

cmp -s out1.tsv out2.tsv && cmp -s out1.tsv out3.tsv || { echo "FAIL: the tables differ"; exit 1; }
for f in runs/*.txt; do
  cmp -s "$f" "texts/$(basename "$f")" || { echo "FAIL: $f differs from the batch's text"; exit 1; }
done

echo "samples 1000, distinct genotypes $distinct, subjects 500, loci 7 (best of $repeat)"
printf 'batch --jobs 1 (table only) %8.3f s\n' "$t1"
printf 'batch --jobs 2 (table only) %8.3f s   speed-up from 1 to 2 threads: %.2fx\n' "$t2" "$(echo "$t1 / $t2" | bc -l)"
printf 'batch --jobs 2 with --texts-dir %8.3f s\n' "$tt"
printf '1000 x run (--risk-out) %8.3f s\n' "$ts"
printf 'ratio 1000 x run / batch: %.1f (--jobs 1), %.1f (--jobs 2), %.1f (--jobs 2 with texts)\n' \
  "$(echo "$ts / $t1" | bc -l)" "$(echo "$ts / $t2" | bc -l)" "$(echo "$ts / $tt" | bc -l)"
echo "risk texts of all 1000 runs equal the batch's; --jobs 1 and 2 give the same table"
