#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs them, niced, for a number of seconds each.
#
#   scripts/fuzz.sh TARGET SECONDS    TARGET: read_control, read_dat, set_dat, calculation,
#                                     phenotype_table, plink_fileset, vcf_import or all
#
# Build folder: build/fuzz (VELMORA_FUZZ_BUILD=DIR for another). The working corpus grows in
# <build>/corpus/<target> from the seeds that scripts/fuzz_seeds.py writes to <build>/seeds;
# a crashing input lands in <build>/artifacts/<target>/. Exits non-zero when a target fails.
# Extra libFuzzer options can be given in VELMORA_FUZZ_OPTIONS (for example -jobs=2).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
targets_all=(read_control read_dat set_dat calculation phenotype_table plink_fileset vcf_import)
if [[ $# -ne 2 || ! "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 {read_control|read_dat|set_dat|calculation|phenotype_table|plink_fileset|vcf_import|all} SECONDS" >&2
  exit 2
fi
if [[ "$1" == all ]]; then
  targets=("${targets_all[@]}")
elif [[ " ${targets_all[*]} " == *" $1 "* ]]; then
  targets=("$1")
else
  echo "unknown fuzz target: $1" >&2
  exit 2
fi
seconds="$2"
build="${VELMORA_FUZZ_BUILD:-$root/build/fuzz}"

# shellcheck source=build_steps.sh
source "$root/scripts/build_steps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_GUI=OFF -DVELMORA_BENCH=OFF "$(compiler_launcher)" >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"
python3 "$root/scripts/fuzz_seeds.py" "$build/seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  log="$build/artifacts/$t/last-run.log"
  echo "==== fuzz $t for ${seconds}s"
  # -timeout: one input taking this long is a hang; -rss_limit_mb: more memory is a fault too.
  # shellcheck disable=SC2086
  if nice -n 10 "$build/fuzz/fuzz_$t" "$build/corpus/$t" "$build/seeds/$t" \
       -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$t/" ${VELMORA_FUZZ_OPTIONS:-} >"$log" 2>&1; then
    grep -E '^#[0-9]+.*(DONE|pulse)' "$log" | tail -1 || true
    grep -E '^stat::number_of_executed_units' "$log" || true
  else
    status=1
    echo "fuzz $t FAILED; log: $log" >&2
    tail -n 40 "$log" >&2
  fi
done
exit "$status"
