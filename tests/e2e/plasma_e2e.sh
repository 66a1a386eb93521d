#!/usr/bin/env bash
# The program on a KDE Plasma desktop's compositor (kwin.sh), natively (Qt's Wayland platform)
# in English and under KWin's Xwayland in Chinese, driven by our own pointer and keyboard and
# read off KWin's own pictures. What the compositor decides (where a window opens) is printed
# as such; that the shell knows the window by its launcher is checked.
#   plasma_e2e.sh PROGRAM KWIN_INPUT LAUNCHER [SCREENSHOT_FOLDER]
set -euo pipefail

program=$1
kwin_input=$2
launcher=$3
shots=${4:-}
source "$(dirname "$0")/common.sh"
if [[ $(id -u) -ne 0 ]]; then
  echo "needs root: to run the compositor as an unprivileged user in a network namespace"
  exit 77
fi
for tool in kwin_wayland Xwayland dbus-daemon dbus-send convert setpriv xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 77; }
done
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || { echo "missing python3-gi"; exit 77; }
[[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ]] ||
  { echo "missing qt6-wayland"; exit 77; }
# No network: the run at start fails at once and asks, which gives the prompt.
if [[ -z "${VANTOREL_E2E_OWN_NET:-}" ]] && unshare --net true 2>/dev/null; then
  VANTOREL_E2E_OWN_NET=1 exec unshare --net bash "$0" "$@"
fi

work=$(mktemp -d)
export TZ=UTC
source "$(dirname "$0")/kwin.sh"
cleanup() {
  # What the program and KWin said last, where a check failed.
  if ((failures > 0)); then
    sed 's/^/  app: /' "$work/app.log" 2>/dev/null | tail -n 20
    grep -av '^js: ' "$work/kwin.log" 2>/dev/null | sed 's/^/  kwin: /' | tail -n 10
  fi
  e2e_cleanup
}
trap cleanup EXIT

app_id=$(basename "$launcher" .desktop)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$launcher")

start_kwin "$kwin_input"
start_input

# The window lies wholly over the main window at $wx,$wy.
over_main() {  # over_main "X Y W H"
  local x y w h
  read -r x y w h <<<"$1"
  [[ -n "$x" ]] && ((x >= wx && y >= wy && x + w <= wx + 640 && y + h <= wy + 600))
}

stage() {  # stage NAME LANGUAGE ENVIRONMENT...: the program started with that environment
  local name=$1 lang=$2
  shift 2
  local index=0 settings=Setting prompt=Prompt
  [[ $lang == zh ]] && index=1 settings=设置 prompt=警示
  start_as_user "$work/app-$name" \
    "[Vantorel]\r\nbWelcomeScreen=0\r\nnSelLanguageIndex=$index\r\nnSelTimeZoneIndex=56\r\n" "$@"

  check "$name: the main window opens, 640 x 600" \
    eventually 10 eval '[[ "$(place_of QUMRA)" == *" 640 600" ]]'
  local wx wy px py sx sy
  read -r wx wy _ _ <<<"$(place_of QUMRA)"
  [[ -n "$wx" ]] || return 0
  check "$name: without a network the prompt asks" eventually 10 shown "$prompt"
  local prompt_at
  prompt_at=$(place_of "$prompt")
  read -r px py _ _ <<<"$prompt_at"
  check "$name: the prompt opens over the main window ($prompt_at)" over_main "$prompt_at"
  click_at $((px + 282)) $((py + 240))
  check "$name: the prompt's OK, clicked, closes it" eventually 3 gone "$prompt"

  # What the shell knows the window by: a Wayland window's application id, an X window's
  # WM_CLASS (KWin keeps its class in lower case), each the launcher's.
  local identity desktop_file class id
  identity=$(identity_of QUMRA)
  IFS='|' read -r desktop_file class id <<<"$identity"
  if [[ $name == native ]]; then
    check "$name: KWin knows the window by the launcher's name ($desktop_file; $app_id)" \
      test "$desktop_file" = "$app_id"
  else
    local x_class
    x_class=$(as_user xprop -display "$x_display" -name QUMRA WM_CLASS 2>/dev/null |
      sed -n 's/^WM_CLASS.*= "[^"]*", "\([^"]*\)"$/\1/p')
    check "$name: the window's WM_CLASS class ($x_class; KWin: $class) is the launcher's StartupWMClass ($wm_class)" \
      eval '[[ -n "$wm_class" && "$x_class" == "$wm_class" && "$class" == "${wm_class,,}" ]]'
  fi

  # A drag from the surface moves the window by exactly the pointer's way.
  input move $((wx + 300)) $((wy + 20)) sleep 150 drag 100 50
  local moved_by mx my
  eventually 2 eval '[[ "$(place_of QUMRA)" != "$wx $wy "* ]]' || true
  read -r mx my _ _ <<<"$(place_of QUMRA)"
  moved_by="$((mx - wx)) $((my - wy))"
  check "$name: a drag by 100, 50 from the surface moves the window by that ($moved_by)" \
    test "$moved_by" = "100 50"
  read -r wx wy _ _ <<<"$(place_of QUMRA)"

  # The corners are transparent: the window's own picture has no alpha there, and on the
  # screen the desktop shows there, as beside the window.
  grab_output "$work/screen.png"
  local desktop corner inside alpha_corner alpha_inside
  desktop=$(pixel_of "$work/screen.png" $((wx - 5)) $((wy + 5)))
  corner=$(pixel_of "$work/screen.png" "$wx" "$wy")
  inside=$(pixel_of "$work/screen.png" $((wx + 20)) $((wy + 20)))
  check "$name: the desktop shows through the window's corner ($corner, desktop $desktop, inside $inside)" \
    eval '[[ "$corner" == "$desktop" && "$inside" != "$desktop" ]]'
  if grab_window "$work/window.png" "$id"; then
    alpha_corner=$(pixel_of "$work/window.png" 0 0 alpha)
    alpha_inside=$(pixel_of "$work/window.png" 20 20 alpha)
  fi
  check "$name: in the window's own picture its corner is clear (${alpha_corner:-none}; inside ${alpha_inside:-none})" \
    eval '[[ "${alpha_corner:-}" == *" 0" && "${alpha_inside:-}" == *" 255" ]]'
  if [[ -n "$shots" ]]; then
    mkdir -p "$shots"
    convert "$work/screen.png" -crop "640x600+$wx+$wy" +repage "$shots/plasma_main_$lang.png"
  fi

  # Setting opens the settings over the main window. The zone list face is at (118, 100),
  # 209 x 32: it drops below it; a row of its list other than the chosen one is white in its
  # margin, left of its text, at x 120. Escape closes the list, then the settings.
  row_at() { [[ "$(screen_pixel $((sx + 120)) $((sy + $1)))" == "255 255 255" ]]; }
  click_at $((wx + 574)) $((wy + 15))
  check "$name: Setting, clicked, opens the settings" eventually 5 shown "$settings"
  local settings_at
  settings_at=$(place_of "$settings")
  read -r sx sy sw sh <<<"$settings_at"
  echo "  main window at $wx,$wy; Setting at $sx,$sy; prompt at $px,$py (the compositor's choice)"
  check "$name: the settings open over the main window ($settings_at)" over_main "$settings_at"
  if [[ -n "$shots" && -n "$sx" ]]; then
    sleep 0.5
    grab_output "$shots/plasma_settings_$lang.png" "$sx" "$sy" "$sw" "$sh" || true
  fi
  click_at $((sx + 200)) $((sy + 116))
  check "$name: the zone list, clicked, drops below its face" eventually 3 row_at 150
  input key Escape
  sleep 0.5
  check "$name: Escape with the list open closes the list only" \
    eval 'shown "$settings" && ! row_at 150'
  input key Escape
  check "$name: Escape closes the settings" eventually 3 gone "$settings"
  click_at $((wx + 574)) $((wy + 15))
  eventually 5 shown "$settings" || true
  read -r sx sy _ _ <<<"$(place_of "$settings")"
  click_at $((sx + 250)) $((sy + 247))
  check "$name: the settings' OK, clicked, closes them" eventually 3 gone "$settings"

  # "?" opens the help; its ✕ closes it.
  click_at $((wx + 549)) $((wy + 15))
  check "$name: ?, clicked, opens the help" eventually 5 shown Help
  if shown Help; then
    local hx hy
    read -r hx hy _ _ <<<"$(place_of Help)"
    echo "  the help at $hx,$hy (the compositor's choice)"
    click_at $((hx + 564)) $((hy + 20))
    check "$name: the help's close button, clicked, closes it" eventually 3 gone Help
  fi

  # Return sends a frame, by the program's own account. KWin says nothing of when it shows a
  # picture: the program judges each step by when it left, and cuts a frame with a late one
  # (a busy machine); its window then asks for the key again, as a person would press it.
  # A tap on the surface first gives the main window the keys.
  click_at $((wx + 300)) $((wy + 20))
  local try sent=0 cut=0 ends
  frame_ends() { grep -c -E 'signal: frame (ended|cut)' "$work/app.log" || true; }
  for try in $(seq 1 "$frame_tries"); do
    ends=$(frame_ends)
    input key Return
    if ! eventually 10 eval '(($(frame_ends) > ends))'; then
      echo "  $name: Return, try $try: no frame began or ended"
      break
    fi
    if grep -E 'signal: frame (ended|cut)' "$work/app.log" | tail -n 1 | grep -q 'frame ended'; then
      sent=$((sent + 1))
      break
    fi
    cut=$((cut + 1))
    grep 'signal: frame cut' "$work/app.log" | tail -n 1 | sed "s/^.*signal: /  $name: /"
    sleep 1
  done
  echo "  $name: frames sent $sent, cut $cut"
  # What the program saw of its last frame: the compositor says nothing of when it shows one.
  grep -E 'signal: (the screen showed|[0-9]+ steps were handed)' "$work/app.log" | tail -n 1 |
    sed 's/^.*signal: /  program: /' || true
  check "$name: Return sends a whole frame within $frame_tries presses" test "$sent" = 1

  click_at $((wx + 625)) $((wy + 15))
  check "$name: the window's close button, clicked, ends the program" \
    eventually 5 not kill -0 "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null || true
}

stage native en QT_QPA_PLATFORM=wayland
check "KWin's Xwayland has a display" eventually 10 test -s "$runtime/display"
x_display=$(cat "$runtime/display" 2>/dev/null || true)
stage xwayland zh QT_QPA_PLATFORM=xcb DISPLAY="$x_display"
e2e_finish
