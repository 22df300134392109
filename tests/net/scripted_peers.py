# The frame of the scripted peers: each scenario listens on a port of its own on 127.0.0.1,
# serves its connections one at a time (each ends by itself) and is stopped with the process.
import os
import socket
import threading


def serve(listener, handler):
    while True:
        conn, _ = listener.accept()
        conn.settimeout(10)
        try:
            handler(conn)
        except OSError:
            pass
        finally:
            conn.close()


def run(ports_file, scenarios):
    """Starts every scenario, writes NAME=PORT lines to ports_file once all listen, then waits."""
    lines = []
    for name, handler in scenarios.items():
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        lines.append("%s=%d\n" % (name, listener.getsockname()[1]))
        threading.Thread(target=serve, args=(listener, handler), daemon=True).start()
    with open(ports_file + ".new", "w") as out:
        out.writelines(lines)
    os.rename(ports_file + ".new", ports_file)
    threading.Event().wait()
