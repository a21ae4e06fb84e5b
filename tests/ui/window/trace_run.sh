#!/usr/bin/env bash
# Starts the real program under a virtual X server with start-up tracing over a small font
# folder, waits for the library line, then ends it. Checks the trace lines and that the data
# folder received the font-index cache.
set -u
vofont=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data" "$tmp/fonts"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$tmp/fonts/" || exit 1
printf 'not a font' > "$tmp/fonts/broken.ttf" || exit 1

VOFONT_DATA_DIR="$tmp/data" VOFONT_FONT_DIRS="$tmp/fonts" VOFONT_TRACE_STARTUP=1 \
  setsid xvfb-run -a "$vofont" > "$tmp/out" 2> "$tmp/err" &
pid=$!
for _ in $(seq 1 600); do
  # The interactive line follows the splash, so it may come after the library line.
  grep -q '^VOFONT_LIBRARY ' "$tmp/err" && grep -q '^VOFONT_STARTUP interactive_ms=' "$tmp/err" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
# The program keeps running until its window closes: end the session started above.
kill -TERM -- "-$pid" 2>/dev/null
wait "$pid" 2>/dev/null

fail=0
check() {
  if ! grep -Eq "$1" "$tmp/err"; then
    echo "missing: $1" >&2
    fail=1
  fi
}
check '^VOFONT_STARTUP first_frame_ms=[0-9]+$'
check '^VOFONT_STARTUP interactive_ms=[0-9]+$'
# The system's fonts are scanned too: at least one face, at least our broken file skipped.
check '^VOFONT_LIBRARY faces=[1-9][0-9]* families=[1-9][0-9]* loaded_fonts=[0-9]+ visible_cards=[1-9][0-9]* scan_skipped=[1-9][0-9]* preview_failed=[0-9]+ rejected_files=[0-9]+$'
check "^VOFONT_SKIPPED file=$tmp/fonts/broken.ttf bytes=10 reason=InvalidFont$"
if [ ! -s "$tmp/data/font-index.json" ]; then
  echo "no font-index.json in the data folder" >&2
  fail=1
elif ! grep -qF "\"$tmp/fonts/DejaVuSans.ttf\"" "$tmp/data/font-index.json"; then
  echo "the font in the folder is not in font-index.json" >&2
  fail=1
fi
if [ "$fail" -ne 0 ]; then
  cat "$tmp/err" >&2
fi
exit "$fail"
