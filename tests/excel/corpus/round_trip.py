#!/usr/bin/python3
"""The corpus round trip: workbooks of other programs opened, typed into and
saved by the workbook model (excel_corpus_typer), then read by openpyxl and
converted by LibreOffice, before and after:

  - every cell not typed over holds what it held (openpyxl: values and
    formulas; LibreOffice: the values it shows);
  - every part the save did not regenerate (all but the typed sheet, the
    shared strings, the content types, the workbook's relationships and a
    dropped calculation chain) is byte for byte the same.

  round_trip.py --typer TYPER [--soffice SOFFICE] [--generate] [--json FILE] DIR...

Every .xlsx under the DIRs is tried; --generate adds workbooks made here by
openpyxl (make_workbooks.py) and the same converted by LibreOffice. Prints a
summary and the faults; exit status 1 when a round trip lost something or a
workbook the other programs open was refused, 0 otherwise.
"""
import argparse
import datetime
import json
import os
import posixpath
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import warnings
import xml.etree.ElementTree as ET
import zipfile

warnings.simplefilter("ignore")
import openpyxl  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def soffice_convert(soffice, files, outdir, profile, seconds_per_file):
    """Converts files to .xlsx into outdir, many in one LibreOffice run. The
    office converts them in order: when a run stops early (a file it cannot
    take), the next run starts after that file. An office that runs over its
    time (seconds_per_file for each, two minutes at the least) is stopped
    by its pid."""
    os.makedirs(outdir, exist_ok=True)
    pending = list(files)
    while pending:
        cmd = [soffice, "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
               "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", outdir] + pending
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        timeout = max(120, seconds_per_file * len(pending))
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            print("LibreOffice ran over %d s; stopped" % timeout, file=sys.stderr)
            return
        done = [os.path.exists(os.path.join(outdir, os.path.basename(f))) for f in pending]
        if all(done):
            return
        first_missing = done.index(False)
        pending = [f for f, d in zip(pending[first_missing + 1:], done[first_missing + 1:]) if not d]


def norm(value):
    if hasattr(value, "text") and hasattr(value, "ref"):  # an array formula
        return ("array", value.ref, value.text)
    if isinstance(value, float) and value == int(value) and abs(value) < 1e15:
        return int(value)
    if isinstance(value, datetime.datetime) and value.microsecond:
        return value.replace(microsecond=round(value.microsecond, -3) % 1000000)
    if type(value).__name__ == "DataTableFormula":
        return ("table", tuple(sorted(dict(value).items())))
    return value


def read_cells(path, data_only):
    """Every non-empty cell of every worksheet: {(sheet, row, column): value}."""
    book = openpyxl.load_workbook(path, data_only=data_only)
    cells = {}
    for ws in book.worksheets:
        for (r, c), cell in ws._cells.items():
            if cell.value is not None and cell.value != "":
                cells[(ws.title, r, c)] = norm(cell.value)
    return cells


def typed_keys(result):
    keys = set()
    for ref in result.get("typed", []):
        col = "".join(ch for ch in ref if ch.isalpha())
        row = int("".join(ch for ch in ref if ch.isdigit()))
        keys.add((result["sheet"], row, openpyxl.utils.column_index_from_string(col)))
    return keys


def unescape(text):
    """The spreadsheet's _xHHHH_ escapes decoded (openpyxl decodes them in
    shared strings, not in inline strings, which the save makes shared)."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def unescaped(text):
    while True:
        once = unescape(text)
        if once == text:
            return text
        text = once


def same(a, b):
    return a == b or (isinstance(a, str) and isinstance(b, str) and unescaped(a) == unescaped(b))


def compare(before, after, typed, skip=(), read=None):
    """The cells that differ. read: what openpyxl read of the original; where
    LibreOffice showed nothing of a cell and shows that after, it had misread
    the original (an inline string that also has a value)."""
    faults = []
    for key in sorted(set(before) | set(after), key=str):
        if key in typed or key in skip:
            continue
        if read and before.get(key) is None and same(read.get(key), after.get(key)):
            continue
        if not same(before.get(key), after.get(key)):
            faults.append("%s!%s%d: %r became %r" % (key[0], openpyxl.utils.get_column_letter(key[2]), key[1],
                                                     before.get(key), after.get(key)))
    return faults


def resolve(source, target):
    if target.startswith("/"):
        return target[1:]
    return posixpath.normpath(posixpath.join(posixpath.dirname(source), target))


def regenerated_parts(zf, sheet_name):
    """The parts a save may write anew when it typed into sheet_name."""
    names = {n.lower(): n for n in zf.namelist()}
    out = {"[content_types].xml"}
    workbook = "xl/workbook.xml"
    try:
        for rel in ET.fromstring(zf.read(names.get("_rels/.rels", "_rels/.rels"))):
            if rel.get("Type", "").endswith("/officeDocument"):
                workbook = resolve("", rel.get("Target"))
        rels_part = posixpath.join(posixpath.dirname(workbook), "_rels", posixpath.basename(workbook) + ".rels")
        out.add(rels_part.lower())
        targets = {}
        for rel in ET.fromstring(zf.read(names[rels_part.lower()])):
            target = resolve(workbook, rel.get("Target", ""))
            targets[rel.get("Id")] = target
            if rel.get("Type", "").endswith(("/sharedStrings", "/calcChain")):
                out.add(target.lower())
        for sheet in ET.fromstring(zf.read(names[workbook.lower()])).iter():
            if sheet.tag.endswith("}sheet") and sheet.get("name") == sheet_name:
                rid = [v for k, v in sheet.attrib.items() if k.endswith("}id")]  # transitional or strict
                out.add(targets.get(rid[0] if rid else "", "").lower())
    except (KeyError, ET.ParseError):
        pass
    return out


def compare_parts(before_path, after_path, sheet_name):
    """(parts kept byte for byte, faults)."""
    faults = []
    kept = 0
    with zipfile.ZipFile(before_path) as b, zipfile.ZipFile(after_path) as a:
        regenerated = regenerated_parts(b, sheet_name) if sheet_name else regenerated_parts(b, None)
        after_names = {n.lower(): n for n in a.namelist()}
        for name in b.namelist():
            if name.endswith("/"):
                continue
            if name.lower() in regenerated:
                continue
            other = after_names.get(name.lower())
            if other is None:
                faults.append("part %s is missing" % name)
            elif a.read(other) != b.read(name):
                faults.append("part %s changed" % name)
            else:
                kept += 1
    return kept, faults


def try_read(path, data_only):
    try:
        return read_cells(path, data_only), None
    except Exception as e:  # openpyxl refuses some files; recorded, not a fault of ours
        return None, "%s: %s" % (type(e).__name__, str(e)[:200])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--typer", required=True)
    ap.add_argument("--soffice")
    ap.add_argument("--generate", action="store_true")
    ap.add_argument("--json")
    ap.add_argument("--lo-seconds-per-file", type=float, default=5)
    ap.add_argument("dirs", nargs="*")
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="velmora-corpus-")
    try:
        inputs = []
        for d in args.dirs:
            for root, _, files in os.walk(d):
                inputs += [os.path.join(root, f) for f in sorted(files) if f.lower().endswith(".xlsx")]
        inputs.sort()
        profile = os.path.join(work, "profile")
        if args.generate:
            made = os.path.join(work, "openpyxl")
            os.makedirs(made)
            subprocess.run([sys.executable, os.path.join(HERE, "make_workbooks.py"), made], check=True)
            generated = sorted(os.path.join(made, f) for f in os.listdir(made))
            inputs += generated
            if args.soffice:
                lo_made = os.path.join(work, "libreoffice")
                os.makedirs(lo_made)
                # Renamed, so that LibreOffice writes its own copy of each.
                sources = []
                for f in generated:
                    src = os.path.join(work, "lo-src", "lo-" + os.path.basename(f))
                    os.makedirs(os.path.dirname(src), exist_ok=True)
                    shutil.copy(f, src)
                    sources.append(src)
                soffice_convert(args.soffice, sources, lo_made, profile, args.lo_seconds_per_file)
                inputs += sorted(os.path.join(lo_made, f) for f in os.listdir(lo_made))

        # The originals, numbered, and the typed copies.
        orig = os.path.join(work, "in")
        typed_dir = os.path.join(work, "out")
        os.makedirs(orig)
        os.makedirs(typed_dir)
        numbered = []
        for i, f in enumerate(inputs, 1):
            dst = os.path.join(orig, "%d.xlsx" % i)
            shutil.copy(f, dst)
            numbered.append(dst)
        results = []
        batch = 200
        for start in range(0, len(numbered), batch):
            chunk = numbered[start:start + batch]
            out = subprocess.run([args.typer, typed_dir] + chunk, stdout=subprocess.PIPE, check=True, timeout=600)
            for line in out.stdout.decode("utf-8", "replace").splitlines():
                results.append(json.loads(line))
            # The typer numbers the files of its call from 1.
            for j, _ in enumerate(chunk, 1):
                src = os.path.join(typed_dir, "%d.xlsx" % j)
                if os.path.exists(src):
                    os.rename(src, os.path.join(typed_dir, "t%d.xlsx" % (start + j)))

        lo_before = os.path.join(work, "lo-in")
        lo_after = os.path.join(work, "lo-out")
        if args.soffice:
            saved = [i for i, r in enumerate(results, 1) if r["status"] == "saved"]
            soffice_convert(args.soffice, [numbered[i - 1] for i in saved], lo_before, profile, args.lo_seconds_per_file)
            soffice_convert(args.soffice, [os.path.join(typed_dir, "t%d.xlsx" % i) for i in saved], lo_after,
                            profile, args.lo_seconds_per_file)

        summary = {"workbooks": len(inputs), "opened": 0, "refused": 0, "refused_but_read_by_openpyxl": 0,
                   "round_trips_whole": 0, "round_trips_with_faults": 0, "openpyxl_compared": 0,
                   "libreoffice_compared": 0, "cells_compared": 0, "parts_kept_byte_for_byte": 0}
        report = []
        for i, (name, r) in enumerate(zip(inputs, results), 1):
            entry = {"workbook": os.path.relpath(name, HERE) if name.startswith(HERE) else os.path.basename(name),
                     "status": r["status"]}
            before_path = numbered[i - 1]
            if r["status"] != "saved":
                summary["refused"] += 1
                entry["error"] = r.get("error")
                cells, _ = try_read(before_path, False)
                if cells is not None:
                    summary["refused_but_read_by_openpyxl"] += 1
                    entry["faults"] = ["refused, though openpyxl reads it: %s" % r.get("error")]
                report.append(entry)
                continue
            summary["opened"] += 1
            after_path = os.path.join(typed_dir, "t%d.xlsx" % i)
            typed = typed_keys(r)
            faults = []
            before, why = try_read(before_path, False)
            if before is not None:
                after, why_after = try_read(after_path, False)
                if after is None:
                    faults.append("openpyxl reads the original but not the saved copy: %s" % why_after)
                else:
                    summary["openpyxl_compared"] += 1
                    summary["cells_compared"] += len(before)
                    faults += compare(before, after, typed)
            else:
                entry["openpyxl"] = why
            if args.soffice:
                lo_b = os.path.join(lo_before, "%d.xlsx" % i)
                lo_a = os.path.join(lo_after, "t%d.xlsx" % i)
                if os.path.exists(lo_b):
                    if not os.path.exists(lo_a):
                        faults.append("LibreOffice converts the original but not the saved copy")
                    else:
                        vb, _ = try_read(lo_b, True)
                        va, _ = try_read(lo_a, True)
                        if vb is not None and va is not None:
                            summary["libreoffice_compared"] += 1
                            # Formulas are compared above; their results may follow the typed cells
                            # when LibreOffice calculates.
                            formulas = {k for k, v in (before or {}).items() if isinstance(v, str) and v[:1] == "="}
                            faults += ["LibreOffice: " + f for f in compare(vb, va, typed, formulas, before)]
            kept, part_faults = compare_parts(before_path, after_path, r.get("sheet"))
            summary["parts_kept_byte_for_byte"] += kept
            faults += part_faults
            if faults:
                summary["round_trips_with_faults"] += 1
                entry["faults"] = faults[:20]
            else:
                summary["round_trips_whole"] += 1
            report.append(entry)

        for entry in report:
            if entry.get("faults"):
                print("FAULT %s:" % entry["workbook"])
                for f in entry["faults"]:
                    print("    " + f)
        print(json.dumps(summary, indent=1))
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"summary": summary, "workbooks": report}, f, indent=1, ensure_ascii=False, default=str)
        bad = summary["round_trips_with_faults"] + summary["refused_but_read_by_openpyxl"]
        return 1 if bad else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
