#!/usr/bin/env bash
# The installer under Wine, silent (/S): an install into a folder of the
# prefix, the installed wcmerge.com --version and wcmerge.exe, the Apps
# entry's icon and the Start-menu entry; a second install into another
# folder removes the first (files, uninstaller and folder); a third with no
# folder given goes to the earlier install's folder; the silent uninstall,
# as the Apps entry starts it, leaves neither folder nor registry key.
#   installer_test.sh SETUP_EXE VERSION
set -euo pipefail
setup=$1
version=$2
[ -f "$setup" ] || { echo "no installer: $setup (scripts/windows.sh makes it)" >&2; exit 1; }
fail() { echo "$*" >&2; exit 1; }
first='C:\wcmerge-test-install'
second='C:\wcmerge-test-second'
unix_first="$WINEPREFIX/drive_c/wcmerge-test-install"
unix_second="$WINEPREFIX/drive_c/wcmerge-test-second"
default_dir="$WINEPREFIX/drive_c/Program Files/wcmerge"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\wcmerge'
vendor_key='HKLM\Software\wcmerge developers'
# What an earlier run that failed may have left.
rm -rf "$unix_first" "$unix_second" "$default_dir"
wine reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
wine reg delete "$vendor_key" /f >/dev/null 2>&1 || true
# The installer returns before its child processes end on some Wine
# versions: each step waits for what it must bring about.
wait_for() {  # DESCRIPTION COMMAND...
  local what=$1
  shift
  for _ in $(seq 1 600); do
    "$@" && return 0
    sleep 0.1
  done
  fail "the installer did not bring about: $what"
}
installed_in() { [ -f "$1/wcmerge.exe" ] && [ -f "$1/wcmerge.com" ] && [ -f "$1/Uninstall.exe" ]; }
gone() { [ ! -e "$1" ]; }
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v v="$2" '$1 == v { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
key_exists() { wine reg query "$1" >/dev/null 2>&1; }

wine "$setup" /S "/D=$first"
wait_for "an install in $first" installed_in "$unix_first"
out=$(wine "$unix_first/wcmerge.com" --version | tr -d '\r')
[ "$out" = "wcmerge $version" ] || fail "installed wcmerge.com --version said: $out"
for f in README.txt LICENSE.txt examples/data/FILELIST.CSV; do
  [ -f "$unix_first/$f" ] || fail "not installed: $f"
done
# README.txt is the Windows one: text with CR LF, Windows steps first, no
# Linux commands or paths, and the files it names are shipped.
readme="$unix_first/README.txt"
head -1 "$readme" | grep -q "^wcmerge $version for Windows"$'\r'"$" || fail "README.txt is not the Windows README"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l < "$readme")" ] || fail "README.txt has lines without CR LF"
for text in 'set WCMERGE_DRIVE_W=D:\Lab' '%LOCALAPPDATA%\wcmerge\wcmerge.log' 'Start menu'; do
  grep -qF "$text" "$readme" || fail "README.txt does not say: $text"
done
for text in bash /tmp '](' docs/ scripts/ apt-get; do
  ! grep -qF "$text" "$readme" || fail "README.txt says: $text"
done
for f in LICENSE.txt copyright examples/README.md examples/limit_class_b_10m.csv \
         examples/expected/CHARGER_RE_HORIZ-WC.CSV; do
  [ -f "$unix_first/$f" ] || fail "README.txt names $f, which is not installed"
done
# The window program and the console program are both there, one of each
# subsystem (2: window, 3: console).
subsystem() { python3 -c 'import sys
d = open(sys.argv[1], "rb").read(); pe = int.from_bytes(d[60:64], "little")
print(int.from_bytes(d[pe + 24 + 68:pe + 24 + 70], "little"))' "$1"; }
[ "$(subsystem "$unix_first/wcmerge.exe")" = 2 ] || fail "the installed wcmerge.exe is no window program"
[ "$(subsystem "$unix_first/wcmerge.com")" = 3 ] || fail "the installed wcmerge.com is no console program"
# The Apps entry shows the program's icon.
icon=$(reg_value "$uninstall_key" DisplayIcon)
[ "$icon" = "$first\\wcmerge.exe" ] || fail "the Apps entry's icon is '$icon'"
# The Start-menu entry starts the window program.
lnk=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'wcmerge.lnk' | head -1)
[ -n "$lnk" ] || fail "no Start-menu entry for wcmerge"
grep -aq 'wcmerge\.exe' "$lnk" || fail "the Start-menu entry does not start wcmerge.exe"
! grep -aq 'wcmerge\.com' "$lnk" || fail "the Start-menu entry starts wcmerge.com"

# Installed again into another folder: the earlier install goes, folder and all.
wine "$setup" /S "/D=$second"
wait_for "an install in $second" installed_in "$unix_second"
wait_for "the earlier install's folder removed" gone "$unix_first"
# Installed again with no folder given: the earlier install's folder.
wine "$setup" /S
wait_for "a reinstall in $second" installed_in "$unix_second"
gone "$default_dir" || fail "the reinstall went to the default folder, not the earlier install's"
[ "$(reg_value "$uninstall_key" DisplayIcon)" = "$second\\wcmerge.exe" ] ||
  fail "after the reinstall the Apps entry's icon is '$(reg_value "$uninstall_key" DisplayIcon)'"

# Uninstalled as the Apps entry does it (the uninstaller copies itself
# away and returns at once): the folder goes whole, and the keys.
wine "$unix_second/Uninstall.exe" /S
wait_for "the install folder removed by the uninstaller" gone "$unix_second"
wait_for "the Apps entry removed" eval '! key_exists "$uninstall_key"'
wait_for "the key $vendor_key removed" eval '! key_exists "$vendor_key"'
echo "installed, reinstalled, ran and uninstalled wcmerge $version"
