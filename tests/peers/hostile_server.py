#!/usr/bin/env python3
"""Misbehaving servers for the tests of the remote fetchers' bounds, on 127.0.0.1.

    hostile_server.py MODE [LIFETIME_SECONDS]

prints the port it listens on as its first line and serves connections until the
lifetime (default 120 s) is over, then stops by itself. Modes:

    http-chunked     an HTTP 200 whose chunked body sends 64 KiB chunks forever
    http-close       an HTTP 200 without a length that sends forever until closed
    http-gzip-bomb   an HTTP 200, gzip-encoded, whose body inflates without end
    ssh-lines        endless text lines and never an SSH identification line
    ssh-trickle      an SSH identification, then one byte of a packet every 0.2 s
    ftp-silent       an FTP greeting, then silence; prints the commands it gets
"""
import socket
import sys
import threading
import time
import zlib

CHUNK = b"x" * 65536


def http_head(extra=b""):
    return b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + extra + b"\r\n"


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        part = conn.recv(4096)
        if not part:
            return False
        data += part
    return True


def serve_http_chunked(conn, deadline):
    if not read_request(conn):
        return
    conn.sendall(http_head(b"Transfer-Encoding: chunked\r\n"))
    frame = b"%x\r\n" % len(CHUNK) + CHUNK + b"\r\n"
    while time.time() < deadline:
        conn.sendall(frame)


def serve_http_close(conn, deadline):
    if not read_request(conn):
        return
    conn.sendall(http_head(b"Connection: close\r\n"))
    while time.time() < deadline:
        conn.sendall(CHUNK)


def serve_http_gzip_bomb(conn, deadline):
    if not read_request(conn):
        return
    conn.sendall(http_head(b"Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n"))
    packer = zlib.compressobj(9, zlib.DEFLATED, 16 + 15)
    zeros = bytes(1 << 20)
    while time.time() < deadline:
        piece = packer.compress(zeros) + packer.flush(zlib.Z_SYNC_FLUSH)
        conn.sendall(b"%x\r\n" % len(piece) + piece + b"\r\n")


def serve_ssh_lines(conn, deadline):
    number = 0
    while time.time() < deadline:
        conn.sendall(b"line %d of a preamble that never ends\r\n" % number)
        number += 1


def serve_ssh_trickle(conn, deadline):
    conn.sendall(b"SSH-2.0-Trickle\r\n")
    # A packet length of 1000 and then its bytes, one at a time.
    packet = (1000).to_bytes(4, "big") + bytes(1000)
    for byte in packet:
        if time.time() >= deadline:
            return
        conn.sendall(bytes([byte]))
        time.sleep(0.2)


def serve_ftp_silent(conn, deadline):
    conn.sendall(b"220 Silent test server\r\n")
    conn.settimeout(1)
    while time.time() < deadline:
        try:
            data = conn.recv(4096)
        except socket.timeout:
            continue
        if not data:
            return
        # What the client sent, for the test to see.
        sys.stdout.write(data.decode("latin-1"))
        sys.stdout.flush()


MODES = {
    "http-chunked": serve_http_chunked,
    "http-close": serve_http_close,
    "http-gzip-bomb": serve_http_gzip_bomb,
    "ssh-lines": serve_ssh_lines,
    "ssh-trickle": serve_ssh_trickle,
    "ftp-silent": serve_ftp_silent,
}


def handle(serve, conn, deadline):
    try:
        serve(conn, deadline)
    except OSError:
        pass  # the client went away, as it should
    finally:
        conn.close()


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in MODES:
        sys.stderr.write(__doc__)
        return 2
    serve = MODES[sys.argv[1]]
    lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 120.0
    deadline = time.time() + lifetime
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    listener.settimeout(0.5)
    print(listener.getsockname()[1], flush=True)
    while time.time() < deadline:
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        threading.Thread(target=handle, args=(serve, conn, deadline), daemon=True).start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
