#!/usr/bin/env bash
# scripts/setup.sh when the package registry or the source download fails:
# one line on stderr naming the step, and nothing half-filled left in the
# library cache. apt-get (and for one case dpkg-query) are replaced by
# stand-ins on PATH that fail the way a closed network does.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: needs root, as setup.sh does without sudo"
  # CI runs as root: there a skip would mean a test that tested nothing.
  [[ ${TAVIK_SKIPS_FAIL:-0} != 0 ]] && exit 1
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# name | what apt-get does | dpkg-query knows no package | the line expected
cases=(
  "registry unreachable|fail-all|no|setup: error: libjpeg-turbo source: index update failed (is the package registry reachable?) (log: "
  "source download fails|fail-source|no|setup: error: libjpeg-turbo source: download failed (log: "
  "packages cannot be listed|fail-all|yes|setup: error: packages: apt-get update failed (is the package registry reachable?) (log: "
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name apt nopkg expected <<<"$entry"
  bin=$work/$name/bin deps=$work/$name/deps
  mkdir -p "$bin" "$deps"
  cat >"$bin/apt-get" <<STUB
#!/bin/sh
for a in "\$@"; do
  case "\$a" in
    update) [ "$apt" = fail-source ] && exit 0 ;;
  esac
done
echo "E: Could not resolve the package registry" >&2
exit 100
STUB
  if [[ $nopkg == yes ]]; then
    printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"
  fi
  chmod +x "$bin"/*
  PATH=$bin:$PATH TAVIK_DEPS=$deps TMPDIR=$work \
    bash "$root/scripts/setup.sh" program >"$work/out" 2>"$work/err"
  rc=$?
  problems=()
  [[ $rc -ne 0 ]] || problems+=("exit code 0")
  [[ $(wc -l <"$work/err") -eq 1 ]] || problems+=("$(wc -l <"$work/err") lines on stderr")
  [[ $(head -n1 "$work/err") == "$expected"* ]] || problems+=("stderr: $(head -n1 "$work/err")")
  left=$(find "$deps" -mindepth 1 2>/dev/null)
  [[ -z $left ]] || problems+=("left in the cache: $left")
  if ((${#problems[@]})); then
    echo "FAIL $name: ${problems[*]}"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done
exit $((failures > 0))
