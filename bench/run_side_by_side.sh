#!/usr/bin/env bash
# The whole calculation of two commits side by side: `velmora-cli run` on a 16-locus x
# 5000-subject synthetic cohort (the shape of engine_bench's 16x5000: founders drifted from three
# ancestors, 1 % unknown codes, some 400 EM steps), OLD and NEW alternately PAIRS times, on one
# core (taskset -c 0) and on two (taskset -c 0,1). Prints the load before and after, and per core
# count the wall and CPU (user + system) medians of each, and NEW / OLD of the medians. The two
# programs' texts must be equal byte for byte, or the script stops. Each commit is built once
# (release, no window) from `git archive` under WORK_DIR (default build/side_by_side).
# Measure on a quiet machine: nothing else running, the load below 1. UNKNOWN_RATE (default 0.01)
# sets the share of unknown codes: at 0.12 the cohort has some 5 million diplotypes.
#   [UNKNOWN_RATE=0.12] bench/run_side_by_side.sh [OLD] [NEW] [PAIRS]   (default: eb4d191 HEAD 15)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(git -C "$here" rev-parse --show-toplevel)"
old="$(git -C "$repo" rev-parse --short "${1:-eb4d191}")"
new="$(git -C "$repo" rev-parse --short "${2:-HEAD}")"
pairs="${3:-15}"
work="${WORK_DIR:-$repo/build/side_by_side}"

# The build folder of a commit, built when it is not there yet.
build_of() {
  local commit="$1" source="$work/$1/source" build="$work/$1/build"
  if [[ ! -x $build/cli/velmora-cli ]]; then
    rm -rf "$source" && mkdir -p "$source"
    git -C "$repo" archive "$commit" | tar -x -C "$source"
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_GUI=OFF \
      -DVELMORA_BENCH=OFF "${launcher[@]}" >"$work/$commit/configure.log"
    cmake --build "$build" -j2 --target velmora-cli make_cohort >"$work/$commit/build.log"
  fi
  echo "$build"
}

old_build="$(build_of "$old")"
new_build="$(build_of "$new")"
unknown_rate="${UNKNOWN_RATE:-0.01}"
data="$work/cohort_16x5000_$unknown_rate.txt"
"$new_build/bench/make_cohort" --loci 16 --subjects 5000 --unknown-rate "$unknown_rate" --seed 3 \
  --drift 3,400,0.04,0.99 --out "$data"
# The first subject's codes, keyed in.
genotype="$(awk -F'\t' '$1 ~ /^S[0-9]/ { $1 = ""; $2 = ""; print; exit }' OFS=, "$data" | sed 's/^,,//')"
times="$(mktemp)"
out_old="$(mktemp)"
out_new="$(mktemp)"
trap 'rm -f "$times" "$out_old" "$out_new"' EXIT

echo "load before: $(uptime)"
TIMEFORMAT='%3R %3U %3S'
for ((i = 0; i < pairs; ++i)); do
  for cores in 0 0,1; do
    # Alternate which side goes first, so that neither always follows the other.
    sides=(old new)
    ((i % 2)) && sides=(new old)
    for side in "${sides[@]}"; do
      build="$old_build" out="$out_old"
      [[ $side == new ]] && build="$new_build" out="$out_new"
      { time taskset -c "$cores" "$build/cli/velmora-cli" run --data "$data" --genotype "$genotype" \
          >"$out" 2>/dev/null; } 2>&1 | awk -v side="$side" -v cores="$cores" '{ print side, cores, $1, $2 + $3 }' >>"$times"
    done
    cmp -s "$out_old" "$out_new" || { echo "the texts of $old and $new differ" >&2; exit 1; }
  done
done
echo "load after:  $(uptime)"

printf 'old %s, new %s, %d pairs, %s unknown codes, seconds\n' "$old" "$new" "$pairs" "$unknown_rate"
printf '%-8s %9s %9s %9s %9s %9s %9s\n' cores "old wall" "new wall" "new/old" "old cpu" "new cpu" "new/old"
awk '
  { n = ++count[$1, $2]; wall[$1, $2, n] = $3; cpu[$1, $2, n] = $4 }
  function median(a, side, cores,   c, i, j, t, v) {
    c = count[side, cores]
    for (i = 1; i <= c; ++i) v[i] = a[side, cores, i]
    for (i = 2; i <= c; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
  }
  END {
    split("0 0,1", list, " ")
    for (k = 1; k <= 2; ++k) {
      cores = list[k]
      ow = median(wall, "old", cores); nw = median(wall, "new", cores)
      oc = median(cpu, "old", cores); nc = median(cpu, "new", cores)
      printf "%-8s %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f\n", cores, ow, nw, nw / ow, oc, nc, nc / oc
    }
  }' "$times"
