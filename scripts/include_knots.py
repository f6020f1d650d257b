#!/usr/bin/env python3
"""Strongly connected components of a folder's include graph, where a
header and its source (X.h, X.cpp) count as one unit. Prints each knot
(component of more than one unit) and the edges inside it; exits 1 when
there is any.

Usage: include_knots.py ROOT FOLDER   (e.g. include_knots.py . dispatcher)"""
import os, re, sys
root, folder = sys.argv[1], sys.argv[2]
inc = re.compile(r'#\s*include\s+"([^"]+)"')
units, edges = set(), {}
d = os.path.join(root, folder)
for f in sorted(os.listdir(d)):
    if not f.endswith(('.h', '.cpp')): continue
    u = os.path.splitext(f)[0]; units.add(u)
    for line in open(os.path.join(d, f), encoding='latin-1'):
        m = inc.match(line.strip())
        if not m: continue
        p = m.group(1)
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
print(f"{folder}: {len(units)} units, {sum(len(e) for e in edges.values())} edges, {len(knots)} knot(s)")
for k in knots:
    print(f"  knot of {len(k)}: " + ", ".join(k))
    for u in k:
        inside = sorted(w for w in edges.get(u, ()) if w in k)
        print(f"    {u} -> {', '.join(inside)}")
sys.exit(1 if knots else 0)
