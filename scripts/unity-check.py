#!/usr/bin/env python3
"""Checks the batches of a build: no two files compiled in one batch share a file-local name.

A batch compiles its files as one unit, so what one file keeps to itself reaches the files after
it: two static functions or functions of anonymous namespaces with the same name and different
parameters would become overloads, and a call in the later file could silently pick the earlier
file's function; so could a file-local function named like a function a header of the project
declares, when another file of the batch includes that header. Same-named types and variables,
macros defined by one file and named by a later one, and using-directives at file scope are
reported too. Files that share a name compile on their own (QV_SOLO_SOURCES in CMakeLists.txt,
QV_SOLO_TEST_SOURCES in tests/CMakeLists.txt) or rename the name.

A test program's files open the namespace under test with a using-directive as a matter of
course: in its batches a later file is checked for names of its own that meet the names the
opened namespace declares, and a file-local function for the functions of the tests' helper
headers that another file of the batch includes. gtest's TEST macros name no file-local
function.

Usage: unity-check.py BUILD_DIR ...   reads the batches of the libraries and of the test programs
                                      (every CMakeFiles/*.dir/Unity/unity_*.cxx the build
                                      compiles); prints each clash and exits with 1 when there is one.
       unity-check.py --self-test     checks the checker on a small build of its own.
"""
import collections
import functools
import glob
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache beside the sources
from cxx_source import strip

NOT_NAMES = set('if while for switch return sizeof decltype alignof static_assert operator'.split())
# gtest's macros that define tests: the classes they make are named by suite and test, and gtest
# itself rejects a test defined twice.
TEST_MACROS = set('''TEST TEST_F TEST_P TYPED_TEST TYPED_TEST_P TYPED_TEST_SUITE TYPED_TEST_SUITE_P
    REGISTER_TYPED_TEST_SUITE_P INSTANTIATE_TEST_SUITE_P INSTANTIATE_TYPED_TEST_SUITE_P
    GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST'''.split())
LIBRARIES = ('platform', 'xml', 'script', 'richtext', 'app')


@functools.lru_cache(maxsize=None)
def stripped(path):
    """The file's code without comments and literals."""
    return strip(open(path, encoding='utf-8', errors='replace').read())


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
    m = re.match(r'^(MATCHER\w*|ACTION\w*) ?\( ?(\w+)', s)
    if m:
        add('function', m.group(2))  # gmock's matcher or action of that name
        return
    m = re.search(r'(~?\w+) ?\(', s)
    equals = s.find('=')
    if m and (equals < 0 or s.find('(') < equals):
        if m.group(1) not in NOT_NAMES and m.group(1) not in TEST_MACROS:
            add('function', m.group(1))
        return
    m = re.search(r'(\w+) ?(?:\[[^\]]*\] ?)*(?:=|$|\{)', s)
    if m:
        add('variable', m.group(1))


def file_locals(path, header=False):
    """(kind, name) of everything the file keeps to itself (of a header: everything it declares
    at namespace scope), the macros it defines and its using-directives."""
    source = stripped(path)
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
    """(unity file, its files, whether the batch is a test program's) of each batch the builds compile."""
    for build in build_dirs:
        # Only the batches the build compiles: a configure that batches differently leaves the
        # old files behind.
        ninja = os.path.join(build, 'build.ninja')
        used = set(re.findall(r'(\S+/Unity/unity_\d+_cxx\.cxx)\.o\b', open(ninja).read())) if os.path.isfile(ninja) else None
        for unity in sorted(glob.glob(os.path.join(build, '**', 'Unity', 'unity_*.cxx'), recursive=True)):
            relative = os.path.relpath(unity, build)
            if used is not None and relative not in used:
                continue
            files = re.findall(r'^#include "([^"]+)"', open(unity).read(), re.M)
            if len(files) > 1:
                yield unity, files, relative.split(os.sep)[0] == 'tests'


def header_declarations(project, folders):
    """(kind, name with its namespaces, header) of everything the headers of the folders declare at
    namespace scope."""
    found = []
    for folder in folders:
        for header in sorted(glob.glob(os.path.join(project, folder, '**', '*.h'), recursive=True)):
            found += [(kind, name, header) for kind, name in sorted(file_locals(header, header=True)[0])]
    return found


def functions_by_header(declarations):
    """The headers declaring each function name."""
    found = collections.defaultdict(list)
    for kind, name, header in declarations:
        if kind == 'function' and header not in found[name]:
            found[name].append(header)
    return found


def test_headers_included(path, project, cache):
    """The headers of tests/ the file includes, directly or through others of them."""
    if path in cache:
        return cache[path]
    cache[path] = set()
    source = open(path, encoding='utf-8', errors='replace').read()  # stripped, the names would be gone
    found = set()
    for named in re.findall(r'^\s*#\s*include\s*"([^"]+)"', source, re.M):
        for base in (os.path.dirname(path), os.path.join(project, 'tests')):
            header = os.path.normpath(os.path.join(base, named))
            if os.path.isfile(header):
                if header.startswith(os.path.join(project, 'tests') + os.sep):
                    found |= {header} | test_headers_included(header, project, cache)
                break
    cache[path] = found
    return found


def check(build_dirs, project):
    """The clashes of the batches, one line each: batch, file and what it clashes with."""
    libraries = header_declarations(project, LIBRARIES)
    library_functions = functions_by_header(libraries)
    tests = header_declarations(project, ['tests'])
    test_functions = functions_by_header(tests)
    # Names by namespace, for what a using-directive opens to the later files of a test batch.
    in_namespace = collections.defaultdict(dict)
    for kind, name, header in libraries + tests:
        namespace, _, bare = name.rpartition('::')
        in_namespace[namespace].setdefault(bare, header)
    included = {}
    findings = []
    for unity, files, test_batch in batches(build_dirs):
        seen = {}
        macros_before = {}
        directives_before = {}
        first_opener = None
        for path in files:
            names, macros, directives = file_locals(path)
            problems = []
            others = None
            for name in sorted(names):
                if name in seen:
                    problems.append('%s %s also in %s' % (name[0], name[1], seen[name]))
                seen.setdefault(name, path)
                if name[0] != 'function':
                    continue
                headers = library_functions.get(name[1], [])
                if test_batch:
                    # The helper headers of the tests reach only the files that include them.
                    if others is None:
                        others = set().union(*(test_headers_included(f, project, included) for f in files if f != path))
                    headers = headers + [h for h in test_functions.get(name[1], []) if h in others]
                if headers:
                    problems.append('function %s also declared in %s' % (name[1], headers[0]))
            if macros_before:
                words = set(re.findall(r'\b\w+\b', stripped(path)))
                for macro in sorted(words & set(macros_before)):
                    if macro not in macros:
                        problems.append('names macro %s of %s' % (macro, macros_before[macro]))
            if directives_before and not test_batch:
                problems.append('follows the using-directive of %s' % first_opener)
            elif directives_before:
                # A test file opens the namespace under test as a matter of course; a later file
                # of the batch suffers from it only where a name of its own meets one of that
                # namespace (unless it opens the namespace itself).
                for namespace, opener in sorted(directives_before.items()):
                    if namespace in directives:
                        continue
                    for kind, name in sorted(names):
                        if '::' not in name and name in in_namespace.get(namespace, {}):
                            problems.append('%s %s also declared in %s, whose namespace %s the using-directive of %s opens'
                                % (kind, name, in_namespace[namespace][name], namespace, opener))
            findings += ['%s: %s: %s' % (os.path.relpath(unity, os.getcwd()), path, p) for p in problems]
            for macro in macros:
                macros_before.setdefault(macro, path)
            for namespace in directives:
                directives_before.setdefault(namespace, path)
            if directives:
                first_opener = first_opener or path
    return findings

# A project and a build of it with a test program's two batches and a library's batch: file name
# and source of each file, then the batches.
SELF_TEST_SOURCES = {
    'platform/Paint.h': 'namespace lib {\nstruct Brush;\nint Shade(int level);\n}\n',
    'platform/One.cpp': '#include "platform/Paint.h"\nusing namespace lib;\nint One() { return 1; }\n',
    'platform/Two.cpp': 'int Two() { return 2; }\n',
    'tests/support/Pixels.h': 'int Pixel(int x, int y);\n',
    'tests/A.cpp': '#include "platform/Paint.h"\nusing namespace lib;\n'
        'class Fixture : public testing::Test {};\n'
        'namespace {\nint Rgb(int r) { return r; }\nTEST(Colours, Red) { Rgb(1); }\n}\n'
        'TEST_F(Fixture, Works) {}\nINSTANTIATE_TEST_SUITE_P(All, Fixture, testing::Values(1));\n',
    # Its Rgb joins A's in one overload set; its Brush meets the one A's using-directive opens.
    'tests/B.cpp': '#include "support/Pixels.h"\n'
        'namespace {\ndouble Rgb(double r) { return r; }\nstruct Brush {};\nTEST(Colours, Red) {}\n'
        'MATCHER(IsRed, "") { return arg == 1; }\n}\nTEST_F(Fixture, Works) {}\n',
    # Its Pixel joins the one of the header B includes; it opens lib itself; MATCHER IsRed is B's.
    'tests/C.cpp': 'using namespace lib;\nstatic int Pixel(int x) { return x; }\n'
        'namespace { struct Brush {}; MATCHER(IsRed, "") { return true; } }\n',
    # Its Shade joins lib's; Green meets nothing.
    'tests/D.cpp': '#include "platform/Paint.h"\nnamespace lib { namespace { int Shade() { return 0; } } }\n',
    # Its Pixel meets nothing: no file of its batch includes the header declaring one.
    'tests/E.cpp': 'static int Pixel(int x) { return x; }\nnamespace { int Green() { return 0; } }\n',
}
SELF_TEST_BATCHES = {
    'platform/CMakeFiles/lib.dir/Unity/unity_0_cxx.cxx': ['platform/One.cpp', 'platform/Two.cpp'],
    'tests/CMakeFiles/t.dir/Unity/unity_0_cxx.cxx': ['tests/A.cpp', 'tests/B.cpp', 'tests/C.cpp'],
    'tests/CMakeFiles/t.dir/Unity/unity_1_cxx.cxx': ['tests/D.cpp', 'tests/E.cpp'],
}
# (file, the start of what it clashes with) of each expected finding.
SELF_TEST_FINDINGS = {
    ('platform/Two.cpp', 'follows the using-directive'),
    ('tests/B.cpp', 'function Rgb also in'),
    ('tests/B.cpp', 'type Brush also declared in'),
    ('tests/C.cpp', 'function Pixel also declared in'),
    ('tests/C.cpp', 'type Brush also in'),
    ('tests/C.cpp', 'function IsRed also in'),
    ('tests/D.cpp', 'function lib::Shade also declared in'),
}


def self_test():
    with tempfile.TemporaryDirectory() as root:
        build = os.path.join(root, 'build')
        files = dict(SELF_TEST_SOURCES)
        for unity, members in SELF_TEST_BATCHES.items():
            files[os.path.join('build', unity)] = ''.join('#include "%s"\n' % os.path.join(root, m) for m in members)
        files['build/build.ninja'] = ''.join('build %s.o: CXX_COMPILER\n' % u for u in SELF_TEST_BATCHES)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write(text)
        findings = check([build], root)
        found = set()
        for f in findings:
            print(f)
            path, problem = f.split(': ')[1:3]
            found |= {(os.path.relpath(path, root), e[1]) for e in SELF_TEST_FINDINGS
                if os.path.relpath(path, root) == e[0] and problem.startswith(e[1])}
    if found != SELF_TEST_FINDINGS or len(findings) != len(found):
        print('self-test: expected %d findings, got %d; missed %s' % (len(SELF_TEST_FINDINGS), len(findings),
            sorted(SELF_TEST_FINDINGS - found)))
        return 1
    print('self-test: every finding expected')
    return 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    project = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    findings = check(sys.argv[1:], project)
    for f in findings:
        print(f)
    if findings:
        print('%d clashes: compile those files on their own or rename the names.' % len(findings))
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
