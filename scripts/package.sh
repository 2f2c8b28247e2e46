#!/usr/bin/env bash
# Builds the Debian package into out/ from build/ (configured and built first when needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The programs know the folder they are installed in (a build folder made before may say otherwise).
bash scripts/build.sh -DCMAKE_INSTALL_PREFIX=/usr
mkdir -p out
rm -rf out/_CPack_Packages
(cd build && cpack -G DEB -B "$PWD/../out")
rm -rf out/_CPack_Packages
ls -t out/qxtool_*.deb | head -n1
