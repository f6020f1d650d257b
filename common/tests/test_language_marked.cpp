// A language library for the tests with the language code "MK": it
// translates every string id, to the id between guillemets ("«140»", in
// Windows-1252), so that a text on screen that is not marked came from no
// string table. The tests copy it into the install folder under a module's
// name (language_fixture.h).
#include <cstdio>
#include <mutex>

// String ids are 16-bit. The texts live in the library's own static
// storage, not on the heap: a module unloads its language library, and
// what the library had allocated would then be a leak nobody can free.
namespace {
constexpr unsigned kIds = 65536;
char g_texts[kIds][16];  // guarded by g_mu; "" until first asked for
std::mutex g_mu;
}  // namespace

extern "C" __attribute__((visibility("default"))) const char* GetResourceString(unsigned id) {
  if (id >= kIds) return nullptr;
  std::lock_guard<std::mutex> lock(g_mu);
  char* text = g_texts[id];
  if (text[0] == '\0') std::snprintf(text, sizeof g_texts[id], "\xAB%u\xBB", id);
  // The text stays where it is while the library is loaded.
  return text;
}
