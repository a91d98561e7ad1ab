#!/usr/bin/env bash
# The long checks, for CI and for anyone who wants them: the tests built again under
# AddressSanitizer and UndefinedBehaviorSanitizer and run (asan), the tests of the batch and the
# window under ThreadSanitizer (tsan), and a short run of every fuzz target (fuzz).
# Installs what is missing first. Exits non-zero on any failure.
#
#   scripts/test-sanitizers.sh [asan] [tsan] [fuzz]      (default: all three, in this order)
#
# Build folders: build/asan, build/tsan and build/fuzz (VELMORA_BUILD_ROOT=DIR for DIR/...);
# VELMORA_SKIP_DEPS=1 skips the package check.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=build_steps.sh
source scripts/build_steps.sh

passes=("$@")
[[ ${#passes[@]} -eq 0 ]] && passes=(asan tsan fuzz)
for pass in "${passes[@]}"; do
  if [[ ! " asan tsan fuzz " == *" $pass "* ]]; then
    echo "usage: $0 [asan] [tsan] [fuzz]" >&2
    exit 2
  fi
done

install_missing
for pass in "${passes[@]}"; do
  case "$pass" in
    asan)
      # The window is built and tested here too: Qt works under the sanitizers on the offscreen
      # platform. Benchmarks are left out to keep the pass short; so is the SLURM test.
      export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1"
      export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
      build asan all
      run_tests asan -LE slurm
      ;;
    tsan)
      # Only the tests labelled "threads": the batch (calculations side by side) and the window.
      # Qt and GLib are not instrumented: scripts/tsan.supp says which of their calls are ignored.
      export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
      build tsan thread_tests
      run_tests tsan -L threads
      ;;
    fuzz)
      # A short fuzz run of every target (clang build in build/fuzz); a crash fails the run.
      step "fuzz smoke run"
      VELMORA_FUZZ_BUILD="$builds/fuzz" scripts/fuzz.sh all 5
      ;;
  esac
done
step "sanitizer passes done: ${passes[*]}"
