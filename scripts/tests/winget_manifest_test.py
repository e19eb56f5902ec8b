#!/usr/bin/env python3
"""The package manager's manifest set against what it describes: the published JSON schemas,
the one-file setup it was written for (hash, version, architecture), setup's own usage line
and exit-code table, and the Apps & Features entry setup writes.

With TARNWICK_DIST (make test-vm sets it after make dist) the set in that folder is checked;
otherwise a scratch dist is made from the 32-bit build and the set written for it.
  scripts/tests/winget_manifest_test.py BUILD_DIR SOURCE_DIR
"""
import configparser
import glob
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys

import jsonschema
import yaml

build, top = (os.path.abspath(a) for a in sys.argv[1:3])
failures = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else "\n  " + detail))
    if not ok:
        failures.append(what)


def text(relative):
    with open(os.path.join(top, relative), encoding="utf-8") as f:
        return f.read()


def joined(literals):  # adjacent C string literals, as the compiler joins them
    return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))


def scratch_dist():
    subprocess.run(["cmake", "--build", build, "--target", "payload", "setup"], check=True,
                   stdout=subprocess.DEVNULL)
    dist = os.path.join(build, "wingettest")
    shutil.rmtree(dist, ignore_errors=True)
    os.makedirs(dist)
    payload = os.path.join(build, "payload")
    shutil.copy(os.path.join(payload, "Tarnwick.ini"), dist)
    version = ini_version(os.path.join(dist, "Tarnwick.ini"))
    subprocess.run([sys.executable, os.path.join(top, "scripts/onefile.py"),
                    os.path.join(build, "bin/setup.exe"), os.path.join(payload, "Tarnwick.zip"),
                    os.path.join(dist, "Tarnwick.ini"),
                    os.path.join(dist, "Tarnwick-%s-setup.exe" % version)], check=True)
    subprocess.run([sys.executable, os.path.join(top, "scripts/winget_manifest.py"), dist,
                    "https://downloads.example.com/tarnwick"], check=True,
                   stdout=subprocess.DEVNULL)
    return dist


def ini_version(path):
    parser = configparser.ConfigParser()
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser.get("Tarnwick", "Version").strip()


def pe_machine(path):
    with open(path, "rb") as f:
        head = f.read(4096)
    if len(head) < 0x40 or head[:2] != b"MZ":
        return None
    at = struct.unpack_from("<I", head, 0x3C)[0]
    if head[at:at + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", head, at + 4)[0]


dist = os.environ.get("TARNWICK_DIST") or scratch_dist()
version = ini_version(os.path.join(dist, "Tarnwick.ini"))
onefile = os.path.join(dist, "Tarnwick-%s-setup.exe" % version)
sets = glob.glob(os.path.join(dist, "winget", "*", "*"))
check("one manifest set, in winget/<identifier>/<version>", len(sets) == 1, str(sets))
folder = sets[0]
ident = os.path.basename(os.path.dirname(folder))
names = {"version": ident + ".yaml", "installer": ident + ".installer.yaml",
         "defaultLocale": ident + ".locale.en-US.yaml"}
check("the version, installer and default locale files, nothing else",
      sorted(os.listdir(folder)) == sorted(names.values()), str(os.listdir(folder)))
docs = {}
for kind, name in names.items():
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        docs[kind] = yaml.safe_load(f)

# ---- the published schemas ----
for kind, doc in docs.items():
    schema_file = os.path.join(top, "scripts/tests/wingetschema",
                               "manifest.%s.%s.json" % (kind, doc.get("ManifestVersion")))
    if not os.path.exists(schema_file):
        check("%s: a schema of ManifestVersion %s" % (kind, doc.get("ManifestVersion")), False,
              schema_file + " is not vendored")
        continue
    with open(schema_file, encoding="utf-8-sig") as f:
        schema = json.load(f)
    errors = [e.message for e in jsonschema.Draft7Validator(schema).iter_errors(doc)]
    check("%s: valid against its schema" % kind, not errors, "; ".join(errors))
    check("%s: ManifestType" % kind, doc["ManifestType"] == kind, doc["ManifestType"])

# ---- the files it describes ----
with open(os.path.join(top, "product/VERSION"), encoding="utf-8") as f:
    source_version = f.read().strip()
check("PackageVersion is the payload's and the product's version",
      all(d["PackageVersion"] == version == source_version for d in docs.values()),
      "%s / %s / %s" % ([d["PackageVersion"] for d in docs.values()], version, source_version))
check("one PackageIdentifier, the folder's", all(d["PackageIdentifier"] == ident
                                                  for d in docs.values()))
installer = docs["installer"]
(entry,) = installer["Installers"]
with open(onefile, "rb") as f:
    digest = hashlib.sha256(f.read()).hexdigest()
check("InstallerSha256 is the one-file setup's", entry["InstallerSha256"].lower() == digest,
      "%s, the file has %s" % (entry["InstallerSha256"], digest))
check("InstallerUrl names the one-file setup",
      entry["InstallerUrl"].endswith("/" + os.path.basename(onefile)), entry["InstallerUrl"])
check("x86: the one-file setup is a 32-bit program",
      entry["Architecture"] == "x86" and pe_machine(onefile) == 0x14C, hex(pe_machine(onefile) or 0))
check("an exe installer for the whole machine",
      installer["InstallerType"] == "exe" and installer["Scope"] == "machine")

# ---- setup's own switches: each one the manifest passes is on setup's usage line ----
usage = joined(re.search(r"kSetupUsage\s*=((?:\s*\"(?:[^\"\\]|\\.)*\")+)\s*;",
                         text("installer/commandline.h")).group(1))
# Each bracket offers one switch, or alternatives split by "|": [/S | /PROGRESS].
offered = [m.group(1) for group in re.findall(r"\[([^\]]*)\]", usage)
           for choice in group.split("|") for m in [re.match(r"\s*(/[A-Z]+=?)", choice)] if m]
wanted = {"Silent": "/S", "SilentWithProgress": "/PROGRESS", "InstallLocation": "/D=",
          "Log": "/LOG="}
switches = installer["InstallerSwitches"]
for field, switch in wanted.items():
    given = switches.get(field, "").strip('"')
    check("%s is %s, which setup's usage line offers" % (field, switch),
          re.sub(r"<[A-Z]+>$", "", given) == switch and switch in offered,
          "manifest: %r, usage: %s" % (switches.get(field), usage))
check("the path tokens are where setup takes the value",
      switches.get("InstallLocation") == "/D=<INSTALLPATH>" and
      switches.get("Log", "").strip('"') == "/LOG=<LOGPATH>", str(switches))
# The log path may hold blanks: the switch must reach setup as one word.
check("the Log switch is quoted as one word", switches.get("Log", "").startswith('"/LOG='))

# ---- setup's exit-code table ----
codes_h = text("installer/exitcodes.h")
enum = re.search(r"enum\s+SetupExitCode[^{]*\{(.*?)\};", codes_h, re.S).group(1)
number = {n: int(v) for n, v in re.findall(r"(\w+)\s*=\s*(\d+)", enum)}
rows = re.findall(r"\{\s*(se\w+)\s*,\s*\"(\w+)\"", codes_h)
check("every exit code has one table row", sorted(n for n, _ in rows) == sorted(number),
      "enum %s, rows %s" % (sorted(number), sorted(n for n, _ in rows)))
success = sorted(number[n] for n, w in rows if w == "success" and number[n] != 0)
expected = {number[n]: w for n, w in rows if w != "success"}
check("InstallerSuccessCodes are the table's other successes",
      sorted(installer.get("InstallerSuccessCodes") or []) == success,
      "%s, table %s" % (installer.get("InstallerSuccessCodes"), success))
got = {r["InstallerReturnCode"]: r["ReturnResponse"] for r in installer["ExpectedReturnCodes"]}
check("ExpectedReturnCodes are the table's failures with its words",
      got == expected and len(got) == len(installer["ExpectedReturnCodes"]),
      "manifest %s, table %s" % (got, expected))

# ---- the Apps & Features entry setup writes ----
apps_h = text("common/appsentry.h")
publisher = joined(re.search(r"AppsEntryPublisher\s*=([^;]*);", apps_h).group(1))
key = joined(re.search(r"AppsEntryKey\s*=([^;]*);", apps_h).group(1)).replace("\\\\", "\\")
prefix = joined(re.search(r"\{\"DisplayName\",([^}]*)\+\s*version\s*\}",
                          text("installer/appsentry.cpp")).group(1))
company = re.search(r'VALUE\s+"CompanyName"\s*,\s*"([^"]*)"', text("installer/setup.rc")).group(1)
(apps,) = installer["AppsAndFeaturesEntries"]
want = {"DisplayName": prefix + version, "Publisher": publisher, "DisplayVersion": version,
        "ProductCode": key.rsplit("\\", 1)[-1]}
check("AppsAndFeaturesEntries: the entry setup writes, the key's name as ProductCode",
      apps == want, "manifest %s, setup %s" % (apps, want))
check("the publisher is the version resource's company and the identifier's first part",
      docs["defaultLocale"]["Publisher"] == publisher == company and
      ident.split(".")[0] == publisher, "%s / %s / %s" % (docs["defaultLocale"]["Publisher"],
                                                         publisher, company))

print("winget manifest: %s" % ("all checks passed" if not failures else
                                "%d failed" % len(failures)))
sys.exit(1 if failures else 0)
