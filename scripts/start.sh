#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts the window on the examples
# (working directory examples/, where control.txt lies).
#
# Without a screen (no DISPLAY) the window cannot open; then run it on a virtual one:
#   VELMORA_XVFB=1 scripts/start.sh        (or: xvfb-run -a scripts/start.sh)
# VELMORA_SKIP_DEPS=1 skips the package check; VELMORA_BUILD_ROOT=DIR builds in DIR/release
# instead of build/release.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=build_steps.sh
source scripts/build_steps.sh

install_missing
build="$builds/release"
cmake --preset release -B "$build" "$(compiler_launcher)"
# Only the programs, not the tests; the window exists when the build has the app folder
# (VELMORA_GUI=ON, the default).
targets=(velmora-cli)
[[ -d "$build/app" ]] && targets+=(velmora)
cmake --build "$build" -j2 --target "${targets[@]}"

window="$build/app/velmora"
cli="$build/cli/velmora-cli"
cd "$root/examples"

if [[ ! -x "$window" ]]; then
  # No window program in this build: show what the command line reads from each example.
  echo "start: the window program was not built; listing the loci of each example instead"
  awk -F'\t' 'NF == 3 { print $2 }' control.txt | while read -r data; do
    echo "---- $data"
    "$cli" loci "$data"
  done
  exit 0
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  if [[ "${VELMORA_XVFB:-0}" == 1 ]]; then
    echo "start: no screen; running the window on a virtual screen (xvfb-run)"
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$window"
  fi
  cat >&2 <<MSG
start: no screen (DISPLAY is not set), so the window cannot open.
  On a virtual screen:   VELMORA_XVFB=1 scripts/start.sh   (or: xvfb-run -a scripts/start.sh)
  Or start it yourself:  cd examples && xvfb-run -a $window
MSG
  exit 1
fi

exec "$window"
