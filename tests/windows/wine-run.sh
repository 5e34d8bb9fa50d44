#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, headless; ctest's emulator for that build.
# By hand: tests/windows/wine-run.sh build-windows build-windows/tests/cli/tst_cli.exe [args...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
# shellcheck source=wine-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh" "$build"
# A test's QT_* settings (QT_QPA_PLATFORM=offscreen) in the form Wine passes on.
while IFS= read -r name; do
    export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_' || true)
# Unix paths that exist (the program, a corpus folder) as Windows paths on drive Z:.
args=()
for a in "$@"; do
    if [[ $a == /* && -e $a ]]; then
        a="Z:${a//\//\\}"
    fi
    args+=("$a")
done
exec wine "${args[@]}"
