// The built-in bitmaps and tool bar of the kit, and the tool-bar codec.
#include "hub/controls/kit_resources.h"

#include "hub/controls/dib_format.h"
#include "platform/coding.h"

namespace {

struct BuiltinBitmap {
  UINT id;
  LONG width;
  LONG height;
  WORD bit_count;
};

// These ids are the ones the bar, its buttons and the splash screen load.
constexpr BuiltinBitmap kBitmaps[] = {
    {129, 96, 16, 4},  // tool bar, six images
    {155, 40, 22, 4},   {157, 40, 22, 4}, {159, 40, 22, 4}, {161, 40, 22, 4},  // search
    {176, 18, 22, 4},   {177, 18, 22, 4}, {178, 18, 22, 4},                    // menu button
    {181, 40, 22, 4},   {182, 40, 22, 4}, {183, 40, 22, 4}, {184, 40, 22, 4},  // refine
    {185, 22, 22, 8},   {186, 22, 22, 8}, {188, 22, 22, 8}, {191, 22, 22, 8},  // home
    {205, 160, 100, 8},                                                        // splash screen
};

KitResources MakeBuiltin() {
  KitResources r;
  for (const BuiltinBitmap& b : kBitmaps) {
    r.Set(RT_BITMAP, b.id, MakePackedDib(b.width, b.height, b.bit_count));
  }
  r.Set(RT_TOOLBAR, 129,
        EncodeToolBarResource({16, 16, {32786, 32787, 32788, 32789, 32790, 0, 57669}}));
  return r;
}

}  // namespace

const KitResources& KitResources::Builtin() {
  static const KitResources* builtin = new KitResources(MakeBuiltin());
  return *builtin;
}

std::optional<std::string_view> KitResources::Find(UINT type, UINT id) const {
  const auto it = items_.find({type, id});
  if (it == items_.end()) return std::nullopt;
  return std::string_view(it->second);
}

void KitResources::Set(UINT type, UINT id, std::string bytes) {
  items_[{type, id}] = std::move(bytes);
}

std::string MakePackedDib(LONG width, LONG height, WORD bit_count) {
  const size_t entries = bit_count <= 8 ? (size_t{1} << bit_count) : 0;
  const size_t stride = static_cast<size_t>(DibStride(static_cast<uint64_t>(width), bit_count));
  std::string out;
  lumora::PutFixed32(&out, kInfoHeaderSize);
  lumora::PutFixed32(&out, static_cast<uint32_t>(width));
  lumora::PutFixed32(&out, static_cast<uint32_t>(height));
  lumora::PutFixed16(&out, 1);
  lumora::PutFixed16(&out, bit_count);
  lumora::PutFixed32(&out, BI_RGB);
  lumora::PutFixed32(&out, static_cast<uint32_t>(stride * static_cast<size_t>(height)));
  lumora::PutFixed32(&out, 2835);
  lumora::PutFixed32(&out, 2835);
  lumora::PutFixed32(&out, 0);
  lumora::PutFixed32(&out, 0);
  for (size_t i = 0; i < entries; ++i) {
    const auto v = static_cast<char>(entries == 2 ? i * 255 : (i * 255) / (entries - 1));
    out.append({v, static_cast<char>(255 - v), v, 0});
  }
  // Vertical stripes whose width grows with the row, so rows differ and
  // runs of several lengths occur.
  for (LONG y = 0; y < height; ++y) {
    std::string row(stride, '\0');
    for (LONG x = 0; x < width; ++x) {
      const unsigned v = static_cast<unsigned>((x / (1 + y % 5)) % 3 + (y % 2));
      const size_t bit = static_cast<size_t>(x) * bit_count;
      if (bit_count > 8) {
        for (size_t k = 0; k < bit_count / 8u; ++k) {
          row[bit / 8 + k] = static_cast<char>(v * 60 + k * (k % 2 == 0 ? x : y));
        }
      } else {
        const unsigned value = v & ((1u << bit_count) - 1);
        const unsigned shift = 8 - bit_count - static_cast<unsigned>(bit % 8);
        row[bit / 8] =
            static_cast<char>(static_cast<unsigned char>(row[bit / 8]) | (value << shift));
      }
    }
    out += row;
  }
  return out;
}

std::string EncodeToolBarResource(const ToolBarResource& tb) {
  std::string out;
  lumora::PutFixed16(&out, 1);
  lumora::PutFixed16(&out, tb.width);
  lumora::PutFixed16(&out, tb.height);
  lumora::PutFixed16(&out, static_cast<uint16_t>(tb.commands.size()));
  for (UINT id : tb.commands) lumora::PutFixed16(&out, static_cast<uint16_t>(id));
  return out;
}

std::optional<ToolBarResource> DecodeToolBarResource(std::string_view bytes) {
  lumora::Decoder d(bytes);
  uint16_t version, width, height, count;
  if (!d.GetFixed16(&version) || !d.GetFixed16(&width) || !d.GetFixed16(&height) ||
      !d.GetFixed16(&count) || version != 1 || d.remaining() < size_t{count} * 2) {
    return std::nullopt;
  }
  ToolBarResource tb{width, height, {}};
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t id;
    d.GetFixed16(&id);
    tb.commands.push_back(id);
  }
  return tb;
}
