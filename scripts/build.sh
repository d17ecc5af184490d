#!/usr/bin/env bash
# Configures and builds into build/ (the staged program lands in build/stage/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DORVIK_WERROR=ON
cmake --build build -j"$(nproc)"
