#!/usr/bin/env bash
# scripts/run.sh as a user meets it, on a build folder of its own: standard
# output holds only what wcmerge writes, a relative list file is found from
# the folder run.sh was started in, and `cmake --install` right after it
# installs everything (the build made what the install copies).
#   run_script_test.sh SOURCE_DIR VERSION
set -u
src=$1
version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A release build from nothing, in a folder beside the source tree's
# build folders: at the same depth, its compile commands are the same as
# those of a release build there, so the compiler cache the test command
# fills (ccache with CCACHE_BASEDIR at the source tree) serves them.
export WC_BUILD_DIR=$src/build-run-script
rm -rf "$WC_BUILD_DIR"
trap 'rm -rf "$work" "$WC_BUILD_DIR"' EXIT
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi

echo "== run.sh --version (builds)"
bash "$src/scripts/run.sh" --version >"$work/out" 2>"$work/build.log" ||
  { cat "$work/build.log" >&2; fail "run.sh --version"; }
[ "$(cat "$work/out")" = "wcmerge $version" ] ||
  { head -c 2000 "$work/out" >&2; fail "standard output holds more than the version"; }
grep -q "wcmerge" "$work/build.log" || fail "the build said nothing on standard error"

echo "== run.sh with a relative list file"
mkdir "$work/run"
cp -r "$src/examples/data" "$work/run/data"
(cd "$work/run" && bash "$src/scripts/run.sh" data/FILELIST.CSV >transcript 2>err) ||
  { cat "$work/run/err" >&2; fail "the merge through run.sh"; }
head -c 1 "$work/run/transcript" | cmp -s - <(printf '\n') || fail "the transcript does not start with the program's first line"
tail -n 1 "$work/run/transcript" | grep -qx "Press any key to continue" || fail "the transcript is not whole"
for f in "$src"/examples/expected/*.CSV; do
  cmp "$f" "$work/run/data/$(basename "$f")" || fail "$(basename "$f") differs"
done

echo "== cmake --install"
cmake --install "$WC_BUILD_DIR" --prefix "$work/inst" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
for path in bin/wcmerge share/man/man1/wcmerge.1.gz share/applications/wcmerge.desktop \
  share/icons/hicolor/48x48/apps/wcmerge.png share/icons/hicolor/16x16/apps/wcmerge.png \
  share/doc/wcmerge/README.md share/doc/wcmerge/limit_class_b_10m.csv share/doc/wcmerge/copyright; do
  [ -s "$work/inst/$path" ] || fail "cmake --install did not install $path"
done
echo "ok [run.sh]"
