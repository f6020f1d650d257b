// The repeated-id check of text tables, evaluated as the tables use it: at
// compile time, so a case that fails stops the build.
#include "platform/controls/string_ids.h"

#include "platform/controls/string_table.h"

namespace lumora {
namespace {

constexpr StringResource kOne[] = {{7, "a"}};
constexpr StringResource kDistinct[] = {{3, "a"}, {1, "b"}, {2, "c"}};
// The repeat is neither first nor next to its twin, and a second repeat
// follows: the first repeated id is named.
constexpr StringResource kRepeated[] = {{1, "a"}, {9, "b"}, {2, "c"}, {4, "d"}, {9, "e"}, {2, "f"}};
// Error codes stand as ids too.
struct Coded {
  int id;
  const char* text;
};
constexpr Coded kCodes[] = {{0, "a"}, {127, "b"}, {0, "c"}};

static_assert(RepeatedId(kOne) == kNoRepeatedId);
static_assert(RepeatedId(kDistinct) == kNoRepeatedId);
static_assert(RepeatedId(kRepeated) == 9);
static_assert(RepeatedId(kCodes) == 0);

}  // namespace
}  // namespace lumora
