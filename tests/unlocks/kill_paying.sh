#!/usr/bin/env bash
# A game killed while the runner pays into the exit loses no money: what left the balance is
# what the exit keeps as paid, whatever the moment of the kill.
#
#   kill_paying.sh GYM_BINARY ASSETS_DIR [RUNS]
#
# Each run starts Level1 with both zones and their machines bought (the exit stands) and a
# balance of 3000, puts the runner on the exit and steps the game frame by frame through the
# driver; after a number of frames drawn for the run the process is killed with SIGKILL, with
# one more frame asked for and not waited on, so the kill falls before, during or after a
# payment and its save. A relaunch must find BALANCE + EXIT_PAID = 3000, and the exit standing
# with its price lowered by what was paid.
set -u
gym=$1 assets=$2 runs=${3:-16}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "kill_paying: $*"; exit 1; }
start=3000
RANDOM=7
seen_partial=0
for run in $(seq 1 "$runs"); do
  data="$work/data$run"
  mkdir -p "$data"
  coproc GAME { exec "$gym" --headless --assets "$assets" --data-dir "$data" --seed "$run" 2>/dev/null; }
  game=$GAME_PID
  ask() { echo "$1" >&"${GAME[1]}"; IFS= read -r reply <&"${GAME[0]}" || fail "run $run: the game ended at: $1"; }
  for line in "store CURRENT_LEVEL 1" "store ACTIVATED_ZONES 2" "store BOUGHT_SPOTS 3" "store BALANCE $start" \
              "boot" "tap" "frames 2"; do
    ask "$line"
  done
  ask "get ExitPlaceholder/Spot"
  spot=$(sed -n 's/.*"position":\[\([^]]*\)\].*/\1/p' <<< "$reply" | tr ',' ' ')
  [ -n "$spot" ] || fail "run $run: no exit standing: $reply"
  ask "teleport Runner $spot"
  frames=$((RANDOM % 70))
  for _ in $(seq 1 "$frames"); do ask "frames 1"; done
  echo "frames 1" >&"${GAME[1]}"
  kill -9 "$game"
  wait "$game" 2>/dev/null
  status=$?
  # 128 + 9: the game was alive and running when SIGKILL ended it.
  [ "$status" -eq 137 ] || fail "run $run: the game was not killed in play (exit status $status)"

  out=$(printf 'store? BALANCE\nstore? EXIT_PAID\nboot\nget ExitPlaceholder/Spot NextLevelPlaceholder.price\n' |
        "$gym" --headless --assets "$assets" --data-dir "$data" --seed 1 2>/dev/null) ||
    fail "run $run: the relaunch failed: $out"
  balance=$(sed -n 's/.*"BALANCE","value":\([0-9]*\)}.*/\1/p' <<< "$out")
  paid=$(sed -n 's/.*"EXIT_PAID","value":\([0-9]*\)}.*/\1/p' <<< "$out")
  paid=${paid:-0}
  price=$(sed -n 's/.*"NextLevelPlaceholder.price","value":\([0-9]*\)}.*/\1/p' <<< "$out")
  [ -n "$balance" ] || fail "run $run: no balance stored: $out"
  [ $((balance + paid)) -eq $start ] ||
    fail "run $run (killed after $frames frames): balance $balance + paid $paid is not $start"
  [ "$price" = $((5000 - paid)) ] || fail "run $run: the exit's price is $price after $paid paid"
  [ "$paid" -gt 0 ] && [ "$paid" -lt $start ] && seen_partial=$((seen_partial + 1))
done
[ "$seen_partial" -gt 0 ] || fail "no run was killed in the middle of paying"
echo "kill_paying: $runs kills while paying ($seen_partial in the middle); no money lost"
