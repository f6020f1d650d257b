// Test helper program: a client that dies holding a search.
//
//   tivs_hold_client FILE
//
// Starts a search for "cat" through the client library, writes its status
// to FILE (under a temporary name, then renamed) and waits, never ending the
// search, until it is killed (or a minute has passed).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "indexclient/idx_search_client.h"

int main(int argc, char** argv) {
  if (argc != 2 || StartRPCClient() != 1) return 2;
  int32_t matches = 0, results = 0, terms = 0;
  IdxSearchHandle search = nullptr;
  IDXSTATUS status = IdxStartSearch("", "cat", "", &matches, &results, &terms, &search);
  std::filesystem::path done = argv[1];
  std::filesystem::path tmp = done;
  tmp += ".tmp";
  {
    std::ofstream f(tmp);
    f << status;
  }
  std::filesystem::rename(tmp, done);
  std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}
