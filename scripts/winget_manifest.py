#!/usr/bin/env python3
"""Writes the package manager's manifest set (version, installer, default locale) for the
one-file setup in a dist folder, into DIST/winget/<Publisher>.<Name>/<version>/.

Every value comes from where the programs keep it: the version from Tarnwick.ini, publisher,
name and copyright from setup's version resource, the entry's key name from common/appsentry.h,
the exit codes from installer/exitcodes.h; the switches are the ones setup.exe understands.
  scripts/winget_manifest.py DIST URL_BASE
"""
import argparse
import configparser
import hashlib
import json
import os
import re
import sys

MANIFEST_VERSION = "1.28.0"
LOCALE = "en-US"
SCHEMA_URL = "https://aka.ms/winget-manifest.%s.%s.schema.json"

# The package manager's switch fields and what setup.exe takes for each. The log path may hold
# blanks and is substituted as is, so the switch is quoted as one word; /D= takes the rest of
# the line, and the package manager puts the install location last.
SWITCHES = (
    ("Silent", "/S"),
    ("SilentWithProgress", "/PROGRESS"),
    ("InstallLocation", "/D=<INSTALLPATH>"),
    ("Log", '"/LOG=<LOGPATH>"'),
)

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLAIN = re.compile(r"[A-Za-z/][A-Za-z0-9 ._/<>=(),-]*[A-Za-z0-9>)]")
NOT_TEXT = {"y", "n", "yes", "no", "on", "off", "true", "false", "null"}
LITERALS = r'((?:\s*"(?:[^"\\]|\\.)*")+)'


def source(relative):
    with open(os.path.join(TOP, relative), encoding="utf-8") as f:
        return f.read()


def c_string(literals):
    """The text of adjacent C string literals, escapes undone."""
    parts = re.findall(r'"((?:[^"\\]|\\.)*)"', literals)
    return "".join(bytes(p, "utf-8").decode("unicode_escape") for p in parts)


def setup_exit_codes():
    """(code, word, meaning) of each row of kSetupExitCodes, in the table's order."""
    text = source("installer/exitcodes.h")
    enum = re.search(r"enum\s+SetupExitCode[^{]*\{(.*?)\};", text, re.S).group(1)
    numbers = {n: int(v) for n, v in re.findall(r"(\w+)\s*=\s*(\d+)", enum)}
    table = re.search(r"kSetupExitCodes\[\]\s*=\s*\{(.*)\};", text, re.S).group(1)
    rows = [(numbers[name], c_string(word), c_string(meaning))
            for name, word, meaning in re.findall(r"\{\s*(\w+)\s*," + LITERALS + r"\s*," +
                                                  LITERALS + r"\s*\}", table)]
    if len(rows) != len(numbers):
        sys.exit("winget_manifest: %d exit codes but %d table rows" % (len(numbers), len(rows)))
    return rows


def constant(relative, name):
    match = re.search(name + r"\s*=" + LITERALS + r"\s*;", source(relative))
    return c_string(match.group(1))


def version_value(name):
    match = re.search(r'VALUE\s+"%s"\s*,\s*"([^"]*)"' % name, source("installer/setup.rc"))
    return match.group(1)


def payload_version(ini):
    parser = configparser.ConfigParser()
    with open(ini, encoding="utf-8") as f:
        parser.read_file(f)
    return parser.get("Tarnwick", "Version").strip()


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest().upper()


def scalar(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    # Plain where YAML cannot read the text as anything else; a JSON string is a YAML
    # double-quoted one.
    if PLAIN.fullmatch(value) and value.lower() not in NOT_TEXT:
        return value
    if '"' in value and "'" not in value:
        return "'" + value + "'"
    return json.dumps(value, ensure_ascii=False)


def document(kind, fields):
    """One manifest file's text; fields are (key, value) with lists and dicts one level deep,
    and a (value, comment) pair where a line wants a note."""
    lines = ["# yaml-language-server: $schema=" + SCHEMA_URL % (kind, MANIFEST_VERSION), ""]

    def emit(key, value, indent, first=""):
        comment = ""
        if isinstance(value, tuple):
            value, comment = value[0], "  # " + value[1]
        head = indent + first + key + ":"
        if isinstance(value, dict):
            lines.append(head)
            for k, v in value.items():
                emit(k, v, indent + "  ")
        elif isinstance(value, list):
            lines.append(head)
            for item in value:
                if isinstance(item, dict):
                    keys = list(item.items())
                    emit(keys[0][0], keys[0][1], indent, "- ")
                    for k, v in keys[1:]:
                        emit(k, v, indent + "  ")
                else:
                    lines.append(indent + "- " + scalar(item))
        else:
            lines.append(head + " " + scalar(value) + comment)

    for key, value in fields:
        emit(key, value, "")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description="Writes the winget manifest set.")
    parser.add_argument("dist", help="the folder make dist fills")
    parser.add_argument("url_base", help="https address the one-file setup is published below")
    args = parser.parse_args()
    if not args.url_base.startswith("https://"):
        sys.exit("winget_manifest: the download address must be https")

    version = payload_version(os.path.join(args.dist, "Tarnwick.ini"))
    onefile = "Tarnwick-%s-setup.exe" % version
    publisher = constant("common/appsentry.h", "AppsEntryPublisher")
    name = version_value("ProductName")
    if version_value("CompanyName") != publisher:
        sys.exit("winget_manifest: setup.rc's CompanyName is not the entry's publisher")
    ident = "%s.%s" % (publisher, name)
    product_code = constant("common/appsentry.h", "AppsEntryKey").rsplit("\\", 1)[-1]
    head = [("PackageIdentifier", ident), ("PackageVersion", version)]
    tail = lambda kind: [("ManifestType", kind), ("ManifestVersion", MANIFEST_VERSION)]

    codes = setup_exit_codes()
    installer = head + [
        ("InstallerType", "exe"),
        ("Scope", "machine"),
        ("InstallModes", ["interactive", "silent", "silentWithProgress"]),
        ("InstallerSwitches", dict(SWITCHES)),
        ("InstallerSuccessCodes", [c for c, word, _ in codes if word == "success" and c != 0]),
        ("ExpectedReturnCodes",
         [{"InstallerReturnCode": c,
           "ReturnResponse": (word, meaning) if word == "custom" else word}
          for c, word, meaning in codes if word != "success"]),
        ("UpgradeBehavior", "install"),
        ("ElevationRequirement", "elevatesSelf"),  # its manifest asks for administrator
        ("AppsAndFeaturesEntries",
         [{"DisplayName": "%s %s" % (name, version), "Publisher": publisher,
           "DisplayVersion": version, "ProductCode": product_code}]),
        ("Installers",
         [{"Architecture": "x86",
           "InstallerUrl": "%s/%s" % (args.url_base.rstrip("/"), onefile),
           "InstallerSha256": sha256(os.path.join(args.dist, onefile))}]),
    ] + tail("installer")
    locale = head + [
        ("PackageLocale", LOCALE),
        ("Publisher", publisher),
        ("PackageName", name),
        ("License", "Proprietary"),
        ("Copyright", version_value("LegalCopyright")),
        ("ShortDescription", "%s, installed with its Start Menu shortcuts and search path entry."
         % name),
    ] + tail("defaultLocale")
    files = {
        ident + ".yaml": document("version", head + [("DefaultLocale", LOCALE)] + tail("version")),
        ident + ".installer.yaml": document("installer", installer),
        "%s.locale.%s.yaml" % (ident, LOCALE): document("defaultLocale", locale),
    }

    out = os.path.join(args.dist, "winget", ident, version)
    os.makedirs(out, exist_ok=True)
    for file, text in files.items():
        with open(os.path.join(out, file), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    print(out)


if __name__ == "__main__":
    main()
