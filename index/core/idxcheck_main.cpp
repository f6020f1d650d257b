// idxcheck FOLDER: checks an index folder; exit status 0 when it is sound.
#include <cstdio>

#include "index/core/idxcheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: idxcheck FOLDER\n");
    return 2;
  }
  std::string report;
  int r = lumora::idx::qe4_check(argv[1], &report);
  std::fputs(report.c_str(), r == 0 ? stdout : stderr);
  if (r == 0) std::printf("%s: ok\n", argv[1]);
  return r == 0 ? 0 : 1;
}
