#!/usr/bin/env bash
# Prepares a Debian 12 machine to build and test Tavik: Debian's packages,
# then libjpeg-turbo (from Debian's source package) and GoogleTest
# cross-built once into TAVIK_DEPS (default /var/cache/tavik/deps).
# Safe to run again: it only does what is missing or out of date.
set -euo pipefail
TAVIK_STEP="setup"
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 cmake ninja-build nasm dpkg-dev googletest
  wine wine64 fonts-wine xvfb xdotool x11-utils imagemagick python3
  clang libclang-rt-14-dev
  cups cups-client ghostscript
)
TOOLCHAIN=$TAVIK_ROOT/cmake/mingw-w64.cmake
# Raised when the way the libraries are built changes, so caches rebuild.
RECIPE=1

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
  [[ -z $(missing_packages) ]] && jpeg_up_to_date && googletest_up_to_date
}

ensure_root() {
  [[ $(id -u) -eq 0 ]] && return 0
  command -v sudo >/dev/null || die "needs root to install packages, and sudo is not installed"
  log "re-running with sudo"
  exec sudo -- env TAVIK_DEPS="$TAVIK_DEPS" bash "${BASH_SOURCE[0]}" "$@"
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
  apt-get -q update >"$WORK/apt.log" 2>&1 || show_log "$WORK/apt.log" "apt-get update failed"
  apt-get -q -y --no-install-recommends install "${missing[@]}" >>"$WORK/apt.log" 2>&1 ||
    show_log "$WORK/apt.log" "apt-get install failed"
  local still
  still=$(missing_packages)
  [[ -z $still ]] || die "still missing after install: $still"
}

show_log() {
  tail -n 40 "$1" >&2
  die "$2 (last lines of $1 above)"
}

# Downloads libjpeg-turbo's source into $WORK/src through a throw-away apt
# state whose deb-src entries are derived from the machine's own sources:
# nothing under /etc/apt or /var/lib/apt is touched, no host name is written.
fetch_jpeg_source() {
  local apt=$WORK/apt-src
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$WORK/src"
  local sources=/etc/apt/sources.list.d/debian.sources
  [[ -f $sources ]] || die "$sources not found: cannot derive Debian's source entries"
  sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$sources" >"$apt/sources.list.d/src.sources"
  local opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources.list.d"
              -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" -q update >"$WORK/src.log" 2>&1 || show_log "$WORK/src.log" "source index update failed"
  (cd "$WORK/src" && apt-get "${opts[@]}" -q source --download-only libjpeg-turbo) >>"$WORK/src.log" 2>&1 ||
    show_log "$WORK/src.log" "apt-get source libjpeg-turbo failed"
}

# Installs a build under its final prefix by way of DESTDIR, then renames it
# into place in one step, so an interrupted run never leaves a half-filled
# cache folder, and the prefix written into .pc and .cmake files is the real one.
publish() {
  local build=$1 name=$2 stamp=$3 file
  shift 3
  local final=$TAVIK_DEPS/$name staging=$TAVIK_DEPS/.staging-$name
  DESTDIR=$WORK/stage cmake --install "$build" >>"$WORK/$name.log" 2>&1 ||
    show_log "$WORK/$name.log" "$name install failed"
  for file in "$@"; do
    [[ -f $WORK/stage$final/$file ]] || die "$name installed no $file"
  done
  rm -rf "$staging"
  mv "$WORK/stage$final" "$staging"
  printf '%s\n' "$stamp" >"$staging/.version"
  rm -rf "$final"
  mv "$staging" "$final"
}

build_jpeg() {
  if jpeg_up_to_date; then
    log "libjpeg-turbo: cached ($(cached_stamp libjpeg-turbo | cut -d' ' -f1))"
    return 0
  fi
  log "libjpeg-turbo: fetching Debian's source"
  fetch_jpeg_source
  local dsc version stamp
  dsc=$(find "$WORK/src" -maxdepth 1 -name 'libjpeg-turbo_*.dsc' -print -quit)
  [[ -n $dsc ]] || die "no .dsc was downloaded"
  version=$(sed -n 's/^Version: *//p' "$dsc")
  stamp=$(stamp_for "libjpeg-turbo=$version")
  if [[ $(cached_stamp libjpeg-turbo) == "$stamp" ]]; then
    log "libjpeg-turbo: cached ($version)"
    return 0
  fi
  log "libjpeg-turbo: unpacking $version with Debian's patches"
  (cd "$WORK/src" && dpkg-source -x "$dsc" tree) >"$WORK/libjpeg-turbo.log" 2>&1 ||
    show_log "$WORK/libjpeg-turbo.log" "dpkg-source -x failed"
  log "libjpeg-turbo: cross-building (static, SIMD)"
  local log=$WORK/libjpeg-turbo.log
  {
    cmake -S "$WORK/src/tree" -B "$WORK/jpeg-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$TAVIK_DEPS/libjpeg-turbo" \
      -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_JPEG8=OFF \
      -DWITH_SIMD=ON -DREQUIRE_SIMD=ON &&
    cmake --build "$WORK/jpeg-build" --parallel "$(jobs_count)"
  } >>"$log" 2>&1 || show_log "$log" "libjpeg-turbo build failed"
  publish "$WORK/jpeg-build" libjpeg-turbo "$stamp" lib/libjpeg.a include/jpeglib.h include/jconfig.h
  log "libjpeg-turbo: $version in $TAVIK_DEPS/libjpeg-turbo"
}

build_googletest() {
  local version stamp
  version=$(googletest_version)
  stamp=$(stamp_for "googletest=$version")
  if googletest_up_to_date; then
    log "googletest: cached ($version)"
    return 0
  fi
  [[ -f /usr/src/googletest/CMakeLists.txt ]] || die "/usr/src/googletest is missing (package googletest)"
  log "googletest: cross-building $version"
  local log=$WORK/googletest.log
  {
    cmake -S /usr/src/googletest -B "$WORK/gtest-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$TAVIK_DEPS/googletest" \
      -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON &&
    cmake --build "$WORK/gtest-build" --parallel "$(jobs_count)"
  } >"$log" 2>&1 || show_log "$log" "googletest build failed"
  publish "$WORK/gtest-build" googletest "$stamp" lib/libgtest.a include/gtest/gtest.h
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
  build_googletest
  log "done"
}

main "$@"
