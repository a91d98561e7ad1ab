#!/usr/bin/env bash
# A haplotype scan against one calculation: `velmora-cli scan --model all` of a 16-locus x
# 5000-subject and a 10-locus x 20000-subject synthetic cohort (1 % unknown codes), on 1 and 2
# threads, against one `velmora-cli run` of the same data file, as a ratio, with the number of
# candidates and tests. Each timing is the best of REPEAT runs (other work on the machine only
# ever makes a run slower). Also checks that both thread counts give the same table.
#   bench/scan_bench.sh [BUILD_DIR] [REPEAT] [MIN_FREQUENCY]   (default: build/release, 3, 0.01)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build/release}" && pwd)"
repeat="${2:-3}"
min_frequency="${3:-0.01}"
cli="$build/cli/velmora-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

best() {  # best wall time in seconds of REPEAT runs of the command
  local best_time="" t
  for ((r = 0; r < repeat; ++r)); do
    local start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t=$(echo "$(date +%s.%N) - $start" | bc -l)
    if [[ -z "$best_time" ]] || (($(echo "$t < $best_time" | bc -l))); then best_time=$t; fi
  done
  echo "$best_time"
}

bench() {  # LOCI SUBJECTS SEED
  local loci=$1 subjects=$2 seed=$3
  "$build/bench/make_cohort" --seed "$seed" --loci "$loci" --subjects "$subjects" \
    --unknown-rate 0.01 --out cohort.txt >/dev/null
  local genotype
  genotype="$(printf '0,%.0s' $(seq 2 "$loci"))0"
  local scan=("$cli" scan --data cohort.txt --model all --min-frequency "$min_frequency")
  local t_run t1 t2
  t_run=$(best "$cli" run --data cohort.txt --genotype "$genotype")
  t1=$(best "${scan[@]}" --jobs 1 --out scan1.tsv)
  t2=$(best "${scan[@]}" --jobs 2 --out scan2.tsv)
  cmp -s scan1.tsv scan2.tsv || { echo "FAIL: --jobs 1 and 2 give different tables"; exit 1; }
  local tests candidates
  tests=$(($(wc -l <scan1.tsv) - 1))
  candidates=$((tests / 3))
  printf '%2d loci x %5d subjects: %d candidates (frequency >= %s), %d tests\n' \
    "$loci" "$subjects" "$candidates" "$min_frequency" "$tests"
  printf '  run %8.3f s   scan --jobs 1 %8.3f s (%.1f runs)   scan --jobs 2 %8.3f s (%.1f runs)\n' \
    "$t_run" "$t1" "$(echo "$t1 / $t_run" | bc -l)" "$t2" "$(echo "$t2 / $t_run" | bc -l)"
}

echo "best of $repeat; ratios are the scan's time over one run's"
bench 16 5000 20250601
bench 10 20000 20250602
