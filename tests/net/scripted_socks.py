#!/usr/bin/python3
# Scripted SOCKS5 peers for the replies real proxies never send. Each scenario listens on
# a port of its own on 127.0.0.1; the ports go to the file named by the first argument as
# NAME=PORT lines. Connections are served one at a time, and each ends by itself.
import socket
import sys

import scripted_peers

AFTER = b"after the reply"
recorded = [b""]
# What each choosing peer received after its choice, by scenario.
after_choice = {}


def read_some(conn, n):
    data = b""
    while len(data) < n:
        part = conn.recv(n - len(data))
        if not part:
            break
        data += part
    return data


def read_request(conn):
    """The greeting and the CONNECT request, whatever their address type."""
    greeting = read_some(conn, 2)
    greeting += read_some(conn, greeting[1] if len(greeting) == 2 else 0)
    conn.sendall(b"\x05\x00")
    head = read_some(conn, 4)
    if len(head) < 4:
        return greeting + head
    if head[3] == 1:
        rest = read_some(conn, 6)
    elif head[3] == 3:
        size = read_some(conn, 1)
        rest = size + read_some(conn, size[0] + 2 if size else 0)
    else:
        rest = read_some(conn, 18)
    return greeting + head + rest


def bad_version(conn):
    read_some(conn, 3)
    conn.sendall(b"\x04\x00")


def bound_name(conn):
    read_request(conn)
    conn.sendall(b"\x05\x00\x00\x03\x09proxy.lan\x04\x38" + AFTER)


def bound_ipv6(conn):
    read_request(conn)
    conn.sendall(b"\x05\x00\x00\x04" + bytes(range(16)) + b"\x04\x38" + AFTER)


def recorder(conn):
    """Records what a client sends until it closes; a connection that opens with '?' gets
    the bytes of the one before it, in hex."""
    first = conn.recv(1, socket.MSG_PEEK)
    if first == b"?":
        conn.sendall(recorded[0].hex().encode())
        return
    data = b""
    if first == b"\x05":
        data = read_request(conn)
        conn.sendall(b"\x05\x00\x00\x01\x7f\x00\x00\x01\x04\x38")
    conn.settimeout(5)
    try:
        while True:
            part = conn.recv(4096)
            if not part:
                break
            data += part
    except OSError:
        pass
    recorded[0] = data


def rest_until_close(conn):
    data = b""
    conn.settimeout(5)
    try:
        while True:
            part = conn.recv(4096)
            if not part:
                break
            data += part
    except OSError:
        data += b"(still open)"
    return data


def choosing(name, choice, auth_reply=None):
    """Answers the greeting with the method choice (and a user name and password with
    auth_reply), then records what comes until the client closes; a connection that opens
    with '?' gets the bytes of the one before it, in hex."""
    def handler(conn):
        first = conn.recv(1, socket.MSG_PEEK)
        if first == b"?":
            conn.sendall(after_choice.get(name, b"").hex().encode())
            return
        greeting = read_some(conn, 2)
        read_some(conn, greeting[1] if len(greeting) == 2 else 0)
        conn.sendall(choice)
        if auth_reply is not None:
            head = read_some(conn, 2)
            user = read_some(conn, head[1] if len(head) == 2 else 0)
            size = read_some(conn, 1)
            read_some(conn, size[0] if size else 0)
            conn.sendall(auth_reply)
        after_choice[name] = rest_until_close(conn)
    return handler


def unknown_address_type(conn):
    read_request(conn)
    conn.sendall(b"\x05\x00\x00\x07" + AFTER)


scenarios = {"BAD_VERSION": bad_version, "BOUND_NAME": bound_name, "BOUND_IPV6": bound_ipv6,
             "RECORDER": recorder, "GSSAPI": choosing("GSSAPI", b"\x05\x01"),
             "PASSWORD_UNASKED": choosing("PASSWORD_UNASKED", b"\x05\x02"),
             "AUTH_VERSION": choosing("AUTH_VERSION", b"\x05\x02", b"\x05\x00"),
             "UNKNOWN_TYPE": unknown_address_type}
scripted_peers.run(sys.argv[1], scenarios)
