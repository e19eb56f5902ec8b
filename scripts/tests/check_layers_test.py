#!/usr/bin/env python3
"""The layer checker on a scratch tree: clean it passes, and each planted fault fails it."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_layers.py")

# A small tree of the real layout: file -> text. Every include here is allowed.
CLEAN = {
    "CMakeLists.txt": "project(Scratch)\n",
    "classlib/CMakeLists.txt": "add_library(classlib STATIC streams.cpp)\n",
    "classlib/streams.h": "#pragma once\n#include <string>\n",
    "classlib/streams.cpp": '#include "classlib/streams.h"\n',
    "classlib/win32/CMakeLists.txt": (
        "add_library(classlib_win32 STATIC forms.cpp)\n"
        "target_link_libraries(classlib_win32 PUBLIC classlib user32)\n"
    ),
    "classlib/win32/forms.h": '#pragma once\n#include "classlib/streams.h"\n#include <windows.h>\n',
    "archive/CMakeLists.txt": (
        "add_library(archive_base STATIC base/errors.cpp)\n"
        "target_link_libraries(archive_base PUBLIC classlib)\n"
        "add_library(archive_zip STATIC zip/ziparchive.cpp)\n"
        "target_link_libraries(archive_zip PUBLIC archive_base)\n"
        "add_library(archive STATIC unzipper.cpp)\n"
        "target_link_libraries(archive PUBLIC archive_zip)\n"
        "tarnwick_add_test(archive_tests SOURCES tests/zip_test.cpp LIBS archive)\n"
    ),
    "archive/base/errors.h": '#pragma once\n#include "classlib/streams.h"\n',
    "archive/base/errors.cpp": '#include "archive/base/errors.h"\n',
    "archive/zip/ziparchive.h": '#pragma once\n#include "archive/base/errors.h"\n',
    "archive/zip/ziparchive.cpp": '#include "archive/zip/ziparchive.h"\n',
    "archive/unzipper.h": '#pragma once\n#include "archive/zip/ziparchive.h"\n',
    "archive/unzipper.cpp": '#include "archive/unzipper.h"\n',
    "archive/tests/zip_test.cpp": (
        '#include "archive/zip/ziparchive.h"\n#include "testsupport/scratch.h"\n'
        "#include <gtest/gtest.h>\n"
    ),
    "testsupport/scratch.h": "#pragma once\n#include <string>\n",
    "installer/CMakeLists.txt": (
        "add_library(setup_core STATIC wizard.cpp)\n"
        "target_link_libraries(setup_core PUBLIC classlib_win32 archive)\n"
    ),
    "installer/wizard.cpp": (
        '#include "archive/unzipper.h"\n#include "classlib/win32/forms.h"\n'
        '#include "productversion.h"\n'
    ),
    "installer/setup.rc": '#include <winver.h>\n#include "productversion.h"\n',
    "tools/tarnzip/CMakeLists.txt": (
        "add_executable(tarnzip main.cpp)\ntarget_link_libraries(tarnzip PRIVATE archive)\n"
    ),
    "tools/tarnzip/console.h": "#pragma once\n",
    "tools/tarnzip/main.cpp": '#include "archive/unzipper.h"\n#include "tools/tarnzip/console.h"\n',
}

UPWARD = '#include "archive/zip/ziparchive.h"\n'

# (what is planted, files written over the clean tree, what the fault's line says)
CASES = [
    ("relative include upward", {"archive/base/more.h": '#include "../zip/ziparchive.h"\n'},
     "archive/base/more.h:1: archive/base may not include archive/zip/ziparchive.h"),
    ("angle include upward", {"archive/base/more.cpp": "#include <archive/zip/ziparchive.h>\n"},
     "archive/base/more.cpp:1: archive/base may not include archive/zip/ziparchive.h"),
    (".inc file including upward", {"archive/base/tables.inc": UPWARD},
     "tables.inc:1: archive/base may not"),
    (".hpp file including upward", {"archive/base/more.hpp": UPWARD},
     "more.hpp:1: archive/base may not"),
    (".c file including upward", {"archive/base/more.c": UPWARD}, "more.c:1: archive/base may not"),
    ("layer including tools/", {"archive/zip/more.cpp": '#include "tools/tarnzip/console.h"\n'},
     "archive/zip may not include tools/tarnzip/console.h"),
    ("layer including testsupport/", {"archive/zip/more.cpp": '#include "testsupport/scratch.h"\n'},
     "archive/zip may not include testsupport/scratch.h"),
    ("classlib including classlib/win32",
     {"classlib/more.cpp": '#include "classlib/win32/forms.h"\n'},
     "classlib may not include classlib/win32/forms.h"),
    ("installer including an archive layer below the component",
     {"installer/run.cpp": UPWARD}, "installer may not include archive/zip/ziparchive.h"),
    ("installer including a header the component keeps to itself",
     {"archive/internal.h": "#pragma once\n",
      "installer/run.cpp": '#include "archive/internal.h"\n'},
     "archive/internal.h is internal to archive"),
    ("include beside the file instead of from the top",
     {"archive/zip/more.cpp": '#include "ziparchive.h"\n'},
     'write "archive/zip/ziparchive.h"'),
    ("quoted include that names no file", {"archive/zip/more.cpp": '#include "nothere.h"\n'},
     '"nothere.h" is no file of the tree'),
    ("sources in a folder of no layer", {"extras/tool.cpp": '#include "classlib/streams.h"\n'},
     "folder extras is in no layer"),
    ("link line missing a layer the includes use",
     {"archive/CMakeLists.txt": CLEAN["archive/CMakeLists.txt"].replace(
         "target_link_libraries(archive_zip PUBLIC archive_base)",
         "target_link_libraries(archive_zip PUBLIC classlib)")},
     "archive_zip does not link archive_base"),
    ("link line reaching a layer above",
     {"archive/CMakeLists.txt": CLEAN["archive/CMakeLists.txt"].replace(
         "target_link_libraries(archive_base PUBLIC classlib)",
         "target_link_libraries(archive_base PUBLIC classlib archive_zip)")},
     "archive_base links archive_zip"),
    ("library that no CMakeLists.txt makes",
     {"installer/CMakeLists.txt": "add_library(setup STATIC wizard.cpp)\n"},
     "setup_core is not in any CMakeLists.txt"),
]


def run_checker(files):
    with tempfile.TemporaryDirectory() as top:
        for name, text in files.items():
            path = os.path.join(top, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, top], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run_checker(CLEAN)
        self.assertEqual((code, out.splitlines()[-1]), (0, "layers: 0 faults"), out)

    def test_each_planted_fault_fails(self):
        for what, planted, fault in CASES:
            with self.subTest(what):
                code, out = run_checker({**CLEAN, **planted})
                self.assertEqual(code, 1, out)
                self.assertTrue(any(fault in line for line in out.splitlines()), out)
                self.assertRegex(out.splitlines()[-1], r"^layers: [1-9]\d* faults?$")


if __name__ == "__main__":
    unittest.main()
