#!/usr/bin/env bash
# One window test case: starts its own Xvfb (the server picks a free display
# number), runs the probe in a real window, drives it with xdotool and the
# Xlib helper, checks what arrived, and leaves nothing running.
#   host_e2e.sh PROBE XTOOL CASE
set -u
probe=$1
xtool=$2
case_name=$3

work=$(mktemp -d)
xvfb_pid=""
probe_pid=""
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null && wait "$probe_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL [$case_name]: $*" >&2
  [ -f "$work/keys" ] && { echo "keys file:" >&2; cat "$work/keys" >&2; }
  [ -f "$work/err" ] && { echo "probe stderr:" >&2; cat "$work/err" >&2; }
  exit 1
}

# wait_for SECONDS COMMAND...: retries the command every 0.1 s.
wait_for() {
  local limit=$(( $1 * 10 )); shift
  local i
  for (( i = 0; i < limit; i++ )); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# ---- Xvfb and the probe ----

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
  </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 20 grep -q '^[0-9]' "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

start_probe() {
  WC_PROBE_KEYS="$work/keys" WC_PROBE_BEAT="$work/beat" "$@" "$probe" \
    </dev/null >"$work/out" 2>"$work/err" &
  probe_pid=$!
}

find_window() {  # NAME: prints the id of the visible window with that exact name
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
window_up() { [ -n "$(find_window "$1")" ]; }

wait_window() {
  wait_for 20 window_up "$1" || fail "no window named '$1'"
  find_window "$1"
}

# expect_exit CODE: the probe ends by itself within 15 s with CODE.
expect_exit() {
  wait_for 15 bash -c "! kill -0 $probe_pid 2>/dev/null" || fail "the probe did not end"
  wait "$probe_pid"
  local rc=$?
  probe_pid=""
  [ "$rc" -eq "$1" ] || fail "exit code $rc, expected $1"
}

keys_are() { [ "$(tr '\n' ' ' <"$work/keys" 2>/dev/null)" = "$1" ]; }
expect_keys() {
  wait_for 10 keys_are "$1" || fail "keys '$(tr '\n' ' ' <"$work/keys" 2>/dev/null)', expected '$1'"
}

focus() { xdotool windowfocus --sync "$1" || fail "cannot focus $1"; }
press() { xdotool key --delay 60 "$@" || fail "xdotool key $*"; }

geometry_is() {
  xwininfo -id "$main" | grep -q "Width: $1\$" && xwininfo -id "$main" | grep -q "Height: $2\$"
}

beat() { cat "$work/beat" 2>/dev/null; }

# ---- cases ----

case "$case_name" in
  keys)
    start_probe
    main=$(wait_window Untitled)
    focus "$main"
    press a shift+a ctrl+a alt+a Up ctrl+Up F12 Return ctrl+Return shift+Tab BackSpace Escape \
      Delete ctrl+Tab
    expect_keys "61 41 01 001e 0048 008d 0086 0d 0a 000f 08 1b 0053 0094 "
    ;;
  pause)
    start_probe
    main=$(wait_window Untitled)
    focus "$main"
    press a
    expect_keys "61 "
    press Pause
    sleep 0.5
    held=$(beat)
    sleep 0.6
    [ "$(beat)" = "$held" ] || fail "the program ran on while paused ($held, then $(beat))"
    press b  # resumes, and is swallowed
    wait_for 5 bash -c "[ \"\$(cat '$work/beat')\" != '$held' ]" || fail "the program did not resume"
    press c
    expect_keys "61 63 "
    ;;
  ctrl_break)
    start_probe
    main=$(wait_window Untitled)
    focus "$main"
    press ctrl+Pause
    expect_exit 0
    ;;
  alt_f4)
    start_probe
    main=$(wait_window Untitled)
    focus "$main"
    press alt+F4
    expect_exit 0
    ;;
  close_button)
    start_probe
    main=$(wait_window Untitled)
    "$xtool" close "$main" || fail "cannot send the close request"
    expect_exit 0
    grep -qi "freeglut" "$work/err" && fail "freeglut complained"
    ;;
  fullscreen)
    start_probe
    main=$(wait_window Untitled)
    wait_for 5 geometry_is 640 400 || fail "the window is not 640 x 400 at start"
    focus "$main"
    press alt+Return
    wait_for 5 geometry_is 1024 768 || fail "Alt+Enter did not go full screen"
    # Smooth, aspect kept, aspect kept smooth: still full screen; then windowed.
    press alt+Return alt+Return alt+Return
    sleep 0.5
    geometry_is 1024 768 || fail "left full screen too early"
    press alt+Return
    wait_for 5 geometry_is 640 400 || fail "the fifth Alt+Enter did not restore 640 x 400"
    focus "$main"
    press z
    expect_keys "7a "
    ;;
  dialog_yes | dialog_no)
    start_probe env WC_PROBE_MODE=dialog
    main=$(wait_window Untitled)
    box=$(wait_window "Probe Question")
    focus "$main"
    press x  # the main window takes no keys while the box is open
    focus "$box"
    if [ "$case_name" = dialog_yes ]; then
      press y
      expect_keys "answer 6 "
      wait_for 5 bash -c "! xwininfo -id $box >/dev/null 2>&1 || ! xwininfo -id $box | grep -q IsViewable" \
        || fail "the box stayed open"
      focus "$main"
      press q
      expect_keys "answer 6 71 "
    else
      press alt+n
      expect_exit 0
      keys_are "answer 7 " || fail "keys '$(tr '\n' ' ' <"$work/keys")'"
    fi
    ;;
  frame)
    start_probe
    main=$(wait_window Untitled)
    # Without a window manager the window sits at (-1, -1), a pixel off
    # screen, where X cannot read it back: move it fully onto the screen.
    xdotool windowmove --sync "$main" 0 0 || fail "cannot move the window"
    "$xtool" frame "$main" || fail "the window does not show the frame"
    ;;
  size_hints)
    start_probe
    main=$(wait_window Untitled)
    hints=$(xprop -id "$main" WM_NORMAL_HINTS)
    echo "$hints" | grep -q "minimum size: 640 by 400" || fail "minimum size: $hints"
    echo "$hints" | grep -q "maximum size: 640 by 400" || fail "maximum size: $hints"
    ;;
  *)
    fail "unknown case"
    ;;
esac
echo "ok [$case_name]"
