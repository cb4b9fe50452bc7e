#!/usr/bin/env bash
# Builds the Debian package from a build tree, installs it with dpkg -i,
# runs the installed program (--version, a scripted merge of the example,
# its report against the packaged limit file), checks the documentation in
# /usr/share/doc/wcmerge, reads its manual page with man -l, validates its
# desktop entry, and removes the package again, also when a step fails.
#   package_test.sh BUILD_DIR EXAMPLES_DIR VERSION
# Exit 77 (skipped) without root, or when a wcmerge package is already
# installed (it is not ours to replace).
set -u
build=$1
examples=$2
version=$3

[ "$(id -u)" -eq 0 ] || { echo "skipped: installing a package needs root"; exit 77; }
if dpkg-query -W -f='${Status}' wcmerge 2>/dev/null | grep -q "install ok installed"; then
  echo "skipped: a wcmerge package is already installed"
  exit 77
fi

work=$(mktemp -d)
installed=""
cleanup() {
  if [ -n "$installed" ]; then
    dpkg --purge wcmerge >/dev/null 2>&1 || echo "could not remove the package" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Other build trees on this machine may run this test at the same time:
# one package at a time.
exec 9>/var/lock/wcmerge-package-test.lock
flock -w 240 9 || fail "another package test holds the lock"

echo "== cpack"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/wcmerge_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { cat "$work/cpack.log" >&2; fail "no package made"; }
echo "package: $(basename "$deb")"

# dpkg-shlibdeps filled in the libraries the program links, and libssl3
# (the report's SHA-256, loaded when it first hashes) is named.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libglut3.12 libglew2.2 libncursesw6 libx11-6 libssl3; do
  echo "$depends" | grep -q "\\b$lib\\b" || fail "Depends lacks $lib"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/wcmerge ./usr/libexec/wcmerge/wcmerge-frontend ./usr/share/man/man1/wcmerge.1.gz \
  ./usr/share/applications/wcmerge.desktop ./usr/share/icons/hicolor/48x48/apps/wcmerge.png \
  ./usr/share/icons/hicolor/16x16/apps/wcmerge.png ./usr/share/doc/wcmerge/README.md \
  ./usr/share/doc/wcmerge/limit_class_b_10m.csv ./usr/share/doc/wcmerge/copyright \
  ./usr/share/wcmerge/limits/cispr32-b-cond-qp.csv ./usr/share/wcmerge/limits/fcc15-b-rad-3m.csv; do
  echo "$contents" | grep -q " $path\$" || fail "the package lacks $path"
done

echo "== dpkg -i"
installed=yes
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }

echo "== the installed program"
[ "$(command -v wcmerge)" = /usr/bin/wcmerge ] || fail "wcmerge is not /usr/bin/wcmerge"
out=$(/usr/bin/wcmerge --version) || fail "wcmerge --version failed"
echo "$out"
echo "$out" | grep -qF "$version" || fail "--version does not say $version"
/usr/bin/wcmerge report --limits | grep -q "^cispr32-b-cond-qp" ||
  fail "report --limits does not list the installed cispr32-b-cond-qp"

man_page=/usr/share/man/man1/wcmerge.1.gz
if [ ! -e "$man_page" ] && grep -rqs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d; then
  # This machine's dpkg is set to leave manual pages out: read the packaged one.
  echo "dpkg here drops manual pages; reading the page from the package"
  dpkg-deb -x "$deb" "$work/unpacked"
  man_page=$work/unpacked/usr/share/man/man1/wcmerge.1.gz
fi
page=$(MANWIDTH=80 man -l "$man_page" 2>"$work/man.err") || fail "man -l"
[ -s "$work/man.err" ] && { cat "$work/man.err" >&2; fail "man -l warned"; }
for heading in NAME SYNOPSIS OPTIONS PROMPTS "FILES READ AND WRITTEN" "DRIVE SETTINGS" KEYS \
  "EXIT STATUS" "LIMIT FILE" FILES; do
  echo "$page" | grep -q "^$heading\$" || fail "the manual page has no $heading"
done
echo "manual page: $(echo "$page" | wc -l) lines"

desktop-file-validate /usr/share/applications/wcmerge.desktop || fail "desktop entry"
grep -qx "Exec=wcmerge --window" /usr/share/applications/wcmerge.desktop || fail "Exec line"
for size in 48 16; do
  file -b /usr/share/icons/hicolor/${size}x${size}/apps/wcmerge.png | grep -q "PNG image data, $size x $size" ||
    fail "the $size x $size icon is not a PNG of that size"
done

echo "== the documentation"
doc=/usr/share/doc/wcmerge
[ -f "$doc/copyright" ] || fail "$doc/copyright is not installed"
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$doc/copyright" ||
  fail "$doc/copyright is not in Debian's copyright format"
grep -q "^License: GPL-2+" "$doc/copyright" || fail "$doc/copyright does not name the licence"
if [ ! -e "$doc/README.md" ] && grep -rqs '^path-exclude.*/usr/share/doc' /etc/dpkg/dpkg.cfg.d; then
  # This machine's dpkg leaves documentation out (but for the copyright).
  echo "dpkg here drops documentation; reading it from the package"
  dpkg-deb -x "$deb" "$work/unpacked"
  doc=$work/unpacked/usr/share/doc/wcmerge
fi
cmp "$examples/../README.md" "$doc/README.md" || fail "the packaged README differs from the sources'"
cmp "$examples/limit_class_b_10m.csv" "$doc/limit_class_b_10m.csv" || fail "the packaged limit file differs"

echo "== a scripted merge of the example"
cp -r "$examples/data" "$work/data"
(cd "$work" && /usr/bin/wcmerge "$work/data/FILELIST.CSV" </dev/null >"$work/transcript" 2>"$work/err")
rc=$?
[ "$rc" -eq 0 ] || { cat "$work/transcript" "$work/err" >&2; fail "the merge ended with status $rc"; }
for f in "$examples"/expected/*.CSV; do
  cmp "$f" "$work/data/$(basename "$f")" || fail "$(basename "$f") differs"
done
echo "== the envelope of the example's first group"
first=$(ls "$work"/data/*POS01B.CSV | head -n1)
/usr/bin/wcmerge envelope "$first" "${first%01B.CSV}02B.CSV" -o "$work/envelope.csv" 2>"$work/err" ||
  { cat "$work/err" >&2; fail "wcmerge envelope"; }
[ -s "$work/envelope.csv" ] || fail "no envelope written"
if command -v gnuplot >/dev/null; then
  echo "== the report against the packaged limit file"
  # Status 3: one of the example's groups is over the limit.
  status=0
  /usr/bin/wcmerge report "$work/data/FILELIST.CSV" --limit "$doc/limit_class_b_10m.csv" \
    >"$work/report.out" 2>"$work/report.err" || status=$?
  [ "$status" = 3 ] || { cat "$work/report.err" >&2; fail "wcmerge report --limit: status $status, want 3"; }
  [ -s "$work/data/FILELIST-report.html" ] || fail "no report written"
fi

echo "== dpkg --purge"
dpkg --purge wcmerge >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge"; }
installed=""
[ -e /usr/bin/wcmerge ] && fail "/usr/bin/wcmerge is still there"
dpkg-query -W -f='${Status}' wcmerge 2>/dev/null | grep -q "install ok installed" &&
  fail "dpkg still lists wcmerge"
echo "ok [package]"
