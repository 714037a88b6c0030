#!/usr/bin/env python3
"""packaging/check_artefacts.py [--forbid PATH]... [--oxt DIR] [--deb ROOT]

Checks what a user installs, unpacked (or staged) into folders:
  --oxt DIR   the extension velmora.oxt unpacked;
  --deb ROOT  the Debian package's files unpacked (dpkg-deb -x).
It fails when
  - a file, or a symbolic link's target, names one of the --forbid paths
    (the source tree, the build folder: nothing installed may point there);
  - a library or program has a run path other than $ORIGIN (its own folder)
    or LibreOffice's program folder;
  - a library it needs is found neither beside it, nor in LibreOffice's
    program folder (for the extension's component, which LibreOffice loads
    into its own process), nor among the system's libraries;
  - a symbolic link of the package points outside the package or nowhere.
Prints one line a problem and exits 1 when there is any, else says what was
checked and exits 0.
"""
import argparse
import io
import os
import re
import subprocess
import sys
import zipfile

LIBREOFFICE_PROGRAM = "/usr/lib/libreoffice/program"
ALLOWED_RUN_PATHS = {"$ORIGIN", LIBREOFFICE_PROGRAM}


def system_libraries():
    """The sonames the dynamic linker finds for x86-64 programs."""
    out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        m = re.match(r"\s+(\S+) \(([^)]*)\) => ", line)
        if m and "x86-64" in m.group(2):
            names.add(m.group(1))
    return names


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def dynamic_section(path):
    """NEEDED sonames and run paths of an ELF file."""
    out = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True).stdout
    needed, run_paths = [], []
    for line in out.splitlines():
        m = re.search(r"\((NEEDED|RUNPATH|RPATH)\)\s+.*\[(.*)\]", line)
        if not m:
            continue
        if m.group(1) == "NEEDED":
            needed.append(m.group(2))
        else:
            run_paths.extend(p for p in m.group(2).split(":") if p)
    return needed, run_paths


def contents(data):
    """The bytes of a file, and of every member when it is a zip package
    (the workbook templates and samples are .xlsx packages)."""
    yield data
    if data.startswith(b"PK\x03\x04"):
        try:
            with zipfile.ZipFile(io.BytesIO(data)) as package:
                for member in package.namelist():
                    yield package.read(member)
        except zipfile.BadZipFile:
            pass


def files_of(tree):
    for folder, dirs, files in os.walk(tree):
        for name in dirs + files:
            yield os.path.join(folder, name)


def check_tree(tree, installed_at, forbidden, system, problems):
    """installed_at(path) gives where a file of the tree lands when installed."""
    checked = {"files": 0, "elf": 0}
    forbidden_bytes = [p.encode() for p in forbidden]
    for path in files_of(tree):
        shown = installed_at(path)
        if os.path.islink(path):
            target = os.readlink(path)
            if any(p in target for p in forbidden):
                problems.append(f"{shown}: links to {target}, inside the build tree")
            resolved = os.path.realpath(path)
            if not resolved.startswith(os.path.realpath(tree) + os.sep) or not os.path.exists(resolved):
                problems.append(f"{shown}: links to {target}, which is not in the package")
            continue
        if not os.path.isfile(path):
            continue
        checked["files"] += 1
        with open(path, "rb") as f:
            content = f.read()
        for p, b in zip(forbidden, forbidden_bytes):
            if any(b in part for part in contents(content)):
                problems.append(f"{shown}: names {p}")
        if not content.startswith(b"\x7fELF"):
            continue
        checked["elf"] += 1
        needed, run_paths = dynamic_section(path)
        for run_path in run_paths:
            if run_path not in ALLOWED_RUN_PATHS:
                problems.append(f"{shown}: run path {run_path}")
        own = os.path.dirname(path)
        for soname in needed:
            if os.path.exists(os.path.join(own, soname)):
                continue
            if soname in system:
                continue
            if os.path.exists(os.path.join(LIBREOFFICE_PROGRAM, soname)):
                continue
            problems.append(f"{shown}: needs {soname}, found neither beside it, in "
                            f"LibreOffice's program folder nor in the system")
    return checked


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--forbid", action="append", default=[])
    parser.add_argument("--oxt")
    parser.add_argument("--deb")
    args = parser.parse_args()
    forbidden = [os.path.realpath(p) for p in args.forbid] + [p for p in args.forbid]
    forbidden = sorted(set(p.rstrip("/") for p in forbidden if p.strip("/")))
    system = system_libraries()
    problems = []
    if args.oxt:
        oxt = os.path.realpath(args.oxt)
        got = check_tree(oxt, lambda p: "velmora.oxt:" + os.path.relpath(p, oxt), forbidden, system, problems)
        print(f"velmora.oxt: {got['files']} files, {got['elf']} libraries checked")
        if not os.path.exists(os.path.join(oxt, "velmora.dll")):
            problems.append("velmora.oxt: the add-in velmora.dll is not inside")
    if args.deb:
        deb = os.path.realpath(args.deb)
        got = check_tree(deb, lambda p: "/" + os.path.relpath(p, deb), forbidden, system, problems)
        print(f"the package: {got['files']} files, {got['elf']} libraries and programs checked")
    for problem in problems:
        print("problem: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
