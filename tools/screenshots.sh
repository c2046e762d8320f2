#!/usr/bin/env bash
# Regenerates the README's screenshots (docs/screenshots/*.png): each is the game rendered
# offscreen (no display needed) after a driver script of tools/shots/, at a window size.
#
#   tools/screenshots.sh            all of them
#   tools/screenshots.sh play win   only those
#
# A shot is NAME (the script tools/shots/NAME.script at the default phone size, 540x960) or
# one of the entries below, which render a script at another size: the same moment of play on
# a tall phone and in a landscape window, side by side in the README, and the shop on a phone
# turned on its side.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target gym >/dev/null
mkdir -p docs/screenshots
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
declare -A script=([phone-tall]=play [landscape]=play [phone-side-shop]=shop)
declare -A size=([phone-tall]=1080x2340 [landscape]=1280x720 [phone-side-shop]=2340x1080)
shots=("$@")
[ ${#shots[@]} -eq 0 ] && shots=(menu play shop win phone-tall landscape phone-side-shop)
for shot in "${shots[@]}"; do
    build/release/gym --screenshot "docs/screenshots/$shot.png" --script "tools/shots/${script[$shot]:-$shot}.script" \
        --frames 1 --size "${size[$shot]:-540x960}" --memory-store --data-dir "$data/$shot" --seed 1 >/dev/null
done
