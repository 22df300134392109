#!/usr/bin/python3
# Scripted HTTP peers for the answers real servers never send: bad lengths, chunk lines and
# status lines, a reset in the middle of a body. Each scenario listens on a port of its own
# on 127.0.0.1; the ports go to the file named by the first argument as NAME=PORT lines.
# Every connection reads one request, gets its answer and is closed.
import socket
import struct
import sys

import scripted_peers

HEAD = b"HTTP/1.1 200 OK\r\n"


def read_request(conn):
    """The request line and headers, at most 64 KiB of them."""
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 65536:
        part = conn.recv(4096)
        if not part:
            break
        data += part
    return data


def reset(conn):
    """Closes with a reset instead of an orderly end."""
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


ANSWERS = {
    "LENGTH_HUGE": HEAD + b"Content-Length: 99999999999\r\n\r\nabc",
    "LENGTH_32_BITS": HEAD + b"Content-Length: 2147483648\r\n\r\nabc",
    "CHUNK_HUGE": HEAD + b"Transfer-Encoding: chunked\r\n\r\n80000000\r\nabc",
    "CHUNK_NO_DIGIT": HEAD + b"Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\n",
    "CHUNK_FIVE": HEAD + b"Transfer-Encoding: Chunked\r\n\r\n5;note=x\r\nhello\r\n0\r\n\r\n",
    "STATUS_NO_BLANK": b"HTTP/1.1\r\nContent-Length: 2\r\n\r\nok",
    "STATUS_HUGE": b"HTTP/1.1 4294967496 OK\r\nContent-Length: 2\r\n\r\nok",
    "HEADERS": HEAD + b"Content-Length: 2\r\nX-Twice: one\r\nx-twice:  two \r\nno colon here\r\n"
                      b": empty name\r\nContent-Type: Text/HTML; Charset=\"UTF-8\"\r\n\r\nok",
}


def answer(name):
    def handler(conn):
        read_request(conn)
        conn.sendall(ANSWERS[name])
    return handler


def reset_mid_body(conn):
    read_request(conn)
    conn.sendall(HEAD + b"Content-Length: 100\r\n\r\n0123456789")
    reset(conn)


def root_redirect(conn):
    """"/" and "/x" lead to next.html beside them; next.html names the path it was asked for."""
    request = read_request(conn)
    path = request.split(b" ")[1] if request.count(b" ") >= 2 else b"?"
    if path.endswith(b"next.html"):
        conn.sendall(HEAD + b"Content-Length: %d\r\n\r\n" % len(path) + path)
    else:
        conn.sendall(b"HTTP/1.1 302 Found\r\nLocation: next.html\r\nContent-Length: 0\r\n\r\n")


def chunked_redirect(conn):
    """A chunked redirect to an answer framed by its length."""
    request = read_request(conn)
    if request.startswith(b"GET /end "):
        conn.sendall(HEAD + b"Content-Length: 3\r\n\r\nend")
    else:
        conn.sendall(b"HTTP/1.1 302 Found\r\nLocation: /end\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")


scenarios = {name: answer(name) for name in ANSWERS}
scenarios["RESET_MID_BODY"] = reset_mid_body
scenarios["ROOT_REDIRECT"] = root_redirect
scenarios["CHUNKED_REDIRECT"] = chunked_redirect
scripted_peers.run(sys.argv[1], scenarios)
