#!/usr/bin/env python3
"""The payload packer: two packs give the same bytes, the archive has the form the installer
expects, every shortcut target is in it, and a missing program stops the packer before it
writes anything.

    product/tests/payload_test.py --build-dir BUILD [--without-uninstaller]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PRODUCT = os.path.dirname(HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, PRODUCT)
import pack  # noqa: E402

ARGS = None


def run_pack(build, out, without_uninstaller):
    command = [sys.executable, os.path.join(PRODUCT, "pack.py"), "--build-dir", build,
               "--out", out]
    if without_uninstaller:
        command.append("--without-uninstaller")
    return subprocess.run(command, capture_output=True, text=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Payload(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="payload-test-", dir=ARGS.build_dir)
        cls.outs = []
        for name in ("first", "second"):
            out = os.path.join(cls.scratch, name)
            result = run_pack(ARGS.build_dir, out, ARGS.without_uninstaller)
            if result.returncode != 0:
                raise AssertionError("pack failed:\n" + result.stdout + result.stderr)
            cls.outs.append(out)
        cls.zip = os.path.join(cls.outs[0], "Tarnwick.zip")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_two_packs_give_the_same_bytes(self):
        for name in ("Tarnwick.zip", "Tarnwick.ini"):
            self.assertEqual(read(os.path.join(self.outs[0], name)),
                             read(os.path.join(self.outs[1], name)), name)

    def test_version_file(self):
        self.assertEqual(read(os.path.join(self.outs[0], "Tarnwick.ini")),
                         b"[Tarnwick]\r\nVersion=" + pack.read_version().encode() + b"\r\n")

    def test_entries_are_sorted_folders_first_with_fixed_time_and_dos_attributes(self):
        with zipfile.ZipFile(self.zip) as z:
            infos = z.infolist()
            names = [i.filename for i in infos]
            self.assertEqual(names, sorted(names, key=lambda n: n.encode()))
            for i in infos:
                with self.subTest(entry=i.filename):
                    self.assertEqual(i.date_time, pack.STAMP)
                    self.assertEqual(i.create_system, 0)
                    self.assertEqual(i.extra, b"")
                    self.assertEqual(i.flag_bits & 0x08, 0)  # sizes in the local header
                    parent = i.filename.rstrip("/").rpartition("/")[0]
                    if parent:
                        self.assertLess(names.index(parent + "/"), names.index(i.filename))
                    if i.is_dir():
                        self.assertEqual(i.compress_type, zipfile.ZIP_STORED)
                        self.assertEqual(i.external_attr, 0x10)
                        self.assertEqual(i.file_size, 0)
                    else:
                        self.assertEqual(i.compress_type, zipfile.ZIP_DEFLATED)
                        self.assertEqual(i.external_attr, 0x20)
                        stage = os.path.join(self.outs[0], "stage", i.filename)
                        self.assertEqual(z.read(i), read(stage))

    def test_every_shortcut_target_and_the_fixed_files_are_packed(self):
        with zipfile.ZipFile(self.zip) as z:
            names = set(z.namelist())
        expected = set(pack.shortcut_targets())
        if ARGS.without_uninstaller:
            expected.discard("Uninstall.exe")
        expected |= {"Tarnwick/Readme.rtf", "etc/fonts/fonts.conf"}
        self.assertEqual(expected - names, set())
        with zipfile.ZipFile(self.zip) as z:
            self.assertEqual(z.read("etc/fonts/fonts.conf").count(b"#FONTDIR#"), 1)
            self.assertTrue(z.read("Tarnwick/Readme.rtf").startswith(b"{\\rtf1"))
            # A name no single ANSI code page holds, stored as UTF-8 (flag bit 11).
            notes = z.getinfo("Tarnwick/\u0417\u0430\u043c\u0435\u0442\u043a\u0438 "
                              "\u03c3\u03b7\u03bc\u03b5\u03b9\u03ce\u03c3\u03b5\u03b9\u03c2 "
                              "\u8bf4\u660e.txt")
            self.assertTrue(notes.flag_bits & 0x800)

    @unittest.skipUnless(shutil.which("pdfinfo"), "pdfinfo (poppler-utils) is not installed")
    def test_documents_are_readable_pdf(self):
        stage = os.path.join(self.outs[0], "stage")
        for target in pack.shortcut_targets():
            if target.endswith(".pdf"):
                result = subprocess.run(["pdfinfo", os.path.join(stage, target)],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, target + result.stderr)
                self.assertIn("Pages:           1", result.stdout)
                self.assertEqual(result.stderr, "", target)

    def fake_build(self, name):
        """A build folder holding copies of the product's programs and nothing else."""
        build = os.path.join(self.scratch, name)
        shutil.copytree(os.path.join(ARGS.build_dir, "product", "bin"),
                        os.path.join(build, "product", "bin"))
        return build

    def test_missing_uninstaller_stops_the_packer_before_it_writes(self):
        build = self.fake_build("build-without-uninstaller")
        out = os.path.join(build, "payload")
        result = run_pack(build, out, without_uninstaller=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("Uninstall.exe is missing", result.stderr)
        self.assertFalse(os.path.exists(out))

    def test_programs_of_another_machine_are_refused(self):
        build = self.fake_build("build-with-mixed-machines")
        program = bytearray(read(os.path.join(build, "product", "bin", "tarnsh.exe")))
        pe = int.from_bytes(program[0x3C:0x40], "little")
        machine = int.from_bytes(program[pe + 4:pe + 6], "little")
        other = 0x8664 if machine == 0x014C else 0x014C
        program[pe + 4:pe + 6] = other.to_bytes(2, "little")
        os.makedirs(os.path.join(build, "bin"))
        with open(os.path.join(build, "bin", "Uninstall.exe"), "wb") as f:
            f.write(program)
        result = run_pack(build, os.path.join(build, "payload"), without_uninstaller=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("different machines", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(build, "payload", "Tarnwick.zip")))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--without-uninstaller", action="store_true")
    ARGS, rest = parser.parse_known_args()
    ARGS.build_dir = os.path.abspath(ARGS.build_dir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
