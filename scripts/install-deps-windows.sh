#!/usr/bin/env bash
# Installs what the Windows cross-build needs on Debian 12 (run as root): the native tools first
# (moc, rcc, uic and lrelease of Debian's Qt, which the Windows SDK uses), then mingw-w64, wine to
# run the tests and NSIS for the installer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
packages=(
    g++-mingw-w64-x86-64-posix         # the SDK's libraries are built with posix threads
    wine wine64                         # the tests and the end-to-end checks run the .exe files
    nsis                                # makensis: the installer
    librsvg2-bin icoutils               # the program icon: SVG to PNG sizes to .ico
    zip unzip xz-utils
    qt6-translations-l10n               # Qt's own Chinese texts when the SDK has none
    fonts-wine                          # wine's own Tahoma and friends: the UI font Qt asks Windows for
    fonts-wqy-microhei                  # Chinese glyphs for wine, which has no Windows font of its own
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
