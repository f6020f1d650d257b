#!/usr/bin/env python3
"""Strongly connected components of a folder's include graph. Prints each
knot (component of more than one unit) and the edges inside it; exits 1
when there is any.

Units are the folder's files, where a header and its source (X.h, X.cpp)
count as one; with --rooms, its rooms: each subfolder (its own tests/,
testing/ and fuzz/ left out) is one unit, and the files at the top of the
folder are the bottom, which every room may include and which includes no
room.

--rooms may name, bottom up, each room with the rooms below it whose
headers it may include (and theirs in turn), as ROOM=BELOW,BELOW. Then an
include of any other room is reported too, as is a room not named or
named before one it stands on.

Usage: include_knots.py ROOT FOLDER                         (e.g. . dispatcher)
       include_knots.py ROOT FOLDER --rooms [ROOM=BELOW,...]...  (e.g. . index)"""
import os, sys

from include_paths import includes

root, folder = sys.argv[1], sys.argv[2]
by_room = len(sys.argv) > 3 and sys.argv[3] == '--rooms'
declared = {}  # room -> rooms named below it, in the order given
for arg in sys.argv[4:] if by_room else []:
    room, _, below = arg.partition('=')
    declared[room] = [b for b in below.split(',') if b]
aside = {'tests', 'testing', 'fuzz'}
d = os.path.join(root, folder)
top = '.'

units, edges, where = set(), {}, {}
if by_room:
    for r in sorted(os.listdir(d)):
        if os.path.isdir(os.path.join(d, r)) and r not in aside: units.add(r)
    for dirpath, dirs, files in os.walk(d):
        dirs[:] = sorted(x for x in dirs if x not in aside)
        rel = os.path.relpath(dirpath, d)
        u = top if rel == '.' else rel.split(os.sep)[0]
        for f in sorted(files):
            if not f.endswith(('.h', '.cpp')): continue
            for p in includes(root, os.path.join(dirpath, f)):
                parts = p.split('/')
                if parts[0] != folder or len(parts) < 2: continue
                v = top if len(parts) == 2 else parts[1]
                if v != u and v != top:
                    edges.setdefault(u, set()).add(v)
                    where.setdefault((u, v), []).append(
                        f"{os.path.normpath(os.path.join(folder, rel, f))} -> {p}")
else:
    for f in sorted(os.listdir(d)):
        if not f.endswith(('.h', '.cpp')): continue
        u = os.path.splitext(f)[0]; units.add(u)
        for p in includes(root, os.path.join(d, f)):
            if os.path.dirname(p) != folder: continue
            v = os.path.splitext(os.path.basename(p))[0]
            if v != u: edges.setdefault(u, set()).add(v)
# Tarjan
idx, low, st, on, comps, n = {}, {}, [], set(), [], [0]
sys.setrecursionlimit(10000)
def sc(v):
    idx[v] = low[v] = n[0]; n[0] += 1; st.append(v); on.add(v)
    for w in edges.get(v, ()):
        if w not in units: continue
        if w not in idx: sc(w); low[v] = min(low[v], low[w])
        elif w in on: low[v] = min(low[v], idx[w])
    if low[v] == idx[v]:
        c = []
        while True:
            w = st.pop(); on.discard(w); c.append(w)
            if w == v: break
        comps.append(c)
for u in sorted(units):
    if u not in idx: sc(u)
knots = [sorted(c) for c in comps if len(c) > 1]
kind = 'rooms' if by_room else 'units'
print(f"{folder}: {len(units)} {kind}, {sum(len(e) for e in edges.values())} edges, {len(knots)} knot(s)")
for k in knots:
    print(f"  knot of {len(k)}: " + ", ".join(k))
    for u in k:
        inside = sorted(w for w in edges.get(u, ()) if w in k)
        print(f"    {u} -> {', '.join(inside)}")
        if by_room:
            for w in inside: print(f"      {where[(u, w)][0]}")
bad = 0
if declared:
    seen, reach = set(), {}
    for r, below in declared.items():
        for b in below:
            if b not in seen:
                bad += 1; print(f"  {r}: names {b}, which is not named before it")
        reach[r] = set(below).union(*(reach.get(b, set()) for b in below))
        seen.add(r)
    for r in sorted(units - seen):
        bad += 1; print(f"  {r}: a room not named")
    for (u, v), found in sorted(where.items()):
        if u in reach and v not in reach[u]:
            for example in found:
                bad += 1; print(f"  {u} includes {v}, not below it: {example}")
    print(f"{folder}: {bad} include(s) or room(s) out of order")
sys.exit(1 if knots or bad else 0)
