#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt from the licence texts as Debian ships them on the build machine.

What the programs link statically: Scintilla (kavrel-format), PCRE (kavrel.dll and the Windows
kavrel-format.exe), dtl (kavrel-format's diff, header-only), the GCC runtime (libstdc++, libgcc)
and the mingw-w64 runtime with winpthreads (every Windows file); and what the Linux kavrel-format
links from the system. The texts are copied, never retyped: run this again after a toolchain or
source package update and commit the result.

Usage: scripts/make-third-party-notices.py SCINTILLA_DIR PCRE_DIR > THIRD-PARTY-NOTICES.txt
  SCINTILLA_DIR: scintilla/ of Debian's scite source (scripts/install-deps.sh unpacks it into
                 third_party/scite-VERSION/)
  PCRE_DIR: Debian's pcre3 source (scripts/install-deps.sh unpacks it into third_party/)
"""
import re
import sys
import textwrap

DOC = "/usr/share/doc"
RULE = "-" * 78


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def paragraphs(dep5):
    """The paragraphs of a machine-readable Debian copyright file, each as {field: value}."""
    result = []
    for block in re.split(r"\n\s*\n", dep5):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            result.append(fields)
    return result


def dep5_notice(path, wanted):
    """The paragraphs whose Files match `wanted`, then the texts of the licences they name."""
    paras = paragraphs(read(path))
    out, names = [], []
    for p in paras:
        if "Files" not in p or not wanted(p["Files"]):
            continue
        for field in ("Files", "Copyright", "License"):
            if field in p:
                out.append(f"{field}: {p[field]}".rstrip(" ").replace(": \n", ":\n"))
        out.append("")
        first = p.get("License", "").split("\n")[0]
        names += [n.strip() for n in re.split(r"\band\b|\bor\b|,", first) if n.strip()]
    for p in paras:
        if "Files" in p or "License" not in p:
            continue
        name = p["License"].split("\n")[0].strip()
        if name in names and "\n" in p["License"]:
            out.append("License: " + p["License"])
            out.append("")
    return "\n".join(out).rstrip() + "\n"


def between(text, start, end):
    at = text.index(start)
    return text[at:text.index(end, at)].rstrip() + "\n"


def section(name, used_in, body):
    used = textwrap.fill("Used in: " + used_in, width=78, subsequent_indent=" " * 9)
    return f"{RULE}\n{name}\n{used}\n{RULE}\n\n{body.rstrip()}\n\n"


def main():
    scintilla, pcre = sys.argv[1], sys.argv[2]
    gcc = read(f"{DOC}/gcc-mingw-w64-base/copyright")
    mingw = f"{DOC}/mingw-w64-common/copyright"
    version = read(f"{scintilla}/version.txt").strip()
    scintilla_version = f"{version[0]}.{version[1]}.{version[2:]}" if len(version) == 3 else version
    runtime = between(gcc, "The following runtime libraries are licensed", " - libatomic")
    exception = between(gcc, "GCC RUNTIME LIBRARY EXCEPTION", "\nlibquadmath")

    print("kavrel: notices of the third-party software in its programs\n")
    print("kavrel itself is under the MIT licence (LICENSE). The programs contain the")
    print("following software of others, each under its own licence, reproduced here as")
    print("the Debian packages of the build machine give it.\n")
    print(section("Scintilla", f"kavrel-format and kavrel-format.exe (Scintilla {scintilla_version}, "
                  "the editor control, statically linked)", read(f"{scintilla}/License.txt")), end="")
    print(section("PCRE", "kavrel.dll and kavrel-format.exe (PCRE 8.39, statically linked); the "
                  "Linux kavrel-format (the system's libpcre3)", read(f"{pcre}/LICENCE")), end="")
    print(section("dtl", "kavrel-format and kavrel-format.exe (its diff, a header-only library)",
                  dep5_notice(f"{DOC}/libdtl-dev/copyright", lambda f: f == "*")), end="")
    print(section("libstdc++", "every Windows file (statically linked); the Linux kavrel-format "
                  "(the system's libstdc++6)",
                  "The GNU C++ library, Copyright (C) Free Software Foundation, Inc.\n\n" + runtime +
                  " - libstdc++-v3\n\n" + exception), end="")
    print(section("libgcc", "every Windows file (statically linked, with its start and end "
                  "objects); the Linux kavrel-format (the system's libgcc-s1, crtbegin/crtend)",
                  "GCC's low-level runtime library, Copyright (C) Free Software Foundation, Inc.,\n"
                  "under the GNU General Public License version 3 with the GCC Runtime Library\n"
                  "Exception 3.1, whose text is in the libstdc++ section above."), end="")
    print(section("mingw-w64 runtime", "every Windows file (its start-up code, C runtime "
                  "support and the import libraries of the system DLLs)",
                  dep5_notice(mingw, lambda f: f == "*" or f.startswith("mingw-w64-crt/"))), end="")
    print(section("winpthreads", "every Windows file (the POSIX threads of the C++ runtime, "
                  "statically linked)",
                  dep5_notice(mingw, lambda f: f.startswith("mingw-w64-libraries/winpthreads/"))),
          end="")
    libc = read(f"{DOC}/libc6/copyright")
    print(section("GNU C Library", "the Linux kavrel-format (the system's libc6, and its start "
                  "files linked in)",
                  between(libc, "* Most of the GNU C library", "* The utilities")), end="")
    print(section("EditorConfig core library", "the Linux kavrel-format (the system's "
                  "libeditorconfig0)",
                  dep5_notice(f"{DOC}/libeditorconfig0/copyright",
                              lambda f: not f.startswith("debian/"))), end="")
    for library, package in (("libacl", "libacl1"), ("libattr", "libattr1")):
        print(section(library, f"the Linux kavrel-format (the system's {package}, which keeps a "
                      "file's ACLs and extended attributes when -i rewrites it)",
                      dep5_notice(f"{DOC}/{package}/copyright",
                                  lambda f, l=library: f"{l}/" in f)), end="")


if __name__ == "__main__":
    main()
