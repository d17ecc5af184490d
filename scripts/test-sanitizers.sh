#!/usr/bin/env bash
# Builds the tests a second time, in build-sanitizers/, with AddressSanitizer
# (LeakSanitizer included) and UndefinedBehaviorSanitizer, and runs them
# headless: any report stops the test that made it, and so fails the run.
# Expects what scripts/install-deps.sh installs (scripts/test.sh runs it).
set -euo pipefail
cd "$(dirname "$0")/.."

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# GCC warns of values that may be used uninitialised where the instrumented
# code only seems to; the normal build keeps that warning as an error.
warnings="-Wno-maybe-uninitialized"
export ASAN_OPTIONS="detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1"
# The leaks that are not ours, each explained in the file.
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0"

# -O1: quick enough to run, and nothing optimised away that -O0 would show.
# The benchmarks measure; they are not run here.
cmake -S . -B build-sanitizers -G Ninja -DCMAKE_BUILD_TYPE=Sanitizers \
    -DCMAKE_CXX_FLAGS_SANITIZERS="-O1 -g $flags $warnings" \
    -DCMAKE_EXE_LINKER_FLAGS_SANITIZERS="$flags" \
    -DCMAKE_SHARED_LINKER_FLAGS_SANITIZERS="$flags" \
    -DORVIK_WERROR=ON -DORVIK_BUILD_BENCH=OFF
cmake --build build-sanitizers -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-sanitizers --output-on-failure -j"$(nproc)"
