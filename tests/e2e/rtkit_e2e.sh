#!/usr/bin/env bash
# The program as an ordinary user on a desktop with RealtimeKit (realtimekit.sh: a system bus,
# polkitd and rtkit-daemon of the run's own): Return's frame goes out while the signal's threads
# hold what RealtimeKit granted, seen from the kernel's side (/proc/PID/task/*/stat, chrt) and
# in the program's and RealtimeKit's own logs. Three desktops: none running RealtimeKit, one
# granting real-time (within bounds below its defaults, which the program must read), one
# granting only a raised nice level.
#   rtkit_e2e.sh PROGRAM NTP_PROBE VIRTUAL_WATCH
set -euo pipefail

program=$1
probe=$2
watch=$3
E2E_NEEDS_ROOT="for port 123, the system's services and the program as an ordinary user"
E2E_TOOLS="chronyd dbus-daemon dbus-send setpriv chrt /usr/libexec/rtkit-daemon /usr/lib/polkit-1/polkitd"
E2E_XVFB_ARGS="-ac" # the ordinary user's program reaches the X server
source "$(dirname "$0")/common.sh"
e2e_enter_x "$@"
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/realtimekit.sh"
export TZ=Asia/Kolkata # the computer's own zone, apart from the zone shown
chmod 755 "$work"

# The program as the desktop's user, in a folder of its own that the user owns.
start_program() {
  launches=$((launches + 1))
  app="$work/app$launches"
  mkdir -p "$app"
  cp "$program" "$app/vantorel"
  printf '%b' "$1" >"$app/Setting.ini"
  chown -R "$rtkit_user:" "$app"
  : >"$work/app.log"
  setpriv --reuid="$rtkit_user" --regid="$(id -gn "$rtkit_user")" --clear-groups \
    env HOME="$app" "$app/vantorel" 2>>"$work/app.log" &
  app_pid=$!
}

# Every thread of the program that runs other than ordinarily, as "TID POLICY PRIORITY NICE"
# (the kernel's numbers: policy 2 is SCHED_RR), a line each time it is seen, until killed. A
# look every 20 ms, with no process started for it: the frame goes out beside it.
mkfifo "$work/never"
sample_threads() {  # sample_threads PID FILE
  local never stat fields task
  exec {never}<>"$work/never"
  while :; do
    for task in /proc/"$1"/task/*; do
      read -r stat <"$task/stat" 2>/dev/null || continue
      # After the name: state is field 0, nice 16, the real-time priority 37, the policy 38.
      read -ra fields <<<"${stat##*") "}"
      if [[ ${fields[38]} != 0 || ${fields[16]} != 0 ]]; then
        echo "${task##*/} ${fields[38]} ${fields[37]} ${fields[16]}"
      fi
    done >>"$2"
    read -r -t 0.02 -u "$never" || true
  done
}
# Every thread of the program back to ordinary scheduling at nice 0, by chrt and the kernel.
all_ordinary() {
  local task
  for task in /proc/"$app_pid"/task/*; do
    chrt -p "${task##*/}" 2>/dev/null | grep -q 'policy: SCHED_OTHER' || return 1
    [[ $(awk '{ sub(/.*\) /, ""); print $17 }' "$task/stat") == 0 ]] || return 1
  done
}

settings="[Vantorel]\nbWelcomeScreen=0\nbDefualtServers=0\nstrServers=$SERVERS\nnSelTimeZoneIndex=56\nbDST=0\n"
# One desktop: the program started, calibrated, Return's frame read while its threads are
# watched. Leaves the threads seen in $work/threads-NAME.txt.
frame_on() {  # frame_on NAME
  local name=$1 status=0 line sampler
  launch "$settings"
  check "$name: calibrated" wait_calibrated
  samples="$work/threads-$name.txt"
  : >"$samples"
  sample_threads "$app_pid" "$samples" &
  sampler=$!
  read_frame Return || status=$?
  kill "$sampler"
  wait "$sampler" 2>/dev/null || true
  line=$(grep '^frame 1 ' "$work/watch.out" || true)
  check "$name: Return's frame decodes" test "$status" = 0 -a -n "$line"
  [[ -n "$line" ]] && check "$name: it holds the zone's time of its step 41" \
    test "$(cut -d' ' -f3,4 <<<"$line")" = "$(expected "$line" $((8 * 3600)))"
  edges_late "$work/watch.out"
  grep -h 'signal: the\|signal: no' "$work/app.log" | sed 's/^/  program: /' || true
  sort -u "$samples" | awk -v main="$app_pid" '{
    printf "  seen: %s thread %s, policy %s, real-time priority %s, nice %s\n",
      ($1 == main ? "main" : "other"), $1, $2, $3, $4 }'
}
seen() {  # seen main|other POLICY PRIORITY NICE: a thread of that kind was seen so
  awk -v main="$app_pid" -v kind="$1" -v want="$2 $3 $4" \
    '(kind == "main") == ($1 == main) && $2 " " $3 " " $4 == want { found = 1 }
     END { exit !found }' "$samples"
}
seen_only() {  # seen_only POLICY PRIORITY NICE: no thread was seen otherwise
  awk -v want="$1 $2 $3" '$2 " " $3 " " $4 != want { bad = 1 } END { exit bad }' "$samples"
}

start_chronyd
check "the system bus starts" start_system_bus

# 1. A desktop without RealtimeKit: a system bus and no one on it to ask.
frame_on none
check "none: the program says nothing was granted, and why" \
  grep -q "signal: no raised priority .*RealtimeKit: .*org.freedesktop.RealtimeKit1" "$work/app.log"
check "none: no thread of it ran other than ordinarily" test ! -s "$samples"
check "none: the program closes" quit_app

# 2. Real-time, within bounds of this desktop's own: priority up to 5, RLIMIT_RTTIME up to 100 ms.
check "real-time: polkitd starts, granting real-time and a raised priority" \
  start_polkit acquire-real-time acquire-high-priority
check "real-time: RealtimeKit starts" start_rtkit --max-realtime-priority=5 --rttime-usec-max=100000
frame_on real-time
check "real-time: the program says RealtimeKit gave it real-time priority 5, RLIMIT_RTTIME 100 ms" \
  grep -q "signal: the signal's threads run at real-time priority 5 from RealtimeKit (RLIMIT_RTTIME 100 ms)" \
  "$work/app.log"
limit=$(awk '/^Max realtime timeout/ { print $4, $5 }' "/proc/$app_pid/limits")
check "real-time: the process's RLIMIT_RTTIME is 100 ms, soft and hard ($limit)" \
  test "$limit" = "100000 100000"
check "real-time: while the frame went out, the main thread ran SCHED_RR at 5" seen main 2 5 0
check "real-time: so did the signal's worker thread" seen other 2 5 0
check "real-time: no thread ran otherwise" seen_only 2 5 0
check "real-time: RealtimeKit says it made the main thread real-time at 5" \
  grep -q "made thread $app_pid of process $app_pid owned by '[^']*' RT at priority 5" "$work/rtkit.log"
check "real-time: after the frame every thread is back to ordinary scheduling" eventually 5 all_ordinary
check "real-time: the program closes" quit_app
stop_realtimekit

# 3. No real-time for the user, only a raised nice level, down to -10 here.
check "nice: polkitd starts again, granting only a raised priority" start_polkit acquire-high-priority
check "nice: RealtimeKit starts again" start_rtkit --min-nice-level=-10
frame_on nice
check "nice: the program says RealtimeKit gave it nice -10, real-time refused" \
  grep -q "signal: the signal's threads run at a raised priority (nice -10 from RealtimeKit; real-time: [^)]" \
  "$work/app.log"
check "nice: while the frame went out, the main thread ran at nice -10" seen main 0 0 -10
check "nice: so did the signal's worker thread" seen other 0 0 -10
check "nice: no thread ran otherwise" seen_only 0 0 -10
check "nice: after the frame every thread is back to nice 0" eventually 5 all_ordinary
check "nice: the program closes" quit_app

stop_system_bus
stop_chronyd
e2e_finish
