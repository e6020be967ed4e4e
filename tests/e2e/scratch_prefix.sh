# Sourced by the scripts that run a test program in a Wine prefix of its
# own: makes $prefix a copy of the test run's prefix, points WINEPREFIX at
# it, and stops its server and removes it on exit.
: "${WINEPREFIX:?the test run sets WINEPREFIX}"
: "${prefix:?the script names its scratch prefix}"
rm -rf "$prefix"
cp -a "$WINEPREFIX" "$prefix"
export WINEPREFIX=$prefix
finish() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap finish EXIT
