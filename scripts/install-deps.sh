#!/usr/bin/env bash
# Installs what Orvik needs to build, run and test on Debian 12 (as root; as
# anyone else it only checks that nothing is missing).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    desktop-file-utils
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n qt6-l10n-tools
    libquazip1-qt6-dev zlib1g-dev libbz2-dev
    libgl-dev libxkbcommon-dev libxcb1-dev
    libbenchmark-dev libsqlite3-dev
    fonts-dejavu-core
    xdg-utils xvfb xauth openbox x11-utils poppler-utils
    breeze-icon-theme libqt6svg6
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    if ((EUID != 0)); then
        echo "Missing packages: ${missing[*]}. Install them as root: bash scripts/install-deps.sh" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
