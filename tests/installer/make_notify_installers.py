#!/usr/bin/python3
"""make_notify_installers.py INSTALLER.exe OBJCOPY OUTDIR PORT: writes OUTDIR/NAME.exe, the
installers of tests/installer/notify_run_test.cpp, whose notification addresses name the nginx
that tests/net/with_servers.sh started on 127.0.0.1:PORT (known only when the test runs)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import make_installers  # noqa: E402
import payload  # noqa: E402

# /silent clears the version comparison, so the install types' runs are automatic (/a), which
# needs no background window and shows no completion box.
H_COMPARE_VERSIONS = 0x10 << 32
L_NO_COMPLETION_MESSAGE = 0x400000
FLAGS = (payload.L_UNINSTALL | make_installers.L_LOG_ALWAYS | payload.L_XZ_CHUNKS | H_COMPARE_VERSIONS |
         make_installers.NO_BACKGROUND_WINDOW | L_NO_COMPLETION_MESSAGE)
EVENTS = ("start", "installing", "new", "upgrade", "downgrade", "reinstall", "uninstall", "cancel", "problem")
FIELDS = ("notify_start", "notify_installing", "notify_new_done", "notify_upgrade_done", "notify_downgrade_done",
          "notify_reinstall_done", "notify_uninstall", "notify_cancel", "notify_problem")


def urls(port, key):
    """Each event's address names its event and the run's product; the start's and the problem's
    carry every placeholder, the start's written with other capitals and blanks around it."""
    base = "http://127.0.0.1:%d/notify/%s/" % (port, key)
    settings = {field: base + event for field, event in zip(FIELDS, EVENTS)}
    settings["notify_start"] = ("  " + base + "start?v=%VERSION%&s=%session%&os=%OS%&major=%OSMajor%&minor=%OSMinor%"
                                "&name=%OSName%&description=%osdescription%&server=%OSServer%  ")
    return settings


def product(port, key, version, files=None):
    settings = dict(make_installers.SILENT_SETTINGS, uninstall_key_name="Vexamo Notify " + key, version=version,
                    **urls(port, key))
    return {"product_flags": FLAGS, "settings": settings, "files": files or [{"name": "a.txt", "data": "alpha"}]}


def described(port):
    broken = [{"name": "a.txt", "data": "alpha"}, {"name": "b.txt", "data": "bravo", "crc": payload.WRONG_CRC}]
    return [("First", product(port, "Types", "2.0 beta")),
            ("Same", product(port, "Types", "2.0 beta")),
            ("Newer", product(port, "Types", "3.0")),
            ("Older", product(port, "Types", "1.0")),
            ("Failing", product(port, "Failing", "4.0", broken)),
            ("Fallback", product(port, "Fallback", "5.0", broken))]


def main():
    installer, objcopy, out, port = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    stripped = os.path.join(out, "stripped.exe")
    scratch = os.path.join(out, "section.bin")
    subprocess.run([objcopy, "--strip-debug", installer, stripped], check=True)
    for name, desc in described(port):
        payload.attach(stripped, payload.build(desc), os.path.join(out, name + ".exe"), scratch, objcopy)
    for name in (stripped, scratch):
        os.remove(name)


if __name__ == "__main__":
    main()
