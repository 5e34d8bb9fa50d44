#!/usr/bin/env bash
# The 64-bit Windows version, built and tested here: installs what it needs from Debian 12
# packages, cross-builds the window, orvital-cli, the tests and the fuzz corpus replays with
# MinGW-w64 into build-windows/, runs every test and replay under Wine with no display, packs
# build-windows/orvital-windows-x64.zip and build-windows/orvital-setup.exe and tests the
# installer under Wine. Its last line is "N passed, M failed"; it exits 0 only when M is 0.
#
# Qt for MinGW comes from the archive QT_MINGW_ARCHIVE, else from
# ../shared/toolchains/qt6-mingw/qt6-mingw-6.4.2.tar.xz beside the checkout.
# ORVITAL_BUILD_LOCK=FILE runs the configure and build steps under flock FILE (a machine shared by
# several builds).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
started=$SECONDS

section() { printf '\n=== %s\n' "$*"; }
locked() {
    if [ -n "${ORVITAL_BUILD_LOCK:-}" ]; then flock "$ORVITAL_BUILD_LOCK" "$@"; else "$@"; fi
}

archive=${QT_MINGW_ARCHIVE:-$root/../shared/toolchains/qt6-mingw/qt6-mingw-6.4.2.tar.xz}
if [ ! -f "$archive" ]; then
    echo "windows.sh: no Qt for MinGW: $archive does not exist." >&2
    echo "Set QT_MINGW_ARCHIVE to the qt6-mingw archive (a tar.xz holding qt6-strip/)." >&2
    exit 1
fi

section "Packages"
# socat joins two pseudo-terminals into a COM port pair for the serial tests; the DejaVu fonts
# are the ones the offscreen platform draws with.
packages=(cmake ninja-build g++-mingw-w64-x86-64-posix qt6-base-dev-tools wine64 wine nsis zip
          socat fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

section "Qt for MinGW"
mkdir -p "$out"
qt=$out/qt6-strip
archive_id="$(realpath "$archive") $(stat -c '%s %Y' "$archive")"
if [ "$(cat "$qt/.archive" 2>/dev/null)" != "$archive_id" ]; then
    echo "unpacking $archive"
    rm -rf "$qt"
    tar -C "$out" -xJf "$archive"
    echo "$archive_id" >"$qt/.archive"
else
    echo "$qt is unpacked from $archive"
fi

section "Build"
build_started=$SECONDS
toolchain=$root/packaging/windows/mingw-toolchain.cmake
# ctest runs each Windows program through Wine by this emulator, so the test list and every
# test's arguments come from the build itself.
emulator="$root/tests/windows/wine-run.sh;$out"
if ! grep -qxF "CMAKE_CROSSCOMPILING_EMULATOR:STRING=$emulator" "$out/CMakeCache.txt" 2>/dev/null ||
    ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$out/CMakeCache.txt" 2>/dev/null ||
    [ ! -f "$out/build.ninja" ]; then
    rm -f "$out/CMakeCache.txt"
    locked cmake -G Ninja -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_MINGW_PREFIX="$qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator"
fi
build_ok=1
# -k 0: one target that does not build must not hide how the others fare.
locked ninja -C "$out" -j2 -k 0 || build_ok=0
build_time=$((SECONDS - build_started))

# Counts of the whole run; every failure is named in $failures.
passed=0
failed=0
failures=()
if [ $build_ok = 1 ]; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    failures+=("build (the compiler's errors are above)")
fi

section "Tests under Wine"
test_started=$SECONDS
# shellcheck source=../tests/windows/wine-env.sh
source "$root/tests/windows/wine-env.sh" "$out"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "making the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi
# Wine starts its own background programs (services, explorer) with the first Windows program
# and keeps them while any runs. Started by a test they hold that test's output pipe, and ctest
# waits for it to close until the test's timeout. A cmd.exe that waits on a pipe for the whole
# run starts them here instead, with their output going nowhere.
keep=$out/wine-keep
socat_pid=""
cleanup() {
    [ -z "$socat_pid" ] || kill "$socat_pid" 2>/dev/null || true
    exec 9>&-
    # The server, and with it whatever program of the prefix still hangs.
    wineserver -k 2>/dev/null || true
    rm -f "$keep"
}
trap cleanup EXIT
rm -f "$keep"
mkfifo "$keep"
wine cmd.exe <"$keep" >/dev/null 2>&1 &
exec 9>"$keep"

# Two pseudo-terminals joined by socat, linked as COM5 and COM6 of the prefix: the production
# serial adapter talks through them to a virtual meter on the other end.
com=$out/com
rm -rf "$com"
mkdir -p "$com"
socat pty,raw,echo=0,link="$com/a" pty,raw,echo=0,link="$com/b" 9>&- &
socat_pid=$!
for _ in $(seq 50); do
    [ -e "$com/a" ] && [ -e "$com/b" ] && break
    sleep 0.1
done
ln -sfn "$(readlink -f "$com/a")" "$WINEPREFIX/dosdevices/com5"
ln -sfn "$(readlink -f "$com/b")" "$WINEPREFIX/dosdevices/com6"
export ORVITAL_TEST_COM_PAIR=COM5,COM6

# ctest's summary line "..% tests passed, M tests failed out of N" into the counts.
count_ctest() {
    local line n m
    line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$1" | tail -1 || true)
    if [ -z "$line" ]; then
        if ! grep -q 'No tests were found' "$1"; then
            failed=$((failed + 1))
            failures+=("ctest did not finish ($2)")
        fi
        return
    fi
    m=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    n=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + n - m))
    failed=$((failed + m))
    while IFS= read -r t; do
        failures+=("$t")
    done < <(sed -n '/The following tests FAILED:/,$p' "$1" | grep -E '^\s+[0-9]+ - ' |
        sed -E 's/^\s+[0-9]+ - //')
}
# The two tests that share the COM pair run one after the other, the rest two at a time.
serial_tests='^(tst_qt_serial_port|tst_program)$'
log=$out/ctest.log
ctest --test-dir "$out" --output-on-failure --timeout 300 -j2 -E "$serial_tests" 2>&1 9>&- |
    tee "$log" || true
count_ctest "$log" "two at a time"
ctest --test-dir "$out" --output-on-failure --timeout 300 -R "$serial_tests" 2>&1 9>&- |
    tee "$log" || true
count_ctest "$log" "serial port tests"
cleanup
trap - EXIT
test_time=$((SECONDS - test_started))

section "Zip and installer"
stage_root=$out/package
stage=$stage_root/orvital
package_ok=1
repack=0
if [ ! -f "$out/src/app/orvital-config.exe" ] || [ ! -f "$out/src/cli/orvital-cli.exe" ]; then
    echo "orvital-config.exe or orvital-cli.exe was not built"
    package_ok=0
else
    rm -rf "$stage_root"
    mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"
    cp "$out/src/app/orvital-config.exe" "$out/src/cli/orvital-cli.exe" "$stage/"
    cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
    cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
    cp "$qt/translations/qtbase_ru.qm" "$stage/translations/"
    # The DLLs the programs and plugins load, found by following their imports; what none of
    # these folders holds is Windows' own.
    dll_dirs=("$qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
    queue=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
    while [ ${#queue[@]} -gt 0 ]; do
        file=${queue[0]}
        queue=("${queue[@]:1}")
        while IFS= read -r dll; do
            [ -e "$stage/$dll" ] && continue
            for dir in "${dll_dirs[@]}"; do
                if [ -f "$dir/$dll" ]; then
                    cp "$dir/$dll" "$stage/"
                    queue+=("$stage/$dll")
                    break
                fi
            done
        done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
    done
    # Debian's MinGW run-time DLLs carry their symbols (libstdc++ 23 MB instead of 2).
    x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.dll "$stage"/*.exe "$stage"/*/*.dll
    (cd "$stage" && find . -type f | sort | xargs ls -l | awk '{print "  " $5 "\t" $9}')

    # Packed again only when a file or the installer's script changed.
    stamp=$( (cd "$stage" && find . -type f -print0 | sort -z | xargs -0 md5sum
        md5sum "$root/packaging/windows/orvital.nsi") | md5sum)
    if [ "$stamp" = "$(cat "$out/package.stamp" 2>/dev/null)" ] &&
        [ -f "$out/orvital-windows-x64.zip" ] && [ -f "$out/orvital-setup.exe" ]; then
        echo "the zip and the installer hold these files already"
        repack=0
    else
        rm -f "$out/package.stamp" "$out/orvital-windows-x64.zip" "$out/orvital-setup.exe"
        repack=1
    fi
fi
if [ $package_ok = 1 ] && [ $repack = 1 ]; then
    (cd "$stage_root" && zip -q -9 -r "$out/orvital-windows-x64.zip" orvital)

    # The installer's file lists, one line a file, so its uninstaller removes exactly these.
    lists=$stage_root/nsis
    mkdir -p "$lists"
    {
        echo '!macro Install'
        (cd "$stage" && find . -type d | sort) | while IFS= read -r d; do
            d=${d#./}
            d=${d#.}
            win=${d//\//\\}
            echo "  SetOutPath \"\$INSTDIR${win:+\\$win}\""
            (cd "$stage" && find "./$d" -maxdepth 1 -type f | sort) | while IFS= read -r f; do
                echo "  File \"$stage/${f#./}\""
            done
        done
        echo '!macroend'
        echo '!macro Uninstall'
        (cd "$stage" && find . -type f | sort) | while IFS= read -r f; do
            f=${f#./}
            echo "  Delete \"\$INSTDIR\\${f//\//\\}\""
        done
        (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while IFS= read -r d; do
            d=${d#./}
            echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""
        done
        echo '!macroend'
    } >"$lists/files.nsh"
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
    size_kb=$(du -sk "$stage" | cut -f1)
    makensis -V2 -INPUTCHARSET UTF8 -DSTAGE="$stage" -DLISTS="$lists" \
        -DOUTFILE="$out/orvital-setup.exe" -DVERSION="$version" -DSIZE_KB="$size_kb" \
        "$root/packaging/windows/orvital.nsi" || package_ok=0
    [ $package_ok = 0 ] || echo "$stamp" >"$out/package.stamp"
fi
if [ $package_ok = 1 ]; then
    passed=$((passed + 1))
    ls -la "$out/orvital-windows-x64.zip" "$out/orvital-setup.exe" | sed 's/^/  /'
else
    failed=$((failed + 1))
    failures+=("zip and installer")
fi

section "Installer under Wine"
if [ $package_ok = 1 ]; then
    inst_log=$out/installer-test.log
    "$root/tests/windows/installer_test.sh" "$out" 2>&1 | tee "$inst_log" || true
    n=$(grep -c '^PASS ' "$inst_log" || true)
    m=$(grep -c '^FAIL ' "$inst_log" || true)
    passed=$((passed + n))
    failed=$((failed + m))
    while IFS= read -r t; do failures+=("$t"); done < <(sed -n 's/^FAIL //p' "$inst_log")
    if [ $((n + m)) = 0 ]; then
        failed=$((failed + 1))
        failures+=("installer test did not run")
    fi
else
    echo "skipped: no installer"
    failed=$((failed + 1))
    failures+=("installer test (no installer)")
fi

section "Summary"
echo "build ${build_time} s, tests ${test_time} s, whole run $((SECONDS - started)) s"
for f in "$out/orvital-windows-x64.zip" "$out/orvital-setup.exe"; do
    [ -f "$f" ] && echo "$(basename "$f"): $(stat -c %s "$f") bytes"
done
for f in "${failures[@]}"; do
    echo "FAILED: $f"
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
