#!/usr/bin/env bash
# The core cross-built for 64-bit Windows, and its test binaries run under Wine. A Windows
# program cannot start the real chronyd the SNTP tests ask, so this starts them first, one on
# the true clock and one per faked offset, on 127.0.0.1 (Wine's sockets are the host's), and
# names their ports in VANTOREL_TEST_CHRONYD; the NTS tests' servers (true clock and one faked
# offset) in VANTOREL_TEST_NTS_CHRONYD and their authority in VANTOREL_TEST_NTS_AUTHORITY. Each
# is stopped by its PID at the end.
#   windows_tests.sh PROBE   (PROBE: the ntp_probe of the Linux build, to wait for them)
set -euo pipefail
cd "$(dirname "$0")/.."
probe=$1

export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$PWD/build/wine-prefix}
gnutls=$(bash scripts/windows_gnutls.sh | tail -n 1)
cmake --preset windows-core -DVANTOREL_GNUTLS_WINDOWS="$gnutls" >/dev/null
cmake --build --preset windows-core

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

faketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n 1)
servers=""
port=50123
for offset in 0 +2.5 -3.0; do
  preload=()
  [[ $offset != 0 ]] && preload=(env "LD_PRELOAD=$faketime" "FAKETIME=$offset")
  "${preload[@]}" chronyd -x -d -L 1 "port $port" 'bindaddress 127.0.0.1' 'allow 127.0.0.1' \
    'local stratum 10' 'cmdport 0' 'bindcmdaddress /' "pidfile $work/chronyd-$port.pid" \
    >"$work/chronyd-$port.log" 2>&1 &
  pids+=($!)
  if ! "$probe" 127.0.0.1 "$port" 5; then
    echo "chronyd on port $port (offset $offset) does not answer:" >&2
    cat "$work/chronyd-$port.log" >&2
    exit 1
  fi
  servers+="${servers:+,}$offset=$port"
  port=$((port + 1))
done
export VANTOREL_TEST_CHRONYD=$servers

# Authenticated time: chronyd as an NTS server too, with a certificate for the test's name and
# for 127.0.0.1 signed by an authority made here; the tests trust that authority alone.
(
  cd "$work"
  printf 'subjectAltName=DNS:ntp.vantorel.test,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n%s\n' \
    'extendedKeyUsage=serverAuth' >server.ext
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key \
    -out ca.pem -days 2 -subj '/CN=Vantorel test authority' \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key \
    -out server.csr -subj '/CN=ntp.vantorel.test'
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
    -days 2 -extfile server.ext
) >"$work/openssl.log" 2>&1 || {
  cat "$work/openssl.log" >&2
  exit 1
}
# As root chronyd would drop to its own user, who cannot read the private key here.
user=(-U)
[[ $(id -u) == 0 ]] && user=(-u root)
nts_servers=""
ke_port=50140
for offset in 0 +2.5; do
  preload=()
  [[ $offset != 0 ]] && preload=(env "LD_PRELOAD=$faketime" "FAKETIME=$offset")
  "${preload[@]}" chronyd "${user[@]}" -x -d -L 0 "port $port" 'bindaddress 127.0.0.1' \
    'allow 127.0.0.1' 'local stratum 10' 'cmdport 0' 'bindcmdaddress /' \
    "pidfile $work/chronyd-$port.pid" "ntsserverkey $work/server.key" \
    "ntsservercert $work/server.pem" "ntsport $ke_port" 'ntsprocesses 0' \
    >"$work/chronyd-$port.log" 2>&1 &
  pids+=($!)
  if ! "$probe" 127.0.0.1 "$port" 5 || ! timeout 5 bash -c \
    "until (exec 3<>/dev/tcp/127.0.0.1/$ke_port) 2>/dev/null; do sleep 0.05; done"; then
    echo "the NTS chronyd on ports $port/$ke_port (offset $offset) does not serve:" >&2
    cat "$work/chronyd-$port.log" >&2
    exit 1
  fi
  nts_servers+="${nts_servers:+,}$offset=$port/$ke_port"
  port=$((port + 1))
  ke_port=$((ke_port + 1))
done
export VANTOREL_TEST_NTS_CHRONYD=$nts_servers
# Wine reads the host's files through its drive Z:.
export VANTOREL_TEST_NTS_AUTHORITY=Z:$work/ca.pem
# One binary at a time: the network tests measure offsets to a few milliseconds, and Wine's
# socket calls share one server process.
ctest --preset windows-core -j 1
