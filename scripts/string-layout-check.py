#!/usr/bin/env python3
"""Checks that the size checks of the code hold with another standard library's string layout.

A static_assert on the size of a type that holds library types (std::string, std::function...)
holds with one standard library and breaks the build with another, whose types are of other
sizes. libstdc++ has a second string layout of another size (_GLIBCXX_USE_CXX11_ABI=0): each file
of the project that asserts a size is compiled once more with it, syntax only, in a unit of the
build that compiles it (a header in a unit that includes it), and must compile.

Usage: string-layout-check.py BUILD_DIR   reads BUILD_DIR/compile_commands.json; prints the
                                          errors of each unit that fails and exits with 1 when
                                          one does. Exits with 77 (skipped) when the compiler's
                                          library has no second string layout.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

OTHER_LAYOUT = '-D_GLIBCXX_USE_CXX11_ABI=0'
SIZE_CHECK = re.compile(r'static_assert\s*\(\s*(sizeof|offsetof)\b')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# Options that name the output or dependency files, with the argument each takes.
OUTPUT_OPTIONS = {'-o': 1, '-MF': 1, '-MT': 1, '-MQ': 1, '-c': 0, '-MD': 0, '-MMD': 0}


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def sources_of(unit):
    """The project sources a unit compiles: the file, or the files a unity batch includes."""
    if re.search(r'unity_\d+_cxx\.cxx$', unit):
        return [path for path in INCLUDE.findall(read(unit)) if os.path.isabs(path)]
    return [unit]


def size_checks(source, root):
    """The files among the source and the headers of the project it includes that assert a size."""
    text = read(source)
    found = {source} if SIZE_CHECK.search(text) else set()
    for header in INCLUDE.findall(text):
        path = os.path.join(root, header)
        if os.path.isfile(path) and SIZE_CHECK.search(read(path)):
            found.add(path)
    return found


def syntax_command(entry):
    args = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
    kept, skip = [], 0
    for arg in args:
        if skip:
            skip -= 1
        elif arg in OUTPUT_OPTIONS:
            skip = OUTPUT_OPTIONS[arg]
        else:
            kept.append(arg)
    return kept + ['-fsyntax-only', OTHER_LAYOUT]


def has_other_layout(compiler):
    """Whether the define changes the size of std::string with this compiler's library."""
    with tempfile.TemporaryDirectory() as folder:
        probe = os.path.join(folder, 'probe.cpp')
        with open(probe, 'w') as f:
            f.write('#include <string>\nstatic_assert(sizeof(std::string) == SIZE);\n')
        sizes = []
        for layout in ([], [OTHER_LAYOUT]):
            for size in (8, 24, 32):
                command = [compiler, '-std=c++20', '-fsyntax-only', f'-DSIZE={size}', *layout, probe]
                if subprocess.run(command, capture_output=True).returncode == 0:
                    sizes.append(size)
                    break
        return len(sizes) == 2 and sizes[0] != sizes[1]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    entries = json.load(open(os.path.join(build, 'compile_commands.json')))
    # Each file that asserts a size is compiled once, in the first unit that has it.
    units, covered = [], set()
    for entry in entries:
        unit = os.path.join(entry['directory'], entry['file'])
        found = set()
        for source in sources_of(unit):
            source = os.path.abspath(source)
            if source.startswith(root + os.sep) and not source.startswith(build + os.sep) and os.path.isfile(source):
                found |= size_checks(source, root)
        if found - covered:
            covered |= found
            units.append(entry)
    if not units:
        print('no unit asserts a size')
        return 0
    compiler = syntax_command(units[0])[0]
    if not has_other_layout(compiler):
        print(f'{compiler} has no second string layout: skipped')
        return 77

    def compile_unit(entry):
        result = subprocess.run(syntax_command(entry), cwd=entry['directory'], capture_output=True, text=True)
        return entry['file'], result.returncode, result.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for name, code, errors in pool.map(compile_unit, units):
            if code != 0:
                failed += 1
                print(f'{name} does not compile with the other string layout:\n{errors}')
    print(f'{len(units)} units checked, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
