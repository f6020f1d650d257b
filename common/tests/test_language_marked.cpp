// A language library for the tests with the language code "MK": it
// translates every string id, to the id between guillemets ("«140»", in
// Windows-1252), so that a text on screen that is not marked came from no
// string table. The tests copy it into the install folder under a module's
// name (language_fixture.h).
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

extern "C" __attribute__((visibility("default"))) const char* GetResourceString(unsigned id) {
  static std::mutex mu;
  static auto* texts = new std::map<unsigned, std::string>;  // guarded by mu
  std::lock_guard<std::mutex> lock(mu);
  std::string& text = (*texts)[id];
  if (text.empty()) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "\xAB%u\xBB", id);
    text = buf;
  }
  // A node of a map stays where it is, so the text outlives the call.
  return text.c_str();
}
