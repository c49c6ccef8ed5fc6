#!/usr/bin/env python3
"""A local HTTPS server for the updater's tests.

Usage: https_server.py CERT KEY ROUTES

Listens on 127.0.0.1 on a port of the system's choice and prints that port as one line. Every request
reads ROUTES afresh (a JSON object from path to response), so a test changes the answers between
requests by rewriting the file. A response is an object with "status", and optionally "body" (a file
whose bytes are sent), "length" (false: no Content-Length, the body ends when the connection closes; a number: that
Content-Length, whatever the body's size),
"location" (a Location header), "chunk" (bytes per write, 1024 by default) and "pause" (seconds to wait
before each write, none by default: a trickling server). Unknown paths get 404.
Every request's path is appended to ROUTES + ".log". The server ends when its standard input closes, so
it never outlives the test that started it.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        with open(ROUTES + ".log", "a") as log:
            log.write(self.path + "\n")
        with open(ROUTES) as f:
            route = json.load(f).get(self.path, {"status": 404})
        body = b""
        if "body" in route:
            with open(route["body"], "rb") as f:
                body = f.read()
        self.send_response(route["status"])
        if "location" in route:
            self.send_header("Location", route["location"])
        length = route.get("length", True)
        if length is True:
            self.send_header("Content-Length", str(len(body)))
        elif length is not False:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        chunk = route.get("chunk", 1024)
        pause = route.get("pause", 0)
        for start in range(0, len(body), chunk):
            time.sleep(pause)
            self.wfile.write(body[start:start + chunk])
            self.wfile.flush()

    def log_message(self, *args):
        pass


def main():
    global ROUTES
    cert, key, ROUTES = sys.argv[1:4]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    os._exit(0)


main()
