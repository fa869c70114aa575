#!/usr/bin/env python3
"""Checks that the rich-text library's layers include one way, and that only platform/ touches Qt's
clipboard and drag classes.

The folders of richtext/ are layers, lowest first in LAYERS: a file includes headers of its own
folder and of the folders below it, never of one above it. Where a lower layer needs a higher one
at run time, the higher one registers itself with the lower one, or the piece moves down to the
layer that defines its data. Every include counts, in headers as in sources, written with quotes
or angle brackets, from the project root or relative to the file.

The clipboard and drag and drop are the platform layer's (platform/Clipboard, platform/DragDrop):
no file of the other libraries includes or names the Qt classes in PLATFORM_ONLY. Widgets still
receive Qt's drag and drop events and hand them to the platform layer.

Usage: layer-check.py [PROJECT_DIR]   checks the project (default: the one holding this script);
       layer-check.py --self-test     checks the checker on a small tree of its own.
Prints each finding as FILE:LINE: what, and exits with 1 when there is one.
"""
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache beside the sources
from cxx_source import strip

# The rich-text layers, lowest first.
LAYERS = ('core', 'layout', 'edit', 'table', 'io', 'ui')
# The Qt classes only platform/ uses, and the libraries that leave them to it.
PLATFORM_ONLY = ('QClipboard', 'QMimeData', 'QDrag')
NOT_PLATFORM = ('app', 'richtext', 'script', 'xml')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cxx', '.cc', '.inc')

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.M)
PLATFORM_NAME = re.compile(r'\b(?:%s)\b|\bQ(?:Gui)?Application\s*::\s*clipboard\b' % '|'.join(PLATFORM_ONLY))


def sources(root, folder):
    for base, dirs, files in os.walk(os.path.join(root, folder)):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(base, name), root).replace(os.sep, '/')


def includes(root, path):
    """(line number, delimiter, named path) of each include of the file, and its code without
    comments and literals, line for line."""
    source = open(os.path.join(root, path), encoding='utf-8', errors='replace').read()
    code = strip(source, blank=True)
    found = [(code.count('\n', 0, m.start()) + 1, m.group(1), source[m.start(2):m.end(2)].strip())
        for m in INCLUDE.finditer(code)]
    return found, code


def resolve(root, path, delimiter, named):
    """The project path an include reaches: beside the including file (quotes first) or from the
    project root, whichever holds the file; else the path as written from the root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), named)).replace(os.sep, '/')
    from_root = os.path.normpath(named).replace(os.sep, '/')
    order = (beside, from_root) if delimiter == '"' else (from_root, beside)
    for candidate in order:
        if not candidate.startswith('../') and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return from_root


def layer_of(path):
    parts = path.split('/')
    return parts[1] if len(parts) >= 3 and parts[0] == 'richtext' else None


def check(root):
    findings = []
    order = ' < '.join(LAYERS)
    for path in sources(root, 'richtext'):
        layer = layer_of(path)
        if layer not in LAYERS:
            findings.append('%s:1: lies outside the layers of richtext/ (%s)' % (path, order))
            continue
        for line, delimiter, named in includes(root, path)[0]:
            target = resolve(root, path, delimiter, named)
            target_layer = layer_of(target)
            if target_layer is None:
                continue
            if target_layer not in LAYERS:
                findings.append('%s:%d: includes %s, outside the layers of richtext/ (%s)' % (path, line, target, order))
            elif LAYERS.index(target_layer) > LAYERS.index(layer):
                findings.append('%s:%d: includes %s: the %s layer is above %s (%s)'
                    % (path, line, target, target_layer, layer, order))
    for folder in NOT_PLATFORM:
        for path in sources(root, folder):
            found, code = includes(root, path)
            for line, _, named in found:
                if os.path.splitext(named.split('/')[-1])[0] in PLATFORM_ONLY:
                    findings.append('%s:%d: includes <%s>: only platform/ uses Qt\'s clipboard and drag classes (%s)'
                        % (path, line, named, ', '.join(PLATFORM_ONLY)))
            code = INCLUDE.sub('', code)
            for m in PLATFORM_NAME.finditer(code):
                findings.append('%s:%d: names %s: only platform/ uses Qt\'s clipboard and drag classes (%s)'
                    % (path, code.count('\n', 0, m.start()) + 1, m.group(0), ', '.join(PLATFORM_ONLY)))
    return findings


SELF_TEST_TREE = {
    'richtext/core/Low.h': '#pragma once\n#include "richtext/layout/Mid.h"\n',
    'richtext/core/Low.cpp': '#include "richtext/core/Low.h"\n#include <richtext/io/Top.h>\n# include "../core/Low.h"\n',
    'richtext/layout/Mid.h': '#pragma once\n#include "Mid2.h"\n#include "../edit/Edit.h"\n',
    'richtext/layout/Mid2.h': '#pragma once\n#include "../core/Low.h"\n#include "platform/Pl.h"\n#include <vector>\n',
    'richtext/edit/Edit.h': ('#pragma once\n// #include "richtext/ui/Ui.h"\n/* #include "richtext/ui/Ui.h"\n*/\n'
                             'const char* s = "/*";\n#include "richtext/ui/Ui.h"\n'),
    'richtext/io/Top.h': '#pragma once\n#include "richtext/table/Tab.h"\n#include "richtext/io/../ui/Ui.h"\n',
    'richtext/table/Tab.h': '#pragma once\n#include "richtext/edit/Edit.h"\n#include "richtext/core/Gone.h"\n',
    'richtext/ui/Ui.h': ('#pragma once\n#include "richtext/io/Top.h"\n#include <QClipboard>\n'
                         'inline void f() { QGuiApplication::clipboard(); }\n'),
    'richtext/misc/Odd.h': '#pragma once\n',
    'platform/Pl.h': '#pragma once\n#include <QMimeData>\n#include <QDrag>\nclass QClipboard;\n',
    'app/App.cpp': ('#include <QtGui/QDrag>\n#include <QMimeDatabase>\n#include <QDropEvent>\n'
                    'QMimeData* data = nullptr; // QClipboard\nconst char* t = "QDrag";\nQMimeDatabase db;\n'),
}
SELF_TEST_FINDINGS = {
    'richtext/core/Low.h:2', 'richtext/core/Low.cpp:2', 'richtext/layout/Mid.h:3', 'richtext/edit/Edit.h:6',
    'richtext/io/Top.h:3', 'richtext/ui/Ui.h:3', 'richtext/ui/Ui.h:4', 'richtext/misc/Odd.h:1', 'app/App.cpp:1',
    'app/App.cpp:4',
}


def self_test():
    with tempfile.TemporaryDirectory() as root:
        for path, text in SELF_TEST_TREE.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write(text)
        findings = check(root)
    places = {':'.join(f.split(':')[:2]) for f in findings}
    for f in findings:
        print(f)
    if places != SELF_TEST_FINDINGS or len(findings) != len(places):
        print('self-test: expected findings at %s; missed %s; unexpected %s'
            % (sorted(SELF_TEST_FINDINGS), sorted(SELF_TEST_FINDINGS - places), sorted(places - SELF_TEST_FINDINGS)))
        return 1
    print('self-test: every finding expected')
    return 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    findings = check(root)
    for f in findings:
        print(f)
    if findings:
        print('%d findings: the rich-text layers are %s, lowest first; a file includes only its own layer and '
            'those below it, and only platform/ uses %s.' % (len(findings), ' < '.join(LAYERS), ', '.join(PLATFORM_ONLY)))
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
