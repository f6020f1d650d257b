#!/usr/bin/env python3
"""Checks that each folder's files are listed by that folder's own build
list. A build list is a CMakeLists.txt (its room: its folder) or a .cmake
file (its room: the folder of the same name beside it, else the folder it
is in). A source file belongs to the nearest room at or above it; every
source a list names (a literal path ending .cpp or .c) must belong to that
list's room. Relative paths are taken from the folder of the nearest
CMakeLists.txt, as CMake takes them from the including folder. Prints each
file named by a list of another room; exits 1 when there is any.

Usage: build_rooms.py ROOT"""
import os, re, sys

root = os.path.abspath(sys.argv[1])
skip = {'build', '.git', 'cmake'}
lists = []
for d, dirs, files in os.walk(root):
    dirs[:] = sorted(x for x in dirs if not (d == root and (x in skip or x.startswith('build'))))
    for f in sorted(files):
        if f == 'CMakeLists.txt' or f.endswith('.cmake'):
            lists.append(os.path.join(d, f))

def room_of_list(path):
    d, f = os.path.split(path)
    if f != 'CMakeLists.txt' and os.path.isdir(os.path.join(d, f[:-len('.cmake')])):
        return os.path.join(d, f[:-len('.cmake')])
    return d

rooms = {room_of_list(p) for p in lists}

def room_of_file(path):
    d = os.path.dirname(path)
    while d not in rooms and d != root:
        d = os.path.dirname(d)
    return d

def cmake_dir(path):
    d = os.path.dirname(path)
    while not os.path.exists(os.path.join(d, 'CMakeLists.txt')) and d != root:
        d = os.path.dirname(d)
    return d

source = re.compile(r'[\w${}/.+-]+\.(?:cpp|c)\b')
bad = 0
for p in lists:
    room, base = room_of_list(p), cmake_dir(p)
    for n, line in enumerate(open(p, encoding='utf-8'), 1):
        line = line.split('#', 1)[0]
        for token in source.findall(line):
            if '${' in token.replace('${CMAKE_CURRENT_SOURCE_DIR}', '').replace(
                    '${CMAKE_CURRENT_LIST_DIR}', ''):
                continue  # made from a variable: not a literal path
            token = token.replace('${CMAKE_CURRENT_LIST_DIR}', os.path.dirname(p))
            token = token.replace('${CMAKE_CURRENT_SOURCE_DIR}', base)
            f = os.path.normpath(os.path.join(base, token))
            if room_of_file(f) != room:
                bad += 1
                print(f"{os.path.relpath(p, root)}:{n}: {os.path.relpath(f, root)} "
                      f"belongs to {os.path.relpath(room_of_file(f), root)}/")
print(f"{len(lists)} build lists, {len(rooms)} rooms, {bad} file(s) listed outside their room")
sys.exit(1 if bad else 0)
