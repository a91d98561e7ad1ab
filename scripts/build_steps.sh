# shellcheck shell=bash
# Steps of scripts/test.sh, test-sanitizers.sh, start.sh and fuzz.sh (sourced; $root is the
# repository): the package check, configuring and building a preset's folder, running its tests.
# Build folders: build/<preset>, or DIR/<preset> with VELMORA_BUILD_ROOT=DIR.
# VELMORA_SKIP_DEPS=1 skips the package check.

builds="${VELMORA_BUILD_ROOT:-$root/build}"

step() { printf '\n==== %s (%s)\n' "$1" "$(date +%H:%M:%S)"; }

install_missing() {
  if [[ "${VELMORA_SKIP_DEPS:-0}" != 1 ]]; then
    step "packages"
    "$root/scripts/install-deps.sh"
  fi
}

# The compiler cache where ccache is installed (its own settings: CCACHE_DIR and the like);
# the option clears the launcher where it is not.
compiler_launcher() { echo "-DCMAKE_CXX_COMPILER_LAUNCHER=$(command -v ccache || true)"; }

# configure (the preset, then any further options) and build one target with 2 jobs
build() {
  local preset="$1" target="$2" dir="$builds/$1"
  shift 2
  step "configure ($preset)"
  cmake --preset "$preset" -B "$dir" "$(compiler_launcher)" "$@"
  step "build ($preset)"
  cmake --build "$dir" -j2 --target "$target"
}

# run the tests of a build (all, or those the ctest options select)
run_tests() {
  local preset="$1"
  shift
  step "test ($preset)"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$builds/$preset" --output-on-failure -j2 "$@"
}
