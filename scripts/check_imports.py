#!/usr/bin/env python3
"""Fails when a shipped Windows program imports an ANSI (-A) text function.

Usage: check_imports.py OBJDUMP PROGRAM...

Lists each program's imports with `OBJDUMP -p` and reports every function whose name is the
A form of a Windows text function (a lowercase letter or digit followed by a final 'A', as in
CreateFileA or lstrcmpiA). The programs keep text in UTF-8 and call the W forms; the only
imports let through are those the runtime libraries linked into every program make, listed
in ALLOWED with why (a name there is allowed for our own code too: keep the list short). Exit status 1 on a fault, 2 when a program cannot be read.
"""
import re
import subprocess
import sys

# Imported by the runtime libraries linked statically into every program, never by our code,
# and none of them sees one of our names or texts:
ALLOWED = {
    # libwinpthread (std::thread and std::mutex of the posix thread model): unnamed objects,
    # the name argument is always null.
    "CreateEventA": "libwinpthread: unnamed events",
    "CreateSemaphoreA": "libwinpthread: unnamed semaphores",
    # libstdc++'s std::system_category().message(): the runtime's own error text.
    "FormatMessageA": "libstdc++ system_error: error texts of std::error_code",
    # libwinpthread and libmingwex look up system DLLs by their ASCII names.
    "GetModuleHandleA": "libwinpthread/libmingwex: system DLLs by ASCII name",
    "LoadLibraryA": "libmingwex delay-load helper: system DLLs by ASCII name",
    # The start-up code (crt2.o) reads the window show state; no text is used.
    "GetStartupInfoA": "crt2.o start-up: the show state only",
    "OutputDebugStringA": "libwinpthread: its own ASCII diagnostics",
}

A_FORM = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*[a-z0-9]A$")  # CreateFileA, lstrcmpiA


def imports(objdump, program):
    out = subprocess.run([objdump, "-p", program], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError(out.stderr.strip() or "objdump failed")
    names, dll = [], None
    for line in out.stdout.splitlines():
        m = re.match(r"\s*DLL Name:\s*(\S+)", line)
        if m:
            dll = m.group(1)
            continue
        # "<vma> <hint> <name>" rows under a DLL
        m = re.match(r"^\s+[0-9a-fA-F]+\s+\d+\s+([A-Za-z_][A-Za-z0-9_@]*)\s*$", line)
        if m and dll:
            names.append((dll, m.group(1)))
    return names


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    objdump, programs = argv[1], argv[2:]
    faults = 0
    for program in programs:
        base = re.split(r"[\\/]", program)[-1]
        try:
            found = imports(objdump, program)
        except (OSError, RuntimeError) as e:
            print(f"{program}: cannot list imports: {e}")
            return 2
        if not found:
            print(f"{program}: no imports found (unreadable listing?)")
            return 2
        for dll, name in found:
            if not A_FORM.match(name) or name in ALLOWED:
                continue
            print(f"{base}: imports {name} from {dll}: use the W form")
            faults += 1
    print(f"{faults} ANSI text import(s) in {len(programs)} program(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
