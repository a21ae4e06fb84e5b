#!/usr/bin/env bash
# Times `vofont --index-fonts DIR` against `fc-scan DIR` on the same folder, alternating runs
# after one warm-up run of each, and prints the median times, their ratio and peak memory.
#
#   bench/index_fonts_vs_fc_scan.sh [DIR]          (default /usr/share/fonts)
#   RUNS=9 VOFONT=build/app/vofont bench/index_fonts_vs_fc_scan.sh
#   INSTALL_FONTS=1 ...   first installs Debian font packages so the corpus holds >= 1000 files
set -euo pipefail

ROOT=${1:-/usr/share/fonts}
RUNS=${RUNS:-7}
HERE=$(cd "$(dirname "$0")/.." && pwd)
VOFONT=${VOFONT:-$HERE/build/app/vofont}

if [ "${INSTALL_FONTS:-0}" = 1 ]; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    fonts-noto-core fonts-noto-extra fonts-noto-color-emoji fonts-dejavu-core fonts-texgyre \
    fonts-urw-base35 fonts-lato fonts-linuxlibertine fonts-wqy-microhei fonts-sil-gentiumplus \
    fonts-roboto-unhinted fonts-noto-ui-core >&2
fi

[ -x "$VOFONT" ] || { echo "no vofont binary at $VOFONT (set VOFONT)" >&2; exit 2; }
command -v fc-scan >/dev/null || { echo "fc-scan not found (fontconfig)" >&2; exit 2; }

files=$(find "$ROOT" -type f \( -iname '*.ttf' -o -iname '*.otf' -o -iname '*.ttc' -o -iname '*.otc' \
  -o -iname '*.woff' -o -iname '*.woff2' \) | wc -l)
bytes=$(find "$ROOT" -type f \( -iname '*.ttf' -o -iname '*.otf' -o -iname '*.ttc' -o -iname '*.otc' \) \
  -printf '%s\n' | awk '{s += $1} END {printf "%.0f", s / 1048576}')
echo "corpus: $ROOT, $files font files, $bytes MiB; $(nproc) hardware threads; $RUNS runs each"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One timed run: appends "seconds peak-KiB cpu-seconds" to the named log.
timed() {
  local log=$1
  shift
  /usr/bin/time -f '%e %M %U %S' -o "$tmp/one" "$@" >/dev/null 2>"$tmp/stderr" || {
    echo "failed: $*" >&2
    cat "$tmp/stderr" >&2
    exit 1
  }
  awk '{printf "%s %s %.2f\n", $1, $2, $3 + $4}' "$tmp/one" >>"$log"
}

timed "$tmp/warm" "$VOFONT" --index-fonts "$ROOT"
timed "$tmp/warm" fc-scan "$ROOT"
for _ in $(seq "$RUNS"); do
  timed "$tmp/vofont" "$VOFONT" --index-fonts "$ROOT"
  timed "$tmp/fcscan" fc-scan "$ROOT"
done

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
vo_t=$(cut -d' ' -f1 "$tmp/vofont" | median)
fc_t=$(cut -d' ' -f1 "$tmp/fcscan" | median)
vo_m=$(cut -d' ' -f2 "$tmp/vofont" | sort -n | tail -1)
fc_m=$(cut -d' ' -f2 "$tmp/fcscan" | sort -n | tail -1)
vo_c=$(cut -d' ' -f3 "$tmp/vofont" | median)
fc_c=$(cut -d' ' -f3 "$tmp/fcscan" | median)
echo "vofont --index-fonts: median ${vo_t} s wall, ${vo_c} s CPU, peak $((vo_m / 1024)) MiB"
echo "fc-scan:              median ${fc_t} s wall, ${fc_c} s CPU, peak $((fc_m / 1024)) MiB"
awk -v a="$vo_t" -v b="$fc_t" 'BEGIN { if (b > 0) printf "ratio of wall-clock medians (vofont / fc-scan): %.2f\n", a / b }'
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
