#!/usr/bin/env bash
# Measures time and peak memory of velmora-cli on the largest inputs: 16 loci where the keyed-in
# genotype and the subjects have many unknown codes. The first is refused under any limit (more
# diplotypes than 32-bit positions reach). The second, 16 packs of 12 unknown loci and one of 13
# (some 168 million diplotypes, 3.5 GB as the limit counts them: 21 bytes a diplotype), is refused
# where the limit is lower (machines with less than 7 GB, or MEMORY_LIMIT) and otherwise runs in
# about a minute and 3 GB. The last, three packs of 12 unknown loci (about 25 million diplotypes,
# 0.5 GB counted), is accepted wherever the limit exceeds that.
#
#   scripts/limits_bound.sh [path/to/velmora-cli] [MEMORY_LIMIT]
#   (default: build/release/cli/velmora-cli, and the program's limit: half the physical memory)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/release/cli/velmora-cli}"
limit=()
[[ -n ${2:-} ]] && limit=(--memory-limit "$2")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# data file with SUBJECTS subjects whose first UNKNOWN loci are unknown; the rest tell them apart
make_file() {
  python3 - "$1" "$2" >"$work/$3" <<'PY'
import sys
subjects, unknown = int(sys.argv[1]), int(sys.argv[2])
print("many unknown codes\n16\t%d" % subjects)
for j in range(1, 17):
    print("rs%d\tA\tG" % j)
for s in range(1, subjects + 1):
    codes = [3 if j < unknown else ((s >> (j - unknown)) & 1) * 2 for j in range(16)]
    print("S%d\t%d\t%s" % (s, s % 2, "\t".join(map(str, codes))))
print("DOMINANT\t1")
PY
}
codes() { python3 -c "print(','.join(['3'] * $1 + ['0'] * (16 - $1)))"; }

measure() {  # NAME FILE UNKNOWN-IN-KEYED-IN
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$cli" run --data "$work/$2" --genotype "$(codes "$3")" \
    "${limit[@]}" >"$work/out" 2>"$work/err" || status=$?
  read -r seconds kb < <(tail -n 1 "$work/time")
  printf '%-40s exit %d  %6.2f s  peak RSS %7.1f MB  %s\n' "$1" "$status" "$seconds" \
    "$(echo "$kb / 1024" | bc -l)" "$(head -c 120 "$work/err")"
}

make_file 200 16 all16.txt
make_file 200 12 u12.txt
make_file 2 12 u12_small.txt
measure "all unknown, 200 subjects" all16.txt 16
measure "12 unknown, 200 subjects, keyed-in 13" u12.txt 13
measure "largest accepted: 3 packs of 12 unknown" u12_small.txt 12
