// The recording device context, the image list and the system colours.
#include "platform/windows/gdi.h"

#include <map>
#include <mutex>

namespace {

struct SysColor {
  INT index;
  COLORREF color;
};

// A fixed scheme: grey faces, dark grey shadows, white highlights, navy
// selection.
constexpr SysColor kSysColors[] = {
    {COLOR_MENU, 0xC0C0C0},      {COLOR_WINDOW, 0xFFFFFF},        {COLOR_MENUTEXT, 0x000000},
    {COLOR_HIGHLIGHT, 0x800000}, {COLOR_HIGHLIGHTTEXT, 0xFFFFFF}, {COLOR_3DFACE, 0xC0C0C0},
    {COLOR_3DSHADOW, 0x808080},  {COLOR_GRAYTEXT, 0x808080},      {COLOR_BTNTEXT, 0x000000},
    {COLOR_3DHILIGHT, 0xFFFFFF},
};

}  // namespace

COLORREF GetSysColor(INT index) {
  for (const SysColor& c : kSysColors) {
    if (c.index == index) return c.color;
  }
  return 0;
}

namespace lumora {

DeviceContext::DeviceContext() = default;

std::unique_ptr<DeviceContext> DeviceContext::CreateCompatible(const DeviceContext& target) {
  auto dc = std::make_unique<DeviceContext>();
  dc->bit_count_ = target.bit_count_;
  dc->bitmap_ = BitmapInfo{1, 1, 1, 1};  // a memory context starts with a 1x1 mono bitmap
  return dc;
}

BitmapInfo DeviceContext::CompatibleBitmap(LONG width, LONG height) const {
  return BitmapInfo{width, height, 1, bit_count_};
}

COLORREF DeviceContext::SetBkColor(COLORREF color) {
  const COLORREF old = bk_color_;
  bk_color_ = color;
  return old;
}

COLORREF DeviceContext::SelectBrush(COLORREF color) {
  const COLORREF old = brush_;
  brush_ = color;
  return old;
}

BitmapInfo DeviceContext::SelectBitmap(const BitmapInfo& bitmap) {
  const BitmapInfo old = bitmap_;
  bitmap_ = bitmap;
  return old;
}

INT DeviceContext::SetStretchBltMode(INT mode) {
  const INT old = stretch_mode_;
  stretch_mode_ = mode;
  return old;
}

Palette DeviceContext::SelectPalette(const Palette& palette) {
  Palette old = palette_;
  palette_ = palette;
  return old;
}

SIZE DeviceContext::GetTextExtent(const std::string& text) const {
  return SIZE{static_cast<LONG>(text.size()) * kFontCharWidth, kFontHeight};
}

void DeviceContext::PatBlt(LONG x, LONG y, LONG w, LONG h, DWORD rop) {
  records_.push_back(DrawRecord{"PatBlt", RECT{x, y, x + w, y + h}, rop, brush_, {}});
}

void DeviceContext::BitBlt(LONG x, LONG y, LONG w, LONG h, const DeviceContext& source, LONG, LONG,
                           DWORD rop) {
  const BitmapInfo& b = source.bitmap_;
  records_.push_back(DrawRecord{"BitBlt", RECT{x, y, x + w, y + h}, rop, brush_,
                                std::to_string(b.planes) + "x" + std::to_string(b.bit_count)});
}

void DeviceContext::Record(DrawRecord record) { records_.push_back(std::move(record)); }

bool ImageList::Create(LONG cx, LONG cy, UINT flags) {
  if (cx <= 0 || cy <= 0) return false;
  cx_ = cx;
  cy_ = cy;
  flags_ = flags;
  count_ = 0;
  return true;
}

INT ImageList::Add(const BitmapInfo& bitmap, COLORREF mask) {
  if (!created() || bitmap.empty() || bitmap.height < cy_ || bitmap.width < cx_) return -1;
  const INT first = count_;
  count_ += bitmap.width / cx_;
  mask_ = mask;
  return first;
}

bool ImageList::Draw(DeviceContext* dc, INT index, POINT at, UINT style) const {
  if (index < 0 || index >= count_) return false;
  dc->Record(DrawRecord{"Image", RECT{at.x, at.y, at.x + cx_, at.y + cy_}, style, mask_,
                        std::to_string(index)});
  return true;
}

void ImageList::DeleteImageList() {
  cx_ = cy_ = 0;
  count_ = 0;
}

}  // namespace lumora

namespace lumora {
namespace {

std::mutex g_fonts_mu;
auto* g_fonts = new std::map<HFONT, LOGFONT>;  // guarded by g_fonts_mu
HFONT g_next_font = 1;                         // guarded by g_fonts_mu

}  // namespace

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (font == nullptr) return 0;
  std::lock_guard<std::mutex> l(g_fonts_mu);
  const HFONT handle = g_next_font++;
  (*g_fonts)[handle] = *font;
  return handle;
}

BOOL DeleteFont(HFONT font) {
  std::lock_guard<std::mutex> l(g_fonts_mu);
  return g_fonts->erase(font) > 0 ? TRUE : FALSE;
}

bool GetFontDescription(HFONT font, LOGFONT* out) {
  std::lock_guard<std::mutex> l(g_fonts_mu);
  const auto it = g_fonts->find(font);
  if (it == g_fonts->end()) return false;
  if (out != nullptr) *out = it->second;
  return true;
}

bool Font::Create(const LOGFONT& font) {
  Reset();
  handle_ = CreateFontIndirect(&font);
  return handle_ != 0;
}

void Font::Reset() {
  if (handle_ != 0) DeleteFont(handle_);
  handle_ = 0;
}

}  // namespace lumora
