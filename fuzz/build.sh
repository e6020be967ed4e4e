#!/usr/bin/env bash
# Longer fuzzing than the test run's fixed count: builds the native checks
# (native/, clang with AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer) and runs every fuzzer side by side for a while, each from its
# seeds and keeping what it finds in OUT/corpus.
#   fuzz/build.sh [seconds-per-fuzzer] [out-dir]   (defaults: 60, build-native)
# A crash leaves its input in OUT/artifacts/; the script then exits non-zero.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${2:-$root/build-native}")

cmake -S "$root/native" -B "$out" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" --parallel "$(nproc)"
mapfile -t fuzzers < <(find "$out" -maxdepth 1 -name '*_fuzzer' -type f -printf '%f\n' | sed 's/_fuzzer$//' | sort)

mkdir -p "$out/artifacts"
pids=()
for name in "${fuzzers[@]}"; do
  mkdir -p "$out/corpus/$name"
  "$out/${name}_fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/${name}-" "$out/corpus/$name" "$out/seeds/$name" >"$out/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!fuzzers[@]}"; do
  name=${fuzzers[$i]}
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  runs=$(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$out/$name.log" | grep -o '[0-9]*$' || echo '?')
  echo "$name: $result, $runs runs in ${seconds}s (log: $out/$name.log)"
done
exit $status
