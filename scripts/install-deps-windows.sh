#!/usr/bin/env bash
# Installs what the Windows cross-build needs on Debian 12 (run as root): what install-deps.sh
# installs (moc, rcc, uic and lrelease of Debian's Qt, which the Windows SDK uses) and with it
# mingw-w64, wine to run the tests and NSIS for the installer.
set -euo pipefail
cd "$(dirname "$0")/.."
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
bash scripts/install-deps.sh "${packages[@]}"
