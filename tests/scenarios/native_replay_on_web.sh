#!/usr/bin/env bash
# A play recorded by the native program replays in the web build's program (under node) to the
# same state hash: SECONDS of game time from a fresh start, played by the autoplay player.
#
#   native_replay_on_web.sh NATIVE_GYM WEB_GYM ASSETS_DIR SECONDS [SEED]
#
# The two builds share the game's code but not their C and C++ libraries (glibc and libstdc++
# natively, musl and libc++ on the web): docs/web.md says what holds between them.
set -euo pipefail
native=$1 web=$2 assets=$3 seconds=$4 seed=${5:-11}
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$native" ] || fail "no native program at $native: build the release preset first"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
hash_of() { grep -o '"stateHash":"[0-9a-f]*"' "$1" | tail -1; }

printf 'boot\nseconds %s\nquit\n' "$seconds" >"$dir/play.txt"
"$native" --headless --memory-store --assets "$assets" --seed "$seed" --autoplay --record "$dir/play.rec" \
    --state-hash --script "$dir/play.txt" >"$dir/native.out" 2>"$dir/native.err" ||
    fail "the native play failed: $(tail -3 "$dir/native.err")"
played=$(hash_of "$dir/native.out")
[ -n "$played" ] || fail "no state hash after the native play"
frames=$(awk '$1 == "end" { print $2 }' "$dir/play.rec")
[ "${frames:-0}" -ge $((seconds * 60)) ] || fail "the play ran $frames frames, fewer than $seconds s"

"$web" --headless --assets "$assets" --replay "$dir/play.rec" --state-hash >"$dir/web.out" 2>"$dir/web.err" ||
    fail "the web build's replay ended elsewhere: $(tail -3 "$dir/web.err")"
[ "$(hash_of "$dir/web.out")" = "$played" ] || fail "web replay: $(hash_of "$dir/web.out"), native play: $played"
echo "native play of $seconds s ($frames frames) replayed on the web build to $played"
