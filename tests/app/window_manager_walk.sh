#!/usr/bin/env bash
# The desktop program in a real X server under a window manager: it opens the
# bitmap named on its command line, runs Detect Contours, Trace Contours and
# Obtain Filamorph from the keyboard, then walks the Show menu with the
# keyboard and closes it. The status area must still show the result: its
# pixels are compared before and after the walk.
#
# Usage: window_manager_walk.sh PROGRAM BITMAP
# Every wait is for a condition, with a generous limit, never a fixed pause.
set -euo pipefail

program=$1
bitmap=$2
limit=120  # seconds for any one condition

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in Xvfb openbox xdotool xprop import; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing: scripts/install-deps.sh installs xvfb, openbox, xdotool, x11-utils and imagemagick"
done
[ -x "$program" ] || fail "no program at $program"
[ -f "$bitmap" ] || fail "no test bitmap at $bitmap"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Polls a command until it succeeds; fails with the message after the limit.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    sleep 0.2
  done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for "the X server" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

cp "$bitmap" "$work/walk.bmp"
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$program" "$work/walk.bmp" >"$work/program.log" 2>&1 &
pids+=($!)
wait_for "the window of walk.bmp" xdotool search --onlyvisible --name "walk.bmp  -  Filamorph Codec"
window=$(xdotool search --onlyvisible --name "walk.bmp  -  Filamorph Codec" | head -n1)

# The left half of the status bar: the result field.
status_shot() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window "$window" -crop "$((WIDTH / 2))x18+0+$((HEIGHT - 20))" +repage "ppm:$1"
}
same_status() {
  status_shot "$work/now.ppm" && cmp -s "$work/now.ppm" "$1"
}
# Waits until two shots a second apart agree, and keeps that one.
settled_status() {
  local deadline=$((SECONDS + limit))
  status_shot "$1"
  until sleep 1 && same_status "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the status area never settled"
    cp "$work/now.ppm" "$1"
  done
}
differs_from() {
  status_shot "$work/now.ppm" && ! cmp -s "$work/now.ppm" "$1"
}
has_keyboard() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}
activated() {
  timeout 10 xdotool windowactivate --sync "$1" && has_keyboard "$1"
}
popups() { xdotool search --onlyvisible --classname filamorph-gui 2>/dev/null | wc -l; }
more_popups_than() { [ "$(popups)" -gt "$1" ]; }
no_more_popups_than() { [ "$(popups)" -le "$1" ]; }
dialog_shown() { xdotool search --onlyvisible --name "^Compression Parameters$"; }
dialog_hidden() { ! dialog_shown; }

wait_for "the main window to take the keyboard" activated "$window"
xdotool mousemove 5 5
settled_status "$work/opened.ppm"

# F8 opens the parameters dialog, which then has the keyboard: the menu's
# shortcuts work there too.
xdotool key F8
wait_for "the parameters dialog" dialog_shown
dialog=$(dialog_shown | head -n1)
wait_for "the dialog to take the keyboard" has_keyboard "$dialog"
xdotool key F9 F10
wait_for "a result in the status area" differs_from "$work/opened.ppm"
settled_status "$work/result.ppm"

# Escape closes the dialog; the main window has the keyboard again.
xdotool key Escape
wait_for "the dialog to close" dialog_hidden
wait_for "the main window to take the keyboard" activated "$window"

before=$(popups)
xdotool key alt+s
wait_for "the Show menu to open" more_popups_than "$before"
xdotool key Down Down Down
xdotool key Escape
wait_for "the Show menu to close" no_more_popups_than "$before"

wait_for "the status area to show the result after the menu walk" same_status "$work/result.ppm"
kill -0 "${pids[2]}" 2>/dev/null || fail "the program ended during the walk"
echo "PASS: the status area kept the result through the keyboard walk of the Show menu"
