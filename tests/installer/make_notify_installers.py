#!/usr/bin/python3
"""make_notify_installers.py INSTALLER.exe OBJCOPY OUTDIR PORT TLS_PORT SET: writes OUTDIR/NAME.exe, the
installers of the set's test ("automatic": tests/installer/notify_run.cpp, over the installer;
"wizard": tests/installer/notify_wizard_run.cpp, over the recording build), whose notification
addresses name the nginx that tests/net/with_servers.sh started on 127.0.0.1:PORT and its TLS port
(known only when the test runs), and OUTDIR/localhost.cer, the TLS port's certificate (DER) for the
prefix's Root store."""

import os
import ssl
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import make_installers  # noqa: E402
import payload  # noqa: E402

# /silent clears the version comparison, so the install types' runs are automatic (/a), which
# needs no background window and shows no completion box.
H_COMPARE_VERSIONS = 0x10 << 32
H_OLD_VERSION_QUESTION = 0x1000 << 32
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
    settings["notify_uninstall"] = base + "uninstall?v=%version%"
    return settings


def secure_urls(port, tls_port):
    """https: the start and the new install's to the TLS port, the installing one to the plain port."""
    base = "https://localhost:%d/notify/Secure/"
    return {"notify_start": (base % tls_port) + "start?v=%version%", "notify_installing": (base % port) + "installing",
            "notify_new_done": (base % tls_port) + "new"}


def product(port, key, version, files=None, flags=0, addresses=None):
    settings = dict(make_installers.SILENT_SETTINGS, uninstall_key_name="Vexamo Notify " + key, version=version,
                    **(addresses or urls(port, key)))
    return {"product_flags": FLAGS | flags, "settings": settings,
            "files": files or [{"name": "a.txt", "data": "alpha"}]}


def described(port, tls_port):
    broken = [{"name": "a.txt", "data": "alpha"}, {"name": "b.txt", "data": "bravo", "crc": payload.WRONG_CRC}]
    return [("First", product(port, "Types", "2.0 beta")),
            ("Same", product(port, "Types", "2.0 beta")),
            ("Newer", product(port, "Types", "3.0")),
            ("Older", product(port, "Types", "1.0")),
            ("Failing", product(port, "Failing", "4.0", broken)),
            ("Fallback", product(port, "Fallback", "5.0", broken)),
            ("Secure", product(port, "Secure", "6.0", addresses=secure_urls(port, tls_port))),
            ("Cancel", product(port, "Cancel", "7.0", flags=H_OLD_VERSION_QUESTION))]


def wizard_product(port, key, languages=("English",)):
    """An interactive run through the greeting, the folder page, the progress page and the summary,
    every address set; the greeting's link (message 105) opens the product page. Texts are "M<id>",
    in a second language "N<id>"."""
    desc = make_installers.wizard_product("Notify " + key)
    letters = "MN"[:len(languages)]

    def row(text, shape="%s"):
        cells = [shape % (letter + text[1:]) for letter in letters]
        return cells if len(cells) > 1 else cells[0]

    texts = {i: row(text) for i, text in desc["settings"]["texts"].items()}
    texts[105] = row("M105", "<a>%s</a>")
    settings = dict(desc["settings"], uninstall_key_name="Vexamo Notify " + key, version="2.0 beta", licence_texts=[], readme_texts=[], languages=list(languages),
                    texts=texts, greeting_link_caption="http://127.0.0.1:%d/product/page" % port,
                    greeting_link="http://127.0.0.1:%d/notify/%s/link" % (port, key), **urls(port, key))
    flags = (desc["product_flags"] & ~make_installers.H_START_MENU_PAGE) | make_installers.H_SHOW_PROGRESS
    return dict(desc, settings=settings, product_flags=flags)


def described_wizard(port):
    return [("WizardEvery", wizard_product(port, "WizardEvery")),
            ("WizardLanguages", wizard_product(port, "WizardLanguages", ("English", "Deutsch")))]


SETS = {"automatic": lambda port, tls_port: described(port, tls_port),
        "wizard": lambda port, tls_port: described_wizard(port)}


def main():
    installer, objcopy, out = sys.argv[1], sys.argv[2], sys.argv[3]
    port, tls_port = int(sys.argv[4]), int(sys.argv[5])
    chosen = SETS[sys.argv[6]](port, tls_port)
    with open(os.path.join(out, "localhost.cer"), "wb") as certificate:
        certificate.write(ssl.PEM_cert_to_DER_cert(ssl.get_server_certificate(("127.0.0.1", tls_port), timeout=10)))
    stripped = os.path.join(out, "stripped.exe")
    scratch = os.path.join(out, "section.bin")
    subprocess.run([objcopy, "--strip-debug", installer, stripped], check=True)
    for name, desc in chosen:
        payload.attach(stripped, payload.build(desc), os.path.join(out, name + ".exe"), scratch, objcopy)
    for name in (stripped, scratch):
        os.remove(name)


if __name__ == "__main__":
    main()
