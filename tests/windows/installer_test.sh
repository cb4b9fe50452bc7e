#!/usr/bin/env bash
# The installer under Wine: a silent install (/S) into a folder of the
# prefix, the installed wcmerge.exe --version and Start-menu entry, then the
# silent uninstall.
#   installer_test.sh SETUP_EXE VERSION
set -euo pipefail
setup=$1
version=$2
[ -f "$setup" ] || { echo "no installer: $setup (scripts/windows.sh makes it)" >&2; exit 1; }
target='C:\wcmerge-test-install'
unix_target="$WINEPREFIX/drive_c/wcmerge-test-install"
rm -rf "$unix_target"
wine "$setup" /S "/D=$target"
# The installer returns before its child processes end on some Wine versions:
# wait for the program to appear.
for _ in $(seq 1 300); do
  [ -f "$unix_target/wcmerge.exe" ] && break
  sleep 0.1
done
out=$(wine "$unix_target/wcmerge.exe" --version)
[ "$out" = "wcmerge $version" ] || { echo "installed wcmerge --version said: $out" >&2; exit 1; }
for f in README.txt LICENSE.txt examples/data/FILELIST.CSV Uninstall.exe; do
  [ -f "$unix_target/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
# The Start-menu entry.
lnk=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'wcmerge.lnk' | head -1)
[ -n "$lnk" ] || { echo "no Start-menu entry for wcmerge" >&2; exit 1; }
wine "$unix_target/Uninstall.exe" /S "_?=$target"
[ ! -f "$unix_target/wcmerge.exe" ] || { echo "the uninstaller left wcmerge.exe" >&2; exit 1; }
rm -rf "$unix_target"
echo "installed, ran and uninstalled wcmerge $version"
