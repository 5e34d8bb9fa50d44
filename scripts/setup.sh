#!/usr/bin/env bash
# Installs what the build needs from Debian 12 packages, then configures and builds.
# Usage: scripts/setup.sh [build-folder] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true

# qt6-translations-l10n: Qt's own dialogs and menus in Russian.
packages=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev qt6-charts-dev libgl-dev
          qt6-translations-l10n xvfb xauth)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
# ORVITAL_TARGETS: build only these targets (scripts/run.sh builds just the window).
targets=()
[ -z "${ORVITAL_TARGETS:-}" ] || read -r -a targets <<< "--target ${ORVITAL_TARGETS}"
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
