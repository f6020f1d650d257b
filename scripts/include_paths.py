"""The headers a source file includes, each as its path from the tree's
root however it is spelled. Shared by the include checks."""
import os, re

_include = re.compile(r'#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def includes(root, path):
    """The headers `path` includes, each as its path from `root` however it
    is spelled: "x.h" or "../room/x.h" from the including file's folder
    where such a file is, else (and <x/y.h>) from the root."""
    here = os.path.dirname(os.path.abspath(path))
    base = os.path.abspath(root)
    for line in open(path, encoding='latin-1'):
        m = _include.match(line.strip())
        if not m: continue
        p = m.group(1) or m.group(2)
        beside = os.path.normpath(os.path.join(here, p))
        if m.group(1) and os.path.isfile(beside) and beside.startswith(base + os.sep):
            yield os.path.relpath(beside, base).replace(os.sep, '/')
        else:
            yield os.path.normpath(p).replace(os.sep, '/')
