#!/usr/bin/env bash
# Proves that the README's two set-up commands work on a freshly installed Debian 12: makes a
# minimal Debian 12 root (debootstrap --variant=minbase bookworm), copies the committed tree into
# it (git archive HEAD) and runs there, as root, the test command and the start command on a
# virtual screen, checking that the window comes up on the examples and stays up. Prints how long
# each stage took; exits non-zero naming the stage that failed.
#
# The pristine root and every downloaded .deb are kept in a cache folder outside the repository
# (VELMORA_FRESH_CACHE, default /var/cache/velmora-fresh), so later runs skip debootstrap and
# the downloads; each run installs into a new copy of the pristine root and removes it at the end.
# The build starts from an empty compiler cache, as on a new machine, unless VELMORA_FRESH_CCACHE
# names a cache folder of this machine to lend it (CI does, for the builds it repeats).
# Run as root. The host's packages are left alone, except that scripts/install-deps.sh installs
# the list (which holds debootstrap) when debootstrap is missing.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${VELMORA_FRESH_CACHE:-/var/cache/velmora-fresh}"
mirror="http://deb.debian.org/debian"
pristine="$cache/pristine"
debs="$cache/debs"
# Seconds the window must stay up on the virtual screen.
window_seconds=5
# Seconds allowed for start.sh to configure, build what is missing and show the window.
window_start_limit=600

stage="set-up"
stage_start=$SECONDS
run_dir=""
fresh=""

begin() {
  stage="$1"
  stage_start=$SECONDS
  printf '\n==== fresh-check: %s (%s)\n' "$stage" "$(date +%H:%M:%S)"
}
finish() {
  printf '==== fresh-check: %s took %d s\n' "$stage" $((SECONDS - stage_start))
}

# Processes whose root directory is the fresh root (the build, the window, Xvfb).
fresh_pids() {
  local p
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/root" 2>/dev/null)" == "$fresh" ]] && echo "${p#/proc/}"
  done
  return 0
}

# Mount points inside the fresh root, deepest first.
fresh_mounts() {
  awk -v r="$fresh" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  if [[ -n "$fresh" ]]; then
    local pids
    pids="$(fresh_pids)"
    # shellcheck disable=SC2086
    [[ -n "$pids" ]] && kill -KILL $pids 2>/dev/null
    local m
    for m in $(fresh_mounts); do
      umount "$m" 2>/dev/null || umount -l "$m"
    done
    if [[ -n "$(fresh_mounts)" ]]; then
      echo "fresh-check: mounts remain under $fresh; the copy is left in place" >&2
      status=1
    else
      rm -rf --one-file-system "$run_dir"
    fi
  fi
  if [[ $status -ne 0 ]]; then
    echo "fresh-check: FAILED at stage $stage (after $((SECONDS - stage_start)) s)" >&2
  else
    echo "fresh-check: passed in $SECONDS s"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ "$(id -u)" -ne 0 ]]; then
  echo "fresh-check: run as root (it uses debootstrap, chroot and mount)" >&2
  exit 1
fi

begin "host tools"
command -v debootstrap >/dev/null || "$repo/scripts/install-deps.sh"
mkdir -p "$debs"
finish

begin "minimal Debian 12 root"
if [[ -d "$pristine" ]]; then
  echo "cached: $pristine"
else
  rm -rf --one-file-system "$pristine.new"
  debootstrap --variant=minbase --cache-dir="$debs" bookworm "$pristine.new" "$mirror"
  # The host's package sources (bookworm, its updates and security), nothing else.
  rm -f "$pristine.new/etc/apt/sources.list"
  cp /etc/apt/sources.list.d/debian.sources "$pristine.new/etc/apt/sources.list.d/"
  # Services are never started inside the root.
  printf '#!/bin/sh\nexit 101\n' > "$pristine.new/usr/sbin/policy-rc.d"
  chmod 755 "$pristine.new/usr/sbin/policy-rc.d"
  rm -f "$pristine.new"/var/cache/apt/archives/*.deb
  mv "$pristine.new" "$pristine"
fi
finish

begin "copy"
run_dir="$(mktemp -d "$cache/run.XXXXXX")"
fresh="$run_dir/root"
cp -a "$pristine" "$fresh"
cp /etc/resolv.conf "$fresh/etc/resolv.conf"
mkdir -p "$fresh/root/velmora"
git -C "$repo" archive HEAD | tar -x -C "$fresh/root/velmora"
echo "copied $(git -C "$repo" rev-parse --short HEAD) into $fresh"
mount -t proc proc "$fresh/proc"
mount -t sysfs sysfs "$fresh/sys"
mount --bind /dev "$fresh/dev"
mount --bind /dev/pts "$fresh/dev/pts"
mount -t tmpfs tmpfs "$fresh/dev/shm"
mount --bind "$debs" "$fresh/var/cache/apt/archives"
ccache_env=()
if [[ -n "${VELMORA_FRESH_CCACHE:-}" ]]; then
  mkdir -p "$VELMORA_FRESH_CCACHE" "$fresh/var/cache/ccache"
  mount --bind "$VELMORA_FRESH_CCACHE" "$fresh/var/cache/ccache"
  ccache_env=(CCACHE_DIR=/var/cache/ccache CCACHE_BASEDIR=/root/velmora)
fi
finish

# Runs a shell command inside the fresh root, with a root login's clean environment.
in_fresh=(chroot "$fresh" /usr/bin/env -i HOME=/root TERM=dumb "${ccache_env[@]}"
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c)

begin "scripts/test.sh (install, build, tests)"
"${in_fresh[@]}" "cd /root/velmora && scripts/test.sh"
finish

begin "scripts/start.sh (window on a virtual screen)"
log="$run_dir/start.log"
# In a session of its own, so that the window, xvfb-run and Xvfb end together.
setsid "${in_fresh[@]}" "cd /root/velmora && VELMORA_XVFB=1 scripts/start.sh" > "$log" 2>&1 &
starter=$!
window=""
waited=0
while [[ -z "$window" ]]; do
  if ! kill -0 "$starter" 2>/dev/null || ((waited >= window_start_limit)); then
    cat "$log" >&2
    echo "fresh-check: the window did not come up" >&2
    exit 1
  fi
  sleep 1
  waited=$((waited + 1))
  for p in $(fresh_pids); do
    [[ "$(cat "/proc/$p/comm" 2>/dev/null)" == velmora ]] && window="$p"
  done
done
sleep "$window_seconds"
if ! kill -0 "$window" 2>/dev/null; then
  cat "$log" >&2
  echo "fresh-check: the window ended within $window_seconds s" >&2
  exit 1
fi
# What the window printed after start.sh's last line: only Qt's notice that it makes its own
# runtime folder is expected.
window_output="$(sed -n '/^start: no screen; running the window/,$p' "$log" | tail -n +2 |
  grep -v "^QStandardPaths: XDG_RUNTIME_DIR not set" || true)"
if [[ -n "$window_output" ]]; then
  printf '%s\n' "$window_output" >&2
  echo "fresh-check: the window printed the lines above" >&2
  exit 1
fi
echo "the window (process $window) is up after $window_seconds s on the examples, quietly"
kill -TERM -- "-$starter" 2>/dev/null || true
wait "$starter" 2>/dev/null || true
finish
