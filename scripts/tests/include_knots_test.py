#!/usr/bin/env python3
"""The rooms' order check (scripts/include_knots.py --rooms) over a small
tree of its own: a room below that includes a room above it is reported
however the include is spelled, and a tree in order passes.

Usage: include_knots_test.py ROOT"""
import os, subprocess, sys, tempfile

script = os.path.join(sys.argv[1], 'scripts', 'include_knots.py')
spellings = [
    '"lib/up/up.h"',
    '"../up/up.h"',
    '<lib/up/up.h>',
    '"lib/../lib/up/up.h"',
]
failures = 0


def check(include, want_out_of_order):
    global failures
    with tempfile.TemporaryDirectory() as tree:
        for room in ('down', 'up'):
            os.makedirs(os.path.join(tree, 'lib', room))
        with open(os.path.join(tree, 'lib', 'up', 'up.h'), 'w') as f:
            f.write('#pragma once\n#include "lib/down/down.h"\n')
        with open(os.path.join(tree, 'lib', 'down', 'down.h'), 'w') as f:
            f.write('#pragma once\n#include <string>\n')
        with open(os.path.join(tree, 'lib', 'down', 'down.cpp'), 'w') as f:
            f.write('#include "lib/down/down.h"\n' + (f'#include {include}\n' if include else ''))
        run = subprocess.run([sys.executable, script, tree, 'lib', '--rooms', 'down', 'up=down'],
                             capture_output=True, text=True)
        reported = 'down includes up, not below it: lib/down/down.cpp -> lib/up/up.h' in run.stdout
        if (run.returncode != 0) != want_out_of_order or reported != want_out_of_order:
            failures += 1
            print(f'FAILED: {include or "no upward include"}: exit {run.returncode}\n{run.stdout}')


check(None, False)
for spelling in spellings:
    check(spelling, True)
print(f'{len(spellings) + 1 - failures} of {len(spellings) + 1} cases passed')
sys.exit(1 if failures else 0)
