#!/usr/bin/env bash
# The standard estimator's whole run against the default's on the 16-locus x 5000-subject cohort
# of run_side_by_side.sh, with 1 % and with 12 % unknown codes. First the EM steps and maxima of
# both (estimator_steps, no timing: the counts do not depend on the load); then, with PAIRS > 0,
# `velmora-cli run` with the default and with --estimator standard alternately PAIRS times on one
# core, and the wall and CPU medians of each with standard / default. Time on a quiet machine only.
#   bench/estimator_bench.sh [BUILD_DIR] [PAIRS]   (default: build/release 0)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build/release}"
pairs="${2:-0}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for rate in 0.01 0.12; do
  data="$work/cohort_16x5000_$rate.txt"
  "$build/bench/make_cohort" --loci 16 --subjects 5000 --unknown-rate "$rate" --seed 3 \
    --drift 3,400,0.04,0.99 --out "$data"
  "$build/bench/estimator_steps" "$data"
  ((pairs > 0)) || continue
  genotype="$(awk -F'\t' '$1 ~ /^S[0-9]/ { $1 = ""; $2 = ""; print; exit }' OFS=, "$data" | sed 's/^,,//')"
  echo "load before: $(uptime)"
  TIMEFORMAT='%3R %3U %3S'
  for ((i = 0; i < pairs; ++i)); do
    for estimator in default standard; do
      { time taskset -c 0 "$build/cli/velmora-cli" run --data "$data" --genotype "$genotype" \
          --estimator "$estimator" >/dev/null 2>&1; } 2>&1 |
        awk -v e="$estimator" '{ print e, $1, $2 + $3 }' >>"$work/times_$rate"
    done
  done
  echo "load after:  $(uptime)"
  for estimator in default standard; do
    for column in 2 3; do
      awk -v e="$estimator" -v c="$column" '$1 == e { print $c }' "$work/times_$rate" | sort -n |
        awk '{ v[NR] = $1 } END { printf "%s ", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
    done
  done | awk -v rate="$rate" '{ printf "unknown %s: median wall / cpu s: default %s / %s, standard %s / %s; standard / default %.2f / %.2f\n", rate, $1, $2, $3, $4, $3 / $1, $4 / $2 }'
done
