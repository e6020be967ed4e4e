#!/usr/bin/env bash
# Runs the Western-fonts test program in a Wine prefix of its own set up as
# a Western Windows is: a copy of the test run's prefix with only the
# Western bitmap fonts, none of Wine's TrueType stand-ins for the bitmap
# faces ("MS Sans Serif" and the rest) and none of the host's fonts; at 96
# and at 144 dpi, with Tahoma and with an Arial as the face the windows' Russian
# text comes in. The copy is removed afterwards. Uses the run's
# WINEPREFIX and DISPLAY.
# Usage: western.sh TEST_EXE SCRATCH_PREFIX
set -euo pipefail
test_exe=$1
prefix=$2
source "$(dirname "${BASH_SOURCE[0]}")/scratch_prefix.sh"

# The C locale's code page is Western (1252).
export LC_ALL=C
# Fontconfig with no folders: Wine then sees no font of the host's.
fontconf=$prefix/empty-fonts.conf
printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig></fontconfig>\n' >"$fontconf"
export FONTCONFIG_FILE=$fontconf

# A Western Windows has the Western bitmap fonts (sserife.fon at 96 dpi,
# sseriff.fon above) and of Wine's TrueType faces those Windows has too.
# Its Cyrillic faces are Microsoft Sans Serif, Tahoma and Arial: Wine has
# a Tahoma, and URW's Nimbus Sans (Helvetica's shapes, as Arial has) stands
# in for Arial; Microsoft Sans Serif has no free stand-in.
fonts=$prefix/drive_c/windows/Fonts
cp /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf "$fonts/arial.otf"
western() {
  case $1 in
    coure.fon | smalle.fon | sserife.fon | sseriff.fon | vgafix.fon | vgasys.fon) return 0 ;;
    tahoma.ttf | tahomabd.ttf | marlett.ttf | symbol.ttf | webdings.ttf | wingding.ttf | arial.otf) return 0 ;;
    *) return 1 ;;
  esac
}
reg=$prefix/western-fonts.reg
{
  printf 'REGEDIT4\n\n[-HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Cache]\n\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n"Arial"="Nimbus Sans"\n\n'
  # The host's fonts Wine has listed, by the names it listed them under.
  external=$(sed -n '/^\[Software\\\\Wine\\\\Fonts\\\\External Fonts\]/,/^$/s/^\("[^"]*"\)=.*/\1=-/p' "$prefix/user.reg")
  printf '[-HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\External Fonts]\n\n'
  for key in 'Windows NT\\CurrentVersion\\Fonts' 'Windows\\CurrentVersion\\Fonts'; do
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\%s]\n' "$key"
    [[ -n $external ]] && printf '%s\n' "$external"
    for font in "$fonts"/*; do
      western "${font##*/}" || printf '"%s"=-\n' "${font##*/}"
    done
    printf '\n'
  done
} >"$reg"
for font in "$fonts"/*; do
  western "${font##*/}" || rm -f "$font"
done
wine regedit /S "$reg" </dev/null >/dev/null 2>&1
wineserver -w 2>/dev/null || true

# Which Cyrillic face the mapper picks for "MS Sans Serif" is the system's
# choice: each run names one.
rc=0
for dpi in 96 144; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
  wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
    /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
  for face in Tahoma Arial; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v 'MS Sans Serif,204' \
      /t REG_SZ /d "$face,204" /f </dev/null >/dev/null 2>&1
    # The server writes the registry out when it stops; the test gets a fresh one.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    echo "== $face at $dpi dpi"
    TAVIK_WESTERN_DPI=$dpi TAVIK_WESTERN_FACE=$face wine "$test_exe" </dev/null || rc=1
  done
done
exit "$rc"
