#!/usr/bin/env bash
# Every line of bad_commands.txt, after a boot, prints one error line for line 2 and ends the
# driver with status 2.
set -u
gym=$1 assets=$2 table=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
# Lines too long to keep in the table: a value nested 100,000 deep.
deep=$(head -c 100000 /dev/zero | tr '\0' '[')
generated=("set GameManager GameManager.currentLevel $deep")
while IFS= read -r command; do
  case "$command" in "#"*|"") continue ;; esac
  printf 'boot\n%s\nscene?\n' "$command" > "$work/script"
  "$gym" --headless --memory-store --data-dir "$work/data" --assets "$assets" --seed 1 \
    --script "$work/script" > "$work/out" 2>/dev/null
  status=$?
  last=$(tail -n 1 "$work/out")
  if [ $status != 2 ] || [[ "$last" != '{"error":'*'"line":2}' ]]; then
    echo "FAIL: \"$command\": status $status, last line: $last"
    fail=1
  fi
done < <(cat "$table"; printf '%s\n' "${generated[@]}")
[ $fail = 0 ] && echo "ok: every bad command refused"
exit $fail
