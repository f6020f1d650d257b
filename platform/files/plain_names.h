// The rules that keep a name or a path from outside (a file, a peer, the
// settings store, a request) inside the folder it is joined to, before any
// file is touched:
//   - a plain file name is one directory entry: not empty, not "." or "..",
//     no "/" and no NUL;
//   - a plain relative path is plain file names joined by single "/": so
//     no leading or trailing "/", no empty, "." or ".." part.
// Neither looks at the file system: a symbolic link inside the folder may
// still lead out, which a caller that follows links checks apart.
#pragma once

#include <string_view>

namespace lumora {

inline bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

inline bool IsPlainRelativePath(std::string_view path) {
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    if (!IsPlainFileName(path.substr(start, slash - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace lumora
