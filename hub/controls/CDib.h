// CDib: a device-independent bitmap held as a packed DIB (header, colour
// table, bits) in memory. It reads bitmap files, packed DIBs in memory and
// the kit's bitmap resources, writes bitmap files and archives, draws,
// makes a DIB section, a device-dependent bitmap and a palette, and
// compresses 4- and 8-bit bitmaps to RLE4 or RLE8 and back.
//
// Every input is checked whole (dib_format.h) before it is used: a short or
// corrupt file is "Invalid bitmap file" and is never read past its end. A
// file is read into memory once its size is known, so a file that shrinks
// afterwards cannot take the bitmap's pages away. The bits are owned
// (alloc() == crtAlloc) unless they were attached from the caller's memory
// (noAlloc), which Empty() leaves alone.
#pragma once

#include <functional>
#include <string>

#include "hub/controls/dib_format.h"
#include "hub/controls/kit_resources.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CObject.h"
#include "platform/win_geometry.h"
#include "platform/windows/gdi.h"

class CDib : public CObject {
 public:
  enum Alloc { noAlloc, crtAlloc };

  CDib();
  // A blank bitmap of `size` at `bit_count` bits, colour table and bits 0;
  // empty for a size or bit count that makes no bitmap.
  CDib(SIZE size, int bit_count);
  ~CDib() override;
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Reads a bitmap file. An empty file is "Empty bitmap file", anything
  // else that is no bitmap "Invalid bitmap file" (message boxes); false.
  BOOL AttachMapFile(const char* path, BOOL share = FALSE);
  // Writes the bitmap as a new file; false (and a message) on failure.
  BOOL CopyToMapFile(const char* path);
  // Attaches a packed DIB in the caller's memory, which must outlive the
  // attachment; it is never written to or freed.
  BOOL AttachMemory(const void* packed, size_t size);
  // A bitmap resource of `resources`.
  BOOL AttachResource(UINT id, const KitResources& resources = KitResources::Builtin());

  // A bitmap file from the file's position; an invalid one throws
  // CArchiveException(badSchema). Write reports "write error" and returns
  // false when the file refuses the bytes.
  BOOL Read(CFile* file);
  BOOL Write(CFile* file);
  void Serialize(CArchive& ar) override;

  // Draws stretched to `size` at `origin` with the bitmap's palette; false
  // without bits.
  BOOL Draw(lumora::DeviceContext* dc, POINT origin, SIZE size);
  // The DIB section and the device-dependent bitmap; empty without bits.
  lumora::BitmapInfo CreateSection(lumora::DeviceContext* dc = nullptr);
  lumora::BitmapInfo CreateBitmap(lumora::DeviceContext* dc);
  // From the colour table; false when there is none.
  BOOL MakePalette();
  // The halftone palette, for bitmaps without a table.
  BOOL SetSystemPalette(lumora::DeviceContext* dc);
  // Selects the palette into dc; the number of its colours (0: none).
  UINT UsePalette(lumora::DeviceContext* dc, BOOL background = FALSE);
  // compress: a 4- or 8-bit bottom-up bitmap to RLE4/RLE8 ("Unable to
  // compress this DIB" otherwise); !compress: back to plain rows.
  BOOL Compress(lumora::DeviceContext* dc, BOOL compress = TRUE);

  void Empty();
  bool IsEmpty() const { return data_ == nullptr; }
  SIZE GetDimensions() const;
  int GetBitCount() const { return IsEmpty() ? 0 : layout_.header.biBitCount; }
  DWORD GetCompression() const { return IsEmpty() ? 0 : layout_.header.biCompression; }
  int GetSizeHeader() const { return static_cast<int>(layout_.table_offset + layout_.table_size); }
  int GetColorTableEntries() const { return static_cast<int>(layout_.color_entries); }
  RGBQUAD GetColor(int index) const;
  // The bits as stored (plain rows or the RLE stream).
  std::string Bits() const;
  const lumora::Palette& palette() const { return palette_; }
  Alloc alloc() const { return alloc_; }

 private:
  // Takes a checked packed DIB into owned memory.
  void TakeOwned(std::string packed, const DibLayout& layout);
  void Report(const char* text) const;
  // A bitmap file from `read`; throws CArchiveException(badSchema).
  void ReadStream(const std::function<UINT(void*, UINT)>& read);
  std::string PackedBytes() const;

  const uint8_t* data_ = nullptr;  // the packed DIB; null when empty
  size_t size_ = 0;
  std::string owned_;  // the bytes data_ points into when crtAlloc
  Alloc alloc_ = noAlloc;
  DibLayout layout_{};
  lumora::Palette palette_;
  lumora::BitmapInfo section_;
  lumora::BitmapInfo ddb_;
};
