#!/usr/bin/python3
"""make_sample.py OUT --attach PROGRAM.exe [--layout N]: the sample installer, PROGRAM with the
sample product (sample/product, described by sample/product.json) as its payload; with --layout
every page in that layout (0 plain, 1 side picture, 2 banner, 3 side picture on a white panel).

The description's "page_texts" names, for each list of page texts, the files under sample/ that
hold them: an RTF file goes in as it is, any other text file (UTF-8) as UTF-16 with CR LF line
ends, the two forms the licence and readme pages show."""

import argparse
import json
import os
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tests", "tools"))
import payload  # noqa: E402

SAMPLE = os.path.join(top, "sample")
RTF_SIGNATURE = b"{\\rtf"


def page_text(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(RTF_SIGNATURE):
        return data
    text = data.decode("utf-8").replace("\r\n", "\n").replace("\n", "\r\n")
    return text.encode("utf-16-le")


def sample_description(layout=None):
    with open(os.path.join(SAMPLE, "product.json"), encoding="utf-8") as f:
        description = json.load(f)
    settings = description.setdefault("settings", {})
    for field, files in description.pop("page_texts", {}).items():
        settings[field] = [page_text(os.path.join(SAMPLE, name)) for name in files]
    if layout is not None:
        settings["page_layouts"] = [layout] * 8
    description["folder"] = os.path.join(SAMPLE, "product")
    return description


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    parser.add_argument("--attach", metavar="PROGRAM", required=True)
    parser.add_argument("--layout", type=int, choices=range(4))
    parser.add_argument("--objcopy", default="i686-w64-mingw32-objcopy")
    args = parser.parse_args()
    built = payload.build(sample_description(args.layout))
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    payload.attach(args.attach, built, args.out, args.out + ".section", args.objcopy)
    os.remove(args.out + ".section")


if __name__ == "__main__":
    main()
