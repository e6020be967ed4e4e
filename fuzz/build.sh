#!/usr/bin/env bash
# Builds one libFuzzer binary per reader natively with clang (AddressSanitizer
# and UndefinedBehaviorSanitizer), writes a seed corpus from the test
# fixtures, and runs the fuzzers side by side.
#   fuzz/build.sh [seconds-per-fuzzer] [out-dir]   (defaults: 60, build-native/fuzz)
# A crash leaves its input in OUT/artifacts/; the script then exits non-zero.
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
out=${2:-$root/build-native/fuzz}
fuzzers=(bmp ico metafile exif)

mkdir -p "$out/artifacts"
library=("$root"/src/view/formats/*.cpp)
includes=(-I"$root/src/view" -I"$root/tests/formats" -I"$here")
common=(-std=c++17 -O1 -g -Wall -Wextra -Wshadow -Werror "${includes[@]}")

clang++ "${common[@]}" "$here/make_seeds.cpp" -o "$out/make_seeds"
for name in "${fuzzers[@]}"; do mkdir -p "$out/corpus/$name"; done
"$out/make_seeds" "$out/corpus/bmp" "$out/corpus/ico" "$out/corpus/metafile" "$out/corpus/exif"

for name in "${fuzzers[@]}"; do
  clang++ "${common[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    "$here/${name}_fuzzer.cpp" "${library[@]}" -o "$out/${name}_fuzzer" &
done
wait

pids=()
for name in "${fuzzers[@]}"; do
  "$out/${name}_fuzzer" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/${name}-" "$out/corpus/$name" >"$out/$name.log" 2>&1 &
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
