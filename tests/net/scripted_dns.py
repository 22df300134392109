#!/usr/bin/python3
# Scripted DNS servers for the answers real servers never give: stray ids and senders,
# server failures that pass, broken lengths and counts, TCP answers cut short or for
# another query, answers to other questions and records of other names. The query's
# first label picks the answer; "boundtc" answers over TCP with the asker's address, "log"
# (TXT) with the names asked so far, one string each, and "ids" (TXT) with the ids of the
# queries so far, in hex. MAIN answers over UDP and TCP on
# one port, NOTCP over UDP only, SILENT never; MAIN's port on 127.0.0.3 is silent too. The
# ports go to the file named by the first argument as NAME=PORT lines.
import os
import socket
import struct
import sys
import threading

asked = []
ids = []
runs = {}
lock = threading.Lock()


def question(query):
    """The question's bytes, its name and its type; None for a query cut short."""
    at, labels = 12, []
    while at < len(query) and query[at] != 0:
        length = query[at]
        labels.append(query[at + 1:at + 1 + length].decode("latin-1"))
        at += 1 + length
    if at + 5 > len(query):
        return None
    return query[12:at + 5], ".".join(labels), struct.unpack(">H", query[at + 1:at + 3])[0]


def header(qid, flags, qd=1, an=0):
    return struct.pack(">HHHHHH", qid, flags, qd, an, 0, 0)


def record(rtype, data, length=None):
    """An answer naming the question by pointer; length overrides RDLENGTH."""
    return struct.pack(">HHHIH", 0xC00C, rtype, 1, 60, len(data) if length is None else length) + data


def a_answer(qid, q, address, flags=0x8180):
    return header(qid, flags, an=1) + q + record(1, socket.inet_aton(address))


def txt(strings):
    return b"".join(bytes([len(s)]) + s for s in strings)


def encoded(name):
    return b"".join(bytes([len(label)]) + label.encode() for label in name.split(".")) + b"\0"


def owned(name, rtype, data):
    """An answer record whose owner name is written out."""
    return encoded(name) + struct.pack(">HHIH", rtype, 1, 60, len(data)) + data


def answer(query, over_tcp, peer):
    """The datagrams to send (sender, bytes); over TCP the one message (None: close)."""
    parsed = question(query)
    if parsed is None:
        return []
    q, name, qtype = parsed
    qid = struct.unpack(">H", query[:2])[0]
    first = name.split(".")[0]
    with lock:
        ids.append(qid)
        asked.append(name)
        runs[name] = runs.get(name, 0) + 1
        run = runs[name]
    if first == "log":
        names = [n.encode()[:255] for n in asked[:-1]] or [b"-"]
        full = header(qid, 0x8180, an=1) + q + record(16, txt(names))
        if over_tcp:
            return struct.pack(">H", len(full)) + full
        return [("main", full if len(full) <= 512 else header(qid, 0x8380) + q)]
    if first == "ids":
        full = header(qid, 0x8180, an=1) + q + record(16, txt([b"%04x" % i for i in ids[-40:-1]] or [b"-"]))
        return [("main", full)]
    if first == "udpother":
        other = encoded("evil.test") + q[-4:]
        return [("main", a_answer(qid, other, "10.0.0.1")),
                ("main", a_answer(qid, q, "10.0.0.3"))]
    if first == "alias":
        target = "target." + name
        records = (record(5, encoded(target)) + owned("evil.test", 1, socket.inet_aton("10.0.0.12")) +
                   owned(target, 1, socket.inet_aton("10.0.0.11")))
        return [("main", header(qid, 0x8180, an=3) + q + records)]
    if first == "stray":
        return [("main", a_answer((qid + 1) & 0xFFFF, q, "10.0.0.1")),
                ("other_port", a_answer(qid, q, "10.0.0.2")),
                ("other_address", a_answer(qid, q, "10.0.0.5")),
                ("main", a_answer(qid, q, "10.0.0.4", flags=0x0180)),
                ("main", a_answer(qid, q, "10.0.0.4")[:11]),
                ("main", a_answer(qid, q, "10.0.0.3"))]
    if first in ("fail2", "fail3"):
        if run <= int(first[-1]):
            return [("main", header(qid, 0x8182) + q)]
        return [("main", a_answer(qid, q, "10.0.0.6"))]
    if first == "badlen":
        return [("main", header(qid, 0x8180, an=1) + q + record(1, b"\x0a\x00"))]
    if first == "badtxt":
        return [("main", header(qid, 0x8180, an=1) + q + record(16, b"\x0aabcd"))]
    if first == "qdcount":
        return [("main", header(qid, 0x8180, qd=1001, an=1) + q + record(1, b"\x0a\x00\x00\x01"))]
    if first == "ancount":
        return [("main", header(qid, 0x8180, an=1001) + q + record(1, b"\x0a\x00\x00\x01"))]
    if first in ("tcpshort", "tcpcut", "tcpnone", "tc", "boundtc", "tcpid", "tcpquery", "tcpother"):
        if not over_tcp:
            return [("main", header(qid, 0x8380) + q)]
        full = a_answer(qid, q, peer if first == "boundtc" else "10.0.0.8")
        if first == "tcpid":
            full = a_answer((qid + 1) & 0xFFFF, q, "10.0.0.8")
        if first == "tcpquery":
            full = a_answer(qid, q, "10.0.0.8", flags=0x0180)
        if first == "tcpother":
            full = a_answer(qid, encoded("evil.test") + q[-4:], "10.0.0.8")
        if first == "tcpshort":
            return struct.pack(">H", 11) + full[:11]
        if first == "tcpcut":
            return struct.pack(">H", 100) + full[:50]
        if first == "tcpnone":
            return None
        return struct.pack(">H", len(full)) + full
    return [("main", a_answer(qid, q, "10.0.0.7"))]


def serve_udp(sock, senders):
    while True:
        query, peer = sock.recvfrom(4096)
        for sender, data in answer(query, False, peer[0]):
            senders[sender].sendto(data, peer)


def serve_tcp(listener):
    while True:
        conn, peer = listener.accept()
        conn.settimeout(5)
        try:
            size = conn.recv(2)
            query = b""
            while len(size) == 2 and len(query) < struct.unpack(">H", size)[0]:
                part = conn.recv(4096)
                if not part:
                    break
                query += part
            reply = answer(query, True, peer[0])
            if isinstance(reply, bytes):
                conn.sendall(reply)
        except OSError:
            pass
        finally:
            conn.close()


def udp(address="127.0.0.1", port=0):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, port))
    return sock


# MAIN needs its UDP and TCP port to be one number.
while True:
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    port = listener.getsockname()[1]
    try:
        main = udp(port=port)
        other_address = udp("127.0.0.2", port)
        silent_twin = udp("127.0.0.3", port)
        break
    except OSError:
        listener.close()
listener.listen(4)
senders = {"main": main, "other_port": udp(), "other_address": other_address}
notcp = udp()
silent = udp()
threading.Thread(target=serve_udp, args=(main, senders), daemon=True).start()
threading.Thread(target=serve_udp, args=(notcp, {"main": notcp}), daemon=True).start()
threading.Thread(target=serve_tcp, args=(listener,), daemon=True).start()
with open(sys.argv[1] + ".new", "w") as out:
    out.write("MAIN=%d\nNOTCP=%d\nSILENT=%d\n" % (port, notcp.getsockname()[1], silent.getsockname()[1]))
os.rename(sys.argv[1] + ".new", sys.argv[1])
threading.Event().wait()
