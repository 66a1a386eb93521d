#!/usr/bin/env bash
# The Windows program under Wine on a real X desktop, as an ordinary user: Wine's windows are
# X windows, so the clicks, the captures and the virtual watch reach them as they reach the
# Linux program's. The portable zip, unzipped, in both languages; then the installer.
#   windows_e2e.sh ZIP SETUP NTP_PROBE VIRTUAL_WATCH LINUX_PROGRAM [SCREENSHOT_FOLDER]
# The Wine prefix lives beside the zip (wine-e2e/), and every Wine process ends with the run.
set -euo pipefail

zip=$(realpath "$1")
setup=$(realpath "$2")
probe=$3
watch=$4
program=$5
shots=${6:-}
E2E_NEEDS_ROOT="for port 123, a network namespace and the program as an ordinary user"
E2E_TOOLS="chronyd wine wineserver unzip setpriv compare"
E2E_XVFB_ARGS="-ac" # the ordinary user's programs reach the X server
# Another desktop on the machine may run programs as the same user: the Wine processes left are
# counted among this run's own alone.
E2E_OWN_PIDS="to tell the run's Wine processes from other programs of the same user"
E2E_SCREEN=1920x1080 # room for the help docked beside the main window
source "$(dirname "$0")/common.sh"
e2e_enter_x "$@"
source "$(dirname "$0")/program.sh"
export TZ=Asia/Kolkata # the computer's own zone, apart from every zone shown
# A desktop of one grey, so the corners and the shadow's place show what is drawn there.
convert -size "$E2E_SCREEN" xc:'#3f3f3f' "$work/desktop.png"
display -window root "$work/desktop.png" 2>/dev/null || true

# Wine as the user "nobody", with a home and a prefix of its own: a program started by root
# could write anywhere, and the installed program must find Program Files closed to it.
user=nobody
group=$(id -gn nobody)
chmod 755 "$work"
home=$work/home
mkdir -p "$home"
prefix=$(dirname "$zip")/wine-e2e
mkdir -p "$prefix"
chown "$user:$group" "$home" "$prefix"
roaming=$prefix/drive_c/users/$user/AppData/Roaming
installed=$prefix/drive_c/Program\ Files/Vantorel
rm -rf "$roaming/Vantorel" "$installed"
as_user() {
  setpriv --reuid="$user" --regid="$group" --clear-groups \
    env HOME="$home" WINEPREFIX="$prefix" WINEDEBUG=-all DISPLAY="$DISPLAY" TZ="$TZ" "$@"
}
wine_done() {
  as_user wineserver -k 2>/dev/null || true
  as_user wineserver -w 2>/dev/null || true
}
# The run's own Wine server, started here in the test's network namespace.
wine_done
start=$SECONDS
as_user wineboot -i >>"$work/wine.log" 2>&1 || true
echo "  the Wine prefix is ready in $((SECONDS - start)) s"
trap 'wine_done; e2e_cleanup' EXIT

win_launch() { # win_launch FOLDER SETTINGS: vantorel.exe from the folder, with that Setting.ini
  app=$1
  [[ -n "$2" ]] && printf '%b' "$2" >"$app/Setting.ini"
  chown -R "$user:$group" "$app"
  as_user wine "$app/vantorel.exe" >>"$work/wine.log" 2>&1 &
  app_pid=$!
}
main_window() {
  window=$(find_window '^QUMRA$' 30)
  wait_managed "$window"
  window_origin
}
close_main() { # the window's own close button
  click_in "$window" 625 15
  ends_within 10
}
shot() { # shot NAME WINDOW: the window as it is on the screen, for the contact sheet
  [[ -n "$shots" && -n "$2" ]] || return 0
  sleep 0.6
  geometry_of "$2"
  mkdir -p "$shots"
  grab_screen "$shots/windows_$1.png" "${GW}x${GH}+$GX+$GY"
}
# Each corner's outermost pixel, and the pixel 5 in from it along the diagonal: the desktop and
# the skin where the window's corners are cut round, "R G B/R G B" a corner.
corners() {
  window_origin
  local at
  for at in "0 0 1 1" "639 0 -1 1" "0 599 1 -1" "639 599 -1 -1"; do
    read -r x y dx dy <<<"$at"
    echo "$(pixel $((wx + x)) $((wy + y)))/$(pixel $((wx + x + 5 * dx)) $((wy + y + 5 * dy)))"
  done
}

frame_edges=()
send_frame() { # send_frame WHAT ZONE_SECONDS LOG: Return makes a frame the watch decodes
  local status=0 line
  read_frame Return "$3" || status=$?
  line=$(grep '^frame 1 ' "$work/watch.out" || true)
  check "$1: Return's frame decodes" test "$status" = 0 -a -n "$line"
  [[ -n "$line" ]] || { sed 's/^/  watch: /' "$work/watch.err" | tail -n 5; return; }
  echo "  read: $line"
  frame_edges+=("$1:$(edges_late "$work/watch.out")")
  check "$1: it holds the zone's time of its step 41" \
    test "$(cut -d' ' -f3,4 <<<"$line")" = "$(expected "$line" "$2")"
}

start_chronyd
servers="bDefualtServers=0\nstrServers=$SERVERS\n"

# The Linux program first, on the same screen against the same servers: its edges are the
# measure for the Windows program's.
launch "[Vantorel]\nbWelcomeScreen=0\n${servers}nSelTimeZoneIndex=56\n"
check "Linux: calibrated" wait_calibrated
linux_corners=$(corners)
send_frame "Linux" $((8 * 3600)) "$work/app.log"
quit_app

# The portable copy: unzipped anywhere, its settings beside it.
portable=$work/portable
mkdir -p "$portable"
unzip -q "$zip" -d "$portable"
portable=$(ls -d "$portable"/vantorel-*)
check "the zip holds the program, README and licence" \
  test -f "$portable/vantorel.exe" -a -f "$portable/README.txt" -a -f "$portable/LICENSE.txt"

chown -R "$user:$group" "$portable"
check "--version prints to the output it was given" \
  test "$(as_user wine "$portable/vantorel.exe" --version 2>/dev/null | tr -d '\r')" = "vantorel 1.0"

# English: the welcome first (a file without its key), then the main window.
start=$SECONDS
win_launch "$portable" "[Vantorel]\nnSelLanguageIndex=0\n${servers}nSelTimeZoneIndex=56\n"
welcome=$(find_window '^Welcome Screen$' 60)
check "en: the welcome opens" test -n "$welcome"
echo "  the welcome came $((SECONDS - start)) s after the start"
if [[ -n "$welcome" ]]; then
  wait_managed "$welcome"
  click_in "$welcome" 347 143 # DST
  click_in "$welcome" 282 240 # OK
fi
check "en: the welcome's OK writes Setting.ini beside the program" \
  eventually 5 grep -q '^bDST=1' "$portable/Setting.ini"
main_window
check "en: the main window is 640 x 600" test "$GW x $GH" = "640 x 600"
check "en: calibrated against the servers" wait_calibrated
# The run's own account: offsets and round trips, beside the Linux program's.
grep -h 'calibrated:' "$work/app.log" | tail -n 1 | sed 's/^/  Linux: /'
grep -h 'calibrated:' "$work/wine.log" | tail -n 1 | sed 's/^/  Windows: /'
windows_corners=$(corners)
check "en: its corners are cut round as the Linux program's ($(echo $windows_corners))" \
  test "$windows_corners" = "$linux_corners"
check "en: the desktop shows at them" test "$(cut -d/ -f1 <<<"$windows_corners" | sort -u)" = "63 63 63"
# Wine cannot tell a Windows program whether the X server composites: no shadow, rather than
# one whose clear pixels show black.
beside="$(pixel $((wx + 644)) $((wy + 300)))/$(pixel $((wx + 320)) $((wy + 604)))"
check "en: the desktop right of and below it, no black band ($beside)" \
  test "$beside" = "63 63 63/63 63 63"
shot main_en "$window"
send_frame "Windows" $((9 * 3600)) "$work/wine.log" # DST ticked in the welcome
# What the system granted the signal's threads (under Wine, what it makes of the multimedia
# class scheduler).
grep -h 'signal: the\|signal: no\|scheduler' "$work/wine.log" | sort -u | sed 's/^/  Windows: /' || true

# Setting by a click: the zone list's second row, OK, and the file holds it.
click_in "$window" 574 15
settings=$(find_window '^Setting$' 10)
check "en: Setting opens the settings" test -n "$settings"
if [[ -n "$settings" ]]; then
  shot settings_en "$settings"
  click_in "$settings" 218 116 # the zone list drops
  geometry_of "$settings"
  xdotool mousemove $((GX + 160)) $((GY + 132 + 1 + 16 + 8)) click 1
  sleep 0.5
  click_in "$settings" 250 247 # OK
  check "en: OK stores the zone picked" eventually 5 eval 'test "$(value nSelTimeZoneIndex)" != 56'
fi

# A drag from the surface moves the window the pointer's way: Windows' own move.
window_origin
fx=$wx fy=$wy
xdotool mousemove $((wx + 300)) $((wy + 580))
sleep 0.2
xdotool mousedown 1
sleep 0.3
for _ in $(seq 1 10); do
  xdotool mousemove_relative -- -10 -8
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
sleep 1
window_origin
check "en: a drag from its surface moves it by -100, -80 ($fx,$fy to $wx,$wy)" \
  test "$wx,$wy" = "$((fx - 100)),$((fy - 80))"

# The help docks beside the main window where it now stands; its close button closes it.
click_in "$window" 548 15
help=$(find_window '^Help$' 10)
check "en: ? opens the help" test -n "$help"
if [[ -n "$help" ]]; then
  window_origin
  geometry_of "$help"
  check "en: it docks right of the main window ($GX against $((wx + 640)))" \
    test "$GX" -ge $((wx + 640)) -a "$GX" -le $((wx + 660))
  shot help_en "$help"
  click_in "$help" 564 20
  check "en: its close button closes it" eventually 3 eval \
    'test -z "$(xdotool search --onlyvisible --name "^Help$" 2>/dev/null)"'
fi
check "en: the close button ends the program" close_main
check "en: no Wine process of the program is left" \
  eventually 5 eval 'left=$(own_processes "$user") && ! grep -q "vantorel\.exe" <<<"$left"'

# Chinese, one launch: the main window, the settings and the help on the screen.
win_launch "$portable" "[Vantorel]\nbWelcomeScreen=0\nnSelLanguageIndex=1\n${servers}nSelTimeZoneIndex=56\n"
main_window
check "zh: calibrated" wait_calibrated
shot main_zh "$window"
click_in "$window" 574 15
settings=$(find_window '^设置$' 10)
check "zh: Setting opens the settings" test -n "$settings"
shot settings_zh "$settings"
[[ -n "$settings" ]] && click_in "$settings" 250 247
click_in "$window" 548 15
help=$(find_window '^Help$' 10)
check "zh: ? opens the help" test -n "$help"
shot help_zh "$help"
[[ -n "$help" ]] && click_in "$help" 564 20
check "zh: the close button ends the program" close_main
wine_done

# The installer, silently, into Program Files. A standard user may not write there on Windows;
# Wine keeps no such rights, so the folder is closed to the user as Windows closes it.
start=$SECONDS
check "the installer installs silently" as_user wine "$setup" /S
echo "  installed in $((SECONDS - start)) s"
check "into Program Files, with its uninstaller" \
  test -f "$installed/vantorel.exe" -a -f "$installed/uninstall.exe"
check "with a Start-menu entry" \
  test -f "$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vantorel.lnk"
chmod -R a-w "$installed"
# The user's own file holds the servers and not the welcome's key: the welcome shows, and its
# OK writes there.
mkdir -p "$roaming/Vantorel"
printf '%b' "[Vantorel]\nnSelLanguageIndex=0\n${servers}nSelTimeZoneIndex=56\n" >"$roaming/Vantorel/Setting.ini"
chown -R "$user:$group" "$roaming/Vantorel"
app=$roaming/Vantorel
as_user wine "$installed/vantorel.exe" >>"$work/wine.log" 2>&1 &
app_pid=$!
welcome=$(find_window '^Welcome Screen$' 60)
check "installed: the welcome opens" test -n "$welcome"
if [[ -n "$welcome" ]]; then
  wait_managed "$welcome"
  click_in "$welcome" 347 143 # DST
  click_in "$welcome" 282 240 # OK
fi
check "installed: its settings live in %APPDATA%\\Vantorel" \
  eventually 5 grep -q '^bDST=1' "$roaming/Vantorel/Setting.ini"
check "installed: and none beside the program" test ! -e "$installed/Setting.ini"
main_window
check "installed: calibrated" wait_calibrated
check "installed: the close button ends the program" close_main
chmod -R u+w "$installed"
check "the uninstaller runs silently" as_user wine "$installed/uninstall.exe" /S
check "it removes the program" eventually 20 test ! -e "$installed/vantorel.exe"
check "it leaves the user's settings" test -f "$roaming/Vantorel/Setting.ini"
wine_done
left=$(own_processes "$user" || true)
check "no Wine process is left" test -z "$left"
[[ -z "$left" ]] || sed 's/^/  left: /' <<<"$left"

stop_chronyd
echo "edges' lateness, Linux and Windows programs on the same screen:"
printf '  %s\n' "${frame_edges[@]}"
e2e_finish
