#!/usr/bin/env bash
# One window test case: starts its own Xvfb (the server picks a free display
# number), runs the probe in a real window, drives it with xdotool and the
# Xlib helper, checks what arrived, and leaves nothing running.
#   host_e2e.sh PROBE XTOOL CASE
set -u
probe=$1
xtool=$2
case_name=$3

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid=""
probe_pid=""
wm_pid=""
xclip_pid=""
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null && wait "$probe_pid" 2>/dev/null
  [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null && wait "$xclip_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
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
  WC_PROBE_KEYS="$work/keys" WC_PROBE_BEAT="$work/beat" WC_PROBE_LOCKS="$work/locks" "$@" "$probe" \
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
# expect_keys KEYS [SECONDS]: the keys file comes to hold KEYS (in 10 s,
# or SECONDS).
expect_keys() {
  wait_for "${2:-10}" keys_are "$1" || fail "keys '$(tr '\n' ' ' <"$work/keys" 2>/dev/null)', expected '$1'"
}

focus() { xdotool windowfocus --sync "$1" || fail "cannot focus $1"; }
press() { xdotool key --delay 60 "$@" || fail "xdotool key $*"; }

geometry_is() {
  xwininfo -id "$main" | grep -q "Width: $1\$" && xwininfo -id "$main" | grep -q "Height: $2\$"
}

beat() { cat "$work/beat" 2>/dev/null; }

# Motif hints: functions (resize 2, move 4, minimise 8, maximise 16, close
# 32) and decorations (border 2, sizing border 4, title 8, menu 16,
# minimise 32, maximise 64). motif_word WINDOW N prints word N (0-based).
motif_word() {
  xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //' | tr -d ' ' | cut -d, -f$(( $2 + 1 ))
}
# expect_bits WINDOW N SET CLEAR: word N has every bit of SET, none of CLEAR.
expect_bits() {
  local word
  word=$(motif_word "$1" "$2")
  [ -n "$word" ] || fail "no _MOTIF_WM_HINTS on $1"
  (( (word & $3) == $3 && (word & $4) == 0 )) || fail "Motif hint word $2 of $1 is $word"
}

# origin WINDOW: "X Y WIDTH HEIGHT" of the window's client area on the screen.
origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
# expect_centred BOX OWNER: the box's centre within a pixel of the owner's.
expect_centred() {
  local bx by bw bh ox oy ow oh dx dy
  read -r bx by bw bh < <(origin "$1")
  read -r ox oy ow oh < <(origin "$2")
  dx=$(( (2 * bx + bw) - (2 * ox + ow) )); dy=$(( (2 * by + bh) - (2 * oy + oh) ))
  (( dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2 )) ||
    fail "box at $bx,$by ${bw}x$bh is not centred on $ox,$oy ${ow}x$oh"
}

# A window manager in this Xvfb: openbox with its stock settings.
start_openbox() {
  HOME=$work XDG_CONFIG_HOME=$work/config openbox </dev/null >"$work/openbox" 2>&1 &
  wm_pid=$!
  wait_for 20 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    fail "openbox did not start"
}

# offer SELECTION FILE: another program (xclip, kept in the foreground so
# that it is ended by its id) owns the selection (clipboard or primary)
# with the file's bytes as UTF8_STRING.
offer() {
  [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null && wait "$xclip_pid" 2>/dev/null
  xclip -quiet -selection "$1" -target UTF8_STRING -in "$2" </dev/null >/dev/null 2>&1 &
  xclip_pid=$!
  wait_for 10 bash -c "xclip -out -selection $1 -target TARGETS | grep -q UTF8_STRING" ||
    fail "xclip does not offer the $1 selection"
}

# keys_of TEXT: the keys file's form of screen bytes given as printf
# escapes ("41 42 ").
keys_of() { printf "$1" | od -An -v -tx1 | tr -s ' \n' '  ' | sed 's/^ //; s/ *$/ /'; }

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
  dialog_at_rest)
    # The box is asked for after 2 s with nothing drawn and no input: the
    # display thread sleeps, and the request alone must wake it.
    start_probe env WC_PROBE_MODE=dialog WC_PROBE_REST_MS=2000
    main=$(wait_window Untitled)
    wait_for 20 grep -q '^asking$' "$work/keys" || fail "the probe never asked"
    box=$(wait_window "Probe Question")
    focus "$box"
    press y
    expect_keys "asking answer 6 "
    ;;
  frame)
    start_probe
    main=$(wait_window Untitled)
    # Without a window manager the window sits at (-1, -1), a pixel off
    # screen, where X cannot read it back: move it fully onto the screen.
    xdotool windowmove --sync "$main" 0 0 || fail "cannot move the window"
    "$xtool" frame "$main" || fail "the window does not show the frame"
    ;;
  typed_frame)
    # Keys typed one by one change a cell at a time: each new render is
    # shown only where it changed. The window must end up showing exactly
    # the whole render.
    start_probe env WC_PROBE_MODE=echo
    main=$(wait_window Untitled)
    xdotool windowmove --sync "$main" 0 0 || fail "cannot move the window"
    focus "$main"
    xdotool type --delay 60 "Typed: 0123 xyz" || fail "xdotool type"
    "$xtool" frame "$main" "Typed: 0123 xyz" || fail "the window does not show the typed frame"
    ;;
  locks)
    # Caps Lock and Num Lock as the X server keeps them reach the keyboard
    # flags (Caps 0x40, Num 0x20).
    start_probe
    main=$(wait_window Untitled)
    focus "$main"
    last_locks() { tail -n1 "$work/locks" 2>/dev/null; }
    locks_are() { [ "$(last_locks)" = "$1" ]; }
    wait_for 10 locks_are 00 || fail "locks at start: '$(last_locks)'"
    press Caps_Lock
    wait_for 10 locks_are 40 || fail "after Caps Lock: '$(last_locks)'"
    press Num_Lock
    wait_for 10 locks_are 60 || fail "after Num Lock: '$(last_locks)'"
    press Caps_Lock Num_Lock
    wait_for 10 locks_are 00 || fail "after both again: '$(last_locks)'"
    ;;
  size_hints)
    start_probe
    main=$(wait_window Untitled)
    hints=$(xprop -id "$main" WM_NORMAL_HINTS)
    echo "$hints" | grep -q "minimum size: 640 by 400" || fail "minimum size: $hints"
    echo "$hints" | grep -q "maximum size: 640 by 400" || fail "maximum size: $hints"
    ;;
  wm_hints)
    start_probe
    main=$(wait_window Untitled)
    xprop -id "$main" WM_CLASS | grep -q '= "wcmerge", "wcmerge"$' ||
      fail "$(xprop -id "$main" WM_CLASS)"
    # Move, minimise and close; title, menu, minimise box; no sizing border
    # and no maximise box.
    expect_bits "$main" 1 $(( 4 | 8 | 32 )) $(( 2 | 16 ))
    expect_bits "$main" 2 $(( 8 | 16 | 32 )) $(( 1 | 4 | 64 ))
    icon=$(xprop -id "$main" _NET_WM_ICON)
    for size in 48 16; do
      echo "$icon" | grep -q "Icon ($size x $size)" || fail "no $size x $size icon"
    done
    # Opaque pixels: the cardinals after the 48 x 48 header are not all 0.
    xprop -id "$main" -notype 32c _NET_WM_ICON | tr -d ' ' | cut -d= -f2 |
      awk -F, '{ for (i = 3; i <= 48 * 48 + 2; i++) if ($i != 0) n++; exit n < 48 * 48 / 2 }' ||
      fail "the 48 x 48 icon is mostly blank"
    ;;
  dialog_hints)
    start_probe env WC_PROBE_MODE=dialog
    main=$(wait_window Untitled)
    box=$(wait_window "Probe Question")
    xprop -id "$box" _NET_WM_WINDOW_TYPE | grep -q '= _NET_WM_WINDOW_TYPE_DIALOG$' ||
      fail "$(xprop -id "$box" _NET_WM_WINDOW_TYPE)"
    [ "$(xprop -id "$box" WM_TRANSIENT_FOR | awk '{print $NF}')" = "$(printf '0x%x' "$main")" ] ||
      fail "$(xprop -id "$box" WM_TRANSIENT_FOR), main window $main"
    # Move and close only; border, title and menu, no boxes.
    expect_bits "$box" 1 $(( 4 | 32 )) $(( 2 | 8 | 16 ))
    expect_bits "$box" 2 $(( 8 | 16 )) $(( 1 | 4 | 32 | 64 ))
    expect_centred "$box" "$main"
    # No window manager draws a title bar here: the caption is the box's
    # first row.
    "$xtool" text "$box" 16 16 "Probe Question" || fail "the caption is not drawn in the box"
    ;;
  openbox_dialog)
    # Under a real window manager: the box's frame is centred on the main
    # window's frame and its title bar shows the whole caption.
    start_openbox
    start_probe env WC_PROBE_MODE=dialog WC_PROBE_CAPTION="Unhandled Error #53"
    main=$(wait_window Untitled)
    box=$(wait_window "Unhandled Error #53")
    extents_of() { xprop -id "$1" _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$' | tr -d ' '; }
    wait_for 10 bash -c "xprop -id $box _NET_FRAME_EXTENTS | grep -q '= '" ||
      fail "openbox did not frame the box"
    expect_centred "$box" "$main"
    IFS=, read -r left right top bottom <<<"$(extents_of "$box")"
    [ "$(extents_of "$box")" = "$(extents_of "$main")" ] ||
      fail "frames differ: box $(extents_of "$box"), main $(extents_of "$main")"
    read -r bx by bw bh < <(origin "$box")
    shot=${WC_SCREENSHOT_DIR:-.}/host_openbox_dialog.png
    title_bar="$(( bx - left )) $(( by - top )) $(( bw + left + right )) $top"
    screenshot() { xwd -root -silent | python3 "$here/screenshot.py" "$shot" --title $title_bar; }
    # openbox draws the title bar a moment after the frame appears.
    wait_for 10 screenshot || { screenshot; fail "the title bar cuts the caption (see $shot)"; }
    screenshot
    echo "screenshot: $shot"
    ;;
  paste)
    # The first line of the clipboard, longer than the key queue, umlauts
    # in the screen's code page (\x81 and \x84), a tab as a space, the
    # euro sign (not in the code page) dropped. Return pressed at once comes
    # after the whole paste; Ctrl+V stays the program's key (0x16).
    printf 'Pr\xc3\xbcfung M\xc3\xa4rz\t\xe2\x82\xac5 Antenne\nsecond line\n' >"$work/clip"
    offer clipboard "$work/clip"
    start_probe
    main=$(wait_window Untitled)
    focus "$main"
    press shift+Insert Return
    expect_keys "$(keys_of 'Pr\x81fung M\x84rz 5 Antenne\r')"
    press ctrl+v
    expect_keys "$(keys_of 'Pr\x81fung M\x84rz 5 Antenne\r\x16')"
    ;;
  paste_long)
    # A line of 300 characters types its first 255 only.
    python3 -c "print(''.join(chr(65 + i % 26) for i in range(300)))" >"$work/clip"
    offer clipboard "$work/clip"
    start_probe
    main=$(wait_window Untitled)
    focus "$main"
    press shift+Insert
    # The probe takes a key each 10 ms at most: 255 keys take seconds.
    expect_keys "$(keys_of "$(head -c 255 "$work/clip")")" 60
    press z  # nothing more of the paste follows
    expect_keys "$(keys_of "$(head -c 255 "$work/clip")z")"
    ;;
  paste_primary)
    # The middle button pastes PRIMARY, not CLIPBOARD.
    printf 'from primary' >"$work/clip"
    offer primary "$work/clip"
    start_probe
    main=$(wait_window Untitled)
    xdotool mousemove --window "$main" 100 100 click 2 || fail "xdotool click"
    expect_keys "$(keys_of 'from primary')"
    ;;
  copy)
    # Ctrl+Insert puts the page on CLIPBOARD: 25 rows, trailing blanks
    # trimmed, the code page's glyphs as UTF-8 (the probe's block is
    # U+2588), typed keys echoed on row 4. The program gets no key.
    start_probe env WC_PROBE_MODE=echo
    main=$(wait_window Untitled)
    focus "$main"
    xdotool type --delay 60 "echo 1" || fail "xdotool type"
    expect_keys "$(keys_of 'echo 1')"
    press ctrl+Insert
    wait_for 10 bash -c "xclip -out -selection clipboard -target TARGETS | grep -q UTF8_STRING" ||
      fail "nothing on the clipboard"
    python3 - "$work/want" <<'PY'
import sys
block = "\u2588" * 4 + " Aa@"
rows = [block * 10, block * 6, "Probe window: keys go to INKEY$", "echo 1"] + [""] * 21
open(sys.argv[1], "wb").write("".join(r + "\n" for r in rows).encode())
PY
    xclip -out -selection clipboard -target UTF8_STRING >"$work/got" || fail "xclip -out"
    cmp "$work/want" "$work/got" || fail "clipboard: $(od -c "$work/got" | head -20)"
    # The targets offered, and STRING as Latin-1 (the block has none: '?').
    xclip -out -selection clipboard -target TARGETS | sort | tr '\n' ' ' |
      grep -qx 'STRING TARGETS UTF8_STRING ' || fail "targets: $(xclip -out -selection clipboard -target TARGETS)"
    xclip -out -selection clipboard -target STRING | head -n1 | grep -qx '\(???? Aa@\)\{10\}' ||
      fail "STRING: $(xclip -out -selection clipboard -target STRING | head -n1)"
    keys_are "$(keys_of 'echo 1')" || fail "the program got a key: $(tr '\n' ' ' <"$work/keys")"
    # Pasting what the window itself copied: its first row, back in the
    # code page.
    press shift+Insert
    first_row=$(printf '\\xdb\\xdb\\xdb\\xdb Aa@%.0s' 1 2 3 4 5 6 7 8 9 10)  # as printf escapes
    expect_keys "$(keys_of "echo 1$first_row")"
    ;;
  *)
    fail "unknown case"
    ;;
esac
echo "ok [$case_name]"
