#!/usr/bin/env bash
# Time and peak memory of one whole calculation (velmora-cli run) against the share of unknown
# genotype codes: 16 loci, 5000 subjects, the same synthetic cohort at each rate. The diplotypes
# of each run are read from the refusal of a run with a limit of 1 byte (counted before anything
# large is allocated); each run then goes with the program's own limit (half the physical memory)
# or MEMORY_LIMIT.
#   bench/unknown_rate.sh [BUILD_DIR] [RATES] [MEMORY_LIMIT]
#   (default: build/release, "0 0.02 0.04 0.06 0.08 0.10 0.12 0.14 0.16 0.18 0.20")
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build/release}" && pwd)"
rates="${2:-0 0.02 0.04 0.06 0.08 0.10 0.12 0.14 0.16 0.18 0.20}"
limit=()
[[ -n ${3:-} ]] && limit=(--memory-limit "$3")
cli="$build/cli/velmora-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
genotype="$(printf '0,%.0s' {1..15})0"

printf '%-8s %12s %6s %9s %12s\n' "unknown" "diplotypes" "exit" "seconds" "peak MB"
for rate in $rates; do
  "$build/bench/make_cohort" --seed 20250601 --loci 16 --subjects 5000 --unknown-rate "$rate" \
    --out "$work/cohort.txt" >/dev/null
  diplotypes="$( ("$cli" run --data "$work/cohort.txt" --genotype "$genotype" --memory-limit 1 2>&1 || true) |
                sed -n 's/.*would hold \([0-9]*\) diplotypes.*/\1/p')"
  status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$cli" run --data "$work/cohort.txt" \
    --genotype "$genotype" "${limit[@]}" >/dev/null 2>"$work/err" || status=$?
  read -r seconds kb < <(tail -n 1 "$work/time")
  printf '%-8s %12s %6d %9.2f %12.0f\n' "$rate" "$diplotypes" "$status" "$seconds" "$((kb / 1024))"
done
