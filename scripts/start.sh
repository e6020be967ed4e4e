#!/usr/bin/env bash
# Sets up, builds and starts Tavik under Wine. Arguments go to Tavik.exe.
# With no DISPLAY it runs Tavik on a private Xvfb, saves a screenshot to
# build/tavik-screenshot.png, prints its path and ends what it started.
set -euo pipefail
TAVIK_STEP="start"
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Only what the program needs: the tests' libraries and packages are
# set up and built by scripts/test.sh.
bash "$TAVIK_ROOT/scripts/setup.sh" program
TAVIK_TARGETS=Tavik tavik_build
exe=$(tavik_exe)

if [[ -n ${WINEPREFIX:-} ]]; then
  own_prefix=no
else
  export WINEPREFIX=$TAVIK_BUILD/wineprefix
  own_prefix=yes
fi

if [[ -n ${DISPLAY:-} ]]; then
  wine_prefix_ensure "$WINEPREFIX" "$own_prefix"
  log "running $exe on $DISPLAY"
  exec wine "$exe" "$@"
fi

shot=$TAVIK_BUILD/tavik-screenshot.png
XVFB_PID=
TAVIK_PID=
finish() {
  # Only our own prefix's server is ended: a user's prefix may serve other programs.
  if [[ $own_prefix == yes ]]; then
    wineserver -k 2>/dev/null || true
  fi
  stop_pid "$TAVIK_PID"
  stop_pid "$XVFB_PID"
}
trap finish EXIT

xvfb_start
wine_prefix_ensure "$WINEPREFIX" "$own_prefix"
log "running $exe on $DISPLAY"
wine "$exe" "$@" </dev/null >"$TAVIK_BUILD/tavik-wine.log" 2>&1 &
TAVIK_PID=$!

# Up when some window of ours is mapped; then a moment for it to paint.
up=no
for _ in $(seq 150); do
  kill -0 "$TAVIK_PID" 2>/dev/null || die "Tavik exited before showing a window (see $TAVIK_BUILD/tavik-wine.log)"
  if xdotool search --onlyvisible --name '.' >/dev/null 2>&1; then
    up=yes
    break
  fi
  sleep 0.2
done
[[ $up == yes ]] || die "no window of Tavik appeared within 30 s"
sleep 1
import -window root "$shot"
# The bare Xvfb root is black: keep just the windows.
convert "$shot" -trim +repage "$shot"
log "screenshot: $shot"
echo "$shot"
