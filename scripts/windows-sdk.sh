# Sourced by the Windows scripts: finds the Windows SDK (Qt and the libraries built for Windows),
# unpacks it once into a cache outside the clone, and sets WINSDK to its folder.
# QX_WINSDK names the folder of the SDK's tarball (default: ../shared/winsdk beside the project).
sdk_source=${QX_WINSDK:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/../shared/winsdk}
sdk_tarball=$(ls "$sdk_source"/qx-winsdk-*.tar.xz 2>/dev/null | sort | tail -n1 || true)
if [[ -z $sdk_tarball ]]; then
    cat >&2 <<MESSAGE
No Windows SDK: no qx-winsdk-*.tar.xz in $sdk_source.
Set QX_WINSDK to the folder that holds it, or make one with build-sdk.sh (beside the SDK's
README; as root on Debian 12, about 10 minutes on 13 jobs): it builds Qt 6.4.2, QtKeychain,
libsodium, OpenSSL and libmosquitto for Windows with mingw-w64 and writes the tarball.
MESSAGE
    exit 1
fi
sdk_cache=${XDG_CACHE_HOME:-$HOME/.cache}/qxtool-winsdk/$(basename "$sdk_tarball" .tar.xz)
WINSDK=$sdk_cache/qx-winsdk
if [[ ! -f $WINSDK/mingw64-toolchain.cmake ]]; then
    echo "Unpacking $sdk_tarball into $sdk_cache" >&2
    rm -rf "$sdk_cache.partial"
    mkdir -p "$sdk_cache.partial"
    tar -C "$sdk_cache.partial" -xJf "$sdk_tarball"
    rm -rf "$sdk_cache"
    mv "$sdk_cache.partial" "$sdk_cache"
fi
# The runtime of Debian's mingw-w64 (posix threads) that every program needs beside it.
MINGW_RUNTIME_DIRS=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
# Where the DLLs of the Windows programs are found: the SDK's and the runtime's.
WINDOWS_DLL_DIRS=("$WINSDK/qt6-win64/bin" "$WINSDK/deps-win64/bin" "${MINGW_RUNTIME_DIRS[@]}")

# Configures a cross build into folder $1 with qt-cmake; further arguments are configure options.
configure_windows_build()
{
    local folder=$1
    shift
    "$WINSDK/qt6-win64/bin/qt-cmake" -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$WINSDK/deps-win64" "$@" >/dev/null
}
