#!/usr/bin/env python3
"""Forwards connections to 127.0.0.1 on to an X server's local socket, as ssh does for a remote display,
so that clients reach the server as over the network. Prints the display number it answers as, then
serves until it is killed.

Usage: x-over-tcp.py SERVER_NUMBER
"""
import socket
import sys
import threading


def pump(source, sink):
    try:
        while data := source.recv(1 << 16):
            sink.sendall(data)
    except OSError:
        pass
    for end in (source, sink):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def main():
    server = sys.argv[1]
    listener = socket.socket()
    for number in range(100, 1000):
        try:
            listener.bind(("127.0.0.1", 6000 + number))
            break
        except OSError:
            continue
    else:
        sys.exit("x-over-tcp: no free display number")
    listener.listen()
    print(number, flush=True)
    while True:
        client, _ = listener.accept()
        local = socket.socket(socket.AF_UNIX)
        local.connect(f"/tmp/.X11-unix/X{server}")
        for source, sink in ((client, local), (local, client)):
            threading.Thread(target=pump, args=(source, sink), daemon=True).start()


main()
