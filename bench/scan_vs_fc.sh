#!/usr/bin/env bash
# Scan benchmarks, each figure a ratio of paired, alternating runs timed by hyperfine:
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
#   JSON_DIR=FOLDER ...            keeps hyperfine's JSON of every run there
#
# Needs hyperfine, fontconfig and python3 (Debian packages, installed by scripts/setup).
set -euo pipefail

ROOT=${1:-/usr/share/fonts}
RUNS=${RUNS:-5}
COPIES=${COPIES:-7}
HERE=$(cd "$(dirname "$0")/.." && pwd)
VOFONT=${VOFONT:-$HERE/build/app/vofont}
[ -x "$VOFONT" ] || { echo "no vofont binary at $VOFONT (set VOFONT)" >&2; exit 2; }
for tool in hyperfine fc-list fc-scan fc-cache python3; do
  command -v "$tool" >/dev/null || { echo "$tool not found (scripts/setup installs it)" >&2; exit 2; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/copy" "$tmp/data" "$tmp/json"
for i in $(seq "$COPIES"); do mkdir -p "$tmp/copy/$i" && cp -r "$ROOT" "$tmp/copy/$i/"; done
export VOFONT_DATA_DIR=$tmp/data VOFONT_FONT_DIRS=$tmp/copy

"$VOFONT" --scan >"$tmp/scan.json"
python3 - "$tmp/scan.json" "$ROOT" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print(f"corpus: {sys.argv[2]} and copies: {r['progress']['total']} files, {r['faces']} faces, "
      f"{len(r['skipped'])} skipped; Faces events of a warm scan: {r['events']['Faces']}")
PY
echo "cache file: $(stat -c %s "$tmp/data/font-index.json") bytes; $(nproc) hardware threads; $RUNS runs each"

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

# The ratio A/B of paired runs: RUNS rounds, each timing A once and B once (hyperfine runs its
# commands one after the other), A first in odd rounds and B first in even ones, after one
# untimed run of each; so that a machine growing busier or quieter weighs on both alike.
# Prints the median wall and CPU time of each, and the median of the rounds' ratios.
#   paired NAME "A" "B" [PREPARE_A PREPARE_B]    (commands run without a shell)
vofont=$(printf '%q' "$VOFONT")
paired() {
  local name=$1 a=$2 b=$3 prep_a=${4:-true} prep_b=${5:-true}
  hyperfine -N --style none --runs 1 --warmup 1 --prepare "$prep_a" --prepare "$prep_b" "$a" "$b"
  for i in $(seq "$RUNS"); do
    if [ $((i % 2)) = 1 ]; then
      hyperfine -N --style none --runs 1 --prepare "$prep_a" --prepare "$prep_b" \
        --export-json "$tmp/json/$name-$i.json" -n A -n B "$a" "$b"
    else
      hyperfine -N --style none --runs 1 --prepare "$prep_b" --prepare "$prep_a" \
        --export-json "$tmp/json/$name-$i.json" -n B -n A "$b" "$a"
    fi
  done
  python3 - "$a" "$b" "$tmp/json/$name"-*.json <<'PY'
import json, statistics, sys
commands = {"A": sys.argv[1], "B": sys.argv[2]}
wall = {"A": [], "B": []}
cpu = {"A": [], "B": []}
ratios = []
for path in sys.argv[3:]:
    runs = {r["command"]: r for r in json.load(open(path))["results"]}
    for c in wall:
        wall[c].append(runs[c]["times"][0])
        cpu[c].append(runs[c]["user"] + runs[c]["system"])
    ratios.append(runs["A"]["times"][0] / runs["B"]["times"][0])
for c in wall:
    print(f"  {c}: median {statistics.median(wall[c]):8.3f} s wall "
          f"(min {min(wall[c]):.3f}, max {max(wall[c]):.3f}), {statistics.median(cpu[c]):8.3f} s CPU   {commands[c]}")
print(f"  A/B: {statistics.median(ratios):.3f} (median of {len(ratios)} paired runs; "
      f"{min(ratios):.3f} to {max(ratios):.3f})")
PY
}

echo "== 1. warm --scan (A) vs cold --scan (B)"
paired scan-warm-cold "$vofont --scan" "$vofont --scan" true "rm -f $tmp/data/font-index.json"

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
paired scan-fc-list "$vofont --scan" "fc-list : family style lang"
unset FONTCONFIG_FILE

root=$(printf '%q' "$ROOT")
echo "== 3. --index-fonts $ROOT (A) vs fc-scan $ROOT (B)"
paired index-fc-scan "$vofont --index-fonts $root" "fc-scan $root"

echo "== 3b. --index-fonts $ROOT (A) vs read + SHA-256 of every font file on all cores (B)"
paired index-hash "$vofont --index-fonts $root" "python3 $tmp/hash.py $root"

if [ -n "${JSON_DIR:-}" ]; then
  mkdir -p "$JSON_DIR" && cp "$tmp"/json/*.json "$JSON_DIR"/
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
