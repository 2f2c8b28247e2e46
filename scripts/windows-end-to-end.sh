#!/usr/bin/env bash
# The Windows release under wine, end to end (scripts/test-windows.sh runs it after the tests):
# the programs of out/<zip folder> read the native simulator over TCP, open a COM port that wine
# maps to a pseudo-terminal, run from a path with spaces and Chinese characters and from a folder
# they may not write, and the installer installs and uninstalls silently.
# Arguments: the unpacked zip folder, the native build folder (with qxsim and qxcli).
set -euo pipefail
release=$(realpath "$1")
native=$(realpath "$2")
work=$(mktemp -d)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
failures=0
pids=()
cleanup()
{
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    mountpoint -q "$work/readonly" && umount "$work/readonly"
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
check()
{
    local what=$1
    shift
    if "$@"; then
        echo "ok    $what"
    else
        echo "FAIL  $what"
        failures=$((failures + 1))
    fi
}
wineboot -i >/dev/null 2>&1
wineserver -p || true
wine cmd /c exit
appdata=$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/AppData/Local/qxtool

# --- qxcli.exe over TCP, from the native simulator ---
cat >"$work/state.txt" <<'STATE'
address 1
channel 1 sensors 10 from 23.40 step 0.11
STATE
"$native/qxsim" --listen tcp://127.0.0.1:0 --state "$work/state.txt" >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
for _ in $(seq 50); do [[ -s $work/sim.out ]] && break; sleep 0.1; done
endpoint=$(head -n1 "$work/sim.out")
wine "$release/qxcli.exe" -p "$endpoint" read -c 1 >"$work/read.txt" 2>&1 || true
check "qxcli.exe -p $endpoint read shows the simulator's values" grep -q "24.39" "$work/read.txt"

# --- a port number whose ports.map entry is tcp:// (the window's way to a device server) ---
mkdir -p "$work/window"
printf '7,"%s"\r\n' "$endpoint" >"$work/window/ports.map"
wine "$release/qxcli.exe" --app-folder 'Z:'"$work/window" -p 7 read -c 1 >"$work/read7.txt" 2>&1 || true
check "qxcli.exe -p 7 reads through the tcp:// entry of ports.map" grep -q "24.39" "$work/read7.txt"

# --- COM5: a pseudo-terminal that wine maps; the request reaches the far end byte for byte ---
# Wine never reports bytes received on a pty, so no answer comes back: what it writes is checked,
# against what the native qxcli writes for the same command, and the line settings it set.
python3 - "$native/qxcli" "$release/qxcli.exe" "$WINEPREFIX" >"$work/com5.txt" 2>&1 <<'PYTHON' && com5=ok || com5=fail
import os, pty, subprocess, sys, termios, time, select
native, windows, prefix = sys.argv[1:4]

def capture(command, link=None):
    master, slave = pty.openpty()
    name = os.ttyname(slave)
    if link:
        os.makedirs(os.path.dirname(link), exist_ok=True)
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(name, link)
    process = subprocess.Popen([a.replace("@", name) for a in command], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    got, settings, deadline = b"", None, time.time() + 15
    while time.time() < deadline and len(got) < 8:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            got += os.read(master, 64)
            settings = termios.tcgetattr(slave)
    process.kill()
    process.wait()
    return got, settings

args = ["-b", "19200", "-t", "500", "-r", "0", "read", "-c", "1"]
expected, _ = capture([native, "-p", "@"] + args)
got, settings = capture(["wine", windows, "-p", "COM5"] + args, link=os.path.join(prefix, "dosdevices", "com5"))
print("native :", expected.hex(" "))
print("windows:", got.hex(" "))
ok = expected and got[:len(expected)] == expected
if settings:
    ispeed, ospeed, cflag = settings[4], settings[5], settings[2]
    print("speed 19200:", ospeed == termios.B19200, "8 bits:", cflag & termios.CSIZE == termios.CS8,
          "no parity:", not cflag & termios.PARENB, "1 stop bit:", not cflag & termios.CSTOPB)
    ok = ok and ospeed == termios.B19200 and cflag & termios.CSIZE == termios.CS8 and not cflag & termios.PARENB and not cflag & termios.CSTOPB
sys.exit(0 if ok else 1)
PYTHON
cat "$work/com5.txt"
check "COM5 opens at 19200 8N1 and its request frame arrives byte for byte" test "$com5" = ok

# --- ports that are not there or taken: messages that name the port ---
wine "$release/qxcli.exe" -p COM9 read -c 1 >"$work/com9.txt" 2>&1 || true
cat "$work/com9.txt"
check "a COM port that is not there is named" grep -q "COM9" "$work/com9.txt"
python3 - "$release/qxcli.exe" "$WINEPREFIX" >"$work/taken.txt" 2>&1 <<'PYTHON' || true
import os, pty, subprocess, sys, time
windows, prefix = sys.argv[1:3]
master, slave = pty.openpty()
link = os.path.join(prefix, "dosdevices", "com6")
if os.path.lexists(link):
    os.remove(link)
os.symlink(os.ttyname(slave), link)
holder = subprocess.Popen(["wine", windows, "-p", "COM6", "-t", "5000", "-r", "5", "read", "-c", "1"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
deadline = time.time() + 15
while time.time() < deadline and not os.read(master, 64):
    pass
second = subprocess.run(["wine", windows, "-p", "COM6", "read", "-c", "1"], capture_output=True, text=True)
print(second.stdout + second.stderr)
holder.kill()
PYTHON
cat "$work/taken.txt"
# Windows opens a COM port for one program only; wine 8 lets a second one open it as well, so
# there the message cannot come.
if grep -q "no answer" "$work/taken.txt"; then
    echo "skip  a COM port another program holds is named as taken: wine shares the port"
else
    check "a COM port another program holds is named as taken" grep -q "COM6 is in use by another program" "$work/taken.txt"
fi

# --- the zip's folder from a path with spaces and Chinese characters ---
spaced="$work/温度 工具 tool"
mkdir -p "$spaced"
cp -r "$release" "$spaced/"
moved="$spaced/$(basename "$release")"
wine "$moved/qxcli.exe" --version >"$work/version.txt" 2>&1 || true
check "qxcli.exe runs from a path with spaces and Chinese characters" grep -q "qxcli 15" "$work/version.txt"
WINEQT_QPA_PLATFORM=offscreen wine "$moved/qxtool.exe" --simulate --demo --screenshot 'Z:'"$work/spaced.png" >/dev/null 2>&1 || true
check "qxtool.exe draws its window from there" test -s "$work/spaced.png"
check "... and keeps its settings beside itself, the folder being writable" test ! -e "$appdata"

# --- the zip's folder where it may not be written: settings in %LOCALAPPDATA%\qxtool ---
mkdir -p "$work/readonly"
mount --bind "$release" "$work/readonly"
mount -o remount,bind,ro "$work/readonly"
WINEQT_QPA_PLATFORM=offscreen wine "$work/readonly/qxtool.exe" --simulate --demo --screenshot 'Z:'"$work/readonly.png" >/dev/null 2>&1 || true
check "qxtool.exe runs from a read-only folder" test -s "$work/readonly.png"
check "... with its settings folder in %LOCALAPPDATA%\\qxtool" test -d "$appdata"
umount "$work/readonly"

# --- the installer, silently ---
setup=$(ls "$(dirname "$release")"/qxtool-*-setup.exe | head -n1)
wine "$setup" /S
installed="$WINEPREFIX/drive_c/Program Files/qxtool"
check "the installer puts the programs into Program Files" test -f "$installed/qxtool.exe" -a -f "$installed/Qt6Core.dll"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\qxtool' /v DisplayVersion >"$work/reg.txt" 2>&1 || true
check "Windows' list of programs has its version" grep -q "15.08" "$work/reg.txt"
wine reg query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /v Path >"$work/path.txt" 2>&1 || true
check "the PATH names the installed folder" grep -qi 'Program Files\\qxtool' "$work/path.txt"
check "the menu entry and the desktop shortcut are there" \
    test -n "$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name '*.lnk' | head -n1)" -a -n "$(find "$WINEPREFIX/drive_c" -path '*Desktop*' -name '*.lnk' | head -n1)"
mkdir -p "$appdata"
echo "4,9600" >"$appdata/comm.set"
echo "4,9600" >"$installed/comm.set"
# _?= keeps the uninstaller in place, so it is done when it returns; it takes the folder unquoted,
# which only a batch file passes on.
printf '"C:\\Program Files\\qxtool\\uninstall.exe" /S _?=C:\\Program Files\\qxtool\r\n' >"$WINEPREFIX/drive_c/uninstall.bat"
wine cmd /c 'C:\uninstall.bat' </dev/null
check "the uninstaller removes the programs" test ! -e "$installed/qxtool.exe" -a ! -e "$installed/Qt6Core.dll"
check "... and leaves the user's settings" test -f "$appdata/comm.set" -a -f "$installed/comm.set"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\qxtool' >/dev/null 2>&1 && registered=yes || registered=no
check "... and its entry in the list of programs" test "$registered" = no

echo "$failures failed"
((failures == 0))
