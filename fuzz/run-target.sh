#!/bin/sh
# Runs one fuzz target for GYM_FUZZ_SECONDS seconds (default 10) from its seeds:
#
#   run-target.sh BINARY FINDINGS_DIR [-dict=FILE] SEED_DIR...
#
# The corpus it grows is thrown away afterwards, so that every run of the suite starts from the
# same seeds and takes the same time; GYM_FUZZ_CORPUS names a folder to keep it in instead.
set -u
binary=$1 findings=$2
shift 2
mkdir -p "$findings"
if [ -n "${GYM_FUZZ_CORPUS:-}" ]; then
  corpus=$GYM_FUZZ_CORPUS
  mkdir -p "$corpus"
else
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
fi
"$binary" -max_total_time="${GYM_FUZZ_SECONDS:-10}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$corpus" "$@"
