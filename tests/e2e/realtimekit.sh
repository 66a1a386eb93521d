# RealtimeKit as a GNOME or KDE desktop runs it, for the end-to-end scripts and the benchmark:
# a system bus of the run's own (dbus-daemon with the config below, named by
# DBUS_SYSTEM_BUS_ADDRESS), polkitd, which RealtimeKit asks whether the user may have what it
# asks for, and rtkit-daemon, each started and stopped by its PID. The desktop's user is
# $rtkit_user. Needs $work (readable by that user); sourced as root.

rtkit_user=nobody
bus_pid=""
polkit_pid=""
rtkit_pid=""

rtkit_wait() {  # rtkit_wait SECONDS COMMAND...: the command succeeds within that time
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}
on_bus() {  # on_bus NAME: the name has an owner on the run's system bus
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# The system bus, as a distribution's: nothing may be called but what a service's own policy
# (in /usr/share/dbus-1/system.d) opens. No service directory: nothing is started on demand,
# every service is the run's own.
start_system_bus() {
  cat >"$work/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
</busconfig>
CONF
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus_socket"
  dbus-daemon --config-file="$work/system-bus.conf" --nofork --nopidfile >>"$work/bus.log" 2>&1 &
  bus_pid=$!
  rtkit_wait 10 on_bus org.freedesktop.DBus
}

# polkitd with rules of the run's own: the user may have the RealtimeKit actions named
# (acquire-real-time, acquire-high-priority), as a user in a desktop's active session may by
# RealtimeKit's own policy; the run has no session manager to say the session is active. The
# rules folder is bind-mounted over the system's in a mount namespace of polkitd's own.
start_polkit() {  # start_polkit ACTION...
  local rules="$work/polkit-rules" granted=""
  mkdir -p "$rules"
  local action
  for action in "$@"; do granted+="\"org.freedesktop.RealtimeKit1.$action\", "; done
  cat >"$rules/50-realtimekit.rules" <<RULES
polkit.addRule(function (action, subject) {
  if (subject.user == "$rtkit_user" && [$granted].indexOf(action.id) >= 0)
    return polkit.Result.YES;
});
RULES
  chmod -R a+rX "$rules"
  # unshare and the shell exec polkitd: one PID throughout.
  unshare --mount sh -c 'mount --bind "$1" /etc/polkit-1/rules.d && exec /usr/lib/polkit-1/polkitd --no-debug' \
    sh "$rules" >>"$work/polkit.log" 2>&1 &
  polkit_pid=$!
  rtkit_wait 20 on_bus org.freedesktop.PolicyKit1
}

# rtkit-daemon with its own defaults (chroot, dropped privileges, the canary watchdog) and any
# options given. It limits its own resources, file size 0 among them: its log goes through a
# pipe, as a write to a file would end it (SIGXFSZ).
start_rtkit() {  # start_rtkit [OPTION...]
  /usr/libexec/rtkit-daemon --stderr "$@" 2> >(exec cat >>"$work/rtkit.log") &
  rtkit_pid=$!
  rtkit_wait 10 on_bus org.freedesktop.RealtimeKit1
}

stop_pid() {  # stop_pid VARIABLE: the process whose PID it holds ended, and it emptied
  local pid=${!1}
  [[ -n "$pid" ]] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf -v "$1" '%s' ""
}
stop_realtimekit() {  # RealtimeKit and polkitd; the bus stays
  stop_pid rtkit_pid
  stop_pid polkit_pid
}
stop_system_bus() {
  stop_realtimekit
  stop_pid bus_pid
}
