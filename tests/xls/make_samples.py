#!/usr/bin/python3
"""The returns of the tests in other formats, made by LibreOffice as a school
makes them: each sample return saved as an Excel 97-2003 workbook (.xls), one
as an OpenDocument spreadsheet (.ods), and one as an .xls encrypted with a
password to open. One headless LibreOffice of its own
(private user installation, pipe of its own), stopped by its process id.

    make_samples.py SAMPLES_DIR OUT_DIR
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue

SAMPLES = ["jb1_clean", "jb1_mistakes", "jb2_clean", "jb2_mistakes", "jb3_clean", "jb3_mistakes"]


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def url(path):
    return uno.systemPathToFileUrl(os.path.abspath(path))


def main():
    samples, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="velmora-xls-samples-")
    pipe = "velmora_xls_samples_%d" % os.getpid()
    args = ["/usr/lib/libreoffice/program/soffice.bin", "--headless", "--invisible", "--norestore",
            "--nologo", "--nodefault", "-env:UserInstallation=" + url(profile),
            "--accept=pipe,name=%s;urp;" % pipe]
    office = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        context, deadline = None, time.time() + 90
        while context is None:
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            except Exception:
                if office.poll() is not None:  # a fresh user installation: started again
                    office = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if time.time() > deadline:
                    raise SystemExit("make_samples: LibreOffice did not start")
                time.sleep(0.1)
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        hidden = (prop("Hidden", True),)

        def save(source, target, filter_name, extra=()):
            document = desktop.loadComponentFromURL(url(source), "_blank", 0, hidden)
            document.storeToURL(url(target), (prop("FilterName", filter_name),) + tuple(extra))
            document.close(True)

        for name in SAMPLES:
            save(os.path.join(samples, name + ".xlsx"), os.path.join(out, name + ".xls"), "MS Excel 97")
        save(os.path.join(samples, "jb1_clean.xlsx"), os.path.join(out, "jb1_clean.ods"), "calc8")
        save(os.path.join(samples, "jb1_clean.xlsx"), os.path.join(out, "encrypted.xls"), "MS Excel 97",
             (prop("Password", "secret"),))
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes with the office
        office.wait(timeout=20)
    finally:
        if office.poll() is None:
            os.kill(office.pid, signal.SIGKILL)
            office.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
