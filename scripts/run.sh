#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the tool on its built-in simulated module.
# Without a display it runs under Xvfb, performs a demo read and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
mkdir -p out
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec build/qxtool --simulate --app-folder out "$@"
fi
shot="$PWD/out/qxtool-demo.png"
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" build/qxtool --simulate --app-folder out --demo --screenshot "$shot" "$@"
echo "No display here: the tool ran under Xvfb, read the simulated module and saved a screenshot to $shot"
