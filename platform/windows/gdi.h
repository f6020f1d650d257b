// Drawing as geometry. Nothing is drawn: a device context records what was
// asked of it (operation, rectangle, raster operation, colours, the image),
// so that tests can compare the records. Bitmaps are their sizes and
// formats; an image list is a count of equal-sized images; text has one
// fixed font metric; system colours are a fixed table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win_geometry.h"
#include "platform/win_types.h"

using COLORREF = uint32_t;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// System colour indexes.
constexpr INT COLOR_MENU = 4;
constexpr INT COLOR_WINDOW = 5;
constexpr INT COLOR_MENUTEXT = 7;
constexpr INT COLOR_HIGHLIGHT = 13;
constexpr INT COLOR_HIGHLIGHTTEXT = 14;
constexpr INT COLOR_3DFACE = 15;
constexpr INT COLOR_BTNFACE = 15;
constexpr INT COLOR_3DSHADOW = 16;
constexpr INT COLOR_BTNSHADOW = 16;
constexpr INT COLOR_GRAYTEXT = 17;
constexpr INT COLOR_BTNTEXT = 18;
constexpr INT COLOR_3DHILIGHT = 20;
constexpr INT COLOR_BTNHIGHLIGHT = 20;
PLATFORM_EXPORT COLORREF GetSysColor(INT index);

// Raster operations and stretch modes.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr INT COLORONCOLOR = 3;

// Edges of DrawEdge.
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT EDGE_ETCHED = 0x0006;
constexpr UINT BF_RECT = 0x000F;
constexpr UINT BF_TOP = 0x0002;

// Image list flags and drawing styles.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

// Owner-drawn controls and menu items.
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;

namespace lumora {

// The one font: every character is this wide, every line this high.
constexpr LONG kFontCharWidth = 7;
constexpr LONG kFontHeight = 16;
// The height of a menu bar (and so of a menu item).
constexpr LONG kMenuBarHeight = 19;

// A bitmap: its size and format. Empty (width 0) for none.
struct BitmapInfo {
  LONG width = 0;
  LONG height = 0;
  WORD planes = 1;
  WORD bit_count = 0;
  bool empty() const { return width == 0; }
};

// A logical palette: the colour table's colours, or the halftone palette.
struct Palette {
  std::vector<COLORREF> colors;
  bool halftone = false;
};

// One thing a device context was asked to do.
struct DrawRecord {
  std::string op;      // "PatBlt", "BitBlt", "StretchDIBits", "Image", "Fill", "Edge", "Text", ...
  RECT rect{};         // where, in the context's coordinates
  DWORD rop = 0;       // raster operation
  COLORREF color = 0;  // brush or text colour, where the operation has one
  std::string what;    // the image or text drawn, or the source bitmap
};

class PLATFORM_EXPORT DeviceContext {
 public:
  // A screen context: colour, 32 bits a pixel.
  DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // A memory context compatible with `target`; it has no bitmap until one
  // is selected.
  static std::unique_ptr<DeviceContext> CreateCompatible(const DeviceContext& target);
  // A bitmap compatible with this context's format.
  BitmapInfo CompatibleBitmap(LONG width, LONG height) const;

  // Return the previous value.
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return bk_color_; }
  COLORREF SelectBrush(COLORREF color);  // a solid brush of this colour
  COLORREF GetBrush() const { return brush_; }
  BitmapInfo SelectBitmap(const BitmapInfo& bitmap);
  INT SetStretchBltMode(INT mode);
  INT GetStretchBltMode() const { return stretch_mode_; }
  // Returns the previous palette (empty for none).
  Palette SelectPalette(const Palette& palette);
  const Palette& GetPalette() const { return palette_; }

  // Text extent with the fixed font metric.
  SIZE GetTextExtent(const std::string& text) const;

  void PatBlt(LONG x, LONG y, LONG w, LONG h, DWORD rop);
  // Records the source's bitmap format in `what` ("1x1" for planes x bits).
  void BitBlt(LONG x, LONG y, LONG w, LONG h, const DeviceContext& source, LONG sx, LONG sy,
              DWORD rop);
  void Record(DrawRecord record);

  const std::vector<DrawRecord>& records() const { return records_; }

 private:
  std::vector<DrawRecord> records_;
  COLORREF bk_color_ = 0xFFFFFF;
  COLORREF brush_ = 0xFFFFFF;
  BitmapInfo bitmap_;
  Palette palette_;
  INT stretch_mode_ = 1;
  WORD bit_count_ = 32;
};

// Equal-sized images, added from bitmaps that hold them side by side.
class PLATFORM_EXPORT ImageList {
 public:
  // False when the size is not positive.
  bool Create(LONG cx, LONG cy, UINT flags);
  bool created() const { return cx_ > 0; }
  // Adds bitmap.width / cx images; returns the index of the first, or -1
  // when the bitmap is empty, not as high as the images or narrower than
  // one image.
  INT Add(const BitmapInfo& bitmap, COLORREF mask);
  INT GetImageCount() const { return count_; }
  SIZE GetImageSize() const { return {cx_, cy_}; }
  COLORREF mask() const { return mask_; }
  // Records "Image" with the image's rectangle at `at`; false for an index
  // outside the list.
  bool Draw(DeviceContext* dc, INT index, POINT at, UINT style) const;
  void DeleteImageList();

 private:
  LONG cx_ = 0;
  LONG cy_ = 0;
  UINT flags_ = 0;
  INT count_ = 0;
  COLORREF mask_ = 0;
};

// Fonts: a font is its description; text still measures with the one
// fixed metric. A font handle names a description in the process's table
// until it is deleted; Font owns one.
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
struct LOGFONT {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  char lfFaceName[32] = "";
};
using HFONT = uint32_t;

// Described by *font; 0 when font is null.
PLATFORM_EXPORT HFONT CreateFontIndirect(const LOGFONT* font);
// FALSE for a handle the table does not hold.
PLATFORM_EXPORT BOOL DeleteFont(HFONT font);
// The description of a live font; false for none.
PLATFORM_EXPORT bool GetFontDescription(HFONT font, LOGFONT* out);

class PLATFORM_EXPORT Font {
 public:
  Font() = default;
  ~Font() { Reset(); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Replaces the font owned; false when none could be made.
  bool Create(const LOGFONT& font);
  void Reset();
  HFONT handle() const { return handle_; }

 private:
  HFONT handle_ = 0;
};

}  // namespace lumora

// Owner drawing: the records of WM_MEASUREITEM and WM_DRAWITEM travel as
// pointer tokens in lParam.
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
// WM_DRAWITEM as the parent reflects it to the control.
constexpr UINT OCM_DRAWITEM = 0x2000 + WM_DRAWITEM;

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  uintptr_t itemData;
};

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  lumora::DeviceContext* hDC;
  RECT rcItem;
  uintptr_t itemData;
};
