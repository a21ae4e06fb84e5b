#!/usr/bin/env bash
# Installing COUNT font files (default 500) with `vofont --install FOLDER` (walk, read, hash,
# parse, compare with the fonts already installed, copy atomically, fc-cache) against copying
# the same folder with `cp -r` and running `fc-cache` on it by hand; one ratio of the two means,
# timed by hyperfine (its runs of each command in turn), each into a fresh, empty user font folder.
#
#   bench/install_vs_cp.sh [FONT FOLDER]      (default /usr/share/fonts/truetype)
#   RUNS=5 COUNT=500 VOFONT=build/app/vofont bench/install_vs_cp.sh
#
# The files are copies of the folder's fonts, each with four bytes of its own appended, so
# that no two have the same digest and none is already installed. As root, fc-cache writes its
# caches to /var/cache/fontconfig whatever XDG_CACHE_HOME says.
# Needs hyperfine, fontconfig and python3 (Debian packages, installed by scripts/setup).
set -euo pipefail

ROOT=${1:-/usr/share/fonts/truetype}
RUNS=${RUNS:-5}
COUNT=${COUNT:-500}
HERE=$(cd "$(dirname "$0")/.." && pwd)
VOFONT=${VOFONT:-$HERE/build/app/vofont}
[ -x "$VOFONT" ] || { echo "no vofont binary at $VOFONT (set VOFONT)" >&2; exit 2; }
for tool in hyperfine fc-cache python3; do
  command -v "$tool" >/dev/null || { echo "$tool not found (scripts/setup installs it)" >&2; exit 2; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src" "$tmp/home" "$tmp/config" "$tmp/cache" "$tmp/data"
python3 - "$ROOT" "$tmp/src" "$COUNT" <<'PY'
import os, sys
root, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
fonts = sorted(os.path.join(d, n) for d, _, names in os.walk(root) for n in names
               if n.lower().endswith((".ttf", ".otf")))
if not fonts:
    sys.exit(f"no .ttf or .otf file under {root}")
size = 0
for i in range(count):
    src = fonts[i % len(fonts)]
    data = open(src, "rb").read() + i.to_bytes(4, "big")
    size += len(data)
    open(os.path.join(out, f"{i:04d}-{os.path.basename(src)}"), "wb").write(data)
print(f"{count} files ({size / 1e6:.1f} MB) made from {len(fonts)} fonts under {root}")
PY
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache
fonts=$tmp/data/fonts

# A check run first: every file is installed.
"$VOFONT" --install "$tmp/src" >"$tmp/report.json" || { echo "vofont --install did not install every file" >&2; exit 1; }
python3 -c 'import json,sys; c=json.load(open(sys.argv[1]))["counts"]; print("check run:", c)' "$tmp/report.json"

hyperfine --style basic --runs "$RUNS" --export-json "$tmp/times.json" \
  --prepare "rm -rf '$fonts'" \
  -n vofont "'$VOFONT' --install '$tmp/src' >/dev/null" \
  -n cp+fc-cache "mkdir -p '$fonts' && cp -r '$tmp/src' '$fonts/' && fc-cache '$fonts'"
python3 - "$tmp/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["vofont"], r["cp+fc-cache"]
print(f"vofont --install: {a['mean']:.3f} s ± {a['stddev']:.3f}; cp + fc-cache: {b['mean']:.3f} s ± {b['stddev']:.3f}")
print(f"ratio vofont / (cp + fc-cache): {a['mean'] / b['mean']:.2f}")
PY
