#!/usr/bin/env bash
# Two builds of engine_bench side by side: OLD and NEW run alternately PAIRS times on the same
# benchmarks, so that the load of the machine falls on both alike. Prints per benchmark the
# median and the minimum wall time of each, NEW / OLD of the wall medians and of the minima, and
# NEW / OLD of the CPU-time medians (for one thread the figure least moved by other work).
#   bench/side_by_side.sh OLD NEW [PAIRS] [FILTER]
# (default: 5 pairs, the whole 16 x 5000 calculation and the 10 x 20000 EM loop, 1 and 2 threads)
set -euo pipefail

old="$1"
new="$2"
pairs="${3:-5}"
filter="${4:-BM_whole_calculation/16x5000|BM_em_loop/10x20000}"
times="$(mktemp)"
trap 'rm -f "$times"' EXIT

for ((i = 0; i < pairs; ++i)); do
  for side in old new; do
    binary="$old"
    [[ $side == new ]] && binary="$new"
    "$binary" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null |
      awk -F, -v side="$side" '$1 ~ /^"BM_/ { gsub(/"/, "", $1); sub(/\/real_time$/, "", $1); print side, $1, $3, $4 }' >>"$times"
  done
done

# Wall and CPU time in the benchmark's unit (ms for these).
printf '%-36s %9s %9s %9s %9s %9s %9s %9s\n' "benchmark (ms)" "old med" "old min" "new med" \
  "new min" "wall med" "wall min" "cpu med"
awk '
  { key = $2; real[$1, key, ++n[$1, key]] = $3; cpu[$1, key, n[$1, key]] = $4; names[key] = 1 }
  function median(a, side, key,   c, i, j, t, v) {
    c = n[side, key]
    for (i = 1; i <= c; ++i) v[i] = a[side, key, i]
    for (i = 2; i <= c; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
  }
  function minimum(side, key,   c, i, m) {
    m = real[side, key, 1]
    for (i = 2; i <= n[side, key]; ++i) if (real[side, key, i] < m) m = real[side, key, i]
    return m
  }
  END {
    for (key in names)
      printf "%-36s %9.1f %9.1f %9.1f %9.1f %9.3f %9.3f %9.3f\n", key, median(real, "old", key),
             minimum("old", key), median(real, "new", key), minimum("new", key),
             median(real, "new", key) / median(real, "old", key),
             minimum("new", key) / minimum("old", key), median(cpu, "new", key) / median(cpu, "old", key)
  }' "$times" | sort
