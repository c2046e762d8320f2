#!/usr/bin/env bash
# Runs clang-tidy (the curated .clang-tidy) over the project's sources, and checks clang-format.
#   tools/tidy.sh           check everything
#   tools/tidy.sh --fix     also rewrite files with clang-format
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'tools/*.cpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
fi
unformatted=$(clang-format --dry-run "${sources[@]}" 2>&1 | grep -c 'warning:' || true)
echo "clang-format: $unformatted places differ from .clang-format"
mapfile -t units < <(git ls-files 'src/*.cpp')
# The build's g++-only warning flags mean nothing to clang: -Wno-unknown-warning-option.
printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p build/release --quiet \
  --extra-arg=-Wno-unknown-warning-option 2>/dev/null | grep -E 'warning:|error:' | sort -u || true
