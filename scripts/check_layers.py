#!/usr/bin/env python3
"""Fails when a source file includes a module above its own layer.

Each include names its module from the top of the tree ("archive/zip/ziparchive.h"), so the
rule can be read off the include lines. A layer may include itself and the layers it lists.
"""
import os
import re
import sys

# Most specific folder first. Tests, tools, benchmarks and fuzz targets may use anything below.
LAYERS = [
    ("classlib/win32", ["classlib"]),
    ("classlib", []),
    ("archive/base", ["classlib"]),
    ("archive/codec", ["archive/base", "classlib"]),
    ("archive/model", ["archive/codec", "archive/base", "classlib"]),
    ("archive/zip", ["archive/model", "archive/codec", "archive/base", "classlib"]),
    ("archive", ["archive/zip", "archive/model", "archive/codec", "archive/base", "classlib"]),
    ("common/win32", ["common", "classlib"]),
    ("common", ["classlib"]),
    ("installer", ["archive", "common", "classlib"]),
    ("uninstaller", ["common", "classlib"]),
]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    for folder, _ in LAYERS:
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def main(top):
    allowed = dict(LAYERS)
    faults = []
    for folder, _ in LAYERS:
        for root, _, names in os.walk(os.path.join(top, folder)):
            rel_root = os.path.relpath(root, top)
            if "/tests" in "/" + rel_root or layer_of(rel_root) != folder:
                continue
            for name in names:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(rel_root, name)
                text = open(os.path.join(top, path), encoding="latin-1").read()
                for inc in INCLUDE.findall(text):
                    target = layer_of(inc)
                    if "/" not in inc:
                        if inc != "productversion.h":
                            faults.append(f"{path}: include \"{inc}\" names no module")
                    elif target and target != folder and not any(
                        inc.startswith(below + "/") for below in allowed[folder]
                    ):
                        faults.append(f"{path}: {folder} may not include {inc}")
    for f in faults:
        print(f)
    print(f"layers: {len(faults)} upward or unqualified includes")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
