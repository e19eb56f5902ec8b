#!/usr/bin/env python3
"""Checks the include graph of the tree against its layers and the CMake link lines.

Every source file (.h .hpp .hh .inc .c .cc .cpp .cxx .rc) of every folder is read. Each
include is resolved as the compiler would: quoted ones beside the including file first, then
from the top of the tree (the only project include path); angle ones from the top of the
tree. An include that finds no file of the tree is a system header, unless it is quoted: a
quoted include must find a file (or be one of GENERATED). Faults:

- a folder with sources that LAYERS does not list;
- an include of a file of the tree not written as "its/path/from/the/top.h";
- an include of a layer that the including layer does not use (each folder is its own layer:
  classlib does not admit classlib/win32);
- an include of a header that its layer does not make public to other layers (PUBLIC);
- a layer's CMake target that does not link, at least through the targets it links, the
  target of a layer it includes, or that links the target of a layer it does not use.

Output: one line per fault, then a summary line; exit status 1 when there is a fault. An entry
of KNOWN that no longer matches is noted, not counted.
"""
import os
import re
import sys

ANY = "*"  # tests, benchmarks, fuzz targets and the e2e driver may include any layer

# folder: (its CMake target, the layers and single headers it may include). Each folder is one
# layer; several folders may share a target. A target of None builds nothing (headers only).
LAYERS = {
    "classlib": ("classlib", []),
    "classlib/win32": ("classlib_win32", ["classlib"]),
    "archive/base": ("archive_base", ["classlib"]),
    "archive/codec": ("archive_codec", ["archive/base", "classlib"]),
    "archive/codec/legacy": ("archive_codec", ["archive/codec", "archive/base", "classlib"]),
    "archive/codec/bzip2": ("archive_codec", ["archive/codec", "archive/base", "classlib"]),
    "archive/codec/lzma": ("archive_codec", ["archive/codec", "archive/base", "classlib"]),
    "archive/model": ("archive_model", ["archive/base", "classlib"]),
    "archive/zip": (
        "archive_zip",
        [
            "archive/model",
            "archive/codec",
            "archive/codec/legacy",
            "archive/codec/bzip2",
            "archive/codec/lzma",
            "archive/base",
            "classlib",
        ],
    ),
    # The component: the face of the zip reader that programs use.
    "archive": (
        "archive",
        ["archive/zip", "archive/model", "archive/codec", "archive/base", "classlib"],
    ),
    "common": ("common", ["classlib"]),
    "common/win32": ("common_win32", ["common", "classlib", "classlib/win32"]),
    "installer": (
        "setup_core",
        ["archive", "common", "common/win32", "classlib", "classlib/win32"],
    ),
    "uninstaller": ("uninstaller", ["common", "common/win32", "classlib", "classlib/win32"]),
    # tarnzip reports failures with the reader's own exception classes and messages.
    "tools/tarnzip": (
        "tarnzip",
        ["archive", "classlib", "archive/base/errors.h", "archive/base/messages.h"],
    ),
    "product/src": (None, []),
    "testsupport": (None, ANY),
    # Test doubles of the Windows class library, linked only by test programs.
    "testsupport/win32": ("testsupport_win32", ["classlib", "classlib/win32"]),
    "archive/tests": ("archive_tests", ANY),
    "classlib/tests": ("classlib_tests", ANY),
    "classlib/win32/tests": ("classlib_win32_tests", ANY),
    "common/tests": ("common_tests", ANY),
    "common/win32/tests": ("common_win32_tests", ANY),
    "tools/tarnzip/tests": ("tarnzip_tests", ANY),
    "installer/tests": ("setup_tests", ANY),
    "uninstaller/tests": ("uninstaller_tests", ANY),
    "e2e/driver": ("e2e_driver", ANY),
    "e2e/resources": ("resources_test", ANY),
    "bench": ("bench_${name}", ANY),
    "fuzz": ("fuzz_${name}", ANY),
}

# Headers that other layers may include, for the layers that keep some to themselves.
PUBLIC = {
    "archive": ["archive/unzipper.h"],
    "archive/codec": [
        "archive/codec/codecinput.h",
        "archive/codec/crc32.h",
        "archive/codec/deflatehelper.h",
        "archive/codec/inflate.h",
        "archive/codec/inflateerrors.h",
        "archive/codec/zipcrypt.h",
    ],
    "archive/codec/legacy": ["archive/codec/legacy/legacydecoder.h"],
    "archive/codec/bzip2": ["archive/codec/bzip2/bzip2.h"],
    "archive/codec/lzma": ["archive/codec/lzma/lzma.h"],
}

# Includes that break the rules today, each with why it stays for now: (file, include).
KNOWN = {}

# Made by the build, not part of the tree.
GENERATED = {"productversion.h"}

SOURCES = (".h", ".hpp", ".hh", ".inc", ".c", ".cc", ".cpp", ".cxx", ".rc")
BUILD = "build"  # the build trees, at the top
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]', re.M)
COMMAND = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(([^()]*)\)", re.S)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE"}


def walk(top):
    for root, dirs, names in os.walk(top):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and (root, d) != (top, BUILD))
        yield root, names


def source_files(top):
    for root, names in walk(top):
        for name in sorted(names):
            if name.endswith(SOURCES):
                yield os.path.relpath(os.path.join(root, name), top).replace(os.sep, "/")


def resolve(top, path, quoted, name):
    """The path from the top of the file an include finds, or None for a system header."""
    here = os.path.dirname(path)
    for base in ([here] if quoted else []) + [""]:
        candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if not candidate.startswith("../") and os.path.isfile(os.path.join(top, candidate)):
            return candidate
    return None


def cmake_links(top):
    """Each CMake target named in a project CMakeLists.txt, with the targets it links."""
    links = {}
    for root, names in walk(top):
        if "CMakeLists.txt" not in names:
            continue
        text = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
        text = re.sub(r"#.*", "", text)
        for command, args in COMMAND.findall(text):
            words = args.split()
            if not words:
                continue
            targets = links.setdefault(words[0], set())
            if command == "target_link_libraries":
                targets.update(w for w in words[1:] if w not in LINK_KEYWORDS)
            elif command == "tarnwick_add_test" and "LIBS" in words:
                targets.update(words[words.index("LIBS") + 1 :])
    return links


def closure(links, target):
    seen, todo = set(), [target]
    while todo:
        for t in links.get(todo.pop(), ()):
            if t not in seen:
                seen.add(t)
                todo.append(t)
    return seen


def check(top):
    faults = []
    includes = {}  # layer -> the layers it may include and does
    met = set()  # the KNOWN includes found
    for path in source_files(top):
        layer = os.path.dirname(path)
        if layer not in LAYERS:
            faults.append(f"{path}: folder {layer or '.'} is in no layer")
            continue
        uses = LAYERS[layer][1]
        text = open(os.path.join(top, path), encoding="latin-1").read()
        for match in INCLUDE.finditer(text):
            quoted, name = match.group(1) == '"', match.group(2)
            where = f"{path}:{text.count(chr(10), 0, match.start()) + 1}"
            target = resolve(top, path, quoted, name)
            if target is None:
                if quoted and name not in GENERATED:
                    faults.append(f'{where}: "{name}" is no file of the tree')
                continue
            if (path, target) in KNOWN:
                met.add((path, target))
                continue
            if not quoted or name != target:
                written = f'"{name}"' if quoted else f"<{name}>"
                faults.append(f'{where}: {written} is {target}: write "{target}"')
            other = os.path.dirname(target)
            if other == layer:
                continue
            if other not in LAYERS:
                faults.append(f"{where}: {target} lies in {other}, which is in no layer")
            elif uses == ANY:
                continue
            elif other not in uses and target not in uses:
                faults.append(f"{where}: {layer} may not include {target} (layer {other})")
            elif target not in PUBLIC.get(other, [target]) and target not in uses:
                faults.append(f"{where}: {target} is internal to {other}")
            else:
                includes.setdefault(layer, set()).add(other)
    faults += check_links(top, includes)
    stale = [known for known in KNOWN if known not in met]
    return faults, [f"note: {p} no longer includes {t}: drop it from KNOWN" for p, t in stale]


def check_links(top, includes):
    faults = []
    links = cmake_links(top)
    folders_of = {}
    for folder, (target, _) in LAYERS.items():
        folders_of.setdefault(target, set()).add(folder)
    for layer, (target, uses) in sorted(LAYERS.items()):
        if target is None or not os.path.isdir(os.path.join(top, layer)):
            continue
        if target not in links:
            faults.append(f"{layer}: CMake target {target} is not in any CMakeLists.txt")
            continue
        if uses == ANY:
            continue
        # A single header admits linking its layer.
        used = {os.path.dirname(u) if u.endswith(SOURCES) else u for u in uses}
        linked = closure(links, target)
        for other in sorted(includes.get(layer, ())):
            needed = LAYERS[other][0]
            if needed not in (None, target) and needed not in linked:
                faults.append(f"{layer}: includes {other}, but {target} does not link {needed}")
        for lib in sorted(links[target]):
            others = folders_of.get(lib, set())
            if lib != target and others and not others & used:
                faults.append(f"{layer}: {target} links {lib}, of {', '.join(sorted(others))}, "
                              "which it may not use")
    return faults


def main(top):
    faults, notes = check(top)
    for line in faults + notes:
        print(line)
    print(f"layers: {len(faults)} fault{'s' if len(faults) != 1 else ''}")
    return 1 if faults else 0


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..")))
