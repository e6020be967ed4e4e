#!/usr/bin/env bash
# Prepares a Debian 12 machine to build and test Tavik: Debian's packages,
# then libjpeg-turbo and Little CMS 2 (from Debian's source packages) and
# GoogleTest cross-built once into TAVIK_DEPS (default /var/cache/tavik/deps).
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
# lcms2's own: raising it rebuilds lcms2 alone, not the others.
LCMS_RECIPE=1
# libjpeg-turbo's own (3: transupp in the library, jpegtran for the tests).
JPEG_RECIPE=3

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
  printf '%s compiler=%s recipe=%s\n' "$1" "$compiler" "${2:-$RECIPE}"
}

cached_stamp() { cat "$TAVIK_DEPS/$1/.version" 2>/dev/null || true; }

# The version apt would give for libjpeg-turbo's source, read from the
# binary package of the same source in the local package lists (no network).
# Empty when the lists know nothing of it.
jpeg_version_local() {
  apt-cache policy libjpeg62-turbo 2>/dev/null |
    sed -n 's/^ *Candidate: *//p' | grep -v '(none)' | sed 's/+b[0-9]*$//' || true
}

# The same for lcms2, read from its library package.
lcms_version_local() {
  apt-cache policy liblcms2-2 2>/dev/null |
    sed -n 's/^ *Candidate: *//p' | grep -v '(none)' | sed 's/+b[0-9]*$//' || true
}

lcms_up_to_date() {
  local have want
  have=$(cached_stamp lcms2)
  [[ -n $have ]] || return 1
  want=$(lcms_version_local)
  [[ -z $want ]] && [[ $have == *" recipe=$LCMS_RECIPE" ]] && return 0
  [[ $have == "$(stamp_for "lcms2=$want" "$LCMS_RECIPE")" ]]
}

googletest_version() { dpkg-query -W -f='${Version}' googletest 2>/dev/null || true; }

jpeg_up_to_date() {
  local have want
  have=$(cached_stamp libjpeg-turbo)
  [[ -n $have ]] || return 1
  want=$(jpeg_version_local)
  # Lists that know no version cannot tell that the cache is stale, only
  # that it was built by another recipe.
  [[ -z $want ]] && [[ $have == *" recipe=$JPEG_RECIPE" ]] && return 0
  [[ $have == "$(stamp_for "libjpeg-turbo=$want" "$JPEG_RECIPE")" ]]
}

googletest_up_to_date() {
  [[ $(cached_stamp googletest) == "$(stamp_for "googletest=$(googletest_version)")" ]]
}

everything_in_place() {
  [[ -z $(missing_packages) ]] && jpeg_up_to_date && lcms_up_to_date || return 1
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

# Downloads a library's source package through a throw-away apt state whose
# deb-src entries are derived from the machine's own sources: nothing under
# /etc/apt or /var/lib/apt is touched, no host name is written. A download
# is kept in TAVIK_DEPS/.sources (moved there whole once it is complete),
# so a later run that needs the same version does not fetch it again.
# Sets SOURCE_DSC to the .dsc to unpack.
SOURCE_DSC=
fetch_source() {
  local pkg=$1 want=$2 kept=$TAVIK_DEPS/.sources/$1
  SOURCE_DSC=$(find "$kept" -maxdepth 1 -name "${pkg}_*.dsc" -print -quit 2>/dev/null || true)
  if [[ -n $SOURCE_DSC ]] && [[ -z $want || $(sed -n 's/^Version: *//p' "$SOURCE_DSC") == "$want" ]]; then
    log "$pkg: source already downloaded"
    return 0
  fi
  log "$pkg: fetching Debian's source"
  local apt=$WORK/apt-src download=$WORK/download-$pkg
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$download"
  local sources=/etc/apt/sources.list.d/debian.sources
  [[ -f $sources ]] || die "$pkg source: $sources not found, cannot derive Debian's source entries"
  sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$sources" >"$apt/sources.list.d/src.sources"
  local opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources.list.d"
              -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root)
  # One index update serves every package of the run.
  if [[ ! -f $apt/.updated ]]; then
    apt-get "${opts[@]}" -q update >"$WORK/src.log" 2>&1 ||
      fail_with_log "$WORK/src.log" "$pkg source: index update failed (is the package registry reachable?)"
    touch "$apt/.updated"
  fi
  (cd "$download" && apt-get "${opts[@]}" -q source --download-only "$pkg") >>"$WORK/src.log" 2>&1 ||
    fail_with_log "$WORK/src.log" "$pkg source: download failed"
  compgen -G "$download/${pkg}_*.dsc" >/dev/null ||
    fail_with_log "$WORK/src.log" "$pkg source: no .dsc was downloaded"
  mkdir -p "$TAVIK_DEPS/.sources"
  rm -rf "$kept" "$TAVIK_DEPS/.sources/.partial"
  mv "$download" "$TAVIK_DEPS/.sources/.partial"
  mv "$TAVIK_DEPS/.sources/.partial" "$kept"
  SOURCE_DSC=$(find "$kept" -maxdepth 1 -name "${pkg}_*.dsc" -print -quit)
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

# Only what Tavik links and what its tests run: the static library with
# the lossless transforms (transupp, which libjpeg-turbo builds only into
# jpegtran and TurboJPEG) added to it, its headers, and djpeg and jpegtran
# (the pixel tests compare with them).
stage_jpeg() {
  local to=$1 tree=$WORK/src/tree build=$WORK/jpeg-build
  # Chained: the caller runs this on the left of ||, where set -e is off.
  mkdir -p "$to/lib" "$to/include" "$to/bin" &&
  cp "$build/libjpeg.a" "$to/lib/" &&
  x86_64-w64-mingw32-ar rs "$to/lib/libjpeg.a" "$build/transupp.o" &&
  cp "$tree/jpeglib.h" "$tree/jmorecfg.h" "$tree/jerror.h" "$tree/transupp.h" "$build/jconfig.h" "$to/include/" &&
  cp "$build/djpeg-static.exe" "$to/bin/djpeg.exe" &&
  cp "$build/jpegtran-static.exe" "$to/bin/jpegtran.exe"
}

build_jpeg() {
  if jpeg_up_to_date; then
    log "libjpeg-turbo: cached ($(cached_stamp libjpeg-turbo | cut -d' ' -f1))"
    return 0
  fi
  local dsc version stamp
  fetch_source libjpeg-turbo "$(jpeg_version_local)"
  dsc=$SOURCE_DSC
  [[ -n $dsc ]] || die "libjpeg-turbo source: no .dsc was downloaded"
  version=$(sed -n 's/^Version: *//p' "$dsc")
  stamp=$(stamp_for "libjpeg-turbo=$version" "$JPEG_RECIPE")
  if [[ $(cached_stamp libjpeg-turbo) == "$stamp" ]]; then
    log "libjpeg-turbo: cached ($version)"
    return 0
  fi
  local log=$WORK/libjpeg-turbo.log
  log "libjpeg-turbo: unpacking $version with Debian's patches"
  mkdir -p "$WORK/src"
  rm -rf "$WORK/src/tree"
  (cd "$WORK/src" && dpkg-source -x "$dsc" tree) >"$log" 2>&1 ||
    fail_with_log "$log" "libjpeg-turbo: dpkg-source -x failed"
  log "libjpeg-turbo: cross-building the static library (SIMD)"
  {
    cmake -S "$WORK/src/tree" -B "$WORK/jpeg-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$TAVIK_DEPS/libjpeg-turbo" \
      -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_JPEG8=OFF -DWITH_TURBOJPEG=OFF \
      -DWITH_SIMD=ON -DREQUIRE_SIMD=ON &&
    cmake --build "$WORK/jpeg-build" --parallel "$(jobs_count)" --target jpeg-static djpeg-static jpegtran-static &&
    x86_64-w64-mingw32-gcc-posix -O2 -DNDEBUG -I"$WORK/jpeg-build" -I"$WORK/src/tree" \
      -c "$WORK/src/tree/transupp.c" -o "$WORK/jpeg-build/transupp.o"
  } >>"$log" 2>&1 || fail_with_log "$log" "libjpeg-turbo: build failed"
  publish libjpeg-turbo "$stamp" stage_jpeg
  log "libjpeg-turbo: $version in $TAVIK_DEPS/libjpeg-turbo"
}

# Only what Tavik links: the static library and its header; and lcms2's
# own sources, which the native checks build with sanitizers for the fuzzer.
stage_lcms() {
  local to=$1 tree=$WORK/lcms-src/tree
  mkdir -p "$to/lib" "$to/include" "$to/source/src" "$to/source/include" &&
  cp "$WORK/lcms-build/liblcms2.a" "$to/lib/" &&
  cp "$tree/include/lcms2.h" "$to/include/" &&
  cp "$tree"/src/*.c "$tree"/src/*.h "$to/source/src/" &&
  cp "$tree"/include/*.h "$to/source/include/" &&
  cp "$tree/COPYING" "$to/"
}

# lcms2 is plain C with no configuration to speak of: its sources are
# compiled here with the cross compiler, without its autotools.
build_lcms() {
  if lcms_up_to_date; then
    log "lcms2: cached ($(cached_stamp lcms2 | cut -d' ' -f1))"
    return 0
  fi
  local dsc version stamp
  fetch_source lcms2 "$(lcms_version_local)"
  dsc=$SOURCE_DSC
  version=$(sed -n 's/^Version: *//p' "$dsc")
  stamp=$(stamp_for "lcms2=$version" "$LCMS_RECIPE")
  if [[ $(cached_stamp lcms2) == "$stamp" ]]; then
    log "lcms2: cached ($version)"
    return 0
  fi
  local log=$WORK/lcms2.log
  log "lcms2: unpacking $version with Debian's patches"
  mkdir -p "$WORK/lcms-src" "$WORK/lcms-build"
  (cd "$WORK/lcms-src" && dpkg-source -x "$dsc" tree) >"$log" 2>&1 ||
    fail_with_log "$log" "lcms2: dpkg-source -x failed"
  log "lcms2: cross-building the static library"
  local cc=x86_64-w64-mingw32-gcc-posix file
  local objects=()
  for file in "$WORK/lcms-src/tree"/src/*.c; do
    objects+=("$WORK/lcms-build/$(basename "${file%.c}").o")
  done
  {
    printf '%s\n' "$WORK/lcms-src/tree"/src/*.c |
      xargs -P "$(jobs_count)" -I{} sh -c \
        'f={}; exec "$0" -O2 -DNDEBUG -I"$1/include" -c "$f" -o "$2/$(basename "${f%.c}").o"' \
        "$cc" "$WORK/lcms-src/tree" "$WORK/lcms-build" &&
    x86_64-w64-mingw32-ar rcs "$WORK/lcms-build/liblcms2.a" "${objects[@]}"
  } >>"$log" 2>&1 || fail_with_log "$log" "lcms2: build failed"
  publish lcms2 "$stamp" stage_lcms
  log "lcms2: $version in $TAVIK_DEPS/lcms2"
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
  build_lcms
  [[ $MODE == program ]] || build_googletest
  log "done"
}

main "$@"
