#!/usr/bin/env bash
# The web build's libraries, built for Emscripten from Debian's source packages.
#
#   tools/webdeps.sh              installs emscripten (and nodejs) if missing, then fetches,
#                                 verifies, unpacks and builds SDL2, SDL2_mixer (WAV only),
#                                 SQLite and Recast/Detour into build/webdeps/prefix
#   tools/webdeps.sh fetch PKG    only fetches, verifies and unpacks the source package PKG
#                                 (libsdl2, libsdl2-mixer, sqlite3, recastnavigation) and
#                                 prints the folder of its unpacked source
#   tools/webdeps.sh prefix       prints the folder the libraries are installed into
#
# The sources come from the archive this machine's apt is configured with: the deb-src lines
# are made at run time from the deb lines of /etc/apt (no address is written in this script),
# the index is fetched into a private folder under build/webdeps/apt (the system's own lists are
# left alone), and apt checks every file against the signed index. Every step leaves a stamp;
# a second run with the stamps present does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
top=$root/build/webdeps
prefix=$top/prefix
jobs=$(nproc)

# Package, Debian version prefix (the upstream version), suite. The suite "release" is the
# release this machine runs; Recast's sources are missing from that release's pool, so its
# orig tarball comes from unstable (the one file fetched there, checked by its sum as well).
sdl_pkg=libsdl2 sdl_ver=2.26.5
mixer_pkg=libsdl2-mixer mixer_ver=2.6.2
sqlite_pkg=sqlite3 sqlite_ver=3.40.1
recast_pkg=recastnavigation recast_ver=1.6.0 recast_debver=1.6.0+dfsg-3
recast_sha256=d2f4a25e6e21d72f0cea4dd45152c790ffb312d7675582126602242102bdfec7

say() { echo "webdeps: $*" >&2; }
die() {
  say "$*"
  exit 1
}

# ---- tools -------------------------------------------------------------------------------
install_tools() { # the Debian packages named
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing: ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ---- sources -----------------------------------------------------------------------------
# The deb lines of this machine, as "URI SUITE COMPONENTS SIGNED-BY" (one per suite), from the
# deb822 files and from one-line lists alike.
machine_deb_lines() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no") {
          n = split(suites, s, " ")
          for (i = 1; i <= n; ++i) print uris, s[i], comps, (signed == "" ? "-" : signed)
        }
        types = uris = suites = comps = signed = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key)
        val = $0; sub(/^[^:]*:[ \t]*/, "", val)
        if (key == "types") types = val
        else if (key == "uris") { split(val, u, " "); uris = u[1] }
        else if (key == "suites") suites = val
        else if (key == "components") comps = val
        else if (key == "signed-by") signed = val
        else if (key == "enabled") enabled = tolower(val)
      }
      END { flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" {
        i = 2; signed = "-"
        if ($2 ~ /^\[/) {
          for (; i <= NF; ++i) {
            if ($i ~ /^\[?signed-by=/) { signed = $i; sub(/^\[?signed-by=/, "", signed); sub(/\]$/, "", signed) }
            if ($i ~ /\]$/) { ++i; break }
          }
        }
        uri = $i; suite = $(i + 1); comps = ""
        for (j = i + 2; j <= NF; ++j) comps = comps (comps == "" ? "" : " ") $j
        print uri, suite, comps, signed
      }' "$f"
  done
}

# Writes a deb822 file of deb-src stanzas: $1 the file, $2 "release" (every suite of this
# machine) or a suite name (that suite, on the URI of this machine's release suite).
write_source_file() {
  local out=$1 which=$2 line uri suite rest comps signed written=0
  : >"$out"
  while read -r uri suite rest; do
    signed=${rest##* }
    comps=${rest% *}
    if [ "$which" != release ]; then
      # The release suite is the one without a dash (not -updates, not -security).
      case $suite in *-* | */*) continue ;; esac
      suite=$which
      comps=main
    fi
    {
      echo "Types: deb-src"
      echo "URIs: $uri"
      echo "Suites: $suite"
      echo "Components: $comps"
      [ "$signed" != - ] && echo "Signed-By: $signed"
      echo
    } >>"$out"
    written=1
    [ "$which" != release ] && break
  done < <(machine_deb_lines)
  [ $written -eq 1 ] || die "no deb line found in /etc/apt to derive source lines from"
}

# apt with its lists, cache and source lines in a private folder: $1 names the set.
apt_opts() {
  local d=$top/apt/$1
  echo "-o Dir::Etc::sourcelist=$d/sources.sources -o Dir::Etc::sourceparts=- \
-o Dir::State::Lists=$d/lists -o Dir::Cache=$d/cache -o Dir::State::status=/var/lib/dpkg/status \
-o APT::Get::List-Cleanup=0 -o Acquire::Languages=none -o APT::Sandbox::User=root"
}

apt_index() {
  local set=$1 d=$top/apt/$1
  [ -f "$d/updated.stamp" ] && return 0
  mkdir -p "$d/lists/partial" "$d/cache/archives/partial"
  write_source_file "$d/sources.sources" "$set"
  say "reading the source index ($set)"
  # shellcheck disable=SC2046
  apt-get $(apt_opts "$set") update -qq >&2
  touch "$d/updated.stamp"
}

# The newest version of source package $2 in set $1 whose upstream part starts with $3.
source_version() {
  # shellcheck disable=SC2046
  apt-cache $(apt_opts "$1") showsrc "$2" 2>/dev/null |
    awk -v p="$2" -v want="$3" '
      /^Package: / { pkg = $2 }
      /^Version: / && pkg == p {
        v = $2; up = v; sub(/^[0-9]+:/, "", up); sub(/-[^-]*$/, "", up); sub(/\+.*$/, "", up)
        if (up == want) print v
      }' | sort -V | tail -n 1
}

# Fetches and unpacks a source package of the release; prints its folder.
fetch_release() {
  local pkg=$1 upstream=$2 dir=$top/src/$1-$2
  if [ ! -f "$dir.stamp" ]; then
    apt_index release
    local version
    version=$(source_version release "$pkg" "$upstream")
    [ -n "$version" ] || die "the archive has no source of $pkg $upstream"
    local work=$top/src/.fetch-$pkg
    rm -rf "$work" "$dir"
    mkdir -p "$work"
    say "fetching $pkg $version"
    # apt-get source checks each file against the .dsc, and the .dsc against the signed index;
    # dpkg-source unpacks the orig tarball and applies Debian's patches.
    # shellcheck disable=SC2046
    (cd "$work" && apt-get $(apt_opts release) source -qq --download-only "$pkg=$version" >&2)
    local dsc
    dsc=$(ls "$work"/*.dsc)
    (cd "$work" && dpkg-source -q -x "$(basename "$dsc")" unpacked >&2)
    mv "$work/unpacked" "$dir"
    rm -rf "$work"
    touch "$dir.stamp"
  fi
  echo "$dir"
}

# Recast: the orig tarball of unstable, by the path and sum of the signed index, and the sum
# known here; prints its folder.
fetch_recast() {
  local dir=$top/src/$recast_pkg-$recast_ver
  if [ ! -f "$dir.stamp" ]; then
    apt_index sid
    local stanza directory file sum
    # shellcheck disable=SC2046
    stanza=$(apt-cache $(apt_opts sid) showsrc "$recast_pkg" 2>/dev/null |
      awk -v v="$recast_debver" 'BEGIN { RS = "" } index("\n" $0 "\n", "\nVersion: " v "\n") { print; exit }')
    [ -n "$stanza" ] || die "the unstable index has no $recast_pkg $recast_debver"
    directory=$(printf '%s\n' "$stanza" | awk '/^Directory: /{print $2; exit}')
    file=$(printf '%s\n' "$stanza" |
      awk '/^Checksums-Sha256:/{on=1; next} /^[^ ]/{on=0} on && $3 ~ /\.orig\.tar\./{print $3; exit}')
    sum=$(printf '%s\n' "$stanza" |
      awk '/^Checksums-Sha256:/{on=1; next} /^[^ ]/{on=0} on && $3 ~ /\.orig\.tar\./{print $1; exit}')
    [ -n "$file" ] && [ -n "$sum" ] || die "no orig tarball of $recast_pkg in the index"
    [ "$sum" = "$recast_sha256" ] || die "the index gives $file the sum $sum, expected $recast_sha256"
    local uri
    uri=$(awk '/^URIs: /{print $2; exit}' "$top/apt/sid/sources.sources")
    mkdir -p "$top/src"
    say "fetching $file"
    /usr/lib/apt/apt-helper download-file "$uri/$directory/$file" "$top/src/$file" "SHA256:$sum" >&2
    echo "$sum  $top/src/$file" | sha256sum -c --quiet - >&2 || die "$file: wrong sum"
    rm -rf "$dir" "$dir.tmp"
    mkdir -p "$dir.tmp"
    tar -xf "$top/src/$file" -C "$dir.tmp" --strip-components=1
    mv "$dir.tmp" "$dir"
    touch "$dir.stamp"
  fi
  echo "$dir"
}

fetch() {
  case $1 in
    "$sdl_pkg") fetch_release "$sdl_pkg" "$sdl_ver" ;;
    "$mixer_pkg") fetch_release "$mixer_pkg" "$mixer_ver" ;;
    "$sqlite_pkg") fetch_release "$sqlite_pkg" "$sqlite_ver" ;;
    "$recast_pkg") fetch_recast ;;
    *) die "unknown package \"$1\" (libsdl2, libsdl2-mixer, sqlite3, recastnavigation)" ;;
  esac
}

# ---- builds ------------------------------------------------------------------------------
emscripten_env() {
  export NODE_PATH=/usr/share/nodejs
  export NODE_OPTIONS=--no-experimental-fetch
  # Emscripten keeps its prebuilt system libraries in a cache of its own; give it one under
  # build/ when the packaged one is not writable.
  if [ -z "${EM_CACHE:-}" ] && [ ! -w /usr/share/emscripten/cache ]; then
    export EM_CACHE=$top/emcache
  fi
}

cmake_build() { # $1 name, $2 source, then cmake options
  local name=$1 src=$2
  shift 2
  local b=$top/build/$name
  rm -rf "$b"
  say "building $name"
  emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$top/build/$name.log" 2>&1 ||
    die "configuring $name failed: see $top/build/$name.log"
  cmake --build "$b" -j "$jobs" >>"$top/build/$name.log" 2>&1 || die "building $name failed: see $top/build/$name.log"
  cmake --install "$b" >>"$top/build/$name.log" 2>&1 || die "installing $name failed: see $top/build/$name.log"
}

build_sdl() {
  local stamp=$prefix/.sdl2-$sdl_ver
  [ -f "$stamp" ] && return 0
  local src
  src=$(fetch "$sdl_pkg")
  cmake_build sdl2 "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  touch "$stamp"
}

build_mixer() {
  local stamp=$prefix/.sdl2_mixer-$mixer_ver
  [ -f "$stamp" ] && return 0
  local src
  src=$(fetch "$mixer_pkg")
  local off=() o
  for o in FLAC MOD MP3 MIDI OPUS VORBIS CMD SAMPLES; do off+=("-DSDL2MIXER_$o=OFF"); done
  cmake_build sdl2_mixer "$src" -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2MIXER_INSTALL=ON "${off[@]}" -DSDL2_DIR="$prefix/lib/cmake/SDL2"
  touch "$stamp"
}

build_sqlite() {
  local stamp=$prefix/.sqlite-$sqlite_ver
  [ -f "$stamp" ] && return 0
  local src
  src=$(fetch "$sqlite_pkg")
  local b=$top/build/sqlite
  rm -rf "$b"
  mkdir -p "$b" "$prefix/lib" "$prefix/include"
  say "building sqlite"
  # The amalgamation is generated by the host's tools, then compiled for the browser, which
  # gives the game one thread: no locking inside SQLite.
  (cd "$b" && "$src/configure" --disable-tcl >"$top/build/sqlite.log" 2>&1 && make sqlite3.c >>"$top/build/sqlite.log" 2>&1) ||
    die "generating sqlite3.c failed: see $top/build/sqlite.log"
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 -c "$b/sqlite3.c" -o "$b/sqlite3.o" \
    >>"$top/build/sqlite.log" 2>&1 || die "compiling sqlite3.c failed: see $top/build/sqlite.log"
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$b/sqlite3.h" "$prefix/include/"
  touch "$stamp"
}

build_recast() {
  local stamp=$prefix/.recast-$recast_ver
  [ -f "$stamp" ] && return 0
  local src
  src=$(fetch "$recast_pkg")
  cmake_build recast "$src" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
    -DRECASTNAVIGATION_EXAMPLES=OFF -DBUILD_SHARED_LIBS=OFF
  touch "$stamp"
}

# ---- main --------------------------------------------------------------------------------
case ${1:-all} in
  all)
    install_tools emscripten nodejs dpkg-dev tcl xz-utils cmake ninja-build
    emscripten_env
    mkdir -p "$top/build"
    build_sdl
    build_mixer
    build_sqlite
    build_recast
    say "ready in $prefix"
    ;;
  fetch)
    [ $# -eq 2 ] || die "usage: tools/webdeps.sh fetch PACKAGE"
    install_tools dpkg-dev xz-utils
    fetch "$2"
    ;;
  prefix) echo "$prefix" ;;
  *) die "usage: tools/webdeps.sh [all | fetch PACKAGE | prefix]" ;;
esac
