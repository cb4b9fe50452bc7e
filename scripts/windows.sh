#!/usr/bin/env bash
# The Windows edition, cross-built on this Debian machine: installs what it
# needs, builds freeglut and GLEW for Windows from Debian's own source
# packages (once, into build-win64/deps), then cross-builds wcmerge into
# build-win64/ and packs the zip and the installer there.
#
#   bash scripts/windows.sh [--no-package] [--tests]
#
# --no-package leaves out the zip and the installer; --tests also builds the
# Windows test binaries (as scripts/test.sh does). WC_WIN_BUILD_DIR names
# another build folder. The machine's apt configuration is not changed:
# the source packages come through a private deb-src list for the mirror
# and suite the machine's own sources name.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${WC_WIN_BUILD_DIR:-$root/build-win64}
package=1
tests=OFF
for arg in "$@"; do
  case $arg in
    --no-package) package=0 ;;
    --tests) tests=ON ;;
    *) echo "usage: bash scripts/windows.sh [--no-package] [--tests]" >&2; exit 2 ;;
  esac
done
. scripts/setup.sh
wc_require_packages "${WC_WINDOWS_PACKAGES[@]}" >&2
# The windowed test: its own X server, xdotool, xclip for the clipboard,
# and xwd for the screenshot; the console test: tmux, whose pane is the
# console the keys are typed in.
[ "$tests" = OFF ] || wc_require_packages xvfb xdotool xclip x11-utils x11-apps tmux >&2
deps=$build/deps
mingw=x86_64-w64-mingw32

# ---- The machine's mirror and suite, for the private source list ----
apt_source_line() {
  local f uri="" suite="" keyring=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # The first stanza of Debian's main archive (not security, not updates).
    uri=$(awk '/^URIs:/ {print $2; exit}' "$f")
    suite=$(awk '/^Suites:/ {print $2; exit}' "$f")
    keyring=$(awk '/^Signed-By:/ {print $2; exit}' "$f")
    [ -n "$uri" ] && [ -n "$suite" ] && break
  done
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    read -r uri suite < <(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i, $(i+1); exit } }' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] && [ -n "$suite" ] || { echo "windows.sh: no Debian mirror found in the apt sources" >&2; return 1; }
  [ -n "$keyring" ] || keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "deb-src [signed-by=$keyring] $uri $suite main"
}

# ---- freeglut and GLEW for Windows, static, built once ----
build_deps() {
  local apt_dir=$deps/apt src=$deps/src
  rm -rf "$src" && mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src"
  apt_source_line > "$apt_dir/sources.list"
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  "${apt[@]}" update >&2
  (cd "$src" && "${apt[@]}" source freeglut glew >&2)

  local glut_dir glew_dir
  glut_dir=$(find "$src" -maxdepth 1 -type d -name 'freeglut-*' | head -1)
  glew_dir=$(find "$src" -maxdepth 1 -type d -name 'glew-*' | head -1)
  [ -n "$glut_dir" ] && [ -n "$glew_dir" ] || { echo "windows.sh: the source packages did not unpack" >&2; return 1; }

  cmake -S "$glut_dir" -B "$deps/freeglut-build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
        -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_GLES=OFF >&2
  cmake --build "$deps/freeglut-build" -j"$(wc_build_jobs)" >&2
  cmake --install "$deps/freeglut-build" >&2

  mkdir -p "$deps/include/GL" "$deps/lib" "$deps/glew-build"
  $mingw-gcc-posix -O2 -DGLEW_STATIC -I"$glew_dir/include" -c "$glew_dir/src/glew.c" -o "$deps/glew-build/glew.o"
  $mingw-gcc-ar-posix rcs "$deps/lib/libglew32s.a" "$deps/glew-build/glew.o"
  cp "$glew_dir"/include/GL/*.h "$deps/include/GL/"
  rm -rf "$src" "$deps/freeglut-build" "$deps/glew-build" "$apt_dir/cache"
}

if [ -f "$deps/lib/libfreeglut_static.a" ] && [ -f "$deps/lib/libglew32s.a" ]; then
  echo "windows.sh: freeglut and GLEW for Windows are built already ($deps)" >&2
else
  build_deps
fi

# ---- wcmerge.exe ----
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DWC_TESTS=$tests "${launcher[@]}" >/dev/null
targets=(--target wcmerge)
[ "$tests" = ON ] && targets+=(--target wcmerge_windows_tests)
cmake --build "$build" -j"$(wc_build_jobs)" "${targets[@]}" >&2
if [ "$tests" = ON ] && [ ! -f "$build/wineprefix/system.reg" ]; then
  # The tests' Wine prefix, made once, before tests run side by side in it.
  WINEPREFIX="$build/wineprefix" WINEDEBUG=-all wineboot --init >&2
  WINEPREFIX="$build/wineprefix" wineserver -w
fi
if [ $package = 1 ]; then
  (cd "$build" && cpack -G "NSIS;ZIP" >&2)
  ls "$build"/wcmerge-*-win64*.{exe,zip}
fi
echo "$build/entry/wcmerge.exe"
