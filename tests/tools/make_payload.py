#!/usr/bin/python3
"""make_payload.py DESCRIPTION.json OUT [--attach PROGRAM.exe] [--folder DIR]: builds the payload
that the description names (see payload.py); "-" stands for an empty description, and --folder
adds the files of a folder as the description's "folder" does. Without --attach, OUT receives the section's bytes followed
by the data that lies behind the section (only for data location 1); with it, OUT is the
program with the payload as its ".setup" section."""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import payload  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("description")
    parser.add_argument("out")
    parser.add_argument("--attach", metavar="PROGRAM")
    parser.add_argument("--objcopy", default="i686-w64-mingw32-objcopy")
    parser.add_argument("--folder", metavar="DIR")
    args = parser.parse_args()
    description = {}
    if args.description != "-":
        with open(args.description, encoding="utf-8") as f:
            description = json.load(f)
    if args.folder:
        description["folder"] = args.folder
    built = payload.build(description)
    if args.attach:
        payload.attach(args.attach, built, args.out, args.out + ".section", args.objcopy)
        os.remove(args.out + ".section")
    else:
        with open(args.out, "wb") as f:
            f.write(built.section + built.trailing)


if __name__ == "__main__":
    main()
