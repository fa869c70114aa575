#!/usr/bin/env python3
"""Checks the batches of a build: no two files compiled in one batch share a file-local name.

A batch compiles its files as one unit, so what one file keeps to itself reaches the files after
it: two static functions or functions of anonymous namespaces with the same name and different
parameters would become overloads, and a call in the later file could silently pick the earlier
file's function; so could a file-local function named like a function a header of the project
declares, when another file of the batch includes that header. Same-named types and variables,
macros defined by one file and named by a later one, and using-directives at file scope are
reported too. Files that share a name compile on
their own (QV_SOLO_SOURCES in CMakeLists.txt) or rename the name.

Usage: unity-check.py BUILD_DIR ... Reads the batches of the libraries (every
CMakeFiles/*.dir/Unity/unity_*.cxx below each folder but tests/); prints each clash and exits
with 1 when there is one.
"""
import collections
import glob
import os
import re
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
from cxx_source import strip

NOT_NAMES = set('if while for switch return sizeof decltype alignof static_assert operator'.split())


def declared_name(statement, scope, names):
    """Adds the name a file-local declaration at namespace scope introduces."""
    s = re.sub(r'\s+', ' ', statement).strip()
    s = re.sub(r'^(template ?<[^{;]*?> ?)+', '', s)
    if not s:
        return
    add = lambda kind, name: names.add((kind, scope + name))
    if re.match(r'^using [\w:]+$', s):
        return  # a using-declaration: two of one name name one entity, or the batch fails to compile
    m = re.match(r'^(?:typedef .* (\w+)|using (\w+) ?=|(?:struct|class|enum(?: class| struct)?|union) (\w+))', s)
    if m:
        add('type', next(g for g in m.groups() if g))
        return
    m = re.search(r'(~?\w+) ?\(', s)
    equals = s.find('=')
    if m and (equals < 0 or s.find('(') < equals):
        if m.group(1) not in NOT_NAMES:
            add('function', m.group(1))
        return
    m = re.search(r'(\w+) ?(?:\[[^\]]*\] ?)*(?:=|$|\{)', s)
    if m:
        add('variable', m.group(1))


def file_locals(path, header=False):
    """(kind, name) of everything the file keeps to itself (of a header: everything it declares
    at namespace scope), the macros it defines and its using-directives."""
    source = strip(open(path, encoding='utf-8', errors='replace').read())
    macros = set(re.findall(r'^\s*#\s*define\s+(\w+)', source, re.M))
    directives = set(re.findall(r'^\s*using\s+namespace\s+([\w:]+)\s*;', source, re.M))
    code = re.sub(r'^\s*#[^\n]*(?:\\\n[^\n]*)*', '', source, flags=re.M)
    names = set()
    stack = []  # 'anon', 'ns:<name>' or 'other' for each open brace
    last = 0
    for token in re.finditer(r'[{};]', code):
        statement = code[last:token.start()]
        last = token.end()
        at_namespace_scope = all(k == 'anon' or k.startswith('ns:') for k in stack)
        local = 'anon' in stack
        scope = ''.join(k[3:] + '::' for k in stack if k.startswith('ns:'))
        if token.group() == '{':
            head = statement.strip()
            if re.search(r'\bnamespace$', head):
                stack.append('anon')
                continue
            m = re.search(r'\bnamespace ([\w:]+)$', re.sub(r'\s+', ' ', head))
            if m or re.fullmatch(r'extern ""', head):
                stack.append('ns:' + (m.group(1) if m else ''))
                continue
            stack.append('other')
        elif token.group() == '}':
            if stack:
                stack.pop()
            continue
        if not at_namespace_scope:
            continue
        head = re.sub(r'^(template ?<[^{;]*?> ?)+', '', re.sub(r'\s+', ' ', statement).strip())
        if header or local or re.match(r'^((inline|constexpr|const|constinit) )*static\b', head):
            declared_name(statement, scope, names)
    return names, macros, directives


def batches(build_dirs):
    for build in build_dirs:
        # Only the batches the build compiles: a configure that batches differently leaves the
        # old files behind.
        used = set(re.findall(r'(\S+/Unity/unity_\d+_cxx\.cxx)\.o\b', open(os.path.join(build, 'build.ninja')).read()))
        for unity in sorted(glob.glob(os.path.join(build, '**', 'Unity', 'unity_*.cxx'), recursive=True)):
            if os.path.relpath(unity, build) not in used:
                continue
            if os.path.relpath(unity, build).split(os.sep)[0] == 'tests':
                continue
            files = re.findall(r'^#include "([^"]+)"', open(unity).read(), re.M)
            if len(files) > 1:
                yield unity, files


def header_functions():
    """The functions the project's headers declare at namespace scope, by name: a file-local
    function of one of these names would join their overloads in a batch whose other files
    include the header."""
    project = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = {}
    for folder in ('platform', 'xml', 'script', 'richtext', 'app'):
        for header in sorted(glob.glob(os.path.join(project, folder, '**', '*.h'), recursive=True)):
            for kind, name in file_locals(header, header=True)[0]:
                if kind == 'function':
                    found.setdefault(name, header)
    return found


def main():
    clashes = 0
    declared = header_functions()
    for unity, files in batches(sys.argv[1:]):
        seen = {}
        macros_before = {}
        directive_before = None
        for path in files:
            names, macros, directives = file_locals(path)
            problems = []
            for name in sorted(names):
                if name in seen:
                    problems.append('%s %s also in %s' % (name[0], name[1], seen[name]))
                seen.setdefault(name, path)
                if name[0] == 'function' and name[1] in declared:
                    problems.append('function %s also declared in %s' % (name[1], declared[name[1]]))
            if macros_before:
                words = set(re.findall(r'\b\w+\b', strip(open(path, encoding='utf-8', errors='replace').read())))
                for macro in sorted(words & set(macros_before)):
                    if macro not in macros:
                        problems.append('names macro %s of %s' % (macro, macros_before[macro]))
            if directive_before:
                problems.append('follows the using-directive of %s' % directive_before)
            for p in problems:
                print('%s: %s: %s' % (os.path.relpath(unity, os.getcwd()), path, p))
            clashes += len(problems)
            for macro in macros:
                macros_before.setdefault(macro, path)
            if directives:
                directive_before = directive_before or path
    if clashes:
        print('%d clashes: compile those files on their own or rename the names.' % clashes)
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main())
