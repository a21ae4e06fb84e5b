#!/usr/bin/env bash
# Audits every folder under a font root (default /usr/share/fonts) that holds font files, each
# as its own folder, and prints per folder: exit status, files, faces, the unsafe and
# unavailable counts and the time, then every issue of faces (not of whole files).
#
#   bench/audit_system_fonts.sh [VOFONT] [ROOT]      (default build/app/vofont)
set -uo pipefail
vofont=${1:-build/app/vofont}
root=${2:-/usr/share/fonts}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-45s %4s %5s %5s %6s %7s %8s\n' folder exit files faces unsafe unavail ms
find "$root" -type d | sort | while read -r dir; do
  if ! find "$dir" -maxdepth 1 -type f -iregex '.*\.\(ttf\|otf\|ttc\|otc\|woff2?\)$' | grep -q .; then
    continue
  fi
  report="$out/$(echo "$dir" | tr / _).json"
  "$vofont" --audit-fonts "$dir" >"$report"
  rc=$?
  field() { grep -m1 "^  \"$1\": " "$report" | sed 's/.*: \([0-9]*\).*/\1/'; }
  printf '%-45s %4s %5s %5s %6s %7s %8s\n' "$dir" "$rc" "$(field files)" "$(field faces)" \
    "$(field unsafe_preview_faces)" "$(field unavailable_faces)" "$(field elapsed_ms)"
done
echo
echo "issues:"
cat "$out"/*.json | grep -A3 '"path": ' | grep -v '^--' | paste - - - | sed 's/  */ /g'
