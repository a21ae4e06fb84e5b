#!/usr/bin/env bash
# Scan benchmarks, each figure a ratio of paired, alternating runs (farm-bench --vs):
#   1. warm `vofont --scan` against a cold one (the cache removed first), over the system's
#      fonts plus COPIES copies of them (VOFONT_FONT_DIRS; default 7, about 2,800 faces on a
#      Debian system with the packages of scripts/setup);
#   2. warm `vofont --scan` against `fc-list : family style lang` (fontconfig answering from
#      its own cache), fontconfig given the same folders as the scan (its system folders plus
#      the copies) and a warm cache of its own;
#   3. `vofont --index-fonts DIR` against `fc-scan DIR`, and against reading and hashing every
#      font file of DIR on all cores (the floor for any indexer that reads every byte).
#
#   bench/scan_vs_fc.sh [DIR]      (default /usr/share/fonts)
#   RUNS=7 VOFONT=build/app/vofont bench/scan_vs_fc.sh
set -euo pipefail

ROOT=${1:-/usr/share/fonts}
RUNS=${RUNS:-5}
COPIES=${COPIES:-7}
HERE=$(cd "$(dirname "$0")/.." && pwd)
VOFONT=${VOFONT:-$HERE/build/app/vofont}
[ -x "$VOFONT" ] || { echo "no vofont binary at $VOFONT (set VOFONT)" >&2; exit 2; }
command -v farm-bench >/dev/null || { echo "farm-bench not found" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/copy" "$tmp/data"
for i in $(seq "$COPIES"); do mkdir -p "$tmp/copy/$i" && cp -r "$ROOT" "$tmp/copy/$i/"; done
export VOFONT_DATA_DIR=$tmp/data VOFONT_FONT_DIRS=$tmp/copy

"$VOFONT" --scan >"$tmp/scan.json"
python3 - "$tmp/scan.json" "$ROOT" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print(f"corpus: {sys.argv[2]} and copies: {r['progress']['total']} files, {r['faces']} faces, "
      f"{len(r['skipped'])} skipped; Faces events of a warm scan: {r['events']['Faces']}")
PY
echo "cache file: $(stat -c %s "$tmp/data/font-index.json") bytes"

cat >"$tmp/cold.sh" <<SH
rm -f "$tmp/data/font-index.json"
exec "$VOFONT" --scan
SH
# The floor hashes with OpenSSL's SHA-256, as the indexer does (coreutils' sha256sum is several
# times slower on machines with SHA instructions, which would make it no floor at all).
cat >"$tmp/hash.py" <<'PY'
import hashlib, os, sys
from concurrent.futures import ThreadPoolExecutor
files = [os.path.join(d, n) for d, _, names in os.walk(sys.argv[1]) for n in names
         if n.lower().endswith((".ttf", ".otf", ".ttc", ".otc", ".woff", ".woff2"))]
def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).digest()
with ThreadPoolExecutor(os.cpu_count()) as pool:
    for _ in pool.map(digest, files):
        pass
PY

echo "== 1. warm --scan (A) vs cold --scan (B)"
farm-bench -n "$RUNS" --timeout 1200 --vs "sh $tmp/cold.sh" -- "$VOFONT" --scan

echo "== 2. warm --scan (A) vs fc-list : family style lang over the same folders (B)"
# Without this fontconfig would list the system folders only, not the copies the scan reads.
cat >"$tmp/fonts.conf" <<XML
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <dir>$tmp/copy</dir>
  <cachedir>$tmp/fc-cache</cachedir>
</fontconfig>
XML
export FONTCONFIG_FILE=$tmp/fonts.conf
fc-cache >/dev/null 2>&1 || true
echo "fontconfig over the same folders: $(fc-list : file | wc -l) faces"
"$VOFONT" --scan >/dev/null
fc-list : family style lang >/dev/null
farm-bench -n "$RUNS" --timeout 600 --vs "fc-list : family style lang" -- "$VOFONT" --scan
unset FONTCONFIG_FILE

echo "== 3. --index-fonts $ROOT (A) vs fc-scan $ROOT (B)"
farm-bench -n "$RUNS" --timeout 1200 --vs "fc-scan $ROOT" -- "$VOFONT" --index-fonts "$ROOT"

echo "== 3b. --index-fonts $ROOT (A) vs read + SHA-256 of every font file on all cores (B)"
farm-bench -n "$RUNS" --timeout 1200 --vs "python3 $tmp/hash.py $ROOT" -- "$VOFONT" --index-fonts "$ROOT"
