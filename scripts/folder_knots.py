#!/usr/bin/env python3
"""Runs the include knot check (include_knots.py ROOT FOLDER) over every
product folder: each folder of the tree that holds .h or .cpp files, less
build trees, the benchmarks and the scripts, and less every tests/,
testing/ and fuzz/ folder. Prints the knots of each folder that has any
and exits 1 when there is one.

Usage: folder_knots.py ROOT"""
import os, subprocess, sys

root = os.path.abspath(sys.argv[1])
script = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'include_knots.py')
skip_top = {'bench', 'cmake', 'scripts'}
aside = {'tests', 'testing', 'fuzz'}

folders = []
for d, dirs, files in os.walk(root):
    rel = os.path.relpath(d, root)
    dirs[:] = sorted(x for x in dirs
                     if not x.startswith('.') and x not in aside
                     and not (rel == '.' and (x in skip_top or x.startswith('build'))))
    if rel != '.' and any(f.endswith(('.h', '.cpp')) for f in files):
        folders.append(rel.replace(os.sep, '/'))

knotted = []
for folder in folders:
    run = subprocess.run([sys.executable, script, root, folder], capture_output=True, text=True)
    if run.returncode != 0:
        knotted.append(folder)
        sys.stdout.write(run.stdout + run.stderr)
print(f"{len(folders)} folders, {len(knotted)} with knots" +
      (": " + ", ".join(knotted) if knotted else ""))
sys.exit(1 if knotted else 0)
