#!/usr/bin/env bash
# Sets up, builds (warnings are errors unless TAVIK_WERROR=OFF) and runs
# every test under Wine on a private Xvfb and a private Wine prefix.
# Arguments go to ctest, e.g. scripts/test.sh -R Smoke; or, after --wine,
# a test program and its arguments run under Wine in the same set-up:
#   scripts/test.sh --wine build/tests/ui/ui_tests.exe --gtest_filter=Hints.*
set -euo pipefail
TAVIK_STEP="test"
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Seconds one test may take before ctest ends it (a test's TIMEOUT wins).
TEST_TIMEOUT=${TAVIK_TEST_TIMEOUT:-300}

bash "$TAVIK_ROOT/scripts/setup.sh"
tavik_build -DTAVIK_WERROR="${TAVIK_WERROR:-ON}" -DTAVIK_TESTS=ON -DTAVIK_NATIVE_CHECKS=ON

export WINEPREFIX=$TAVIK_BUILD/test-wineprefix
SPOOLER_DIR=$TAVIK_BUILD/spooler
XVFB_PID=
SERVER_PID=
HOLDER_PID=
finish() {
  if [[ -n $SERVER_PID ]]; then
    wineserver -k 2>/dev/null || true
    stop_pid "$HOLDER_PID"
    stop_pid "$SERVER_PID"
  fi
  bash "$TAVIK_ROOT/scripts/spooler.sh" teardown "$SPOOLER_DIR" || true
  stop_pid "$XVFB_PID"
}
trap finish EXIT

xvfb_start
# A server left behind by an interrupted run on this prefix would refuse ours.
wineserver -k 2>/dev/null || true
wine_prefix_ensure "$WINEPREFIX" yes

# A private print spooler with one PostScript queue, its default printer.
# Wine reaches it through CUPS_SERVER, set before the Wine server starts.
eval "$(bash "$TAVIK_ROOT/scripts/spooler.sh" setup "$SPOOLER_DIR")"
log "print spooler on $CUPS_SERVER"

# One persistent server for the whole run, primed before ctest: Wine's
# services start with the first program and would otherwise inherit
# ctest's output pipe, and the first test would hang.
wineserver -f -p </dev/null >"$TAVIK_BUILD/wineserver.log" 2>&1 &
SERVER_PID=$!
wine cmd /c exit </dev/null >/dev/null 2>&1
log "wineserver primed (pid $SERVER_PID)"

# Wine closes the desktop a second after its last program ends, and a
# program starting meanwhile may be ended with it (exit code 0, no window):
# on a busy machine the gap between two cases' processes lasts that long.
# One program kept running keeps the desktop up for the whole run.
wine "$TAVIK_BUILD/tests/support/desktop_holder.exe" </dev/null >/dev/null 2>&1 &
HOLDER_PID=$!

# Wine lists the queue when a program first loads its spooler; the queue
# is the spooler's default, and so Wine's. Named here too, whatever an
# older prefix had.
wine reg add 'HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows' /v Device /t REG_SZ \
  /d 'TavikPS,wineps.drv,CUPS:TavikPS' /f </dev/null >/dev/null 2>&1

rc=0
if [[ ${1:-} == --wine ]]; then
  shift
  wine "$@" </dev/null || rc=$?
else
  ctest --test-dir "$TAVIK_BUILD" --output-on-failure --no-tests=error \
    --timeout "$TEST_TIMEOUT" "$@" || rc=$?
fi
exit "$rc"
