#!/usr/bin/env bash
# Sets everything up, installs Orvik into a folder of its own and starts it there.
#
# The program keeps its records in data/ beside its bin/ folder, so it must not
# run from build/, which may be deleted at any time. ORVIK_PREFIX names the
# folder (default ~/.local/opt/orvik); whoever runs the program must be able to
# write there. Installing again replaces the program and its templates and
# leaves data/ and hilfe/ as they are.
set -euo pipefail
prefix=$(realpath -m -- "${ORVIK_PREFIX:-${HOME:?}/.local/opt/orvik}")
cd "$(dirname "$0")/.."

no_display() {
    echo "Orvik needs a graphical session: $1. Start it from a desktop's terminal." >&2
    exit 1
}
# A platform chosen by hand is trusted; otherwise Qt would abort without a display.
if [[ -z ${QT_QPA_PLATFORM:-} && -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    no_display "neither DISPLAY nor WAYLAND_DISPLAY is set"
fi
if ! mkdir -p "$prefix" 2>/dev/null || [[ ! -w $prefix ]]; then
    echo "Orvik cannot be installed in $prefix: $(id -un) may not write there (set ORVIK_PREFIX)." >&2
    exit 1
fi

bash scripts/install-deps.sh
bash scripts/build.sh
cmake --install build --prefix "$prefix" --strip >/dev/null
echo "Orvik is installed in $prefix; its records are in $prefix/data" >&2

if [[ -z ${QT_QPA_PLATFORM:-} && -z ${WAYLAND_DISPLAY:-} ]] && ! xdpyinfo >/dev/null 2>&1; then
    no_display "$(id -un) cannot open the display $DISPLAY"
fi
exec "$prefix/bin/orvik"
