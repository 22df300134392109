#!/usr/bin/python3
# Scripted HTTP peers for the answers real servers never send: bad lengths, chunk lines and
# status lines, a reset in the middle of a body. Each scenario listens on a port of its own
# on 127.0.0.1; the ports go to the file named by the first argument as NAME=PORT lines.
# Every connection reads one request, gets its answer and is closed.
import socket
import struct
import sys
import time
import urllib.parse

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
    # 65 bytes labelled UTF-16: 32 units and one byte that belongs to no unit.
    "UTF16_ODD": HEAD + b"Content-Type: text/plain; charset=utf-16le\r\nContent-Length: 65\r\n\r\n"
    + b"a\0" * 32 + b"b",
    "LENGTH_HUGE": HEAD + b"Content-Length: 99999999999\r\n\r\nabc",
    "LENGTH_32_BITS": HEAD + b"Content-Length: 2147483648\r\n\r\nabc",
    "CHUNK_HUGE": HEAD + b"Transfer-Encoding: chunked\r\n\r\n80000000\r\nabc",
    "CHUNK_NO_DIGIT": HEAD + b"Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\n",
    "CHUNK_FIVE": HEAD + b"Transfer-Encoding: Chunked\r\n\r\n5;note=x\r\nhello\r\n0\r\n\r\n",
    "STATUS_NO_BLANK": b"HTTP/1.1\r\nContent-Length: 2\r\n\r\nok",
    "STATUS_HUGE": b"HTTP/1.1 4294967496 OK\r\nContent-Length: 2\r\n\r\nok",
    "HEADERS": HEAD + b"Content-Length: 2\r\nX-Twice: one\r\nx-twice:  two \r\nno colon here\r\n"
                      b": empty name\r\nContent-Type: Text/HTML; Charset=\"UTF-8\"\r\n\r\nok",
    # Bounds of a line (8 KiB) and of the header block (64 KiB, 100 lines).
    "LINE_8K": HEAD + b"X-Long: " + b"a" * (8192 - 8) + b"\r\nContent-Length: 2\r\n\r\nok",
    "LINE_TOO_LONG": HEAD + b"X-Long: " + b"a" * (8192 - 7) + b"\r\nContent-Length: 2\r\n\r\nok",
    "STATUS_ENDLESS": b"HTTP/1.1 200 " + b"a" * 200000,
    "LINES_100": HEAD + b"".join(b"X-%d: v\r\n" % i for i in range(99)) + b"Content-Length: 2\r\n\r\nok",
    "LINES_101": HEAD + b"".join(b"X-%d: v\r\n" % i for i in range(100)) + b"Content-Length: 2\r\n\r\nok",
    "HEADERS_64K": HEAD + b"".join(b"X-%02d: " % i + b"v" * 1000 + b"\r\n" for i in range(66)) + b"\r\nok",
    # Content-Length is digits only, and one value.
    "LENGTH_NEGATIVE": HEAD + b"Content-Length: -1\r\n\r\nabc",
    "LENGTH_PLUS": HEAD + b"Content-Length: +3\r\n\r\nabc",
    "LENGTH_TRAILING": HEAD + b"Content-Length: 3abc\r\n\r\nabc",
    "LENGTH_LIST": HEAD + b"Content-Length: 3, 5\r\n\r\nabcde",
    "LENGTH_DIFFERING": HEAD + b"Content-Length: 3\r\nContent-Length: 5\r\n\r\nabcde",
    "LENGTH_REPEATED": HEAD + b"Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc",
    # Status lines.
    "STATUS_NOT_HTTP": b"x 200 OK\r\nContent-Length: 2\r\n\r\nok",
    "STATUS_HTTP2": b"HTTP/2 200 OK\r\nContent-Length: 2\r\n\r\nok",
    "STATUS_600": b"HTTP/1.1 600 OK\r\nContent-Length: 2\r\n\r\nok",
    "STATUS_099": b"HTTP/1.1 099 OK\r\nContent-Length: 2\r\n\r\nok",
    "STATUS_FOUR_DIGITS": b"HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nok",
    "STATUS_BARE": b"HTTP/1.0 200\r\nContent-Length: 2\r\n\r\nok",
    "INTERIM": b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\n"
               + HEAD + b"Content-Length: 2\r\n\r\nok",
    # Chunk framing and transfer codings.
    "CHUNK_SURPLUS": HEAD + b"Transfer-Encoding: chunked\r\n\r\n5\r\nhello0\r\n\r\n",
    "CODING_GZIP_CHUNKED": HEAD + b"Transfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
    "CODING_CHUNKED_GZIP": HEAD + b"Transfer-Encoding: chunked, gzip\r\n\r\n2\r\nok\r\n0\r\n\r\n",
    "CODING_SPLIT": HEAD + b"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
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


def reset_until_close(conn):
    """A body without length, cut by a reset."""
    read_request(conn)
    conn.sendall(HEAD + b"\r\npartial")
    time.sleep(0.3)
    reset(conn)


def trickle(conn):
    """A whole reply, one byte every 0.5 s: never idle for long, never done soon."""
    read_request(conn)
    for byte in HEAD + b"Content-Length: 20\r\n\r\n" + b"x" * 20:
        conn.sendall(bytes([byte]))
        time.sleep(0.5)


def echo_request(conn, request):
    """The request itself, its body included, as the answer's body."""
    head, _, body = request.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        part = conn.recv(4096)
        if not part:
            break
        body += part
    whole = head + b"\r\n\r\n" + body
    conn.sendall(HEAD + b"Content-Length: %d\r\n\r\n" % len(whole) + whole)


def redirector(conn):
    """/r/CODE/LOCATION answers CODE with the percent-decoded LOCATION; any other path echoes the request."""
    request = read_request(conn)
    target = request.split(b" ")[1] if request.count(b" ") >= 2 else b"/"
    if target.startswith(b"/r/"):
        code, _, location = target[3:].partition(b"/")
        conn.sendall(b"HTTP/1.1 %s Moved\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n"
                     % (code, urllib.parse.unquote_to_bytes(location)))
    else:
        echo_request(conn, request)


def bulk(conn):
    """For the benchmark: /headers/N sends N bytes of 100-byte header lines, /length/N,
    /chunked/N and /close/N a body of N bytes framed each way."""
    request = read_request(conn)
    target = request.split(b" ")[1] if request.count(b" ") >= 2 else b"/"
    _, kind, size = target.decode().split("/")
    size = int(size)
    if kind == "headers":
        line = b"X-Filler: " + b"h" * 88 + b"\r\n"
        conn.sendall(HEAD + line * (size // len(line)) + b"Content-Length: 2\r\n\r\nok")
        return
    piece = b"b" * 65536
    if kind == "length":
        conn.sendall(HEAD + b"Content-Length: %d\r\n\r\n" % size)
    elif kind == "chunked":
        conn.sendall(HEAD + b"Transfer-Encoding: chunked\r\n\r\n")
    else:
        conn.sendall(HEAD + b"\r\n")
    for _ in range(size // len(piece)):
        conn.sendall(b"%x\r\n%s\r\n" % (len(piece), piece) if kind == "chunked" else piece)
    if kind == "chunked":
        conn.sendall(b"0\r\n\r\n")


def silent(conn):
    """Reads the request and answers nothing while the client stays, for two minutes at most."""
    read_request(conn)
    conn.settimeout(120)
    conn.recv(1)


scenarios = {name: answer(name) for name in ANSWERS}
scenarios["SILENT"] = silent
scenarios["BULK"] = bulk
scenarios["RESET_UNTIL_CLOSE"] = reset_until_close
scenarios["TRICKLE"] = trickle
scenarios["REDIRECTOR"] = redirector
scenarios["ECHO"] = lambda conn: echo_request(conn, read_request(conn))
scenarios["RESET_MID_BODY"] = reset_mid_body
scenarios["ROOT_REDIRECT"] = root_redirect
scenarios["CHUNKED_REDIRECT"] = chunked_redirect
scripted_peers.run(sys.argv[1], scenarios)
