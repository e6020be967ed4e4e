#!/usr/bin/env bash
# Builds and runs the reader tests natively on Linux, without the cross
# toolchain: with g++, and with clang++ under AddressSanitizer and
# UndefinedBehaviorSanitizer. Needs Debian's libgtest-dev and libjpeg62-turbo-dev.
#   tests/formats/native.sh [build-dir]     (default: build-native/formats)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build-native/formats}
mkdir -p "$out"

sources=("$root"/src/view/formats/*.cpp "$here"/*_test.cpp "$here"/jpeg_fixtures.cpp)
flags=(-std=c++17 -Wall -Wextra -Wshadow -Werror -I"$root/src/view" -I"$here")
libs=(-lgtest_main -lgtest -ljpeg -pthread)

g++ "${flags[@]}" -O1 "${sources[@]}" "${libs[@]}" -o "$out/formats_tests_gcc"
clang++ "${flags[@]}" -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all \
  "${sources[@]}" "${libs[@]}" -o "$out/formats_tests_clang_san"

status=0
for binary in "$out/formats_tests_gcc" "$out/formats_tests_clang_san"; do
  echo "== $(basename "$binary")"
  "$binary" --gtest_brief=1 || status=1
done
exit $status
