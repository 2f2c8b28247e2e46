#!/usr/bin/env bash
# Runs the installed programs from /usr/bin as a user would: versions, qxcli against qxsim, and a
# demonstration of the window under Xvfb with a fresh home, whose settings folder must be made.
set -euo pipefail
work=$(mktemp -d)
sim=
cleanup() {
    [[ -n "$sim" ]] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

for program in qxtool qxcli qxsim qxreport; do
    [[ "$(command -v "$program")" == "/usr/bin/$program" ]] || { echo "$program is not installed in /usr/bin" >&2; exit 1; }
done
for unit in qx-monitor.service qx-serve@.service; do
    grep -q '^ExecStart=/usr/bin/qxcli ' "/usr/lib/systemd/system/$unit" || { echo "$unit is not installed or does not run /usr/bin/qxcli" >&2; exit 1; }
done
# The services' user, made by the package: no login, in dialout for the serial ports.
getent passwd qx >/dev/null || { echo "the package made no user qx for its services" >&2; exit 1; }
id -nG qx | tr ' ' '\n' | grep -qx dialout || { echo "the user qx is not in the group dialout" >&2; exit 1; }
[[ "$(getent passwd qx | cut -d: -f7)" == */nologin ]] || { echo "the user qx can log in" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen /usr/bin/qxtool --version
/usr/bin/qxcli --version
/usr/bin/qxsim --version

/usr/bin/qxsim --baud 19200 >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
for _ in $(seq 100); do [[ -s "$work/sim.out" ]] && break; sleep 0.1; done
device=$(head -n1 "$work/sim.out")
[[ "$device" == /dev/* ]] || { cat "$work/sim.err" >&2; exit 1; }
/usr/bin/qxcli -p "$device" -b 19200 read -c 1-2 -n 5
# The report of a logged cycle, drawn without a display by qxreport beside qxcli.
/usr/bin/qxcli -p "$device" -b 19200 -f csv read -c 1-2 -n 5 >"$work/log.csv"
env -u DISPLAY /usr/bin/qxcli report --log "$work/log.csv" -o "$work/report.pdf"
[[ "$(head -c 5 "$work/report.pdf")" == "%PDF-" ]] || { echo "qxcli report wrote no PDF" >&2; exit 1; }

home="$work/home"
mkdir -p "$home"
env -u XDG_CONFIG_HOME HOME="$home" xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    /usr/bin/qxtool --simulate --demo --screenshot "$work/demo.png"
[[ -s "$work/demo.png" ]] || { echo "no screenshot was written" >&2; exit 1; }
[[ -d "$home/.config/qxtool" ]] || { echo "the settings folder $home/.config/qxtool was not made" >&2; exit 1; }
if compgen -G "/usr/bin/*.set" >/dev/null || [[ -e /usr/bin/ports.map ]]; then
    echo "settings were written into /usr/bin" >&2
    exit 1
fi
echo "The installed programs run; the window keeps its settings in $home/.config/qxtool."
