#!/usr/bin/env python3
"""The import checker against a stand-in objdump: clean listings pass, ANSI imports fail."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_imports.py")

HEADER = """
prog.exe:     file format pei-x86-64

The Import Tables (interpreted .idata section contents)
 vma:            Hint/Ord Member-Name Bound-To
"""


def listing(dll_functions):
    text = HEADER
    for dll, functions in dll_functions.items():
        text += f"\n\tDLL Name: {dll}\n\tvma:  Hint/Ord Member-Name Bound-To\n"
        for i, name in enumerate(functions):
            text += f"\t  1c{i:03x}\t  {100 + i}  {name}\n"
    return text


class CheckImports(unittest.TestCase):
    def run_checker(self, listings, fail_objdump=False):
        with tempfile.TemporaryDirectory() as tmp:
            programs = []
            for name, text in listings.items():
                path = os.path.join(tmp, name)
                with open(path + ".txt", "w") as f:
                    f.write(text)
                programs.append(path)
            fake = os.path.join(tmp, "objdump")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\n")
                f.write("exit 1\n" if fail_objdump else 'cat "$2.txt"\n')
            os.chmod(fake, 0o755)
            return subprocess.run([sys.executable, CHECKER, fake] + programs,
                                  capture_output=True, text=True)

    def test_wide_imports_pass(self):
        r = self.run_checker({"setup.exe": listing({
            "KERNEL32.dll": ["CreateFileW", "GetCommandLineW", "GetProcAddress", "ReadFile",
                             "CreateDIBSection", "AreFileApisANSI"],
            "USER32.dll": ["MessageBoxW", "SendMessageW", "DefWindowProcW"]})})
        self.assertEqual(r.returncode, 0, r.stdout)

    def test_each_ansi_import_is_named(self):
        r = self.run_checker({
            "setup.exe": listing({"KERNEL32.dll": ["CreateFileA", "ReadFile"],
                                  "USER32.dll": ["lstrcmpiA", "SendMessageW"]}),
            "Uninstall.exe": listing({"ADVAPI32.dll": ["RegSetValueExA"]})})
        self.assertEqual(r.returncode, 1)
        for expected in ("setup.exe: imports CreateFileA from KERNEL32.dll",
                         "setup.exe: imports lstrcmpiA from USER32.dll",
                         "Uninstall.exe: imports RegSetValueExA from ADVAPI32.dll"):
            self.assertIn(expected, r.stdout)
        self.assertIn("3 ANSI text import(s)", r.stdout)

    def test_runtime_allow_list(self):
        r = self.run_checker({"tarnzip.exe": listing({
            "KERNEL32.dll": ["CreateEventA", "FormatMessageA", "WriteConsoleW"]})})
        self.assertEqual(r.returncode, 0, r.stdout)

    def test_unreadable_program_is_an_error(self):
        r = self.run_checker({"setup.exe": ""}, fail_objdump=True)
        self.assertEqual(r.returncode, 2)
        r = self.run_checker({"setup.exe": HEADER})
        self.assertEqual(r.returncode, 2, "a listing without imports is not a pass")


if __name__ == "__main__":
    unittest.main()
