// The kit's resources by type and id: bitmaps (packed DIBs, as a program's
// bitmap resources are stored) and tool bars. The built-in set holds small
// bitmaps of our own, made once when first asked for; a set of one's own
// (tests, a language library) can stand in for it.
//
// Tool-bar resource (type 241), little-endian:
//   WORD version (1), WORD image width, WORD image height, WORD count,
//   then count WORD command ids (0: a separator, which has no image)
// Its images are the bitmap of the same id, side by side in id order.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win_types.h"

constexpr UINT RT_BITMAP = 2;
constexpr UINT RT_TOOLBAR = 241;

class KitResources {
 public:
  // The built-in resources of the bar and the splash screen.
  static const KitResources& Builtin();

  std::optional<std::string_view> Find(UINT type, UINT id) const;
  void Set(UINT type, UINT id, std::string bytes);

 private:
  std::map<std::pair<UINT, UINT>, std::string> items_;
};

// A packed DIB of width x height at bit_count (1, 4, 8, 16, 24 or 32) with
// a full colour table for <= 8 bits and a pattern of stripes in its bits.
// REQUIRES: width, height > 0.
std::string MakePackedDib(LONG width, LONG height, WORD bit_count);

struct ToolBarResource {
  WORD width = 0;
  WORD height = 0;
  std::vector<UINT> commands;
};
std::string EncodeToolBarResource(const ToolBarResource& tb);
std::optional<ToolBarResource> DecodeToolBarResource(std::string_view bytes);
