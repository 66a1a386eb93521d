#!/usr/bin/env bash
# Authenticated time end to end: twelve chronyd NTS servers (a certificate authority made
# here, trusted through the system's store as an administrator would add it; names from the
# hosts file), each naming in its key exchange a time address where ntp_forger.py sits in the
# way and adds an hour to every reply. Plain SNTP calibrates to the forged hour; NTS refuses
# every forged reply and the run fails, the watch getting the computer's own time; with the
# forger relaying honestly NTS calibrates, the window says authenticated, and a second start
# spends the kept cookies with no key exchange; a damaged state file costs key exchanges only.
#   nts_e2e.sh PROGRAM NTP_PROBE VIRTUAL_WATCH [SHOTS]
# Exits 77 (skipped) where it cannot run: no root, or no X tools.
set -euo pipefail

program=$1
probe=$2
watch=$3
shots=${4:-}
E2E_NEEDS_ROOT="for port 123 and a mount namespace for the hosts file and the trust store"
E2E_TOOLS="chronyd openssl python3 unshare"
source "$(dirname "$0")/common.sh"
# Inside the test's network namespace, a mount namespace too: the hosts file and the system's
# trust store are replaced for this run only.
if [[ -n "${VANTOREL_E2E_IN_X:-}" && -z "${NTS_E2E_OWN_MOUNTS:-}" ]]; then
  export NTS_E2E_OWN_MOUNTS=1
  exec unshare --mount --propagation private bash "$0" "$@"
fi
e2e_enter_x "$@"
source "$(dirname "$0")/program.sh"
forger=$(dirname "$0")/ntp_forger.py
trust_store=/etc/ssl/certs/ca-certificates.crt

# --- The servers' names, certificates and the trust in them.
names=()
hosts="127.0.0.1 localhost\n"
san="basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName="
for n in $(seq 1 12); do
  names+=("time$n.vantorel.test")
  hosts+="127.0.0.$n time$n.vantorel.test\n"
  san+="DNS:time$n.vantorel.test,IP:127.0.0.$n,"
done
printf '%b' "$hosts" >"$work/hosts"
printf '%b\n' "${san%,}" >"$work/server.ext"
(
  cd "$work"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key \
    -out ca.pem -days 2 -subj '/CN=Vantorel test authority' \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign &&
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key \
      -out server.csr -subj '/CN=time1.vantorel.test' &&
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
      -days 2 -extfile server.ext
) >"$work/openssl.log" 2>&1 || { cat "$work/openssl.log"; echo "FAILED: certificates"; exit 1; }
[[ -e $trust_store ]] || { mkdir -p "$(dirname "$trust_store")"; touch "$trust_store"; }
cp "$work/ca.pem" "$work/trust.pem"
mount --bind "$work/trust.pem" "$trust_store"
touch /etc/hosts
mount --bind "$work/hosts" /etc/hosts

# --- chronyd n: NTS on 127.0.0.n (key exchange on 4460, time on 123); its key exchange
# sends the client to 127.0.1.n, the forger's address.
start_nts_servers() {
  local n
  for n in $(seq 1 12); do
    chronyd -x -d -L 1 -u root 'port 123' "bindaddress 127.0.0.$n" 'allow 127.0.0.0/8' \
      'local stratum 10' 'cmdport 0' 'bindcmdaddress /' "pidfile $work/chronyd$n.pid" \
      "ntsserverkey $work/server.key" "ntsservercert $work/server.pem" 'ntsport 4460' \
      "ntsntpserver 127.0.1.$n" 'ntsprocesses 0' >>"$work/chronyd.log" 2>&1 &
    chrony_pids+=($!)
  done
  for n in $(seq 1 12); do
    "$probe" "127.0.0.$n" 123 5
    eventually 5 bash -c "exec 3<>/dev/tcp/127.0.0.$n/4460" 2>/dev/null
  done
}

forger_pid=""
start_forger() {  # start_forger [--forge SECONDS]
  local pairs=() n
  for n in $(seq 1 12); do pairs+=("127.0.1.$n:123=127.0.0.$n:123"); done
  : >"$work/forger.out"
  python3 -u "$forger" "$@" "${pairs[@]}" >>"$work/forger.out" 2>&1 &
  forger_pid=$!
  eventually 5 grep -q '^ready' "$work/forger.out"
}
stop_forger() {
  kill "$forger_pid" 2>/dev/null || true
  wait "$forger_pid" 2>/dev/null || true
}

# The log of the current start only.
mark=0
since_start() { tail -n +$((mark + 1)) "$work/app.log"; }
lines_of() { since_start | grep -c -- "$1" || true; }
# launch_nts SETTINGS [STATE_FILE]: a start with that Setting.ini (and that state file kept
# from an earlier one beside it), timed from its start to the calibrated window.
launch_nts() {
  touch "$work/app.log"
  mark=$(wc -l <"$work/app.log")
  local next="$work/app$((launches + 1))"
  mkdir -p "$next"
  [[ -n "${2:-}" ]] && cp "$2" "$next/nts-state.txt"
  started=$SECONDS
  launch "$1"
}
# The label's ring round its dot, there only when authenticated: teal, else the dark label.
is_authenticated_ring() {
  window_origin
  read -r r g b < <(pixel $((wx + 338 + 8)) $((wy + 59)))
  ((g > 150 && r < 150))
}
# send_check ZONE_SECONDS FLAG WHAT: a frame sent by Return, read, and its time checked.
send_check() {
  local status=0 line
  read_frame Return || status=$?
  line=$(grep '^frame 1 ' "$work/watch.out" || true)
  check "$3: the watch reads the frame" test "$status" = 0 -a -n "$line"
  [[ -n "$line" ]] || return 0
  echo "  read: $line"
  check "$3: the frame's time" test "$(cut -d' ' -f3,4 <<<"$line")" = "$(expected "$line" "$1")"
  check "$3: flag $2" test "$(cut -d' ' -f6 <<<"$line")" = "$2"
}

start_nts_servers
export TZ=Asia/Kolkata
zone=$((8 * 3600))  # nSelTimeZoneIndex=56, UTC+8
settings="[Vantorel]\nbWelcomeScreen=0\nbDefualtServers=0\nnSelTimeZoneIndex=56\nbDST=0\n"
forger_list=$(seq -f '127.0.1.%g' 1 12 | paste -sd ';')
nts_list=$(printf '%s;' "${names[@]}")
nts_list=${nts_list%;}

# 1. Plain SNTP through the forger: the forged hour is taken, as any plain client takes it.
start_forger --forge 3600
launch_nts "${settings}strServers=$forger_list\n"
check "plain: calibrated" wait_calibrated
since_start | grep 'calibrated:' | sed 's/^/  /'
check "plain: no key exchange with an address that offers none, and plain time instead" \
  test "$(lines_of 'asked without NTS for now')" = 12
check "plain: the forged hour is taken, not authenticated" \
  eval "since_start | grep -q 'calibrated: +3[56][0-9]\{5\}\.[0-9]* ms.*not authenticated'"
check "plain: the label does not say authenticated" not is_authenticated_ring
send_check $((zone + 3600)) 0 "plain: the watch is set an hour wrong"
check "plain: the program closes" quit_app

# 2. NTS through the forger: every forged reply refused, the run fails, the prompt's OK runs
# the computer's own clock, and the watch never gets the forged hour.
forger_mark=$(wc -l <"$work/forger.out")
launch_nts "${settings}strServers=$nts_list\n"
prompt=$(find_window '^Prompt$' 60)
echo "  NTS through the forger: $((SECONDS - started)) s to the prompt, $(lines_of 'a reply refused') replies refused, $(lines_of 'key exchange with time') key exchanges"
check "forged NTS: the run fails and asks" test -n "$prompt"
check "forged NTS: the forged replies are refused, said in the log" \
  test "$(lines_of 'a reply refused (reply not authenticated)')" -gt 0
check "forged NTS: no offset taken" test "$(lines_of 'calibrated:')" = 0
check "forged NTS: no time without NTS asked" \
  test "$(tail -n +$((forger_mark + 1)) "$work/forger.out" | grep -c '^forged 48 bytes')" = 0
since_start | grep 'server time1\.' | sed 's/^/  /'
if [[ -n "$prompt" ]]; then
  eval "$(xdotool getwindowgeometry --shell "$prompt")"
  xdotool mousemove $((X + 281)) $((Y + 240)) click 1
  check "forged NTS: the computer's own clock runs" eventually 5 weekday_shown
  send_check local 1 "forged NTS: the watch gets the computer's time, not the forged one"
fi
check "forged NTS: the program closes" quit_app
stop_forger

# 3. NTS with the forger relaying honestly: authenticated, shown, the watch set right.
start_forger
launch_nts "${settings}strServers=$nts_list\n"
check "NTS: calibrated" wait_calibrated
first_time=$((SECONDS - started))
first_exchanges=$(lines_of 'nts: key exchange with time.* cookies')
since_start | grep -E 'nts: key exchange with time1\.|server time1\.|calibrated:' | sed 's/^/  /'
check "NTS: a key exchange per name" test "$first_exchanges" = 12
check "NTS: calibrated, authenticated" eval "since_start | grep -q 'calibrated:.*, authenticated'"
check "NTS: each server's line says authenticated" \
  test "$(lines_of 'server time.*offsets, authenticated')" -gt 0 -a \
  "$(lines_of 'server time.*offsets, not authenticated')" = 0
check "NTS: the label says authenticated" is_authenticated_ring
[[ -z "$shots" ]] || { mkdir -p "$shots" && window_origin && grab_screen "$shots/nts_en.png" "640x600+$wx+$wy"; }
send_check "$zone" 0 "NTS: the watch is set right"
state=$app/nts-state.txt
check "NTS: keys and cookies kept beside the settings, not in them" \
  eval "grep -q '^assoc time1.vantorel.test ' '$state' && ! grep -qi 'cookie\|assoc' '$app/Setting.ini'"
check "NTS: the program closes" quit_app

# 4. A second start, in Chinese, with the kept cookies: no key exchange at all.
launch_nts "${settings}nSelLanguageIndex=1\nstrServers=$nts_list\n" "$state"
check "kept cookies: calibrated" wait_calibrated
second_time=$((SECONDS - started))
check "kept cookies: no key exchange" test "$(lines_of 'nts: key exchange')" = 0
check "kept cookies: authenticated, shown in Chinese" is_authenticated_ring
[[ -z "$shots" ]] || { window_origin && grab_screen "$shots/nts_zh.png" "640x600+$wx+$wy"; }
check "kept cookies: the program closes" quit_app
echo "  first start: $first_exchanges key exchanges, calibrated in $first_time s;" \
  "second start with kept cookies: 0 key exchanges, calibrated in $second_time s"

# 5. A damaged state file: new key exchanges, never plain time, never a crash.
damaged="$work/damaged-state.txt"
sed '2s/[0-9a-f]/x/' "$app/nts-state.txt" >"$damaged"
launch_nts "${settings}strServers=$nts_list\n" "$damaged"
check "damaged state: calibrated, authenticated" wait_calibrated
check "damaged state: a new key exchange per name" \
  test "$(lines_of 'nts: key exchange with time.* cookies')" = 12
check "damaged state: the program closes" quit_app

stop_forger
stop_chronyd
e2e_finish
