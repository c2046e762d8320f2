#!/usr/bin/env bash
# The program's outputs tell the truth, and its inputs are bounded. One case per run:
#   screenshot_full_disk  a screenshot onto a full file system (a small tmpfs where one can be
#                         mounted, and /dev/full) exits 1 with the reason; the old file stays whole
#   output_is_store       --screenshot or --record naming the store or its journal is refused
#                         before anything is written; the progress is untouched
#   output_is_game_file   an output (or --store) naming another file the game keeps or reads:
#                         the analytics log, a damaged store kept aside, the script; refused
#                         before anything is written, each file unchanged
#   failed_save_replays   a recording made while a save failed replays to its hash
#   replay_bounds         a recording past the frame bound, an endless line, a folder and a
#                         device are refused at once, each named for what it is
#   no_display_unasked    no display and nobody asked for the offscreen driver: one line, exit 1
# usage: outputs.sh GYM ASSETS CASE
set -uo pipefail
gym=$1 assets=$(cd "$2" && pwd) case=$3
dir=$(mktemp -d)
mnt=""
trap '[ -n "$mnt" ] && umount "$mnt" 2>/dev/null; rm -rf "$dir"' EXIT
export SDL_AUDIODRIVER=dummy
fail() { echo "FAIL ($case): $*"; exit 1; }
# Runs the program; its status in $status, standard error in $dir/err.
run() {
    status=0
    "$@" >"$dir/out" 2>"$dir/err" || status=$?
}
expect() { # STATUS TEXT: the last run ended with STATUS and said TEXT on standard error
    [ "$status" -eq "$1" ] || fail "exit $status, expected $1: $(cat "$dir/err")"
    grep -qF -- "$2" "$dir/err" || fail "no \"$2\" in: $(cat "$dir/err")"
}
shot() { run "$gym" --assets "$assets" --memory-store --data-dir "$dir/data" --frames 1 --screenshot "$@"; }

case $case in
screenshot_full_disk)
    shot /dev/full
    expect 1 'cannot write the screenshot "/dev/full": No space left on device'
    if grep -q wrote "$dir/err"; then fail "said it wrote /dev/full"; fi
    # A file system of 16 KiB: a tmpfs in a mount namespace of our own (as a normal user through
    # a user namespace), else mounted directly (root); without either, /dev/full above has to do.
    small="$dir/small"
    mkdir -p "$small"
    # What the small file system holds afterwards is noted outside it, in $dir.
    body="printf 'the old picture' >'$small/shot.png' &&
        '$gym' --assets '$assets' --memory-store --data-dir '$dir/data' --frames 1 --screenshot '$small/shot.png'
        s=\$?; cat '$small/shot.png' >'$dir/kept'; ls -A '$small' >'$dir/listing'; exit \$s"
    mount="mount -t tmpfs -o size=16k tmpfs '$small' &&"
    status=0
    if unshare -rm sh -c "$mount true" 2>/dev/null; then
        unshare -rm sh -c "$mount $body" >"$dir/out" 2>"$dir/err" || status=$?
    elif unshare -m sh -c "$mount true" 2>/dev/null; then
        unshare -m sh -c "$mount $body" >"$dir/out" 2>"$dir/err" || status=$?
    elif mount -t tmpfs -o size=16k tmpfs "$small" 2>/dev/null; then
        mnt=$small
        sh -c "$body" >"$dir/out" 2>"$dir/err" || status=$?
    else
        echo "outputs: no small file system can be made here; /dev/full only"
        exit 0
    fi
    expect 1 "No space left on device"
    if grep -q wrote "$dir/err"; then fail "said it wrote onto a full disk"; fi
    [ "$(cat "$dir/kept")" = "the old picture" ] || fail "the old picture was not kept whole"
    [ "$(cat "$dir/listing")" = "shot.png" ] || fail "files were left behind: $(cat "$dir/listing")"
    # With room, the picture is written whole.
    shot "$dir/shot.png"
    expect 0 "wrote $dir/shot.png"
    [ "$(head -c 8 "$dir/shot.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "not a PNG"
    ;;
output_is_store)
    mkdir -p "$dir/data"
    printf '%s\n' "store CURRENT_LEVEL 4" | "$gym" --headless --assets "$assets" --data-dir "$dir/data" \
        >/dev/null 2>&1 || fail "could not make a store"
    cp "$dir/data/progress.db" "$dir/before.db"
    cd "$dir" || fail "no folder"
    run "$gym" --assets "$assets" --data-dir data --frames 1 --screenshot data/../data/progress.db
    cd - >/dev/null || fail "no folder"
    expect 2 "is the stored progress"
    run "$gym" --headless --assets "$assets" --data-dir "$dir/data" --record "$dir/data/progress.db-wal"
    expect 2 "is the stored progress"
    ln -s data/progress.db "$dir/link.db"
    run "$gym" --headless --assets "$assets" --store "$dir/data/progress.db" --record "$dir/link.db"
    expect 2 "is the stored progress"
    cmp -s "$dir/data/progress.db" "$dir/before.db" || fail "the store was changed"
    [ ! -e "$dir/data/progress.db-wal" ] || fail "a journal file was written"
    printf '%s\n' "store? CURRENT_LEVEL" | "$gym" --headless --assets "$assets" --data-dir "$dir/data" \
        >"$dir/out" 2>"$dir/err"
    grep -q '"value":4' "$dir/out" || fail "the progress is gone: $(cat "$dir/out" "$dir/err")"
    ;;
output_is_game_file)
    mkdir -p "$dir/data"
    printf '%s\n' boot quit >"$dir/play.txt"
    "$gym" --headless --assets "$assets" --data-dir "$dir/data" --script "$dir/play.txt" >/dev/null 2>&1 ||
        fail "could not play once"
    grep -q game_finished "$dir/data/analytics.jsonl" || fail "no analytics log"
    printf 'the old progress' >"$dir/data/progress.db.damaged-2"
    printf 'its journal' >"$dir/data/progress.db.damaged-2-wal"
    ln -s data/analytics.jsonl "$dir/log.link"
    cp -a "$dir/data" "$dir/before"
    cp "$dir/play.txt" "$dir/play.before"
    cd "$dir" || fail "no folder"
    # option, path, what the refusal says
    while IFS='|' read -r option path says; do
        run "$gym" --headless --assets "$assets" --data-dir data --script play.txt "$option" "$path"
        expect 2 "$option \"$path\" $says"
    done <<'CASES'
--record|data/analytics.jsonl|is the game's analytics log ("data/analytics.jsonl"); choose another file
--screenshot|log.link|is the game's analytics log
--record|data/../data/progress.db.damaged-2|is stored progress kept aside as damaged (beside "data/progress.db")
--record|data/progress.db.damaged-2-wal|is stored progress kept aside as damaged
--record|./play.txt|is the script this run reads (--script); choose another file
--screenshot|play.txt|is the script this run reads (--script)
--store|data/analytics.jsonl|is the game's analytics log
--store|play.txt|is the script this run reads (--script)
CASES
    # The data folder's own store is the player's progress even while --store names another.
    run "$gym" --headless --assets "$assets" --data-dir data --store other.db --record data/progress.db
    expect 2 '--record "data/progress.db" is the stored progress ("data/progress.db" or its journal)'
    cd - >/dev/null || fail "no folder"
    diff -r "$dir/data" "$dir/before" >/dev/null || fail "the data folder was changed"
    cmp -s "$dir/play.txt" "$dir/play.before" || fail "the script was changed"
    [ ! -e "$dir/other.db" ] || fail "the other store was made"
    # A file of another name in the data folder is an ordinary output.
    run "$gym" --headless --assets "$assets" --data-dir "$dir/data" --script "$dir/play.txt" \
        --record "$dir/data/play.rec"
    [ "$status" -eq 0 ] || fail "a recording beside the store was refused: $(cat "$dir/err")"
    ;;
failed_save_replays)
    # A file where the store's folder should be: every save fails, the game plays on in memory.
    printf 'not a folder' >"$dir/blocker"
    printf '%s\n' boot "frames 30" "store CURRENT_LEVEL 2" >"$dir/play.txt"
    run "$gym" --headless --assets "$assets" --data-dir "$dir" --store "$dir/blocker/progress.db" --seed 3 \
        --record "$dir/play.rec" --state-hash --script "$dir/play.txt"
    expect 2 "kept in memory"
    grep -q '"error":"store: CURRENT_LEVEL is not saved' "$dir/out" || fail "the failed save was not reported"
    played=$(grep -o '"stateHash":"[0-9a-f]*"' "$dir/out")
    [ -n "$played" ] || fail "no state hash after the play"
    run "$gym" --headless --assets "$assets" --replay "$dir/play.rec" --state-hash
    [ "$status" -eq 0 ] || fail "the replay ends elsewhere: $(cat "$dir/err")"
    [ "$(grep -o '"stateHash":"[0-9a-f]*"' "$dir/out")" = "$played" ] || fail "another hash: $(cat "$dir/out")"
    ;;
replay_bounds)
    { echo "gym-recording 1"; echo "seed 1"
      for _ in 1 2 3 4 5 6 7 8 9 10; do echo "frames 1000000"; done
      echo "frames 5"; echo "end 10000005 0000000000000000"; } >"$dir/long.rec"
    run timeout 20 "$gym" --headless --assets "$assets" --replay "$dir/long.rec"
    expect 1 "long.rec:13: the recording runs past 10000000 frames"
    { echo "gym-recording 1"; head -c 200000 /dev/zero | tr '\0' 'x'; echo; } >"$dir/wide.rec"
    run timeout 20 "$gym" --headless --assets "$assets" --replay "$dir/wide.rec"
    expect 1 "wide.rec:2: a line longer than 65536 bytes"
    run timeout 20 "$gym" --headless --assets "$assets" --replay /dev/zero
    expect 1 'the recording "/dev/zero": it is a device'
    run timeout 20 "$gym" --headless --assets "$assets" --replay "$dir"
    expect 1 "it is a folder"
    ;;
no_display_unasked)
    run timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$dir" \
        "$gym" --assets "$assets" --memory-store --data-dir "$dir/data"
    expect 1 "cannot open the game's window: no display"
    grep -q -- "--headless.*--screenshot" "$dir/err" || fail "no suggestion: $(cat "$dir/err")"
    [ "$(grep -c '^gym: ' "$dir/err")" -eq 2 ] || fail "more than the seed and the one line: $(cat "$dir/err")"
    ;;
*) fail "unknown case" ;;
esac
echo "outputs: $case passed"
