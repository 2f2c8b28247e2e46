#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang into build-fuzz/ and runs each for SECONDS (default 20)
# over a copy of its seed corpus, as many at once as there are processors. Fails when any target finds
# a crash, a sanitizer report, a hang or a memory blow-up, and names the input that caused it.
#     bash scripts/fuzz.sh [SECONDS]
#     bash scripts/fuzz.sh --runs N     # N inputs each from a fixed seed: the same verdict on every
#                                       # machine for the same sources, as CI needs (a finding there
#                                       # can be run again and mended)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == --runs ]]; then
    limit=(-runs="${2:?--runs takes a number}" -seed=1 -max_total_time=120)
else
    limit=(-max_total_time="${1:-20}")
fi

bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQX_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"

findings=build-fuzz/findings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target over a copy of its corpus, so that what it learns never lands in the repository.
# A reader that allocates by a length field or loops forever is stopped by the memory and time limits.
fuzz_one() {
    local name=$1
    cp -r "fuzz/corpus/$name" "$work/$name"
    if "build-fuzz/fuzz/fuzz_$name" "$work/$name" "${limit[@]}" -rss_limit_mb=1024 -timeout=5 \
        -artifact_prefix="$findings/$name-" >"$work/$name.log" 2>&1; then
        echo "fuzz_$name: $(grep -o 'Done [0-9]* runs' "$work/$name.log"), nothing found"
        return 0
    fi
    tail -n 40 "$work/$name.log"
    echo "fuzz_$name FAILED on $(grep -o 'Test unit written to .*' "$work/$name.log" | cut -d' ' -f5-)"
    return 1
}

failed=0
running=0
for source in fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    fuzz_one "${name#fuzz_}" &
    if ((++running >= $(nproc))); then
        wait -n || failed=1
        ((running--))
    fi
done
while ((running > 0)); do
    wait -n || failed=1
    ((running--))
done
exit "$failed"
