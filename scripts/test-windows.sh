#!/usr/bin/env bash
# Cross-builds the tests for Windows into build-win-tests/ and runs them with ctest through wine
# (window tests on the offscreen platform), in a wine prefix of that folder; then builds the release
# (scripts/package-windows.sh) and tries it end to end against the native simulator
# (scripts/windows-end-to-end.sh). Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps-windows.sh
source scripts/windows-sdk.sh

configure_windows_build build-win-tests -DCMAKE_CROSSCOMPILING_EMULATOR=wine
cmake --build build-win-tests -j"$(nproc)"

export WINEPREFIX=$PWD/build-win-tests/wineprefix WINEDEBUG=-all
# One wine server for the whole run, and its services started once: else every test pays for
# starting them, and ctest may wait on a service that outlives its test.
[[ -d $WINEPREFIX ]] || wineboot -i >/dev/null 2>&1
wineserver -p || true   # already running: 2
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit
# Under load, wine now and then leaves a program hanging as it starts (seen as its desktop process
# was starting, in programs that pass at once when run again): a test that runs out of time is run
# once more. A test that fails, or hangs twice, still fails the run.
(cd build-win-tests && ctest --output-on-failure -j"$(nproc)" --repeat after-timeout:2 "$@")
wineserver -k || true

# The native simulator and companion the release is tried against.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target qxsim qxcli
bash scripts/package-windows.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
bash scripts/windows-end-to-end.sh "out/qxtool-$version-win64" build
