#!/usr/bin/env bash
# The installer under Wine, per user and for all users: a silent install puts the program, its
# Start-menu shortcut and its entry in "Programs and Features" in place; the installed
# orvital-cli writes a report of the virtual meter with nothing but the installed folder; the
# silent uninstall as registered removes all of that and keeps the operator's files.
# Prints one "PASS name" or "FAIL name: why" line a check.
# Usage: tests/windows/installer_test.sh BUILD_FOLDER (after scripts/windows.sh made the installer)
set -uo pipefail
out=$(cd "$1" && pwd)
setup=$out/orvital-setup.exe
# shellcheck source=wine-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh" "$out"
# The installed programs find their DLLs and plugins in their own folder or not at all.
unset WINEPATH WINEQT_QPA_PLATFORM WINEQT_QPA_FONTDIR

shortcut_name="Конфигуратор счётчика Орвиталь 512(3).lnk"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvitalConfig'
installed=(orvital-config.exe orvital-cli.exe Qt6Core.dll Qt6Widgets.dll uninstall.exe
           platforms/qwindows.dll styles/qwindowsvistastyle.dll translations/qtbase_ru.qm)
operator_files=(Nastr.txt TarRas.txt Prazdn.txt Brenvik.ini report1.txt)

pass() { echo "PASS installer, $mode: $1"; }
fail() { echo "FAIL installer, $mode: $1: $2"; }

# A text value of the uninstall entry, or nothing. Exported to a file, as "reg query" writes
# to a pipe in an 8-bit code page that loses the Cyrillic.
exported=$out/installer-test.reg
reg_value() {
    rm -f "$exported"
    wine reg export "$hive\\$key" "$(winepath -w "$exported" 2>/dev/null)" /y >/dev/null 2>&1 ||
        return 0
    iconv -f UTF-16 -t UTF-8 "$exported" | tr -d '\r' | sed -n "s/^\"$1\"=\"\(.*\)\"$/\1/p" |
        sed 's/\\\(.\)/\1/g'
}
unix_path() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
settle() { timeout 120 wineserver -w; }

# What an earlier run that stopped half-way left behind: an installed copy would make the
# installer update it in its mode and folder.
for h in HKCU HKLM; do wine reg delete "$h\\$key" /f >/dev/null 2>&1; done
for d in 'C:\users\'"$(id -un)"'\AppData\Local\Programs\Orvital' 'C:\Program Files\Orvital' \
    'C:\users\'"$(id -un)"'\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\'"$shortcut_name" \
    'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\'"$shortcut_name"; do
    p=$(unix_path "$d")
    [ -n "$p" ] && rm -rf "$p"
done

for mode in CurrentUser AllUsers; do
    if [ $mode = CurrentUser ]; then
        hive=HKCU
        menu=$(unix_path 'C:\users\'"$(id -un)"'\AppData\Roaming\Microsoft\Windows\Start Menu\Programs')
    else
        hive=HKLM
        menu=$(unix_path 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')
    fi
    shortcut=$menu/$shortcut_name

    # Install. /CurrentUser is the default, so that mode runs with /S alone.
    args=(/S)
    [ $mode = AllUsers ] && args+=(/AllUsers)
    wine "$setup" "${args[@]}" >/dev/null 2>&1
    rc=$?
    settle
    location=$(reg_value InstallLocation)
    dir=""
    [ -n "$location" ] && dir=$(unix_path "$location")
    why=""
    [ $rc = 0 ] || why="exit code $rc"
    [ -n "$dir" ] || why="${why:+$why; }no InstallLocation under $hive\\$key"
    if [ -n "$dir" ]; then
        for f in "${installed[@]}"; do
            [ -f "$dir/$f" ] || why="${why:+$why; }$f missing in $dir"
        done
        case $mode in
            CurrentUser) [[ $location == *'\AppData\Local\Programs\Orvital' ]] ||
                why="${why:+$why; }installed into $location" ;;
            AllUsers) [[ $location == *'\Program Files\Orvital' ]] ||
                why="${why:+$why; }installed into $location" ;;
        esac
    fi
    [ -f "$shortcut" ] || why="${why:+$why; }no shortcut $shortcut"
    [ "$(reg_value DisplayName)" = "${shortcut_name%.lnk}" ] ||
        why="${why:+$why; }DisplayName is '$(reg_value DisplayName)'"
    quiet=$(reg_value QuietUninstallString)
    [ -n "$quiet" ] || why="${why:+$why; }no QuietUninstallString"
    if [ -n "$why" ]; then
        fail "silent install" "$why"
        continue
    fi
    pass "silent install into $location"

    # The installed command line on the virtual meter, its report beside it.
    report_out=$(cd "$dir" && wine ./orvital-cli.exe report report1.txt --port virtual:1:instant \
        --address 1 2>&1)
    rc=$?
    if [ $rc = 0 ] && [ -s "$dir/report1.txt" ] &&
        iconv -f cp1251 -t utf-8 "$dir/report1.txt" | grep -q '^Адрес=1'; then
        pass "installed orvital-cli.exe writes a report"
    else
        fail "installed orvital-cli.exe writes a report" "exit code $rc; $report_out"
    fi

    # The operator's files beside the program, as they are when it saves them there.
    for f in "${operator_files[@]}"; do
        [ -f "$dir/$f" ] || printf 'operator data %s\r\n' "$f" >"$dir/$f"
    done
    before=$(cd "$dir" && md5sum "${operator_files[@]}")

    # Uninstall as "Programs and Features" does it silently: the registered command.
    eval "uninstall=($(tr '\\' '/' <<<"$quiet"))"
    uninstaller=$(unix_path "${uninstall[0]//\//\\}")
    wine "$uninstaller" "${uninstall[@]:1}" >/dev/null 2>&1
    rc=$?
    settle
    why=""
    [ $rc = 0 ] || why="exit code $rc"
    for f in "${installed[@]}"; do
        [ ! -e "$dir/$f" ] || why="${why:+$why; }$f left"
    done
    for d in platforms styles translations; do
        [ ! -e "$dir/$d" ] || why="${why:+$why; }folder $d left"
    done
    [ ! -e "$shortcut" ] || why="${why:+$why; }shortcut left"
    [ -z "$(reg_value InstallLocation)" ] || why="${why:+$why; }uninstall entry left"
    if [ -z "$why" ]; then
        pass "silent uninstall removes the program, its shortcut and its entry"
    else
        fail "silent uninstall removes the program, its shortcut and its entry" "$why"
    fi
    after=$(cd "$dir" 2>/dev/null && md5sum "${operator_files[@]}" 2>&1)
    if [ "$before" = "$after" ]; then
        pass "uninstall keeps the operator's files"
    else
        fail "uninstall keeps the operator's files" "$(diff <(echo "$before") <(echo "$after"))"
    fi
    rm -rf "$dir"
done
