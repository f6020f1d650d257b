// Test support: walks a search through the four search functions and prints
// everything they give back, so that a search run in-process (idx_api.h)
// and the same search run from another process (the client library) can be
// compared as text. The functions come in as pointers: the two libraries
// export the same names and no program links both.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct IdxSearch;

namespace lumora::idx::testing {

struct SearchFns {
  uint32_t (*start)(const char* folder, const char* expression, const char* ranking,
                    int32_t* matches, int32_t* results, int32_t* terms, IdxSearch** out);
  uint32_t (*term)(IdxSearch* search, int32_t index, char* buffer, uint32_t size, uint32_t* length,
                   int32_t* count);
  uint32_t (*result)(IdxSearch* search, int32_t index, void* name, uint32_t name_size,
                     uint32_t* name_length, void* data, uint32_t data_size, uint32_t* data_length,
                     int32_t* time, int32_t* score);
  uint32_t (*end)(IdxSearch* search);
};

// The queries both sides run: words that match some, all and none of the
// fixture's documents, with and without ranking words, and a broken one.
inline constexpr const char* kWalkQueries[][2] = {
    {"cat", ""}, {"dog", "dog"}, {"cat dog", "cat"}, {"common", ""}, {"zebra", ""}, {"(", ""},
};

inline std::string WalkHex(const unsigned char* p, uint32_t n) {
  std::string s;
  char b[3];
  for (uint32_t i = 0; i < n; ++i) {
    snprintf(b, sizeof(b), "%02x", p[i]);
    s += b;
  }
  return s;
}

inline std::string WalkSearch(const SearchFns& fns, const char* expression, const char* ranking) {
  std::string out;
  char line[512];
  int32_t matches = -1, results = -1, terms = -1;
  IdxSearch* search = nullptr;
  uint32_t st = fns.start("", expression, ranking, &matches, &results, &terms, &search);
  snprintf(line, sizeof(line), "query \"%s\" \"%s\": %08x M=%d C=%d T=%d handle=%d\n", expression,
           ranking, st, matches, results, terms, search != nullptr);
  out += line;
  if (search == nullptr) return out;

  for (int32_t i = 0; i <= terms; ++i) {
    char text[256] = {};
    uint32_t length = 0;
    int32_t count = 0;
    st = fns.term(search, i, text, sizeof(text), &length, &count);
    snprintf(line, sizeof(line), "term %d: %08x \"%s\" length=%u count=%d\n", i, st,
             st == 0 ? text : "", length, count);
    out += line;
  }
  // Too small for the first name: the lengths come back, and -1 then
  // delivers that result again.
  unsigned char tiny[1] = {0xAA};
  uint32_t name_length = 0, data_length = 0;
  int32_t time = 0, score = 0;
  st = fns.result(search, 0, tiny, sizeof(tiny), &name_length, nullptr, 0, &data_length, &time,
                  &score);
  snprintf(line, sizeof(line), "small: %08x name=%u data=%u\n", st, name_length, data_length);
  out += line;

  for (int i = 0; i < 300; ++i) {
    unsigned char name[4096], data[4096];
    name_length = data_length = 0;
    st = fns.result(search, -1, name, sizeof(name), &name_length, data, sizeof(data), &data_length,
                    &time, &score);
    out += "result: " + std::to_string(st);
    if (st != 0) {
      out += "\n";
      break;
    }
    snprintf(line, sizeof(line), " time=%d score=%d ", time, score);
    out += line + WalkHex(name, name_length) + " " + WalkHex(data, data_length) + "\n";
  }
  unsigned char name[64];
  st = fns.result(search, results, name, sizeof(name), &name_length, nullptr, 0, &data_length,
                  &time, &score);
  out += "past the end: " + std::to_string(st) + "\n";
  out += "end: " + std::to_string(fns.end(search)) + "\n";
  return out;
}

inline std::string WalkAll(const SearchFns& fns) {
  std::string out;
  for (const auto& q : kWalkQueries) out += WalkSearch(fns, q[0], q[1]);
  return out;
}

}  // namespace lumora::idx::testing
