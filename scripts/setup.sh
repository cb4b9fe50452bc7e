# Shared by run.sh and test.sh: installs the Debian packages the project
# needs when they are missing (as root, with apt-get).
#   wc_require_packages pkg...
wc_require_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Please run as root to install: ${missing[*]}" >&2; return 1; }
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and running the tool needs.
WC_BUILD_PACKAGES=(g++ cmake make pkg-config console-data gnuplot-nox libcli11-dev libssl-dev
  freeglut3-dev libglew-dev libglu1-mesa-dev libx11-dev libgl1-mesa-dri libncurses-dev)
# What the tests need on top.
WC_TEST_PACKAGES=(libgtest-dev libgmock-dev clang libclang-rt-14-dev ccache
  xvfb xdotool xclip x11-utils x11-apps python3 xauth tmux chromium
  openbox dpkg-dev desktop-file-utils man-db file poppler-utils strace)
# What the Windows edition needs: the MinGW-w64 cross compiler (posix
# threads), Wine to run and test it, NSIS for the installer, zip, and what
# fetching and unpacking Debian's source packages of freeglut and GLEW takes.
WC_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 nsis zip libcli11-dev
  g++ cmake make console-data dpkg-dev xz-utils python3)
# What the benchmark needs on top of the build: the peers (gawk, pandas for
# Debian's python3) and the tools that drive the window and the terminal.
WC_BENCH_PACKAGES=(gawk python3 python3-pandas xvfb xdotool tmux time)

wc_jobs() { nproc 2>/dev/null || echo 2; }
# Compiler jobs: two more than the processors, so a build keeps them busy
# while some of its jobs wait on the disk (and holds its share beside other
# work on a busy machine).
wc_build_jobs() { echo $(($(wc_jobs) + 2)); }
