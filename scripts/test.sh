#!/usr/bin/env bash
# Installs what is missing, builds everything (library, command line, window, tests, benchmarks)
# with warnings as errors and runs every test; then builds the tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer and runs them once more, and the tests of the engine, the batch
# and the window under ThreadSanitizer. Exits non-zero on any failure.
#
# Build folders: build/release, build/asan and build/tsan (the presets of CMakePresets.json);
# another parent folder with VELMORA_BUILD_ROOT=DIR. VELMORA_SKIP_DEPS=1 skips the package check,
# VELMORA_SKIP_ASAN=1 the address sanitizer pass, VELMORA_SKIP_TSAN=1 the thread sanitizer pass,
# VELMORA_SKIP_FUZZ=1 the fuzz smoke run (scripts/fuzz.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [[ "${VELMORA_SKIP_DEPS:-0}" != 1 ]]; then
  scripts/install-deps.sh
fi

export QT_QPA_PLATFORM=offscreen

step() { printf '\n==== %s (%s)\n' "$1" "$(date +%H:%M:%S)"; }
builds="${VELMORA_BUILD_ROOT:-$root/build}"

# configure (the preset, then any further options) and build one target with 2 jobs
build() {
  local preset="$1" target="$2" dir="$builds/$1"
  shift 2
  step "configure ($preset)"
  cmake --preset "$preset" -B "$dir" "$@"
  step "build ($preset)"
  cmake --build "$dir" -j2 --target "$target"
}

# run the tests of a build (all, or those the ctest options select)
run_tests() {
  local preset="$1"
  shift
  step "test ($preset)"
  ctest --test-dir "$builds/$preset" --output-on-failure -j2 "$@"
}

build release all -DVELMORA_WERROR=ON
run_tests release

if [[ "${VELMORA_SKIP_ASAN:-0}" != 1 ]]; then
  # The window is built and tested here too: Qt works under the sanitizers on the offscreen
  # platform. Benchmarks are left out to keep the pass short.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  build asan all
  run_tests asan
fi

if [[ "${VELMORA_SKIP_TSAN:-0}" != 1 ]]; then
  # Only the tests labelled "threads": the batch (calculations side by side) and the window.
  # Qt and GLib are not instrumented: scripts/tsan.supp says which of their calls are ignored.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
  build tsan thread_tests
  run_tests tsan -L threads
fi

if [[ "${VELMORA_SKIP_FUZZ:-0}" != 1 ]]; then
  # A short fuzz run of every target (clang build in build/fuzz); a crash fails the run.
  step "fuzz smoke run"
  VELMORA_FUZZ_BUILD="$builds/fuzz" scripts/fuzz.sh all 5
fi

step "all tests passed"
