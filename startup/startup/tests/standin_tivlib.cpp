// A stand-in application library for the start-up program's and the Find
// extension's tests: it records each call as a line of
// $LUMORA_ROOT/calls.log, finds the product not running, has no protection
// rules to add, and finds the bar when $LUMORA_ROOT/bar_running exists.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {

void Record(const std::string& line) {
  const char* root = getenv("LUMORA_ROOT");
  if (root == nullptr) return;
  FILE* log = fopen((std::string(root) + "/calls.log").c_str(), "a");
  if (log == nullptr) return;
  fprintf(log, "%s\n", line.c_str());
  fclose(log);
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) int is_tiv_running() { return 0; }
__attribute__((visibility("default"))) int terminate_procs() {
  Record("terminate_procs");
  return 1;
}
__attribute__((visibility("default"))) int start_procs(const char* command_line) {
  Record(std::string("start_procs ") + (command_line ? command_line : "(null)"));
  return 1;
}
__attribute__((visibility("default"))) int show_ZB() {
  Record("show_ZB");
  struct stat st;
  const char* root = getenv("LUMORA_ROOT");
  return root != nullptr && stat((std::string(root) + "/bar_running").c_str(), &st) == 0;
}
__attribute__((visibility("default"))) int start_ZB() {
  Record("start_ZB");
  return 1;
}
}
