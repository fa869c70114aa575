# LibreOffice's side of qv_export_bench: starts a headless office, loads the RTF file given, saves
# it once to warm up, then prints the seconds of one save as RTF and one as HTML on one line.
# Run with the system's Python, which has the UNO bridge (python3-uno).
import os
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


def main():
    source = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="qv-office-")
    pipe = "qvbench%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                               "-env:UserInstallation=file://" + work + "/profile",
                               "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", uno.getComponentContext())
        context = None
        for _ in range(600):
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.1)
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0,
                                                (prop("Hidden", True),))

        def save(name, filter_name):
            url = uno.systemPathToFileUrl(os.path.join(work, name))
            start = time.perf_counter()
            document.storeToURL(url, (prop("FilterName", filter_name),))
            return time.perf_counter() - start

        save("warm.rtf", "Rich Text Format")
        rtf = save("out.rtf", "Rich Text Format")
        html = save("out.html", "HTML (StarWriter)")
        print("%f %f" % (rtf, html))
        document.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass
    finally:
        office.terminate()
        office.wait()


main()
