#!/usr/bin/env bash
# The program records a headless play and replays it to the same state hash, headless and in
# a window (SDL's offscreen driver); the player's stored progress is left as it was; a
# damaged recording is refused with its file and line, exit 1.
# usage: replay.sh GYM ASSETS SCRIPT
set -euo pipefail
gym=$1 assets=$2 script=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
hash_of() { grep -o '"stateHash":"[0-9a-f]*"' "$1" | tail -1; }

"$gym" --headless --assets "$assets" --data-dir "$dir" --seed 9 --record "$dir/play.rec" --state-hash \
    --script "$script" >"$dir/play.out" 2>/dev/null || fail "the recorded play failed"
played=$(hash_of "$dir/play.out")
[ -n "$played" ] || fail "no state hash after the play"
cp "$dir/progress.db" "$dir/before.db"

"$gym" --headless --assets "$assets" --data-dir "$dir" --replay "$dir/play.rec" --state-hash \
    >"$dir/replay.out" 2>"$dir/replay.err" || fail "the headless replay failed: $(cat "$dir/replay.err")"
[ "$(hash_of "$dir/replay.out")" = "$played" ] || fail "headless replay: $(cat "$dir/replay.out") vs $played"

# A build without windows (the web build's program under node) skips the windowed replay.
passed=4
if [ -z "${GYM_TEST_NO_WINDOW:-}" ]; then
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$gym" --assets "$assets" --data-dir "$dir" \
      --replay "$dir/play.rec" --state-hash >"$dir/window.out" 2>"$dir/window.err" ||
      fail "the windowed replay failed: $(cat "$dir/window.err")"
  [ "$(hash_of "$dir/window.out")" = "$played" ] || fail "windowed replay: $(cat "$dir/window.out") vs $played"
else
  passed=3
fi
cmp -s "$dir/progress.db" "$dir/before.db" || fail "a replay changed the stored progress"

sed 's/^frames \([0-9]*\)$/frames \1x/' "$dir/play.rec" >"$dir/bad.rec"
line=$(grep -n '^frames' "$dir/bad.rec" | head -1 | cut -d: -f1)
status=0
"$gym" --headless --assets "$assets" --replay "$dir/bad.rec" >/dev/null 2>"$dir/bad.err" || status=$?
[ "$status" -eq 1 ] || fail "a damaged recording: exit $status"
grep -q "bad.rec:$line: frames: expected a count" "$dir/bad.err" || fail "a damaged recording: $(cat "$dir/bad.err")"
echo "replay: $passed passed, 0 failed"
