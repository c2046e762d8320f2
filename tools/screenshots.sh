#!/usr/bin/env bash
# Regenerates the README's screenshots (docs/screenshots/*.png): each is the game rendered
# offscreen (no display needed) after the driver script of the same name in tools/shots/.
#
#   tools/screenshots.sh            all of them
#   tools/screenshots.sh play win   only those
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target gym >/dev/null
mkdir -p docs/screenshots
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
shots=("$@")
[ ${#shots[@]} -eq 0 ] && shots=(menu play shop win)
for shot in "${shots[@]}"; do
    build/release/gym --screenshot "docs/screenshots/$shot.png" --script "tools/shots/$shot.script" --frames 1 \
        --memory-store --data-dir "$data/$shot" --seed 1 >/dev/null
done
