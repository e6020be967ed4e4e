#!/usr/bin/env bash
# A private CUPS spooler for the print tests: its own configuration, its own
# socket and no TCP port, one PostScript queue that writes every job into
# DIR/out.ps, made the default printer, and a second queue, TavikRefuse,
# that refuses every job, as a queue switched off by its administrator does.
#   spooler.sh setup DIR     starts it and prints the line to eval:
#                            export CUPS_SERVER=DIR/cups.sock
#   spooler.sh teardown DIR  stops it (by its pid) and removes DIR
# Wine reaches the queue through CUPS_SERVER, which must be exported before
# the Wine server starts; the queue is then Wine's default printer.
set -euo pipefail

QUEUE=TavikPS
REFUSING=TavikRefuse

usage() { echo "usage: $0 setup|teardown DIR" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
cmd=$1
dir=$(realpath -m "$2")

setup() {
  command -v cupsd >/dev/null || [[ -x /usr/sbin/cupsd ]] || {
    echo "cupsd is missing (scripts/setup.sh installs cups)" >&2; exit 1; }
  mkdir -p "$dir"/etc/ppd "$dir"/spool/tmp "$dir"/cache "$dir"/run "$dir"/log
  chmod 755 "$dir"
  # The filters run as user lp and write into the spool: every parent
  # folder must let lp through.
  runuser -u lp -- test -x "$dir" || {
    echo "user lp cannot reach $dir (every parent folder needs o+x)" >&2; exit 1; }
  cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/run
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
FileDevice Yes
EOF
  # The stock policies; only the listener changes: a private socket, no
  # TCP port, no browsing, no web pages. Completed jobs are kept, and their
  # control files written at once, so the tests can read their attributes.
  sed -e '/^Listen /d' -e "1i Listen $dir/cups.sock" -e 's/^Browsing Yes/Browsing No/' \
    -e 's/^WebInterface Yes/WebInterface No/' -e '1i PreserveJobHistory Yes' -e '1i DirtyCleanInterval 0' \
    /usr/share/cups/cupsd.conf.default >"$dir/etc/cupsd.conf"
  export CUPS_SERVER=$dir/cups.sock
  /usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 </dev/null &
  echo $! >"$dir/cupsd.pid"
  # A minute: only a cupsd that hangs takes that long, however busy the machine.
  local pid
  pid=$(<"$dir/cupsd.pid")
  for _ in $(seq 600); do
    lpstat -r 2>/dev/null | grep -qx 'scheduler is running' && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  lpstat -r 2>/dev/null | grep -qx 'scheduler is running' || {
    echo "cupsd did not start" >&2; cat "$dir"/log/* >&2 || true; exit 1; }
  # Made beforehand, or cupsd makes it readable by root alone.
  : >"$dir/out.ps"
  chmod 644 "$dir/out.ps"
  lpadmin -p "$QUEUE" -E -v "file://$dir/out.ps" -m drv:///sample.drv/generic.ppd \
    -o PageSize=Letter 2>&1 | grep -v deprecated >&2 || true
  lpadmin -d "$QUEUE"
  lpstat -p "$QUEUE" | grep -q enabled || { echo "queue $QUEUE is not enabled" >&2; exit 1; }
  : >"$dir/refused.ps"
  chmod 644 "$dir/refused.ps"
  lpadmin -p "$REFUSING" -E -v "file://$dir/refused.ps" -m drv:///sample.drv/generic.ppd \
    -o PageSize=Letter 2>&1 | grep -v deprecated >&2 || true
  cupsreject -r "switched off for the tests" "$REFUSING"
  cupsdisable -r "switched off for the tests" "$REFUSING"
  lpstat -a "$REFUSING" | grep -q 'not accepting' || { echo "queue $REFUSING accepts jobs" >&2; exit 1; }
  echo "export CUPS_SERVER=$dir/cups.sock"
}

teardown() {
  if [[ -s $dir/cupsd.pid ]]; then
    local pid
    pid=$(<"$dir/cupsd.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid"
      for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
    fi
  fi
  rm -rf "$dir"
}

case $cmd in
  setup) setup ;;
  teardown) teardown ;;
  *) usage ;;
esac
