#!/usr/bin/env bash
# Cross-builds the Windows release into out/: qxtool-<version>-win64.zip, a folder that runs from
# wherever it is unpacked, and qxtool-<version>-setup.exe, its installer (README, Windows).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps-windows.sh
source scripts/windows-sdk.sh

configure_windows_build build-win -DQX_TESTS=OFF
cmake --build build-win -j"$(nproc)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
name=qxtool-$version-win64
stage=out/$name
rm -rf "$stage"
mkdir -p "$stage"

programs=(qxtool qxcli qxsim qxreport)
for program in "${programs[@]}"; do
    x86_64-w64-mingw32-strip -o "$stage/$program.exe" "build-win/$program.exe"
done
# The plugins Qt loads at run time: the window system (offscreen draws qxreport's maps), the
# Windows style, TLS through Schannel, and the image formats.
for kind in platforms styles tls imageformats; do
    mkdir -p "$stage/$kind"
    cp "$WINSDK/qt6-win64/plugins/$kind"/*.dll "$stage/$kind/"
done

# Every DLL the programs and plugins import, and theirs in turn, from the SDK and the mingw
# runtime; what is found in neither is Windows' own.
find_dll()
{
    local dir
    for dir in "${WINDOWS_DLL_DIRS[@]}"; do
        local found
        found=$(find "$dir" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null)
        if [[ -n $found ]]; then
            echo "$found"
            return
        fi
    done
}
declare -A copied=()
pending=("$stage"/*.exe "$stage"/*/*.dll)
while ((${#pending[@]})); do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [[ -n ${copied[$key]:-} ]] && continue
        copied[$key]=1
        source_dll=$(find_dll "$dll")
        [[ -z $source_dll ]] && continue
        cp "$source_dll" "$stage/"
        pending+=("$stage/$(basename "$source_dll")")
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

cp packaging/windows/qt.conf "$stage/"
# Qt's own texts (standard buttons, file dialogs) in Chinese; the SDK has none, Debian has them.
mkdir -p "$stage/translations"
qt_chinese=$(ls "$WINSDK"/qt6-win64/translations/qtbase_zh_CN.qm 2>/dev/null || echo /usr/share/qt6/translations/qtbase_zh_CN.qm)
cp "$qt_chinese" "$stage/translations/"

cp README.md "$stage/"
mkdir -p "$stage/docs" "$stage/examples"
cp docs/*.md docs/*.png "$stage/docs/"
cp examples/* dist/*.ini dist/serve.conf "$stage/examples/"

rm -f "out/$name.zip"
(cd out && zip -q -r -9 "$name.zip" "$name")

# The uninstaller deletes what was installed by name, deepest folder last.
{
    (cd "$stage" && find . -type f | sort) | sed 's|^\./||; s|/|\\|g; s|.*|    Delete "$INSTDIR\\&"|'
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||; s|/|\\|g; s|.*|    RMDir "$INSTDIR\\&"|'
} >build-win/installer/uninstall-files.nsh
setup=out/qxtool-$version-setup.exe
makensis -V2 -DSTAGE="$PWD/$stage" -DBUILD="$PWD/build-win" -DOUTFILE="$PWD/$setup" packaging/windows/qxtool.nsi
ls -l "out/$name.zip" "$setup"
