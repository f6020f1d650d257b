#!/usr/bin/env python3
"""The system-header check (scripts/posix_headers.py) over a small tree of
its own: outside the rooms that may reach the system, a POSIX header, a C
header in its <name.h> form and a dependency's header outside its field are
each reported, with nothing else; inside those rooms, and in test code,
they pass; a tree without them passes.

Usage: posix_headers_test.py ROOT"""
import os, subprocess, sys, tempfile

script = os.path.join(sys.argv[1], 'scripts', 'posix_headers.py')

# Each file of the tree with its includes; True where the check must report
# the include.
TREE = {
    'lib/fine.cpp': [('string', False), ('vector', False), ('cstdio', False),
                     ('immintrin.h', False)],
    'lib/posix.cpp': [('unistd.h', True), ('sys/socket.h', True)],
    'lib/c_form.h': [('stdio.h', True), ('string.h', True)],
    'lib/zip.cpp': [('zlib.h', True)],
    'converters/quill/zip.cpp': [('zlib.h', False), ('libxml/parser.h', False)],
    'converters/pdf/xml.cpp': [('libxml/parser.h', True)],
    'platform/files/posix.cpp': [('unistd.h', False), ('sys/stat.h', False)],
    'index/file/posix.cpp': [('fcntl.h', False)],
    'lib/tests/posix_test.cpp': [('unistd.h', False)],
    'lib/fuzz/posix_fuzz.cpp': [('signal.h', False)],
}


def run(tree):
    return subprocess.run([sys.executable, script, tree], capture_output=True, text=True)


def write(tree, files):
    for path, includes in files.items():
        full = os.path.join(tree, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write('// fixture\n' + ''.join('#include <%s>\n' % h for h, _ in includes))


failures = 0
with tempfile.TemporaryDirectory() as tree:
    write(tree, TREE)
    got = run(tree)
    want = sorted('%s:%d: <%s>' % (path, n, header)
                  for path, includes in TREE.items()
                  for n, (header, reported) in enumerate(includes, 2) if reported)
    if got.returncode != 1 or sorted(got.stdout.splitlines()) != want:
        failures += 1
        print('FAILED: the tree with system headers: exit %d, reported:\n%s\nwanted:\n%s' %
              (got.returncode, got.stdout, '\n'.join(want)))

with tempfile.TemporaryDirectory() as tree:
    write(tree, {path: [i for i in includes if not i[1]] for path, includes in TREE.items()})
    got = run(tree)
    if got.returncode != 0 or got.stdout:
        failures += 1
        print('FAILED: the tree without them: exit %d, reported:\n%s' % (got.returncode, got.stdout))

print('%d of 2 trees checked as they should be' % (2 - failures))
sys.exit(1 if failures else 0)
