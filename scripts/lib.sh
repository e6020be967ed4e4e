# shellcheck shell=bash
# Helpers shared by setup.sh, start.sh and test.sh. Sourced, never run.

TAVIK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TAVIK_BUILD=${TAVIK_BUILD:-$TAVIK_ROOT/build}
export TAVIK_DEPS=${TAVIK_DEPS:-/var/cache/tavik/deps}

# Wine must never stop to offer Mono or Gecko, and its debug chatter
# would bury the test output.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

log() { printf '%s: %s\n' "${TAVIK_STEP:-tavik}" "$*"; }
die() { printf '%s: error: %s\n' "${TAVIK_STEP:-tavik}" "$*" >&2; exit 1; }

# INT and TERM go through exit, so each script's EXIT trap still cleans up.
trap 'exit 130' INT
trap 'exit 143' TERM
# A failing command names itself and its line before the script exits.
set -o errtrace
trap 'printf "%s: error: \"%s\" failed (exit %d) at %s:%d\n" "${TAVIK_STEP:-tavik}" "$BASH_COMMAND" "$?" "${BASH_SOURCE[0]}" "$LINENO" >&2' ERR

# How many compilers run at once: TAVIK_JOBS, or one per core this process
# may use (nproc honours taskset).
jobs_count() {
  if [[ -n ${TAVIK_JOBS:-} ]]; then
    [[ $TAVIK_JOBS =~ ^[1-9][0-9]*$ ]] || die "TAVIK_JOBS must be a positive number, not '$TAVIK_JOBS'"
    printf '%s\n' "$TAVIK_JOBS"
  else
    nproc 2>/dev/null || echo 2
  fi
}

# Configures build/ on first use (later runs only re-read the settings,
# which takes a moment), then builds what changed: everything, or only the
# targets named in TAVIK_TARGETS. Extra arguments are cache settings (-DX=Y);
# TAVIK_BUILD_TYPE=Debug gives a build to step through (in a folder of its
# own: TAVIK_BUILD=build-debug).
tavik_build() {
  local args=(-DTAVIK_DEPS="$TAVIK_DEPS" "$@")
  [[ -n ${TAVIK_BUILD_TYPE:-} ]] && args+=(-DCMAKE_BUILD_TYPE="$TAVIK_BUILD_TYPE")
  if [[ ! -f $TAVIK_BUILD/CMakeCache.txt ]]; then
    log "configuring $TAVIK_BUILD"
    local gen=()
    command -v ninja >/dev/null && gen=(-G Ninja)
    cmake -S "$TAVIK_ROOT" -B "$TAVIK_BUILD" "${gen[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$TAVIK_ROOT/cmake/mingw-w64.cmake" "${args[@]}" >/dev/null
  else
    cmake -S "$TAVIK_ROOT" -B "$TAVIK_BUILD" "${args[@]}" >/dev/null
  fi
  local targets=()
  [[ -n ${TAVIK_TARGETS:-} ]] && targets=(--target ${TAVIK_TARGETS})
  local jobs
  jobs=$(jobs_count)
  log "building ${TAVIK_TARGETS:-everything} ($jobs at a time)"
  # The native checks' own build (an ExternalProject) reads the level too.
  CMAKE_BUILD_PARALLEL_LEVEL=$jobs cmake --build "$TAVIK_BUILD" --parallel "$jobs" "${targets[@]}"
}

# Where the build put Tavik.exe: CMake writes it down at generation time.
tavik_exe() {
  local note=$TAVIK_BUILD/tavik-exe-path.txt exe=
  [[ -f $note ]] && exe=$(<"$note")
  if [[ -z $exe || ! -f $exe ]]; then
    exe=$(find "$TAVIK_BUILD" -name Tavik.exe -type f -not -path '*wineprefix/*' -print -quit)
  fi
  [[ -n $exe && -f $exe ]] || die "Tavik.exe not found under $TAVIK_BUILD"
  printf '%s\n' "$exe"
}

# Starts a private Xvfb on a display it picks itself (-displayfd), so two
# runs never race for a number. Sets XVFB_PID and exports DISPLAY.
xvfb_start() {
  local fdfile
  mkdir -p "$TAVIK_BUILD"
  fdfile=$(mktemp "${TMPDIR:-/tmp}/tavik-xvfb.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$fdfile" </dev/null >"$TAVIK_BUILD/xvfb.log" 2>&1 &
  XVFB_PID=$!

  # A minute: only an Xvfb that hangs takes that long, however busy the machine.
  for _ in $(seq 600); do
    [[ -s $fdfile ]] && break
    kill -0 "$XVFB_PID" 2>/dev/null || { rm -f "$fdfile"; die "Xvfb did not start (see $TAVIK_BUILD/xvfb.log)"; }
    sleep 0.1
  done
  local number
  number=$(tr -dc '0-9' <"$fdfile")
  rm -f "$fdfile"
  [[ -n $number ]] || die "Xvfb gave no display number"
  export DISPLAY=:$number
  log "Xvfb on $DISPLAY (pid $XVFB_PID)"
}

# Ends a process we started, by pid: politely, then for sure.
stop_pid() {
  local pid=$1
  [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Raised when the way our prefixes are made changes, so they are made anew.
WINE_PREFIX_RECIPE=3

# Creates a Wine prefix on first use. A prefix of ours carries a mark once it
# is complete; one without it was cut short (or is older) and is made anew.
# A prefix the user named themselves is used as it is when it exists.
wine_prefix_ensure() {
  local prefix=$1 ours=$2
  local mark=$prefix/.tavik-ready
  [[ -f $mark && $(<"$mark") == "$WINE_PREFIX_RECIPE" ]] && return 0
  if [[ $ours != yes && -f $prefix/system.reg ]]; then
    return 0
  fi
  [[ $ours == yes ]] && rm -rf "$prefix"
  log "creating Wine prefix $prefix"
  mkdir -p "$prefix"
  WINEPREFIX=$prefix wineboot -i </dev/null >/dev/null 2>&1
  # Without a window manager, Wine waits 2 s for every window it closes.
  WINEPREFIX=$prefix wine reg add 'HKCU\Software\Wine\X11 Driver' \
    /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
  # Debian's Wine does not look in its own font folder: without Marlett the
  # caption buttons, scroll arrows and check marks draw as letters, and
  # without Tahoma dialogs fall back to a host font. The bitmap fonts come
  # too, as on Windows: "MS Sans Serif" then is a bitmap face in the code
  # page's character set (Western here, which draws Russian as bars) and in
  # the others, Cyrillic among them. Wine loads a bitmap font only when the
  # registry names it, and names only those of the code page itself.
  local fonts=/usr/share/wine/fonts font name reg
  for font in "$fonts"/*.ttf "$fonts"/*.fon; do
    if [[ -f $font ]]; then cp "$font" "$prefix/drive_c/windows/Fonts/"; fi
  done
  WINEPREFIX=$prefix wineserver -w  # system.reg is written out
  reg=$(mktemp "${TMPDIR:-/tmp}/tavik-fonts.XXXXXX")
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\n' >"$reg"
  for font in "$fonts"/*.fon; do
    [[ -f $font ]] || continue
    name=${font##*/}
    grep -qiF "\"=\"$name\"" "$prefix/system.reg" || printf '"%s"="%s"\n' "$name" "$name" >>"$reg"
  done
  WINEPREFIX=$prefix wine regedit /S "$reg" </dev/null >/dev/null 2>&1
  rm -f "$reg"
  WINEPREFIX=$prefix wineserver -w
  printf '%s\n' "$WINE_PREFIX_RECIPE" >"$mark"
}
