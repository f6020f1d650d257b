#!/usr/bin/env python3
"""The folders' order check (scripts/folder_order.py) over a small tree of
its own: a tree in order passes; an include against the order (however it
is spelled), a header of a folder of which another header alone is
allowed, a folder with code that is not named and a folder named before
what it stands on are each reported.

Usage: folder_order_test.py ROOT"""
import os, subprocess, sys, tempfile

script = os.path.join(sys.argv[1], 'scripts', 'folder_order.py')
order = ['base', 'low', 'mid=low', 'top=mid', 'side=mid/api.h']
# (file, its include, order, the report expected, or None for a tree in order)
cases = [
    (None, None, order, None),
    ('top/top.cpp', '"mid/mid.h"', order, None),
    ('side/side.cpp', '"mid/api.h"', order, None),
    ('base/base.cpp', '"top/top.h"', order, 'base includes top, not below it: base/base.cpp -> top/top.h'),
    ('base/base.cpp', '"../top/top.h"', order, 'base includes top, not below it: base/base.cpp -> top/top.h'),
    ('base/base.cpp', '<top/top.h>', order, 'base includes top, not below it: base/base.cpp -> top/top.h'),
    ('low/low.cpp', '"mid/mid.h"', order, 'low includes mid, not below it: low/low.cpp -> mid/mid.h'),
    ('top/top.cpp', '"low/low.h"', order, 'top includes low, not below it: top/top.cpp -> low/low.h'),
    ('side/side.cpp', '"mid/mid.h"', order, 'side includes mid, not below it: side/side.cpp -> mid/mid.h'),
    ('loose/loose.cpp', '"low/low.h"', order, 'loose: a folder with code that is not named'),
    (None, None, ['base', 'mid=low', 'low', 'top=mid', 'side=mid/api.h'],
     'mid: names low, which is not in a folder named before it'),
]
failures = 0
for file, include, args, want in cases:
    with tempfile.TemporaryDirectory() as tree:
        for folder in ('base', 'low', 'mid', 'top', 'side'):
            os.makedirs(os.path.join(tree, folder))
        headers = {'low/low.h': '', 'mid/mid.h': '#include "low/low.h"\n', 'mid/api.h': '',
                   'top/top.h': '#include "mid/mid.h"\n#include "base/base.h"\n', 'base/base.h': '',
                   'side/side.h': '#include "mid/api.h"\n'}
        for path, text in headers.items():
            with open(os.path.join(tree, path), 'w') as f:
                f.write('#pragma once\n#include <string>\n' + text)
        if file:
            os.makedirs(os.path.join(tree, os.path.dirname(file)), exist_ok=True)
            with open(os.path.join(tree, file), 'w') as f:
                f.write(f'#include {include}\n')
        # Test support may include anything.
        os.makedirs(os.path.join(tree, 'base', 'tests'))
        with open(os.path.join(tree, 'base', 'tests', 'base_test.cpp'), 'w') as f:
            f.write('#include "top/top.h"\n')
        run = subprocess.run([sys.executable, script, tree] + args, capture_output=True, text=True)
        ok = run.returncode == 0 if want is None else run.returncode == 1 and want in run.stdout
        if not ok:
            failures += 1
            print(f'FAILED: {file} including {include}, expected {want or "in order"}: '
                  f'exit {run.returncode}\n{run.stdout}{run.stderr}')
print(f'{len(cases) - failures} of {len(cases)} cases passed')
sys.exit(1 if failures else 0)
