#!/usr/bin/python3
"""LibreOffice's warm load of a file: the peer of qv_rtf_import_bench.

Usage: lo-warm-load.py FILE RUNS

Starts soffice headless with a scratch profile and a pipe, connects through python3-uno, loads
the file hidden RUNS times (closing it after each load) and prints each load's seconds and the
best as "best SECONDS". Start-up is not timed: the first load is preceded by a load of a tiny
document. soffice is ended when done.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe, deadline):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if time.time() > deadline:
                raise
            time.sleep(0.2)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path = os.path.abspath(sys.argv[1])
    runs = max(1, int(sys.argv[2]))
    scratch = tempfile.mkdtemp(prefix="lo-warm-")
    pipe = "rtfbench%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo",
                               "-env:UserInstallation=file://" + os.path.join(scratch, "profile"),
                               "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        context = connect(pipe, time.time() + 120)
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        hidden = (prop("Hidden", True), prop("ReadOnly", True))
        tiny = os.path.join(scratch, "tiny.rtf")
        with open(tiny, "w") as f:
            f.write("{\\rtf1\\ansi warm up\\par}")
        desktop.loadComponentFromURL(uno.systemPathToFileUrl(tiny), "_blank", 0, hidden).close(True)
        best = None
        for _ in range(runs):
            start = time.perf_counter()
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, hidden)
            seconds = time.perf_counter() - start
            doc.close(True)
            print("load %.3f" % seconds, flush=True)
            best = seconds if best is None else min(best, seconds)
        print("best %.3f" % best)
        try:
            desktop.terminate()
        except Exception:
            pass
    finally:
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
