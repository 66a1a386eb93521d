# A GNOME desktop for the end-to-end scripts: gnome-shell run headless with a virtual monitor,
# as an unprivileged user with a runtime folder, session bus and system bus of its own, beside
# PipeWire and WirePlumber (for its screen cast), each started by its PID and stopped with the
# script's other jobs. Pointer, keys, stills and window places come from one long-lived driver
# (gnome_driver.py); the places from a small extension of the test's own, which reads them from
# the shell itself (its D-Bus APIs tell a window's size, not its place). Needs $work and
# $program (installed for the desktop's user with its launcher); sourced after common.sh.

readonly SW=1280 SH=1024
runtime="$work/runtime"
driver_pid="" shell_pid="" wireplumber_pid="" pipewire_pid="" bus_pid="" system_bus_pid=""
home="$work/home"
display=gnome-e2e

# "${user[@]}" COMMAND...: as the desktop's user, in its session. Started in the background
# so, the command's own PID is the job's (a function in the background is a subshell of its
# own, whose end would leave the command running).
user=(setpriv --reuid=nobody --regid=nogroup --clear-groups
  env -i PATH="$home/.local/bin:/usr/bin:/bin" TZ="${TZ:-UTC}" HOME="$home"
  XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$home/.config"
  DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$runtime/system_bus" WAYLAND_DISPLAY="$display"
  GSETTINGS_BACKEND=keyfile)

# The shell's windows with their places, over D-Bus on the shell's own connection.
install_extension() {
  local ext="$home/.local/share/gnome-shell/extensions/e2e-windows@vantorel.org"
  mkdir -p "$ext" "$home/.config/glib-2.0/settings"
  cat >"$ext/metadata.json" <<'JSON'
{"uuid": "e2e-windows@vantorel.org", "name": "e2e windows", "description": "Window places for the tests",
 "shell-version": ["43", "44"]}
JSON
  cat >"$ext/extension.js" <<'JS'
const { Gio, Shell } = imports.gi;
const Iface = `<node><interface name="org.vantorel.TestWindows">
  <method name="List"><arg type="s" direction="out"/></method></interface></node>`;
class Windows {
    List() {
        const tracker = Shell.WindowTracker.get_default();
        return JSON.stringify(global.get_window_actors().map(a => a.meta_window)
            .filter(w => !w.is_override_redirect()).map(w => {
                const r = w.get_frame_rect();
                const app = tracker.get_window_app(w);
                return { title: w.get_title(), app: app ? app.get_id() : '',
                         wmclass: w.get_wm_class(), x: r.x, y: r.y, w: r.width, h: r.height };
            }));
    }
}
class Extension {
    enable() {
        this._dbus = Gio.DBusExportedObject.wrapJSObject(Iface, new Windows());
        this._dbus.export(Gio.DBus.session, '/org/vantorel/TestWindows');
    }
    disable() { this._dbus.unexport(); }
}
function init() { return new Extension(); }
JS
  # Settings as a fresh user has them, read from a key file (no settings service runs): the
  # extension on, no welcome tour, and no animations, which would move a window while its
  # place is read.
  cat >"$home/.config/glib-2.0/settings/keyfile" <<'INI'
[org/gnome/shell]
enabled-extensions=['e2e-windows@vantorel.org']
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/interface]
enable-animations=false
INI
  # The program and its launcher, installed for the user: the shell matches a window to the
  # launcher by its application id (Wayland) or its WM_CLASS (X11), and takes a launcher only
  # when the program it starts is on the PATH.
  mkdir -p "$home/.local/share/applications" "$home/.local/bin"
  cp "$program" "$home/.local/bin/vantorel"
  cp "$(dirname "${BASH_SOURCE[0]}")/../../packaging/org.vantorel.Vantorel.desktop" \
    "$home/.local/share/applications/"
  # Its icon in the sizes the package installs (drawn by the build beside the program).
  local icon size
  for icon in "$(dirname "$program")"/skins/vantorel-*.png; do
    size=${icon##*-}
    size=${size%.png}
    mkdir -p "$home/.local/share/icons/hicolor/${size}x$size/apps"
    cp "$icon" "$home/.local/share/icons/hicolor/${size}x$size/apps/vantorel.png"
  done
  chown -R nobody: "$home"
}

# Ready once the driver holds its remote desktop session and the shell lists its windows; a
# check says whether it started. Under Xwayland an X client needs the folder of X sockets
# mutter writes: the script runs in a mount namespace with a private one.
start_gnome() {
  chmod 755 "$work"
  mkdir -m 700 "$runtime"
  mkdir -p "$home"
  chown nobody: "$runtime" "$home"
  install_extension
  "${user[@]}" dbus-daemon --nofork --session --address="unix:path=$runtime/bus" \
    >"$work/bus.log" 2>&1 &
  bus_pid=$!
  # The shell asks the system bus for logind, accounts and the like; none answers here.
  "${user[@]}" dbus-daemon --nofork --session --address="unix:path=$runtime/system_bus" \
    >"$work/system_bus.log" 2>&1 &
  system_bus_pid=$!
  check "the session and system buses listen" \
    eventually 10 test -S "$runtime/bus" -a -S "$runtime/system_bus"
  # WirePlumber links a reader's stream to the screen cast; one started before PipeWire listens,
  # or with no session bus, ends at once ("Failed to connect to PipeWire"), and then no watch
  # ever gets a picture.
  "${user[@]}" pipewire >"$work/pipewire.log" 2>&1 &
  pipewire_pid=$!
  check "PipeWire listens" eventually 10 test -S "$runtime/pipewire-0"
  "${user[@]}" wireplumber >"$work/wireplumber.log" 2>&1 &
  wireplumber_pid=$!
  check "WirePlumber runs beside PipeWire" eventually 10 session_manager_runs
  "${user[@]}" gnome-shell --headless --wayland --virtual-monitor "${SW}x$SH@60" \
    --wayland-display="$display" >"$work/shell.log" 2>&1 &
  shell_pid=$!
  check "gnome-shell starts headless" eventually 20 test -S "$runtime/$display"
  start_driver
  check "the shell lists its windows" eventually 10 eval 'input windows >/dev/null'
  # It opens the overview at start; a person closes it.
  input overview off || true
}

# WirePlumber is up once it has made its default metadata, with its linking policy.
session_manager_runs() {
  kill -0 "$wireplumber_pid" 2>/dev/null &&
    "${user[@]}" pw-cli ls Metadata 2>/dev/null | grep -q 'metadata.name = "default"'
}

# The desktop ended in order, each part waited for (10 s at most, then killed, and said so):
# the driver, which ends its sessions first (the shell's own end hangs on one still open), the
# shell with its Xwayland, then PipeWire, WirePlumber and the buses.
stop_gnome() {
  local pid what started=$SECONDS
  [[ -n "$driver_pid$shell_pid$wireplumber_pid$pipewire_pid$bus_pid$system_bus_pid" ]] ||
    return 0
  if [[ -n "$driver_pid" ]] && kill -0 "$driver_pid" 2>/dev/null; then
    input quit >/dev/null || true
  fi
  { exec 7>&- 8<&-; } 2>/dev/null
  for pid in "$driver_pid" "$shell_pid" "$wireplumber_pid" "$pipewire_pid" "$bus_pid" \
    "$system_bus_pid"; do
    [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null || continue
    [[ $pid == "$driver_pid" ]] || kill "$pid" 2>/dev/null || true
    if ! eventually 10 not kill -0 "$pid" 2>/dev/null; then
      what=$(ps -o comm= -p "$pid" || true)
      echo "  ${what:-$pid} did not end in 10 s; killed"
      kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
  driver_pid="" shell_pid="" wireplumber_pid="" pipewire_pid="" bus_pid="" system_bus_pid=""
  echo "  the desktop stopped in $((SECONDS - started)) s"
}

# One pointer and keyboard for the whole run, as a person has: steps go to it a line at a
# time, and each line is answered.
start_driver() {
  cp "$(dirname "${BASH_SOURCE[0]}")/gnome_driver.py" "$work/gnome_driver.py"
  mkfifo -m 666 "$work/steps" "$work/answers"
  "${user[@]}" /usr/bin/python3 "$work/gnome_driver.py" <"$work/steps" >"$work/answers" \
    2>>"$work/driver.log" &
  driver_pid=$!
  exec 7>"$work/steps" 8<"$work/answers"
  # A driver that ended is a failed step, not the end of the script.
  trap '' PIPE
  local first=""
  read -r -t 40 first <&8 || true
  check "the remote desktop and screen cast sessions open ($first)" test "$first" = ready
}
answer=""
input() {  # input STEPS...: true once done; a value in $answer (also printed)
  answer=""
  echo "$*" >&7 || return 1
  read -r -t 20 answer <&8 || return 1
  [[ $answer != error:* ]] || { echo "  driver: $answer" >&2; return 1; }
  [[ $answer == done ]] || printf '%s\n' "$answer"
}
click_at() { input move "$1" "$2" sleep 150 click >/dev/null; sleep 0.5; }

# A window as the shell places it: "x y width height", or nothing. By title, or by app id.
place_of() {  # place_of TITLE
  input windows | /usr/bin/python3 -c '
import json, sys
for w in json.load(sys.stdin):
    if w["title"] == sys.argv[1]:
        print(w["x"], w["y"], w["w"], w["h"])
        break' "$1"
}
app_of() {  # app_of TITLE: the shell's application id for that window, and the window's own
  input windows | /usr/bin/python3 -c '
import json, sys
w = next((w for w in json.load(sys.stdin) if w["title"] == sys.argv[1]), None)
print(w["app"], w["wmclass"]) if w else print()' "$1"
}
shown() { [[ -n "$(place_of "$1")" ]]; }
gone() { [[ -z "$(place_of "$1")" ]]; }

# The screen as the shell shows it: a still written by the shell (as its user) and copied.
grab_output() {  # grab_output FILE [X Y W H]
  local still="$runtime/still.png"
  rm -f "$still"
  input shot "$still" "${@:2}" && cp "$still" "$1"
}
# The colour of one pixel of the monitor as "R G B".
screen_pixel() {
  grab_output "$work/pixel.png" "$1" "$2" 1 1 &&
    convert "$work/pixel.png" -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:-
}
