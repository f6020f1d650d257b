#!/usr/bin/env python3
"""Checks that system headers (POSIX and Linux) are included only where the
house allows system calls: the platform layer (platform/) and the index
engine's file layer (index/), plus test, fuzz and benchmark code. Prints
each other source that includes one; exits 1 when there is any.

Usage: posix_headers.py ROOT"""
import os, re, sys

root = os.path.abspath(sys.argv[1])
allowed_tops = {'platform', 'index', 'bench'}
skip = {'.git', 'cmake'}
test_dirs = {'tests', 'fuzz', 'testing'}
system = re.compile(
    r'#\s*include\s*<(unistd|fcntl|pwd|grp|dlfcn|poll|termios|spawn|dirent|pthread|semaphore'
    r'|sched|netdb|ifaddrs|sys/[a-z_]+|netinet/[a-z_]+|arpa/[a-z_]+|linux/[a-z_]+)\.h>')
found = []
for d, dirs, files in os.walk(root):
    rel = os.path.relpath(d, root)
    parts = [] if rel == '.' else rel.split(os.sep)
    if parts and (parts[0] in allowed_tops or parts[0] in skip or parts[0].startswith('build')):
        dirs[:] = []
        continue
    if any(p in test_dirs for p in parts):
        dirs[:] = []
        continue
    for f in sorted(files):
        if not f.endswith(('.h', '.cpp', '.c')):
            continue
        path = os.path.join(d, f)
        for n, line in enumerate(open(path, encoding='latin-1'), 1):
            m = system.match(line.strip())
            if m:
                found.append('%s:%d: <%s.h>' % (os.path.relpath(path, root), n, m.group(1)))
for line in found:
    print(line)
sys.exit(1 if found else 0)
