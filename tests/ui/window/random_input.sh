#!/usr/bin/env bash
# Random input for the real program under a virtual X server: starts the program over the
# system's fonts with an empty data folder, waits for its library, sends SECONDS of random input
# (random_input), closes the window as a window manager would, and fails when the program did
# not live through it, did not end cleanly, or reported anything: a sanitizer report, an ImGui
# check, an abort; or when the idle window holds more memory after the input than it did after
# start-up (margins below). The seed is printed; pass it again to replay.
#
#   random_input.sh VOFONT RANDOM_INPUT [SECONDS] [SEED]
set -u
vofont=$1
driver=$2
seconds=${3:-60}
seed=${4:-}

# Again inside a virtual X server of its own.
if [ -z "${VO_RANDOM_INPUT_XVFB:-}" ]; then
  VO_RANDOM_INPUT_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$0" "$@"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data" "$tmp/home" "$tmp/xdg-data" "$tmp/config" "$tmp/cache"
# Random clicks reach "Add fonts…", "Disable for all applications" and "Move to trash": the
# user's folders and fontconfig rules the program may change are the run's own.
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg-data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan-system.supp:${LSAN_OPTIONS:-}"
# Mesa unloads its driver before the leak check runs, which then can neither name nor suppress
# the driver's own allocations: keep it loaded in the program.
preload=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -1)

run() {
  LD_PRELOAD="$preload${LD_PRELOAD:+:$LD_PRELOAD}" VOFONT_DATA_DIR="$tmp/data" VOFONT_TRACE_STARTUP=1 \
    "$vofont" > "$tmp/out" 2> "$tmp/err" &
  local pid=$!
  for _ in $(seq 1 1200); do
    grep -q '^VOFONT_LIBRARY ' "$tmp/err" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # Margins of growth, resident and heap in use, from the settled start to the settled end,
  # beside the preview cache and the character map (what is on screen then, each held to bounds
  # of its own): a glyph page is 16 MiB (32 resident with its texture), so a page or anything
  # else kept beyond its bound shows.
  local args=(--pid "$pid" --seconds "$seconds" --close --trace "$tmp/err"
              --max-rss-growth-mib "${VO_RANDOM_INPUT_RSS_MARGIN_MIB:-16}"
              --max-heap-growth-mib "${VO_RANDOM_INPUT_HEAP_MARGIN_MIB:-16}")
  [ -n "$seed" ] && args+=(--seed "$seed")
  "$driver" "${args[@]}"
  local driver_status=$?
  # The window was asked to close: give the program (and the leak check) time to end.
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "random_input: the program did not end after its window was closed" >&2
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    return 1
  fi
  wait "$pid"
  local status=$?
  local fail=0
  [ "$driver_status" -eq 0 ] || fail=1
  if [ "$status" -ne 0 ]; then
    echo "random_input: the program ended with status $status" >&2
    fail=1
  fi
  if grep -Eq 'runtime error|AddressSanitizer|LeakSanitizer|ImGui check failed|Assertion .* failed|terminate called' "$tmp/err"; then
    echo "random_input: the program reported a fault" >&2
    fail=1
  fi
  if [ "$fail" -ne 0 ]; then
    grep -v '^VOFONT_' "$tmp/err" | tail -80 >&2
    # The idle window's reports after start-up and at the end: what held the memory.
    grep '^VOFONT_SETTLED ' "$tmp/err" | sed -n '1p;$p' >&2
  fi
  return "$fail"
}

run
