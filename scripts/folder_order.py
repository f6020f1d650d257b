#!/usr/bin/env python3
"""The order between the tree's folders: each folder's files include only
the folders named below it, and the platform layer, which every folder
may include.

Each argument names, bottom up, a folder with what its files may include,
as FOLDER=BELOW,BELOW: a BELOW is a folder named before it, or one header
of such a folder (a header-only interface: the format of a channel both
sides speak, an entry point's signature), which allows that header alone.
Nothing is inherited: a folder includes what its deliverable links, as the
link table lists it, and not what those link in turn. A file belongs to
the longest folder named that holds it. Tests, test support, fuzz targets,
the benchmarks, the scripts and build trees are left out.

Reported, with exit 1: an include of a folder (or of a header) that is not
named below the including folder; a folder named before what it stands on;
a folder with code that no argument names.

Usage: folder_order.py ROOT platform FOLDER=BELOW,... ..."""
import os, sys

from include_paths import includes

root = sys.argv[1]
base = sys.argv[2]  # the layer below every folder
declared = {}  # folder -> what it may include, in the order given


def owner(path):
    """The longest folder named so far that holds `path`, or None."""
    best = None
    for f in [base] + list(declared):
        if path.startswith(f + '/') and (best is None or len(f) > len(best)):
            best = f
    return best


bad = []
for arg in sys.argv[3:]:
    folder, _, below = arg.partition('=')
    if folder == base or folder in declared:
        bad.append(f"{folder}: named twice")
    for b in (b for b in below.split(',') if b):
        if b not in declared and (not b.endswith('.h') or owner(b) in (None, base)):
            bad.append(f"{folder}: names {b}, which is not in a folder named before it")
    declared[folder] = [b for b in below.split(',') if b]
aside = {'tests', 'testing', 'fuzz'}
skip_top = {'bench', 'cmake', 'scripts'}

edges = 0
unnamed = set()
for d, dirs, files in os.walk(root):
    rel = os.path.relpath(d, root).replace(os.sep, '/')
    dirs[:] = sorted(x for x in dirs
                     if not x.startswith('.') and x not in aside
                     and not (rel == '.' and (x in skip_top or x.startswith('build'))))
    for f in sorted(files):
        if not f.endswith(('.h', '.cpp')) or rel == '.': continue
        path = f"{rel}/{f}"
        u = owner(path)
        if u is None:
            unnamed.add(rel)
            continue
        for p in includes(root, os.path.join(d, f)):
            v = owner(p)
            if v is None or v == u or v == base: continue
            edges += 1
            if u == base or (v not in declared[u] and p not in declared[u]):
                bad.append(f"{u} includes {v}, not below it: {path} -> {p}")
for rel in sorted(unnamed):
    bad.append(f"{rel}: a folder with code that is not named")
for line in bad:
    print("  " + line)
print(f"{len(declared) + 1} folders, {edges} includes between them, {len(bad)} out of order")
sys.exit(1 if bad else 0)
