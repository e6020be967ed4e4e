#!/usr/bin/env bash
# Prepares a Debian 12 machine to build and test Tavik: Debian's packages,
# then libjpeg-turbo (from Debian's source package) and GoogleTest
# cross-built once into TAVIK_DEPS (default /var/cache/tavik/deps).
#   setup.sh           everything the tests need
#   setup.sh program   only what building and running Tavik.exe needs
# Safe to run again: it only does what is missing or out of date.
set -euo pipefail
TAVIK_STEP="setup"
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

MODE=${1:-all}
[[ $MODE == all || $MODE == program ]] || die "usage: setup.sh [program]"

# Building and running the program.
PROGRAM_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 cmake ninja-build nasm dpkg-dev
  wine wine64 fonts-wine xvfb xdotool x11-utils imagemagick
)
# The tests on top: GoogleTest (cross-built from its source, and the host's
# for the sanitizer build), clang with its sanitizer runtime and libFuzzer,
# the host's libjpeg for the JPEG fuzzer, the print spooler and ghostscript,
# and URW's fonts (an Arial for the Western test prefix).
TEST_PACKAGES=(
  googletest libgtest-dev clang libclang-rt-14-dev libjpeg62-turbo-dev python3
  cups cups-client ghostscript fonts-urw-base35
)
PACKAGES=("${PROGRAM_PACKAGES[@]}")
[[ $MODE == all ]] && PACKAGES+=("${TEST_PACKAGES[@]}")
TOOLCHAIN=$TAVIK_ROOT/cmake/mingw-w64.cmake
# Raised when the way the libraries are built changes, so caches rebuild.
RECIPE=2

missing_packages() {
  local installed
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null |
              awk '$2 == "installed" { print $1 }' || true)
  local pkg
  for pkg in "${PACKAGES[@]}"; do
    grep -qxF "$pkg" <<<"$installed" || echo "$pkg"
  done
}

# What a cache folder must hold to count as built from this version with
# this compiler and recipe.
stamp_for() {
  local compiler
  compiler=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix 2>/dev/null || echo unknown)
  printf '%s compiler=%s recipe=%s\n' "$1" "$compiler" "$RECIPE"
}

cached_stamp() { cat "$TAVIK_DEPS/$1/.version" 2>/dev/null || true; }

# The version apt would give for libjpeg-turbo's source, read from the
# binary package of the same source in the local package lists (no network).
# Empty when the lists know nothing of it.
jpeg_version_local() {
  apt-cache policy libjpeg62-turbo 2>/dev/null |
    sed -n 's/^ *Candidate: *//p' | grep -v '(none)' | sed 's/+b[0-9]*$//' || true
}

googletest_version() { dpkg-query -W -f='${Version}' googletest 2>/dev/null || true; }

jpeg_up_to_date() {
  local have want
  have=$(cached_stamp libjpeg-turbo)
  [[ -n $have ]] || return 1
  want=$(jpeg_version_local)
  # Lists that know no version cannot tell that the cache is stale.
  [[ -z $want ]] && return 0
  [[ $have == "$(stamp_for "libjpeg-turbo=$want")" ]]
}

googletest_up_to_date() {
  [[ $(cached_stamp googletest) == "$(stamp_for "googletest=$(googletest_version)")" ]]
}

everything_in_place() {
  [[ -z $(missing_packages) ]] && jpeg_up_to_date || return 1
  [[ $MODE == program ]] || googletest_up_to_date
}

ensure_root() {
  [[ $(id -u) -eq 0 ]] && return 0
  command -v sudo >/dev/null || die "needs root to install packages, and sudo is not installed"
  log "re-running with sudo"
  exec sudo -- env TAVIK_DEPS="$TAVIK_DEPS" bash "${BASH_SOURCE[0]}" "$MODE"
}

install_packages() {
  local missing
  mapfile -t missing < <(missing_packages)
  if ((${#missing[@]} == 0)); then
    log "packages: all present"
    return 0
  fi
  log "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -q update >"$WORK/apt.log" 2>&1 ||
    fail_with_log "$WORK/apt.log" "packages: apt-get update failed (is the package registry reachable?)"
  apt-get -q -y --no-install-recommends install "${missing[@]}" >>"$WORK/apt.log" 2>&1 ||
    fail_with_log "$WORK/apt.log" "packages: apt-get install failed"
  local still
  still=$(missing_packages)
  [[ -z $still ]] || die "still missing after install: $still"
}

# One line that names the failed step; the step's log is kept for reading,
# since the work folder goes.
fail_with_log() {
  local kept
  kept=$(mktemp "${TMPDIR:-/tmp}/tavik-setup-log.XXXXXX")
  cp "$1" "$kept" 2>/dev/null || true
  die "$2 (log: $kept)"
}

# Downloads libjpeg-turbo's source through a throw-away apt state whose
# deb-src entries are derived from the machine's own sources: nothing under
# /etc/apt or /var/lib/apt is touched, no host name is written. A download
# is kept in TAVIK_DEPS/.sources (moved there whole once it is complete),
# so a later run that needs the same version does not fetch it again.
# Sets JPEG_DSC to the .dsc to unpack.
JPEG_DSC=
fetch_jpeg_source() {
  local want=$1 kept=$TAVIK_DEPS/.sources/libjpeg-turbo
  JPEG_DSC=$(find "$kept" -maxdepth 1 -name 'libjpeg-turbo_*.dsc' -print -quit 2>/dev/null || true)
  if [[ -n $JPEG_DSC ]] && [[ -z $want || $(sed -n 's/^Version: *//p' "$JPEG_DSC") == "$want" ]]; then
    log "libjpeg-turbo: source already downloaded"
    return 0
  fi
  log "libjpeg-turbo: fetching Debian's source"
  local apt=$WORK/apt-src
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$WORK/download"
  local sources=/etc/apt/sources.list.d/debian.sources
  [[ -f $sources ]] || die "libjpeg-turbo source: $sources not found, cannot derive Debian's source entries"
  sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$sources" >"$apt/sources.list.d/src.sources"
  local opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources.list.d"
              -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" -q update >"$WORK/src.log" 2>&1 ||
    fail_with_log "$WORK/src.log" "libjpeg-turbo source: index update failed (is the package registry reachable?)"
  (cd "$WORK/download" && apt-get "${opts[@]}" -q source --download-only libjpeg-turbo) >>"$WORK/src.log" 2>&1 ||
    fail_with_log "$WORK/src.log" "libjpeg-turbo source: download failed"
  compgen -G "$WORK/download/libjpeg-turbo_*.dsc" >/dev/null ||
    fail_with_log "$WORK/src.log" "libjpeg-turbo source: no .dsc was downloaded"
  mkdir -p "$TAVIK_DEPS/.sources"
  rm -rf "$kept" "$TAVIK_DEPS/.sources/.partial"
  mv "$WORK/download" "$TAVIK_DEPS/.sources/.partial"
  mv "$TAVIK_DEPS/.sources/.partial" "$kept"
  JPEG_DSC=$(find "$kept" -maxdepth 1 -name 'libjpeg-turbo_*.dsc' -print -quit)
}

# Fills a staging folder beside the final one, then renames it into place
# in one step, so an interrupted run never leaves a half-filled cache folder.
# The stage function copies the build's files into the folder it is given.
publish() {
  local name=$1 stamp=$2 stage=$3
  local final=$TAVIK_DEPS/$name staging=$TAVIK_DEPS/.staging-$name
  rm -rf "$staging"
  mkdir -p "$staging"
  "$stage" "$staging" >>"$WORK/$name.log" 2>&1 || fail_with_log "$WORK/$name.log" "$name: install failed"
  printf '%s\n' "$stamp" >"$staging/.version"
  rm -rf "$final"
  mv "$staging" "$final"
}

# Only what Tavik links and what its tests run: the static library, its
# headers, and djpeg (the pixel tests compare with it).
stage_jpeg() {
  local to=$1 tree=$WORK/src/tree build=$WORK/jpeg-build
  # Chained: the caller runs this on the left of ||, where set -e is off.
  mkdir -p "$to/lib" "$to/include" "$to/bin" &&
  cp "$build/libjpeg.a" "$to/lib/" &&
  cp "$tree/jpeglib.h" "$tree/jmorecfg.h" "$tree/jerror.h" "$build/jconfig.h" "$to/include/" &&
  cp "$build/djpeg-static.exe" "$to/bin/djpeg.exe"
}

build_jpeg() {
  if jpeg_up_to_date; then
    log "libjpeg-turbo: cached ($(cached_stamp libjpeg-turbo | cut -d' ' -f1))"
    return 0
  fi
  local dsc version stamp
  fetch_jpeg_source "$(jpeg_version_local)"
  dsc=$JPEG_DSC
  [[ -n $dsc ]] || die "libjpeg-turbo source: no .dsc was downloaded"
  version=$(sed -n 's/^Version: *//p' "$dsc")
  stamp=$(stamp_for "libjpeg-turbo=$version")
  if [[ $(cached_stamp libjpeg-turbo) == "$stamp" ]]; then
    log "libjpeg-turbo: cached ($version)"
    return 0
  fi
  local log=$WORK/libjpeg-turbo.log
  log "libjpeg-turbo: unpacking $version with Debian's patches"
  mkdir -p "$WORK/src"
  (cd "$WORK/src" && dpkg-source -x "$dsc" tree) >"$log" 2>&1 ||
    fail_with_log "$log" "libjpeg-turbo: dpkg-source -x failed"
  log "libjpeg-turbo: cross-building the static library (SIMD)"
  {
    cmake -S "$WORK/src/tree" -B "$WORK/jpeg-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$TAVIK_DEPS/libjpeg-turbo" \
      -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_JPEG8=OFF -DWITH_TURBOJPEG=OFF \
      -DWITH_SIMD=ON -DREQUIRE_SIMD=ON &&
    cmake --build "$WORK/jpeg-build" --parallel "$(jobs_count)" --target jpeg-static djpeg-static
  } >>"$log" 2>&1 || fail_with_log "$log" "libjpeg-turbo: build failed"
  publish libjpeg-turbo "$stamp" stage_jpeg
  log "libjpeg-turbo: $version in $TAVIK_DEPS/libjpeg-turbo"
}

stage_googletest() {
  DESTDIR=$WORK/stage cmake --install "$WORK/gtest-build" &&
  cp -a "$WORK/stage$TAVIK_DEPS/googletest/." "$1/" &&
  [[ -f $1/lib/libgtest.a && -f $1/include/gtest/gtest.h ]]
}

build_googletest() {
  local version stamp
  version=$(googletest_version)
  stamp=$(stamp_for "googletest=$version")
  if googletest_up_to_date; then
    log "googletest: cached ($version)"
    return 0
  fi
  [[ -f /usr/src/googletest/CMakeLists.txt ]] || die "googletest: /usr/src/googletest is missing (package googletest)"
  log "googletest: cross-building $version"
  local log=$WORK/googletest.log
  {
    cmake -S /usr/src/googletest -B "$WORK/gtest-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$TAVIK_DEPS/googletest" \
      -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON &&
    cmake --build "$WORK/gtest-build" --parallel "$(jobs_count)" --target gtest gtest_main
  } >"$log" 2>&1 || fail_with_log "$log" "googletest: build failed"
  publish googletest "$stamp" stage_googletest
  log "googletest: $version in $TAVIK_DEPS/googletest"
}

main() {
  if everything_in_place; then
    log "up to date (packages, $TAVIK_DEPS)"
    return 0
  fi
  ensure_root "$@"
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavik-setup.XXXXXX")
  # Logs are shown on failure; the work folder goes either way.
  trap 'rm -rf "$WORK"' EXIT
  install_packages
  mkdir -p "$TAVIK_DEPS"
  build_jpeg
  [[ $MODE == program ]] || build_googletest
  log "done"
}

main "$@"
