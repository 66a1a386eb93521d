# A KDE Plasma desktop's compositor for the end-to-end scripts: kwin_wayland on a virtual
# output, with its Xwayland, run as an unprivileged user with a runtime folder, a home and a
# session bus of its own, each started by its PID and stopped with the script's other jobs.
# Window places come from a KWin script, pictures from its ScreenShot2 D-Bus interface
# (kwin_shot.py), clicks and keys from our own fake input client (kwin_input). Needs $work;
# sourced after common.sh.

readonly SW=1366 SH=768
runtime="$work/runtime"
home="$work/home"
display=""
kwin_pid=""

# A command as the desktop's user, in its session: "${as_user[@]}" COMMAND... (see common.sh),
# or as_user COMMAND...
as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups
  env -i PATH=/usr/bin:/bin TZ="${TZ:-UTC}" HOME="$home" XDG_RUNTIME_DIR="$runtime"
  DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" WAYLAND_DISPLAY=plasma)
as_user() { "${as_user[@]}" "$@"; }

start_kwin() {  # start_kwin KWIN_INPUT: ready once its scripting answers; a check says so
  chmod 755 "$work"
  mkdir -m 700 "$runtime"
  mkdir "$home"
  cp "$1" "$work/kwin_input"
  cp "$(dirname "${BASH_SOURCE[0]}")/kwin_shot.py" "$work/kwin_shot.py"
  chown -R nobody: "$runtime" "$home"
  # The installed binary carries a file capability this container may not grant, and then
  # will not start; a copy carries none.
  cp /usr/bin/kwin_wayland "$work/kwin_wayland"
  # Xwayland's sockets go there; a machine without any X server yet has no such folder.
  [[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix
  "${as_user[@]}" dbus-daemon --session --nofork --address="unix:path=$runtime/bus" \
    >"$work/dbus.log" 2>&1 &
  eventually 5 test -S "$runtime/bus" || true
  # The program given to KWin to start tells Xwayland's display, as KWin's own children see it.
  printf '#!/bin/sh\necho "$DISPLAY" >"$XDG_RUNTIME_DIR/display"\n' >"$work/tell_display"
  chmod 755 "$work/tell_display"
  # KWin grants its fake input and its pictures to the programs whose launchers ask for them,
  # from the launchers' database (ksycoca), which it builds in the background at its first
  # question: a picture asked for while it was being built was refused, and the next too.
  # Its switches that grant them to every program of the session stand in.
  "${as_user[@]}" KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    "$work/kwin_wayland" --virtual --width "$SW" --height "$SH" --socket plasma \
    --no-lockscreen --no-global-shortcuts --no-kactivities --xwayland "$work/tell_display" \
    >"$work/kwin.log" 2>&1 &
  kwin_pid=$!
  check "kwin_wayland starts on a virtual output" eventually 15 kwin_answers
}
kwin_answers() {
  kill -0 "$kwin_pid" 2>/dev/null && as_user dbus-send --session --print-reply \
    --dest=org.kde.KWin /Scripting org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

# Every window as KWin has it, a line each: "caption|x y width height|desktop file|class|id";
# the program's windows have no frame of KWin's. A script loaded into KWin prints them, marked,
# into KWin's log; the mark tells this question's lines from others'.
windows() {
  local mark="e2e-$BASHPID-$RANDOM" script
  script="$work/$mark.js"
  cat >"$script" <<JS
var list = workspace.clientList();
for (var i = 0; i < list.length; ++i) {
  var w = list[i];
  var g = w.frameGeometry;
  print("$mark|" + w.caption + "|" + g.x + " " + g.y + " " + g.width + " " + g.height + "|" +
        w.desktopFileName + "|" + w.resourceClass + "|" + w.internalId);
}
print("$mark end");
JS
  chmod 644 "$script"
  as_user dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.loadScript string:"$script" string:"$mark" 2>/dev/null |
    grep -q int32 || return 0
  # Starts the scripts loaded and not yet running: this one. Each call waits for its reply: a
  # call sent without waiting was seen to be dropped.
  as_user dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.start >/dev/null 2>&1
  local n
  for n in $(seq 1 50); do
    grep -q "$mark end" "$work/kwin.log" && break
    sleep 0.05
  done
  as_user dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.unloadScript string:"$mark" >/dev/null 2>&1
  rm -f "$script"
  grep -a "^js: $mark|" "$work/kwin.log" | cut -d'|' -f2- || true
}
# A window of that caption as KWin has it: "x y width height", or nothing.
place_of() {  # place_of CAPTION
  windows | awk -F'|' -v caption="$1" '$1 == caption { print $2; exit }'
}
shown() { [[ -n "$(place_of "$1")" ]]; }
gone() { [[ -z "$(place_of "$1")" ]]; }
# What KWin knows the window by: "desktop file|class|id".
identity_of() {  # identity_of CAPTION
  windows | awk -F'|' -v caption="$1" '$1 == caption { print $3 "|" $4 "|" $5; exit }'
}

# The pointer and keyboard (common.sh's input and click_at).
start_input() { start_input_tool "$work/kwin_input"; }

# The screen as KWin shows it (PNG), or a part of it: grab_output FILE [X Y W H].
grab_output() {
  as_user /usr/bin/python3 "$work/kwin_shot.py" workspace >"$work/shot.pam" || return 1
  if [[ -n "${2:-}" ]]; then
    convert "$work/shot.pam" -alpha off -crop "${4}x$5+$2+$3" +repage "$1"
  else
    convert "$work/shot.pam" -alpha off "$1"
  fi
}
# One window's own picture with its alpha, as KWin has it (PNG): grab_window FILE ID.
grab_window() {
  as_user /usr/bin/python3 "$work/kwin_shot.py" window "$2" >"$work/window.pam" &&
    convert "$work/window.pam" "$1"
}
# The colour of a pixel of a picture as "R G B" (or "R G B A" with alpha).
pixel_of() {  # pixel_of FILE X Y [alpha]
  local format='%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]'
  [[ -n "${4:-}" ]] && format+=' %[fx:int(255*a)]'
  convert "$1" -crop "1x1+$2+$3" -format "$format" info:-
}
screen_pixel() {  # screen_pixel X Y
  grab_output "$work/pixel.png" "$1" "$2" 1 1 && pixel_of "$work/pixel.png" 0 0
}
