#!/usr/bin/env bash
# Runs one driver scenario and checks what the game printed.
#
#   run.sh GYM_BINARY ASSETS_DIR SCENARIO.script
#
# The scenario is a driver script; its comment lines carry the expectations:
#   #> TEXT              a later output line contains TEXT (in order, one line each)
#   #! TEXT              no output line contains TEXT
#   #exit N              the exit status (default 0)
#   #stderr> TEXT        standard error contains TEXT
#   #file NAME> TEXT     the data folder's file NAME contains TEXT afterwards
#   #nofile NAME         the data folder has no file NAME afterwards
#   #empty-data          the data folder is empty afterwards
#   #data NAME TEXT      before the run, the data folder's file NAME holds TEXT
#   #asset PATH TEXT     run on a copy of the assets where PATH holds TEXT
#   #args ARGS           replace the default arguments after --headless
set -u
gym=$1 assets=$2 scenario=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"
mkdir -p "$data"

args="--data-dir $data --seed 1"
status_expected=0
while IFS= read -r line; do
  case "$line" in
    "#data "*)  rest=${line#"#data "}; name=${rest%% *}; printf '%s' "${rest#* }" > "$data/$name" ;;
    "#asset "*) rest=${line#"#asset "}; path=${rest%% *}
                if [ ! -d "$work/assets" ]; then cp -r "$assets" "$work/assets"; fi
                printf '%s' "${rest#* }" > "$work/assets/$path" ;;
    "#args "*)  args=${line#"#args "}; args=${args//\$DATA/$data} ;;
    "#exit "*)  status_expected=${line#"#exit "} ;;
  esac
done < "$scenario"
[ -d "$work/assets" ] && assets="$work/assets"

# shellcheck disable=SC2086
"$gym" --headless --assets "$assets" $args --script "$scenario" > "$work/out" 2> "$work/err"
status=$?

fail=0
report() { echo "FAIL: $*"; fail=1; }
[ "$status" = "$status_expected" ] || report "exit status $status, expected $status_expected"

# Ordered expectations.
mapfile -t out < "$work/out"
at=0
while IFS= read -r line; do
  case "$line" in
    "#> "*)
      want=${line#"#> "}; found=0
      while [ $at -lt ${#out[@]} ]; do
        if [[ "${out[$at]}" == *"$want"* ]]; then found=1; at=$((at + 1)); break; fi
        at=$((at + 1))
      done
      [ $found = 1 ] || report "no output line (in order) contains: $want" ;;
    "#! "*)
      want=${line#"#! "}
      if grep -qF -- "$want" "$work/out"; then report "output contains: $want"; fi ;;
    "#stderr> "*)
      want=${line#"#stderr> "}
      grep -qF -- "$want" "$work/err" || report "standard error lacks: $want" ;;
    "#file "*)
      rest=${line#"#file "}; name=${rest%%> *}; want=${rest#*> }
      grep -qF -- "$want" "$data/$name" 2>/dev/null || report "file $name lacks: $want" ;;
    "#nofile "*)
      name=${line#"#nofile "}
      [ ! -e "$data/$name" ] || report "file $name exists" ;;
    "#empty-data")
      [ -z "$(ls -A "$data")" ] || report "data folder not empty: $(ls -A "$data" | tr '\n' ' ')" ;;
  esac
done < "$scenario"

if [ $fail = 1 ]; then
  echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"
  exit 1
fi
echo "ok: $(basename "$scenario")"
