#!/usr/bin/env bash
# Runs the high-dpi test program in a Wine prefix of its own whose screen
# has 144 dpi: a copy of the test run's prefix with LogPixels set, removed
# afterwards. Uses the run's WINEPREFIX and DISPLAY.
# Usage: dpi144.sh TEST_EXE SCRATCH_PREFIX
set -euo pipefail
test_exe=$1
prefix=$2
source "$(dirname "${BASH_SOURCE[0]}")/scratch_prefix.sh"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f </dev/null >/dev/null 2>&1
wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
  /t REG_DWORD /d 144 /f </dev/null >/dev/null 2>&1
# The server writes the registry out when it stops; the test gets a fresh one.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wine "$test_exe" </dev/null
