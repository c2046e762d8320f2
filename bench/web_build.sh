#!/usr/bin/env bash
# The web build against its goals and against the native build (run by bench/run when both
# builds exist; docs/web.md):
# - download size of the page's files, gzipped as a web server sends them (gzip -6): the
#   program (game.wasm, goal at most 1.5 MB), its script (game.js) and the preloaded assets
#   (game.data, goal at most 0.5 MB), each also as a ratio to its goal (larger is worse);
# - one headless frame of the web build's program under node against the native program's:
#   the same seed, the same autoplayed play of Level1, timed as a whole run less a run that
#   only boots (start-up and the wasm's compilation drop out); best of three (larger is worse).
#
#   bench/web_build.sh [BUILD_WEB [NATIVE_GYM]]
set -euo pipefail
root="$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)"
web=${1:-$root/build/web}
native=${2:-$root/build/release/gym}
seconds=${GYM_BENCH_WEB_SECONDS:-1800} # game seconds of play timed (half an hour: frames are cheap)
for f in "$web/game.wasm" "$web/game.js" "$web/game.data" "$web/gym.js" "$web/gym-node" "$native"; do
    [ -e "$f" ] || { echo "web_build.sh: $f is missing (build the web and release presets)" >&2; exit 1; }
done

gz() { gzip -6 -c "$1" | wc -c; }
wasm=$(gz "$web/game.wasm") js=$(gz "$web/game.js") data=$(gz "$web/game.data")
echo "BENCH web_wasm_gzip $wasm bytes"
echo "BENCH web_js_gzip $js bytes"
echo "BENCH web_assets_gzip $data bytes"
echo "BENCH web_download_gzip $((wasm + js + data)) bytes"
awk -v v="$wasm" 'BEGIN { printf "BENCH web_wasm_gzip_over_goal %.3f x\n", v / 1500000 }'
awk -v v="$data" 'BEGIN { printf "BENCH web_assets_gzip_over_goal %.3f x\n", v / 500000 }'

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf 'boot\nquit\n' >"$scratch/boot.txt"
printf 'boot\nseconds %s\nquit\n' "$seconds" >"$scratch/play.txt"
# Wall seconds of one run of program $1 on script $2 (best of three).
run_time() {
    local best="" t i
    for i in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$1" --headless --memory-store --assets "$root/assets" --seed 5 --autoplay --script "$2" >/dev/null 2>&1
        end=$(date +%s.%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}
frames=$((seconds * 60))
frame_ms() { # program: milliseconds per frame of play
    local boot play
    boot=$(run_time "$1" "$scratch/boot.txt")
    play=$(run_time "$1" "$scratch/play.txt")
    awk -v p="$play" -v b="$boot" -v n="$frames" 'BEGIN { printf "%.4f", (p - b) * 1000 / n }'
}
native_ms=$(frame_ms "$native")
web_ms=$(frame_ms "$web/gym-node")
echo "BENCH native_headless_frame $native_ms ms"
echo "BENCH web_node_headless_frame $web_ms ms"
awk -v w="$web_ms" -v n="$native_ms" 'BEGIN { printf "BENCH web_node_frame_over_native %.3f x\n", w / n }'
