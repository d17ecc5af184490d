#!/usr/bin/env bash
# Sets everything up, builds and runs every test (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The backup beyond 4 GiB too: some 5 GB of disk for a minute.
export ORVIK_LARGE_TESTS=1
ctest --test-dir build --output-on-failure -j"$(nproc)"
