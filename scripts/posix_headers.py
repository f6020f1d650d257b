#!/usr/bin/env python3
"""Checks that the operating system is reached only where the house allows
it: the platform layer (platform/) and the index engine's file layer
(index/file/), plus test, fuzz and benchmark code. Elsewhere a source may
include, in angle brackets, only the C++ standard library's headers, the
compiler's intrinsics, and a chosen dependency's headers in the folders of
the field it was chosen for. Prints each other include; exits 1 when there
is any.

Usage: posix_headers.py ROOT"""
import os, re, sys

# Folders (by path from the root) where any header may be included.
SYSTEM_ROOMS = ('platform', 'index/file', 'bench')
SKIP = {'.git', 'cmake'}
TEST_DIRS = {'tests', 'fuzz', 'testing'}

# The C++20 standard library, without its deprecated <name.h> C headers
# (each has a <cname> form; the .h forms also declare POSIX's names).
STD = set('''
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv
cfloat charconv chrono cinttypes climits clocale cmath codecvt compare
complex concepts condition_variable coroutine csetjmp csignal cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
exception execution filesystem format forward_list fstream functional
future initializer_list iomanip ios iosfwd iostream istream iterator latch
limits list locale map memory memory_resource mutex new numbers numeric
optional ostream queue random ranges ratio regex scoped_allocator semaphore
set shared_mutex source_location span sstream stack stdexcept stop_token
streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray
variant vector version
'''.split())

# The compiler's own SIMD intrinsics.
INTRINSICS = re.compile(r'[a-z]*intrin\.h$')

# Each chosen dependency (DESIGN.md) by its headers, with the folders of its
# field. The settings store's SQLite, libcrypto and GLib's own headers
# (which libgsf brings) belong to platform/ alone.
DEPENDENCIES = [
    (re.compile(r'zlib\.h$'), ('converters/quill', 'converters/pdf')),
    (re.compile(r'poppler-[a-z-]+\.h$'), ('converters/pdf',)),
    (re.compile(r'curl/'), ('dispatcher',)),
    (re.compile(r'gsf/'), ('agents/file', 'converters/quill')),
    (re.compile(r'libxml/'), ('converters/quill',)),
    (re.compile(r'gmime/'), ('agents/mime', 'agents/mapi')),
]

INCLUDE = re.compile(r'#\s*include\s*<([^>]+)>')


def under(rel, folders):
    return any(rel == f or rel.startswith(f + '/') for f in folders)


def allowed(header, rel):
    if header in STD or INTRINSICS.match(header):
        return True
    return any(pattern.match(header) and under(rel, folders)
               for pattern, folders in DEPENDENCIES)


def main():
    root = os.path.abspath(sys.argv[1])
    found = []
    for d, dirs, files in os.walk(root):
        rel = os.path.relpath(d, root).replace(os.sep, '/')
        parts = [] if rel == '.' else rel.split('/')
        if parts and (parts[0] in SKIP or parts[0].startswith('build')
                      or under(rel, SYSTEM_ROOMS)
                      or any(p in TEST_DIRS for p in parts)):
            dirs[:] = []
            continue
        for f in sorted(files):
            if not f.endswith(('.h', '.cpp', '.c')):
                continue
            path = os.path.join(d, f)
            for n, line in enumerate(open(path, encoding='latin-1'), 1):
                m = INCLUDE.match(line.strip())
                if m and not allowed(m.group(1), rel):
                    found.append('%s:%d: <%s>' % (os.path.relpath(path, root), n, m.group(1)))
    for line in found:
        print(line)
    sys.exit(1 if found else 0)


main()
