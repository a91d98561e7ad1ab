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

source "$here/batch_common.sh"
distinct=$(tail -n +2 sheet.tsv | cut -f2- | sort -u | wc -l)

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
