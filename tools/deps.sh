#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing, and fetches the
# source of Recast/Detour, which the build compiles (tools/webdeps.sh fetch, cmake/NativeRecast.cmake).
# With --web, also the web build's tools and libraries (tools/webdeps.sh).
set -euo pipefail
web=0
[ "${1:-}" = --web ] && web=1
webdeps() {
  "$(dirname "$0")/webdeps.sh" fetch recastnavigation >/dev/null
  [ $web -eq 0 ] || "$(dirname "$0")/webdeps.sh"
}
packages=(cmake ninja-build g++ pkg-config python3
  libsdl2-dev libsdl2-mixer-dev libsqlite3-dev nlohmann-json3-dev libglm-dev
  libstb-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  libgl1-mesa-dri libegl-dev libgles-dev mesa-utils xvfb xauth fonts-comfortaa
  clang libclang-rt-14-dev chromium)
# The browser tests' driver (puppeteer-core, as locked in tests/web), once; no browser download.
install_web_tests() {
  [ -d tests/web/node_modules/puppeteer-core ] && return 0
  echo "installing: tests/web/node_modules (npm ci)"
  if ! command -v npm >/dev/null; then # Debian's npm, where node came without it
    local sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm
  fi
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
}
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  install_web_tests
  webdeps
  exit 0
fi
echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_web_tests
webdeps
