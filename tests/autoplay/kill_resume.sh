#!/usr/bin/env bash
# A game killed in the middle of a level goes on with what was bought, and is still won.
#
#   kill_resume.sh GYM_BINARY ASSETS_DIR
#
# The autoplay player plays Level1 headless from an empty data folder; once it has bought a
# zone, an assistant and the runner's pick-up speed, the process is killed with SIGKILL. The
# relaunch must find every purchase stored and in play (the zone count, the assistant standing
# in the level, the runner's halved pick-up time), and the autoplay player must win the level
# from there.
set -u
gym=$1 assets=$2
work=$(mktemp -d)
player=
trap '[ -n "$player" ] && kill -9 "$player" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "kill_resume: $*"; exit 1; }
run() { "$gym" --headless --assets "$assets" --data-dir "$work/data" --seed 4 "$@" 2>/dev/null; }
mkdir -p "$work/data"

# The first launch plays without end; it is killed from outside. Started as the game itself,
# not through run: $! must be the game's own process, or the kill would miss it.
"$gym" --headless --assets "$assets" --data-dir "$work/data" --seed 4 --autoplay > "$work/first.txt" 2>/dev/null &
player=$!
for _ in $(seq 1 1200); do
  if grep -q '"zone ' "$work/first.txt" && grep -q '"BuyAssissant1"' "$work/first.txt" &&
     grep -q '"BuyYourChargeSpeed"' "$work/first.txt"; then
    break
  fi
  kill -0 "$player" 2>/dev/null || fail "the first launch ended by itself"
  sleep 0.05
done
kill -9 "$player"
wait "$player" 2>/dev/null
player=
grep -q '"BuyAssissant1"' "$work/first.txt" || fail "no assistant bought before the kill: $(tail -1 "$work/first.txt")"

# What the store holds after the kill.
printf 'store? ACTIVATED_ZONES\nstore? ASSISSANT1\nstore? CHARGESPEED\nstore? CURRENT_LEVEL\n' | run > "$work/stored.txt" ||
  fail "the store does not open after the kill"
grep -q '"ACTIVATED_ZONES","value":[1-9]' "$work/stored.txt" || fail "no zone stored: $(cat "$work/stored.txt")"
grep -q '"ASSISSANT1","value":1}' "$work/stored.txt" || fail "the assistant is not stored"
grep -q '"CHARGESPEED","value":1}' "$work/stored.txt" || fail "the pick-up speed is not stored"
grep -q '"CURRENT_LEVEL","value":null}' "$work/stored.txt" || fail "the level moved on"
zones=$(sed -n 's/.*"ACTIVATED_ZONES","value":\([0-9]*\)}.*/\1/p' "$work/stored.txt")

# The relaunch: the purchases are in play, and the level is won.
cat > "$work/resume.script" <<END
autoplay on
boot
get GameManager GameManager.nbractivatedzones
get Assistant
get Runner PlayerController.stackdelay
until-level 2 1500
quit
END
run --script "$work/resume.script" > "$work/resume.txt" || fail "the relaunch failed: $(tail -2 "$work/resume.txt")"
grep -q "\"GameManager.nbractivatedzones\",\"value\":$zones}" "$work/resume.txt" ||
  fail "the relaunch does not build the $zones stored zones: $(grep nbractivatedzones "$work/resume.txt")"
grep -q '"path":"Assistant"' "$work/resume.txt" || fail "the bought assistant is not in the relaunched level"
grep -q '"PlayerController.stackdelay","value":0.25}' "$work/resume.txt" || fail "the pick-up speed is not applied"
grep -q '"level":2,"scene":"Level2"' "$work/resume.txt" || fail "the relaunched level is not won"
echo "kill_resume: killed with $zones zones bought; the relaunch kept them and won"
