#!/usr/bin/env bash
# Installs what is missing, builds everything (library, command line, window, tests, benchmarks)
# and runs every test; then builds the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them once more. Exits non-zero on any failure.
#
# Build folders: build/release and build/asan (the presets of CMakePresets.json); another parent
# folder with VELMORA_BUILD_ROOT=DIR. VELMORA_SKIP_DEPS=1 skips the package check,
# VELMORA_SKIP_ASAN=1 the sanitizer pass, VELMORA_SKIP_FUZZ=1 the fuzz smoke run (scripts/fuzz.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [[ "${VELMORA_SKIP_DEPS:-0}" != 1 ]]; then
  scripts/install-deps.sh
fi

export QT_QPA_PLATFORM=offscreen

step() { printf '\n==== %s (%s)\n' "$1" "$(date +%H:%M:%S)"; }
builds="${VELMORA_BUILD_ROOT:-$root/build}"

# configure, build with 2 jobs, run every test
pass() {
  local preset="$1" dir="$builds/$1"
  step "configure ($preset)"
  cmake --preset "$preset" -B "$dir"
  step "build ($preset)"
  cmake --build "$dir" -j2
  step "test ($preset)"
  ctest --test-dir "$dir" --output-on-failure -j2
}

pass release

if [[ "${VELMORA_SKIP_ASAN:-0}" != 1 ]]; then
  # The window is built and tested here too: Qt works under the sanitizers on the offscreen
  # platform. Benchmarks are left out to keep the pass short.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  pass asan
fi

if [[ "${VELMORA_SKIP_FUZZ:-0}" != 1 ]]; then
  # A short fuzz run of every target (clang build in build/fuzz); a crash fails the run.
  step "fuzz smoke run"
  VELMORA_FUZZ_BUILD="$builds/fuzz" scripts/fuzz.sh all 5
fi

step "all tests passed"
