#!/usr/bin/env bash
# Builds and runs one fuzz target (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer).
# Usage: scripts/fuzz.sh --list
#        scripts/fuzz.sh TARGET SECONDS
# The run starts from a copy of the target's committed corpus, so the inputs the fuzzer adds stay
# out of the tree; a finding is written to build-fuzz/findings/TARGET/ and the script exits
# non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(exchange ini line_files decoders pages grid_paste numbers)

if [ "${1:-}" = "--list" ]; then
    printf '%s\n' "${targets[@]}"
    exit 0
fi
if [ $# -ne 2 ] || ! [[ " ${targets[*]} " == *" $1 "* ]] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 --list | $0 TARGET SECONDS (targets: ${targets[*]})" >&2
    exit 2
fi
target=$1
seconds=$2

packages=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev qt6-charts-dev libgl-dev
          clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVITAL_FUZZ=ON -DORVITAL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target "${target}_fuzz"

work="$build/runs/$target"
findings="$build/findings/$target"
rm -rf "$work"
mkdir -p "$work" "$findings"
cp fuzz/corpus/"$target"/* "$work"/

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# A run that finds nothing exits 0; a crash, a sanitizer report, a broken invariant (abort) or a
# hang (-timeout) exits non-zero and leaves the input in $findings. The memory limit leaves room
# for the sanitizers' own bookkeeping: within an hour the pages target grows to about 2 GB under
# them while the program's own heap stays flat.
"$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work"
