#!/usr/bin/env python3
"""Makes a tree of PureBasic files for timing kavrel-format over many files: FILES files of about
LINES lines each, in folders of 50, each file whole example programs and formatter cases (the
inputs and the expected outputs) in a shuffled order. Only pieces that are valid UTF-8 and leave
the block depth where they found it (twice the piece formats as the formatted piece twice, by
build/host/formatter/kavrel-format) and end outside any region left alone (a line after the
piece is formatted as on its own) are used, so that every file is balanced code.

Usage: scripts/make-source-tree.py OUT_DIR [FILES [LINES]]   (defaults: 2000 files, 365 lines)
"""
import os
import random
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FORMATTER = os.path.join(ROOT, "build", "host", "formatter", "kavrel-format")


def formatted(data):
    return subprocess.run([FORMATTER], input=data, stdout=subprocess.PIPE, check=True).stdout


# A line the formatter always changes: after a piece that ends inside a region left alone
# ("; kavrel-format off" with no "on" after it), it would stay as it is, and so would every piece
# after that one in the file.
PROBE = b"x = Foo ( 1 ,2 )\n"


def balanced(data):
    once = formatted(data)
    return (formatted(data + data) == once + once
            and formatted(data + PROBE) == once + formatted(PROBE))


def pieces():
    found = []
    for folder in ("examples", os.path.join("tests", "formatter", "cases")):
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            if not name.endswith((".pb", ".pbi")):
                continue
            with open(os.path.join(ROOT, folder, name), "rb") as f:
                data = f.read()
            try:
                data.decode("utf-8")
            except UnicodeDecodeError:
                continue
            if data.startswith(b"\xef\xbb\xbf"):
                data = data[3:]
            if data and not data.endswith(b"\n"):
                data += b"\n"
            if data and balanced(data):
                found.append(data)
    return found


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    lines = int(sys.argv[3]) if len(sys.argv) > 3 else 365
    sources = pieces()
    rng = random.Random(20270101)
    total = 0
    for n in range(files):
        folder = os.path.join(out, "part%03d" % (n // 50))
        os.makedirs(folder, exist_ok=True)
        text = b""
        while text.count(b"\n") < lines:
            text += rng.choice(sources)
        total += text.count(b"\n")
        with open(os.path.join(folder, "file%05d.pb" % n), "wb") as f:
            f.write(text)
    print("%d files, %d lines under %s" % (files, total, out))


if __name__ == "__main__":
    main()
