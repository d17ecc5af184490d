#!/usr/bin/env bash
# Sets everything up and starts Orvik.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec build/stage/bin/orvik
