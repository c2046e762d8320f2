#!/usr/bin/env bash
# Two copies of the game on one data folder. The first holds the stored progress; the second
# says it cannot save and plays in memory. Its saves fail while the first runs and still after
# the first has quit: it never writes over progress it could not read. The next launch loads
# the first copy's acknowledged level, zones, purchase and balance.
# usage: two_copies.sh GYM ASSETS
set -euo pipefail
gym=$1 assets=$2
dir=$(mktemp -d)
first=0 second=0
cleanup() {
    exec 3>&- 4>&- 2>/dev/null || true
    for pid in $first $second; do [ "$pid" -gt 0 ] && kill "$pid" 2>/dev/null || true; done
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for f in "$dir"/*.out "$dir"/*.err; do echo "--- $f"; cat "$f"; done
    exit 1
}
# Waits until FILE has a line containing TEXT (the driver flushes after every command).
wait_for() {
    for _ in $(seq 1 600); do
        grep -qF -- "$2" "$1" && return 0
        sleep 0.05
    done
    fail "no \"$2\" in $1"
}
copy() { "$gym" --headless --assets "$assets" --data-dir "$dir/data" --seed "$1"; }

mkfifo "$dir/first.in" "$dir/second.in"
copy 1 <"$dir/first.in" >"$dir/first.out" 2>"$dir/first.err" &
first=$!
exec 3>"$dir/first.in"
printf '%s\n' "store CURRENT_LEVEL 5" "store ACTIVATED_ZONES 2" "store CASHIER 1" "store BALANCE 1000" boot >&3
wait_for "$dir/first.out" '{"scene":"Level5"}'
[ "$(grep -c '{"ok":"store"}' "$dir/first.out")" -eq 4 ] || fail "the first copy's stores were not acknowledged"

copy 2 <"$dir/second.in" >"$dir/second.out" 2>"$dir/second.err" &
second=$!
exec 4>"$dir/second.in"
echo boot >&4
wait_for "$dir/second.out" '{"scene":"Level1"}'
grep -q "in use by another program" "$dir/second.err" || fail "the second copy did not say the progress is in use"
# The game's own saves (a level won: level, zones, purchases and balance reset) fail in memory.
printf '%s\n' "raise OnLevelSuccess" "frames 30" >&4
wait_for "$dir/second.out" '"frame":'

echo quit >&3
exec 3>&-
wait "$first" || fail "the first copy ended with status $?"
first=0

# The file is free now; the second copy's next saves still do not reach it.
printf '%s\n' "store? CURRENT_LEVEL" "raise OnLevelSuccess" "frames 30" "store? CURRENT_LEVEL" quit >&4
exec 4>&-
wait "$second" || fail "the second copy ended with status $?"
second=0
grep -q '"store":"CURRENT_LEVEL","value":3' "$dir/second.out" ||
    fail "the second copy did not play on in memory (two levels won from level 1)"

printf '%s\n' "store? CURRENT_LEVEL" "store? ACTIVATED_ZONES" "store? CASHIER" "store? BALANCE" |
    copy 3 >"$dir/next.out" 2>"$dir/next.err" || fail "the next launch failed"
for expected in '"CURRENT_LEVEL","value":5' '"ACTIVATED_ZONES","value":2' '"CASHIER","value":1' \
    '"BALANCE","value":1000'; do
    grep -qF "$expected" "$dir/next.out" || fail "the next launch does not load $expected"
done
if grep -q "stored settings" "$dir/next.err"; then fail "the next launch found a problem with the store"; fi
echo "two copies: the first copy's progress survives the second"
