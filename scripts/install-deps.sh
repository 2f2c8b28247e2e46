#!/usr/bin/env bash
# Installs what the tool needs to build, run and test on Debian 12 (run as root), and the further
# packages named as arguments (scripts/install-deps-windows.sh names the Windows build's).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
    qt6-charts-dev libqt6opengl6-dev   # Charts' CMake package needs OpenGL's, which it does not pull in
    qt6-l10n-tools qt6-tools-dev       # lrelease/lupdate and their CMake package (LinguistTools)
    qt6-translations-l10n              # Qt's own Chinese texts, built into the window
    libsodium-dev qtkeychain-qt6-dev
    fonts-wqy-microhei fontconfig
    xvfb xauth
    mbpoll time
    python3-pymodbus python3-serial-asyncio   # a MODBUS TCP client of others for the gateway tests
    poppler-utils                      # pdftotext: the tests read the cable-view report back as text
    dpkg-dev file desktop-file-utils appstream
    libmosquitto-dev mosquitto mosquitto-clients libssl-dev
    qt6-httpserver-dev qt6-websockets-dev   # the fleet monitor's metrics endpoint (its CMake package needs WebSockets')
    prometheus python3-jinja2          # tests: a real Prometheus scrapes it; Home Assistant's templates rendered
    clang libclang-rt-14-dev llvm-14   # scripts/fuzz.sh: libFuzzer, the sanitizers and their symbolizer
)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
