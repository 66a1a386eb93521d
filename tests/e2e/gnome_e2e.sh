#!/usr/bin/env bash
# The program on GNOME (gnome-shell headless, gnome.sh), natively (Qt's Wayland platform) in
# English and under the shell's Xwayland in Chinese, driven through mutter's remote desktop
# API and read off its screen cast by our own watch. Where a window opens is the shell's
# choice; that its dialogs open over the main window is what a person expects of it.
#   gnome_e2e.sh PROGRAM PW_WATCH [SCREENSHOT_FOLDER]
set -euo pipefail

program=$1
pw_watch=$2
shots=${3:-}
source "$(dirname "$0")/common.sh"
if [[ $(id -u) -ne 0 ]]; then
  echo "needs root: to run the desktop as an unprivileged user in network and mount namespaces"
  exit 77
fi
for tool in gnome-shell pipewire wireplumber pw-cli dbus-daemon Xwayland convert setpriv unshare; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 77; }
done
[[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ]] ||
  { echo "missing qt6-wayland"; exit 77; }
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || { echo "missing python3-gi"; exit 77; }
# No network: the run at start fails at once and asks, which gives the prompt to close. mutter
# writes its Xwayland socket into /tmp/.X11-unix and aborts where it may not: a private one.
# The stage is the first process of a PID namespace of its own, so that nothing it started
# outlives it however it ends (the desktop's programs run as another user, in sessions and
# process groups of their own). unshare ignores TERM: this shell stays to pass it on to the
# stage, and its own end (a time-out's KILL) ends unshare, which ends the stage and with it the
# namespace.
if [[ -z "${VANTOREL_E2E_OWN_NET:-}" ]]; then
  unshare --net --mount --pid --fork --mount-proc true 2>/dev/null ||
    { echo "no network, mount and PID namespaces"; exit 77; }
  VANTOREL_E2E_OWN_NET=1 VANTOREL_E2E_OWN_PIDS=1 setpriv --pdeathsig KILL \
    unshare --net --mount --pid --kill-child --mount-proc --propagation private \
    bash "$0" "$@" &
  ns=$!
  trap 'kill -TERM $(cat /proc/$ns/task/$ns/children 2>/dev/null) 2>/dev/null' TERM INT HUP
  status=0
  wait "$ns" || status=$?
  while ((status > 128)) && kill -0 "$ns" 2>/dev/null; do
    status=0
    wait "$ns" || status=$?
  done
  exit "$status"
fi
# The namespace's first process takes no signal it has no handler for.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
mount -t tmpfs -o mode=1777 e2e-x11 /tmp/.X11-unix

work=$(mktemp -d)
source "$(dirname "$0")/gnome.sh"
cleanup() {
  # What the program and the shell said last, where a check failed.
  if ((failures > 0)); then
    # (a step that fails here must not end the trap before the desktop is stopped)
    sed 's/^/  app: /' "$work/app.log" 2>/dev/null | tail -n 20 || true
    grep -v -e '^$' "$work/driver.log" 2>/dev/null | sed 's/^/  driver: /' | tail -n 5 || true
  fi
  stop_gnome
  e2e_cleanup
}
trap cleanup EXIT
export TZ=UTC
started=$SECONDS

start_gnome
cp "$pw_watch" "$work/pw_watch"
: >"$work/app.log"

# The desktop's session, for common.sh's start_as_user.
as_user=("${user[@]}")

# over MAIN DIALOG: the dialog's rectangle lies within the main window's, or its centre is
# the main window's (within 2 pixels: a half pixel each way rounds).
over() {
  local mx my mw mh dx dy dw dh
  read -r mx my mw mh <<<"$1"
  read -r dx dy dw dh <<<"$2"
  [[ -n "$dx" ]] || return 1
  ((dx >= mx && dy >= my && dx + dw <= mx + mw && dy + dh <= my + mh)) && return 0
  local cx=$((2 * dx + dw - 2 * mx - mw)) cy=$((2 * dy + dh - 2 * my - mh))
  ((cx >= -4 && cx <= 4 && cy >= -4 && cy <= 4))
}

stage() {  # stage NAME LANGUAGE(0 en, 1 zh) ENVIRONMENT...: the program started so, checked
  local name=$1 lang=$2 l
  shift 2
  l=$([[ $lang == 0 ]] && echo en || echo zh)
  local log_from
  log_from=$(($(wc -l <"$work/app.log") + 1))
  local setting_title prompt_title help_title=Help
  setting_title=$([[ $lang == 0 ]] && echo Setting || echo 设置)
  prompt_title=$([[ $lang == 0 ]] && echo Prompt || echo 警示)
  start_as_user "$work/app-$name" \
    "[Vantorel]\r\nbWelcomeScreen=0\r\nnSelLanguageIndex=$lang\r\nnSelTimeZoneIndex=56\r\nbDST=0\r\n" "$@"

  check "$name: the main window opens as a window of its own size" \
    eventually 15 eval '[[ "$(place_of QUMRA)" == *" 640 600" ]]'
  local main wx wy
  main=$(place_of QUMRA)
  read -r wx wy _ _ <<<"$main"
  [[ -n "$wx" ]] || return 0
  # The shell names an application by its launcher's file.
  local app_id own_id
  read -r app_id own_id <<<"$(app_of QUMRA)"
  echo "  $name: the shell's application id: ${app_id:-none} (the window's own: ${own_id:-none})"
  check "$name: the shell knows the window by its application id ($app_id)" \
    test "$app_id" = org.vantorel.Vantorel.desktop

  # The prompt: the run at start failed (no network). OK runs the computer's clock.
  check "$name: without a network the prompt asks" eventually 15 shown "$prompt_title"
  local prompt px py
  prompt=$(place_of "$prompt_title")
  read -r px py _ _ <<<"$prompt"
  check "$name: the prompt opens over the main window (main $main, prompt $prompt)" \
    over "$main" "$prompt"
  if [[ -n "$px" ]]; then
    click_at $((px + 282)) $((py + 240))
    check "$name: the prompt's OK, clicked, closes it" eventually 5 gone "$prompt_title"
  fi

  # The corners are transparent: the desktop shows there, as beside the window.
  local desktop corner inside
  desktop=$(screen_pixel $((wx - 5)) $((wy + 5)))
  corner=$(screen_pixel "$wx" "$wy")
  inside=$(screen_pixel $((wx + 20)) $((wy + 20)))
  check "$name: the desktop shows through the window's corner ($corner, desktop $desktop, inside $inside)" \
    eval '[[ -n "$corner" && "$corner" == "$desktop" && "$inside" != "$desktop" ]]'
  if [[ -n "$shots" ]]; then
    mkdir -p "$shots"
    sleep 0.5
    grab_output "$shots/gnome_main_$l.png" "$wx" "$wy" 640 600 || true
  fi
  # The top bar's left half: the focused program's name and icon, as the shell found them. The
  # shell draws an application's icon there in grey; ours is a filled rounded square (about a
  # third of the 24 x 24 cell beside "Activities" mid-grey), the generic one thin white lines
  # (a twentieth).
  local bar="$work/topbar_$l.png" grey
  grab_output "$bar" 0 0 640 32 || true
  grey=$(convert "$bar" -crop 24x24+128+4 +repage -colorspace gray \
    -fx '(u>0.16&&u<0.63)?1:0' -format '%[fx:int(100*mean)]' info: 2>/dev/null || echo 0)
  check "$name: the top bar shows the program's own icon ($grey % of its cell mid-grey)" \
    test "$grey" -ge 15
  [[ -z "$shots" ]] || cp "$bar" "$shots/gnome_topbar_$l.png" 2>/dev/null || true

  # A drag from the surface moves the window by exactly the pointer's way.
  input move $((wx + 300)) $((wy + 20)) sleep 150 drag 100 50 >/dev/null
  sleep 0.7
  local mx my moved_by
  read -r mx my _ _ <<<"$(place_of QUMRA)"
  moved_by="$((mx - wx)) $((my - wy))"
  check "$name: a drag by 100, 50 from the surface moves the window by that ($moved_by)" \
    test "$moved_by" = "100 50"
  main=$(place_of QUMRA)
  read -r wx wy _ _ <<<"$main"

  # Setting opens the settings over the main window; the zone list drops below its face
  # (118, 100, 209 x 32): a row other than the chosen one is white in its margin at x 120.
  local settings sx sy sw sh
  row_at() { [[ "$(screen_pixel $((sx + 120)) $((sy + $1)))" == "255 255 255" ]]; }
  click_at $((wx + 574)) $((wy + 15))
  check "$name: Setting, clicked, opens the settings" eventually 5 shown "$setting_title"
  settings=$(place_of "$setting_title")
  read -r sx sy sw sh <<<"$settings"
  echo "  $name: main window at $wx,$wy; Setting at $sx,$sy; prompt at $px,$py" \
    "(over the main window at $((wx - 100)),$((wy - 50)), before the drag)"
  check "$name: the settings open over the main window (main $main, settings $settings)" \
    over "$main" "$settings"
  if [[ -n "$sx" ]]; then
    if [[ -n "$shots" ]]; then
      sleep 0.3
      grab_output "$shots/gnome_settings_$l.png" "$sx" "$sy" "$sw" "$sh" || true
    fi
    click_at $((sx + 200)) $((sy + 116))
    check "$name: the zone list, clicked, drops below its face" eventually 3 row_at 150
    input key Escape >/dev/null
    sleep 0.5
    check "$name: Escape with the list open closes the list only" \
      eval 'shown "$setting_title" && ! row_at 150'
    input key Escape >/dev/null
    check "$name: Escape closes the settings" eventually 3 gone "$setting_title"
  fi

  # "?" opens the help; its ✕ closes it.
  click_at $((wx + 549)) $((wy + 15))
  check "$name: ?, clicked, opens the help" eventually 5 shown "$help_title"
  if shown "$help_title"; then
    local hx hy
    read -r hx hy _ _ <<<"$(place_of "$help_title")"
    echo "  $name: the help at $hx,$hy (the shell's choice)"
    click_at $((hx + 564)) $((hy + 20))
    check "$name: the help's close button, clicked, closes it" eventually 3 gone "$help_title"
  fi

  # Return sends the computer's own clock: after the prompt's OK there is no correction, and a
  # frame without one carries neither it nor the zone's shift, flagged not calibrated (the
  # window shows the zone's time all the same). The watch reads it
  # off the screen cast, picture by picture with the shell's own time stamps, at the signal
  # area's middle (32 + 124, 154 + 180), cast alone. A frame the program cut for a late step is no frame to
  # a watch: the key again, as the window says. So is one the watch could not read. A frame
  # read must be right.
  local try before status line was_cut right=0 cut=0 unread=0 wrong=0 node
  # The keys go to the window with the focus: after the help closed, under Xwayland, the shell
  # at times gave it to none, and Return went nowhere. A person clicks the window first (a
  # quick click on its surface is no drag).
  click_at $((wx + 300)) $((wy + 20))
  node=$(input area $((wx + 156 - 8)) $((wy + 334 - 8)) 16 16 || true)
  for try in $(seq 1 "$frame_tries"); do
    rm -f "$runtime/watch.ready"
    "${user[@]}" "$work/pw_watch" --node "$node" --at 8,8 --timeout 10 \
      --ready-file "$runtime/watch.ready" >"$work/watch.out" 2>"$work/watch.err" 7>&- 8<&- &
    local watch_pid=$!
    before=$(cuts)
    status=0
    if eventually 5 test -e "$runtime/watch.ready"; then
      input key Return >/dev/null
      wait "$watch_pid" || status=$?
    else
      kill "$watch_pid" 2>/dev/null || true
      wait "$watch_pid" 2>/dev/null || status=3
      echo "pw_watch: its stream did not start in 5 s (WirePlumber $(kill -0 "$wireplumber_pid" \
        2>/dev/null && echo runs || echo ended))" >>"$work/watch.err"
    fi
    was_cut=0
    ((status != 0)) && eventually 3 cut_since "$before" && was_cut=1
    line=$(grep '^frame 1 ' "$work/watch.out" || true)
    if ((was_cut)); then
      cut=$((cut + 1))
      echo "  $name: the program cut the frame ($(grep 'signal: frame cut' "$work/app.log" |
        tail -n 1 | sed 's/.*cut at //')); Return again"
    elif [[ -z "$line" ]]; then
      unread=$((unread + 1))
      cp "$work/watch.err" "$work/watch-unread-$name-$unread.err"  # its edges, for E2E_KEEP
      echo "  $name: the watch could not read the frame ($(grep -m 1 -E 'cannot|no frame|stream' \
        "$work/watch.err")); Return again"
    elif [[ "$(cut -d" " -f3,4 <<<"$line")" == "$(expected "$line" local)" &&
      "$(cut -d" " -f6 <<<"$line")" == 1 ]]; then
      right=$((right + 1))
      break
    else
      wrong=$((wrong + 1))
      echo "  $name: read wrong: $line (expected $(expected "$line" local), flag 1)"
      break
    fi
    sleep 0.7  # the actions come back with the frame's end
  done
  input area off >/dev/null || true
  sed 's/^/  /' "$work/watch.err"
  edges_late "$work/watch.out"
  # What the program said of its last frame: when the screen showed the steps, where the
  # compositor told it (natively), else how its frame went.
  tail -n +"$log_from" "$work/app.log" | grep -E 'signal: (the |frame|[0-9]+ steps were)' | tail -n 3 |
    sed 's/^.*signal: /  program: /' || true
  echo "  $name: frames right $right, cut $cut, unread $unread, wrong $wrong"
  check "$name: Return's frame, read off the screen, holds the date and second of its step 41, not calibrated" \
    test "$right" = 1
  check "$name: no frame read wrong" test "$wrong" = 0

  click_at $((wx + 625)) $((wy + 15))
  check "$name: the window's close button, clicked, ends the program" \
    eventually 5 eval '! kill -0 "$app_pid" 2>/dev/null'
}

stage native 0 QT_QPA_PLATFORM=wayland
# Xwayland: mutter started it with the shell, its socket in our private folder.
xdisplay=$(find /tmp/.X11-unix -maxdepth 1 -type s -name 'X*' -printf '%f\n' | head -n 1)
xauth=$(find "$runtime" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n 1)
check "the shell's Xwayland listens (${xdisplay:-none})" test -n "$xdisplay"
stage xwayland 1 QT_QPA_PLATFORM=xcb DISPLAY=":${xdisplay#X}" XAUTHORITY="$xauth"
stop_gnome
left=$(own_processes nobody || true)
check "nothing of the desktop is left once it stopped${left:+: $left}" test -z "$left"
echo "  the stage took $((SECONDS - started)) s"
e2e_finish
