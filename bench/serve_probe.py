#!/usr/bin/env python3
"""Probes `zuzuviz serve` as a slow or careless client would, and times it.

  serve_probe.py --tool zuzuviz --work DIR [--slow 50] [--line-every 4]
                 [--hold 20]

Starts `zuzuviz serve` on a small picture and measures:
  - while SLOW connections each send one header line every LINE_EVERY
    seconds for HOLD seconds, how long a normal request takes (asked every
    half second; more than 5 s counts as not answered);
  - how soon a POST declaring a Content-Length of 10^12, and a POST without
    Content-Length, are answered (neither sends a body);
  - the answers to two Host headers, to media types in capitals and with a
    suffix, and the message about levels out of order;
  - after SIGTERM with a keep-alive connection open: whether a request on it
    is still answered, and how long the process takes to end (also with the
    connection left idle).
A probe, not a test: it prints what it saw.
"""
import argparse
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import zlib


def tiny_png(path):
    rows = b"".join(b"\x00" + bytes((60 + x * 5 + y) % 256 for x in range(3 * 32)) for y in range(24))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 24, 8, 2, 0, 0, 0)) +
                   chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Server:
    def __init__(self, tool, picture):
        self.process = subprocess.Popen([tool, "serve", "--port", "0", picture], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        printed = ""
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise SystemExit("serve ended: " + printed)
            printed += line
            found = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", printed)
            if found:
                self.port = int(found.group(1))
                self.token = found.group(2)
                return

    def request(self, method, path, headers=None, body=b"", host=True, timeout=5.0, sock=None):
        """Sends one request; returns (status, body, seconds) or (None, reason, seconds)."""
        lines = ["%s %s HTTP/1.1" % (method, path)]
        if host:
            lines.append("Host: 127.0.0.1:%d" % self.port)
        lines.append("X-Zuzuviz-Token: " + self.token)
        for name, value in (headers or []):
            lines.append("%s: %s" % (name, value))
        data = ("\r\n".join(lines) + "\r\n\r\n").encode() + body
        started = time.monotonic()
        own = sock is None
        try:
            if own:
                sock = socket.create_connection(("127.0.0.1", self.port), timeout=timeout)
            sock.settimeout(timeout)
            sock.sendall(data)
            answer = read_response(sock)
        except (OSError, ValueError) as error:
            return None, str(error) or type(error).__name__, time.monotonic() - started
        finally:
            if own and sock is not None:
                sock.close()
        status, text = answer
        return status, text, time.monotonic() - started


def read_response(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            raise ValueError("closed without an answer")
        data += chunk
    head, body = data.split(b"\r\n\r\n", 1)
    status = int(head.split(b" ")[1])
    length = re.search(rb"(?i)\r\ncontent-length: *(\d+)", head)
    want = int(length.group(1)) if length else 0
    while len(body) < want:
        chunk = sock.recv(65536)
        if not chunk:
            break
        body += chunk
    return status, body[:want].decode("utf-8", "replace")


def slow_clients(server, count, line_every, hold):
    stop = time.monotonic() + hold
    held = []
    for _ in range(count):
        try:
            held.append(socket.create_connection(("127.0.0.1", server.port), timeout=2))
        except OSError:
            break
    for sock in held:
        try:
            sock.sendall(b"GET /api/files HTTP/1.1\r\n")
        except OSError:
            pass

    def trickle():
        while time.monotonic() < stop:
            time.sleep(line_every)
            for sock in held:
                try:
                    sock.sendall(b"X-Slow: 1\r\n")
                except OSError:
                    pass

    thread = threading.Thread(target=trickle)
    thread.start()
    time.sleep(0.5)
    times = []
    unanswered = 0
    while time.monotonic() < stop - 1:
        status, _, seconds = server.request("GET", "/api/files")
        if status != 200:
            unanswered += 1
        else:
            times.append(seconds)
        time.sleep(0.5)
    thread.join()
    for sock in held:
        sock.close()
    return len(held), times, unanswered


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--slow", type=int, default=50)
    parser.add_argument("--line-every", type=float, default=4.0)
    parser.add_argument("--hold", type=float, default=20.0)
    arguments = parser.parse_args()
    os.makedirs(arguments.work, exist_ok=True)
    picture = os.path.join(arguments.work, "probe.png")
    tiny_png(picture)
    server = Server(arguments.tool, picture)
    json_type = [("Content-Type", "application/json")]
    preview = "/api/files/0/preview"
    try:
        held, times, unanswered = slow_clients(server, arguments.slow, arguments.line_every, arguments.hold)
        print("slow clients: %d held; normal requests answered %d (slowest %.3f s), not answered within 5 s %d" %
              (held, len(times), max(times, default=0.0), unanswered))

        status, _, seconds = server.request("POST", preview, json_type + [("Content-Length", "1000000000000")],
                                            timeout=30)
        print("Content-Length 10^12: %s after %.3f s" % (status, seconds))
        status, _, seconds = server.request("POST", preview, json_type, timeout=30)
        print("POST without Content-Length: %s after %.3f s" % (status, seconds))
        status, text, _ = server.request("GET", "/api/files", [("Host", "attacker.example")])
        print("two Host headers: %s %s" % (status, text[:80]))
        for media in ("APPLICATION/JSON", "application/json; charset=utf-8", "application/jsonx", "application/json-seq"):
            status, text, _ = server.request("POST", preview, [("Content-Type", media), ("Content-Length", "2")],
                                             b"{}")
            print("Content-Type %s: %s" % (media, status))
        body = b'{"levels": {"red": {"black": 200, "white": 100}}}'
        status, text, _ = server.request("POST", preview, json_type + [("Content-Length", str(len(body)))], body)
        print("levels out of order: %s %s" % (status, text))

        kept = socket.create_connection(("127.0.0.1", server.port), timeout=5)
        status, _, _ = server.request("GET", "/api/files", sock=kept)
        signalled = time.monotonic()
        server.process.send_signal(signal.SIGTERM)
        time.sleep(0.05)
        status, text, _ = server.request("GET", "/api/files", sock=kept, timeout=3)
        server.process.wait(timeout=30)
        print("after SIGTERM: a request on an open connection got %s; the process ended after %.3f s" %
              (status if status else "no answer (%s)" % text, time.monotonic() - signalled))
        kept.close()
    finally:
        if server.process.poll() is None:
            server.process.kill()

    # Again with the connection left idle: how long the process lingers.
    server = Server(arguments.tool, picture)
    try:
        kept = socket.create_connection(("127.0.0.1", server.port), timeout=5)
        server.request("GET", "/api/files", sock=kept)
        signalled = time.monotonic()
        server.process.send_signal(signal.SIGTERM)
        server.process.wait(timeout=30)
        print("after SIGTERM with an idle keep-alive connection: the process ended after %.3f s" %
              (time.monotonic() - signalled))
        kept.close()
    finally:
        if server.process.poll() is None:
            server.process.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
