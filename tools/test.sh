#!/usr/bin/env bash
# Builds everything and runs every test: the main build under a virtual X display (real GL via
# Mesa, SDL's dummy audio driver), the unit tests again under AddressSanitizer and UBSan, a
# short bounded run of each fuzzer, and the Windows build under Wine (tools/windows-test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
# The GUI tests each start a launcher whose software renderer runs a thread per core: more than
# eight at once only makes them wait on one another.
test_jobs=$(( jobs > 8 ? 8 : jobs ))
cmake -S . -B build -G Ninja -DVIGIL_WERROR=ON >/dev/null
cmake --build build -j"$jobs"

source tools/env.sh

echo "== tests"
xvfb-run -a -s '-screen 0 1280x1024x24' ctest --test-dir build --output-on-failure -j"$test_jobs" --timeout 600

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DVIGIL_WERROR=ON -DVIGIL_SANITIZE=ON -DVIGIL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  xvfb-run -a -s '-screen 0 1280x1024x24' ctest --test-dir build-asan --output-on-failure -j"$test_jobs" -L unit --timeout 600

if [ -n "$(ls fuzz/*/CMakeLists.txt 2>/dev/null)" ]; then
  echo "== fuzzers (bounded runs)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVIGIL_FUZZ=ON -DVIGIL_TESTS=OFF -DVIGIL_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j"$jobs"
  bash tools/fuzz.sh build-fuzz "${VIGIL_FUZZ_SECONDS:-20}"
fi

echo "== the Windows build under Wine"
bash tools/windows-test.sh
