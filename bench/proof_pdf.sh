#!/usr/bin/env bash
# Times `vofont --specimen` of one family (Amiri's four styles with the Arabic sample: a page
# each, four pages) against HarfBuzz's own hb-view writing one line of the same face as a PDF
# through the same cairo surface, and prints the median times, their ratio and peak memory
# (/usr/bin/time -v's maximum resident set size).
#
#   bench/proof_pdf.sh              RUNS=20 VOFONT=build/app/vofont bench/proof_pdf.sh
set -euo pipefail

RUNS=${RUNS:-10}
HERE=$(cd "$(dirname "$0")/.." && pwd)
VOFONT=${VOFONT:-$HERE/build/app/vofont}
AMIRI=/usr/share/fonts/opentype/fonts-hosny-amiri
FACES=("$AMIRI/Amiri-Regular.ttf" "$AMIRI/Amiri-Bold.ttf" "$AMIRI/Amiri-Slanted.ttf" "$AMIRI/Amiri-BoldSlanted.ttf")
LINE='نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق'

[ -x "$VOFONT" ] || { echo "no vofont binary at $VOFONT (set VOFONT)" >&2; exit 2; }
for f in "${FACES[@]}"; do [ -f "$f" ] || { echo "$f missing (fonts-hosny-amiri)" >&2; exit 2; }; done
command -v hyperfine >/dev/null || { echo "hyperfine not found" >&2; exit 2; }
command -v hb-view >/dev/null || { echo "hb-view not found (libharfbuzz-bin)" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C.UTF-8

specimen=("$VOFONT" --specimen "$tmp/specimen.pdf" "${FACES[@]}" --language ar)
peer=(hb-view --output-format=pdf --output-file="$tmp/line.pdf" --font-size=24 "${FACES[0]}" "$LINE")
pages=$("${specimen[@]}" | python3 -c 'import json, sys; print(json.load(sys.stdin)["pages"])')
echo "specimen: ${#FACES[@]} faces, $pages pages, $(stat -c %s "$tmp/specimen.pdf") bytes; $RUNS runs each"

q() { printf '%q ' "$@"; }
hyperfine --warmup 2 --runs "$RUNS" --export-json "$tmp/h.json" -N \
  -n specimen "$(q "${specimen[@]}")" -n hb-view "$(q "${peer[@]}")" >/dev/null
python3 - "$tmp/h.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
s, p = r["specimen"], r["hb-view"]
print(f"vofont --specimen: median {s['median'] * 1000:.1f} ms")
print(f"hb-view one line:  median {p['median'] * 1000:.1f} ms")
print(f"ratio of medians (specimen / hb-view line): {s['median'] / p['median']:.2f}")
PY

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'; }
sm=$(peak "${specimen[@]}")
pm=$(peak "${peer[@]}")
echo "peak memory: specimen $((sm / 1024)) MiB, hb-view $((pm / 1024)) MiB, ratio $(awk -v a="$sm" -v b="$pm" 'BEGIN {printf "%.2f", a / b}')"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
