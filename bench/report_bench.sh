#!/usr/bin/env bash
# Reports against none: 1000 samples over about 100 distinct genotypes of a 7-locus, 500-subject
# phenotype (the inputs of batch_bench.sh), `velmora-cli batch --jobs 2` with and without
# `--reports`, and the ratio of the two. Each timing is the best of REPEAT runs (other work on
# the machine only ever makes a run slower). Also checks that the table is the same either way.
#   bench/report_bench.sh [BUILD_DIR] [REPEAT]     (default: build/release, 3; needs velmora-report)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build/release}" && pwd)"
repeat="${2:-3}"
cli="$build/cli/velmora-cli"
make_cohort="$build/bench/make_cohort"
[[ -x "$build/cli/velmora-report" ]] || { echo "velmora-report is not built in $build"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

source "$here/batch_common.sh"

# Each run writes its reports anew.
with_reports() {
  rm -rf reports
  "$@" --out with_reports.tsv --reports reports
}

batch=("$cli" batch --control control.txt --phenotype bench --samples sheet.tsv --jobs 2)
t0=$(best "${batch[@]}" --out plain.tsv)
tr=$(best with_reports "${batch[@]}")
cmp -s plain.tsv with_reports.tsv || { echo "FAIL: the tables differ"; exit 1; }
written=$(find reports -name '*.pdf' | wc -l)
[[ $written -eq 1000 ]] || { echo "FAIL: $written reports written, not 1000"; exit 1; }

echo "samples 1000, subjects 500, loci 7, batch --jobs 2 (best of $repeat)"
printf 'without reports %8.3f s\n' "$t0"
printf 'with 1000 reports %8.3f s (%s KiB of PDF)\n' "$tr" "$(du -sk reports | cut -f1)"
printf 'ratio with / without: %.2f\n' "$(echo "$tr / $t0" | bc -l)"
