#!/usr/bin/env bash
# Installs what is missing, builds everything (library, command line, window, tests, benchmarks)
# with warnings as errors and runs every test. Exits non-zero on any failure.
#
# Left out: the test labelled slurm, which starts a SLURM cluster on the machine (CI runs it in a
# lane of its own: ctest --preset asan -L slurm), and the sanitizer and fuzz passes
# (scripts/test-sanitizers.sh).
# Build folder: build/release (VELMORA_BUILD_ROOT=DIR for DIR/release); VELMORA_SKIP_DEPS=1 skips
# the package check.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=build_steps.sh
source scripts/build_steps.sh

install_missing
build release all -DVELMORA_WERROR=ON
run_tests release -LE slurm
step "all tests passed"
