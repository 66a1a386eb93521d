#!/usr/bin/env python3
"""An on-path forger for NTP: relays each datagram between the clients of LISTEN addresses and
the server at the matching UPSTREAM address, and with --forge adds SECONDS to the receive and
transmit timestamps of every reply, as a router in the way could. It leaves the originate
timestamp alone, so a plain client cannot tell.

    ntp_forger.py [--forge SECONDS] LISTEN=UPSTREAM ... (each ADDRESS:PORT)

Prints "ready" once every address is bound, and a line per reply relayed."""

import select
import socket
import struct
import sys


def address(text):
    host, port = text.rsplit(":", 1)
    return host, int(port)


def forge(reply, seconds):
    if len(reply) < 48:
        return reply
    data = bytearray(reply)
    for at in (32, 40):  # receive, transmit: their whole seconds
        (value,) = struct.unpack_from("!I", data, at)
        struct.pack_into("!I", data, at, (value + seconds) & 0xFFFFFFFF)
    return bytes(data)


def main(argv):
    seconds = 0
    if argv[:1] == ["--forge"]:
        seconds = int(argv[1])
        argv = argv[2:]
    listeners = {}
    for pair in argv:
        listen, upstream = pair.split("=")
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(address(listen))
        listeners[sock] = address(upstream)
    relays = {}  # upstream socket -> (listener, client)
    by_client = {}  # (listener, client) -> upstream socket
    print("ready", flush=True)
    while True:
        readable, _, _ = select.select(list(listeners) + list(relays), [], [])
        for sock in readable:
            data, peer = sock.recvfrom(4096)
            if sock in listeners:
                key = (sock, peer)
                relay = by_client.get(key)
                if relay is None:
                    relay = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    relay.connect(listeners[sock])
                    by_client[key] = relay
                    relays[relay] = key
                relay.send(data)
            else:
                listener, client = relays[sock]
                if seconds:
                    data = forge(data, seconds)
                listener.sendto(data, client)
                what = "forged" if seconds else "relayed"
                print(f"{what} {len(data)} bytes to {client[0]}", flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
