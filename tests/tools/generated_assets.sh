#!/usr/bin/env bash
# The generators of tools/ write exactly what assets/ holds: tools/zones.py, levels.py and
# uitemplate.py are run into a temporary folder and each file they write is compared with the
# committed one; the first that differs is named. A committed file that says it was written by
# one of them but that none writes any more is named too.
# usage: generated_assets.sh SOURCE_DIR
set -euo pipefail
src=$1
out=$(mktemp -d) log=$(mktemp)
trap 'rm -rf "$out" "$log"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for tool in zones levels uitemplate; do
  python3 "$src/tools/$tool.py" "$out" >"$log" 2>&1 || fail "tools/$tool.py: $(cat "$log")"
done
count=0
while IFS= read -r file; do
  rel=${file#"$out"/}
  [ -f "$src/assets/$rel" ] || fail "assets/$rel is written by tools/ but not committed"
  if ! cmp -s "$file" "$src/assets/$rel"; then
    echo "FAIL: assets/$rel differs from what tools/ writes now (run the generators again):"
    diff "$src/assets/$rel" "$file" | head -20
    exit 1
  fi
  count=$((count + 1))
done < <(cd "$out" && find . -type f | sed 's|^\./||' | sort | sed "s|^|$out/|")
while IFS= read -r file; do
  rel=${file#"$src/assets/"}
  [ -f "$out/$rel" ] || fail "assets/$rel says it was written by tools/ but no generator writes it"
done < <(grep -rl '"_": "[^"]*Written by tools/' "$src/assets" | sort)
echo "generated assets: $count files as committed"
