// CDib: checked packed DIBs; see CDib.h.
#include "hub/controls/CDib.h"

#include "hub/controls/rle.h"
#include "platform/coding.h"
#include "platform/controls/message_box.h"
#include "platform/files/mapped_file.h"
#include "platform/mfc/CException.h"

namespace {

constexpr const char* kCaption = "Lumora Trovix";
// A bitmap file larger than its largest possible bits and tables is none.
constexpr uint64_t kMaxFileBytes = kMaxDibBits + (1u << 16);

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The halftone palette: the 6x6x6 colour cube.
lumora::Palette HalftonePalette() {
  lumora::Palette p;
  p.halftone = true;
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        p.colors.push_back(
            RGB(static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51)));
      }
    }
  }
  return p;
}

}  // namespace

CDib::CDib() = default;

CDib::CDib(SIZE size, int bit_count) {
  if (size.cx <= 0 || size.cy <= 0) return;
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 16 && bit_count != 24 &&
      bit_count != 32) {
    return;
  }
  std::string packed = MakePackedDib(size.cx, size.cy, static_cast<WORD>(bit_count));
  // Blank: a zero colour table and zero bits behind the header.
  std::fill(packed.begin() + kInfoHeaderSize, packed.end(), '\0');
  if (auto layout = CheckPackedDib(Bytes(packed), packed.size())) {
    TakeOwned(std::move(packed), *layout);
  }
}

CDib::~CDib() = default;

void CDib::Empty() {
  data_ = nullptr;
  size_ = 0;
  owned_.clear();
  owned_.shrink_to_fit();
  alloc_ = noAlloc;
  layout_ = DibLayout{};
  palette_ = lumora::Palette{};
  section_ = lumora::BitmapInfo{};
  ddb_ = lumora::BitmapInfo{};
}

void CDib::TakeOwned(std::string packed, const DibLayout& layout) {
  Empty();
  owned_ = std::move(packed);
  data_ = Bytes(owned_);
  size_ = owned_.size();
  alloc_ = crtAlloc;
  layout_ = layout;
}

void CDib::Report(const char* text) const { MessageBox(0, text, kCaption, MB_OK); }

BOOL CDib::AttachMapFile(const char* path, BOOL) {
  auto reader = lumora::FileReader::Open(path);
  const auto size = reader ? reader->Size() : std::nullopt;
  if (!size) {
    Report("Invalid bitmap file");
    return FALSE;
  }
  if (*size > kMaxFileBytes) {
    Report("Invalid bitmap file");
    return FALSE;
  }
  std::string bytes(static_cast<size_t>(*size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = reader->Read(got, bytes.size() - got, bytes.data() + got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);  // a file that shrank meanwhile is judged as it now is
  DibFileResult r = ReadDibFile(Bytes(bytes), bytes.size());
  if (!r.error.empty()) {
    Report(r.error.c_str());
    return FALSE;
  }
  const auto layout = CheckPackedDib(Bytes(r.packed), r.packed.size());
  TakeOwned(std::move(r.packed), *layout);
  return TRUE;
}

std::string CDib::PackedBytes() const {
  return std::string(reinterpret_cast<const char*>(data_), size_);
}

BOOL CDib::CopyToMapFile(const char* path) {
  if (IsEmpty()) return FALSE;
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite)) {
    Report("write error");
    return FALSE;
  }
  return Write(&file);
}

BOOL CDib::AttachMemory(const void* packed, size_t size) {
  const auto* p = static_cast<const uint8_t*>(packed);
  const auto layout = CheckPackedDib(p, size);
  if (!layout) return FALSE;
  Empty();
  data_ = p;
  size_ = layout->bits_offset + layout->bits_size;
  alloc_ = noAlloc;
  layout_ = *layout;
  return TRUE;
}

BOOL CDib::AttachResource(UINT id, const KitResources& resources) {
  const auto bytes = resources.Find(RT_BITMAP, id);
  if (!bytes) return FALSE;
  const auto layout =
      CheckPackedDib(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  if (!layout) return FALSE;
  std::string packed(bytes->substr(0, layout->bits_offset + layout->bits_size));
  TakeOwned(std::move(packed), *layout);
  return TRUE;
}

BOOL CDib::Read(CFile* file) {
  ReadStream([file](void* p, UINT n) { return file->Read(p, n); });
  return TRUE;
}

void CDib::ReadStream(const std::function<UINT(void*, UINT)>& read) {
  char head[kFileHeaderSize];
  if (read(head, kFileHeaderSize) != kFileHeaderSize ||
      lumora::DecodeFixed16(head) != kBitmapFileType) {
    AfxThrowArchiveException(CArchiveException::badSchema);
  }
  // The header's file size says how much to read; it is checked before the
  // buffer is made and the bytes are checked again once they are in.
  const uint32_t file_size = lumora::DecodeFixed32(head + 2);
  if (file_size <= kFileHeaderSize || file_size > kMaxFileBytes) {
    AfxThrowArchiveException(CArchiveException::badSchema);
  }
  std::string bytes(head, kFileHeaderSize);
  bytes.resize(file_size);
  const UINT want = file_size - kFileHeaderSize;
  if (read(bytes.data() + kFileHeaderSize, want) != want) {
    AfxThrowArchiveException(CArchiveException::badSchema);
  }
  DibFileResult r = ReadDibFile(Bytes(bytes), bytes.size());
  if (!r.error.empty()) AfxThrowArchiveException(CArchiveException::badSchema);
  const auto layout = CheckPackedDib(Bytes(r.packed), r.packed.size());
  TakeOwned(std::move(r.packed), *layout);
}

BOOL CDib::Write(CFile* file) {
  if (IsEmpty()) return FALSE;
  const std::string packed = PackedBytes();
  const std::string head = MakeDibFileHeader(layout_, packed.size());
  try {
    file->Write(head.data(), static_cast<UINT>(head.size()));
    file->Write(packed.data(), static_cast<UINT>(packed.size()));
    file->Flush();
  } catch (const CException&) {
    Report("write error");
    return FALSE;
  }
  return TRUE;
}

void CDib::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (IsEmpty()) return;
    const std::string packed = PackedBytes();
    const std::string head = MakeDibFileHeader(layout_, packed.size());
    try {
      ar.Write(head.data(), static_cast<UINT>(head.size()));
      ar.Write(packed.data(), static_cast<UINT>(packed.size()));
      ar.Flush();
    } catch (const CException&) {
      Report("write error");
      throw;
    }
    return;
  }
  ReadStream([&ar](void* p, UINT n) { return ar.Read(p, n); });
}

SIZE CDib::GetDimensions() const {
  if (IsEmpty()) return SIZE{0, 0};
  return SIZE{layout_.header.biWidth, layout_.rows};
}

RGBQUAD CDib::GetColor(int index) const {
  if (IsEmpty() || index < 0 || static_cast<size_t>(index) >= layout_.color_entries) {
    return RGBQUAD{0, 0, 0, 0};
  }
  const size_t masks = layout_.table_size - layout_.color_entries * 4;
  const uint8_t* q = data_ + layout_.table_offset + masks + static_cast<size_t>(index) * 4;
  return RGBQUAD{q[0], q[1], q[2], q[3]};
}

std::string CDib::Bits() const {
  if (IsEmpty()) return {};
  return std::string(reinterpret_cast<const char*>(data_) + layout_.bits_offset, layout_.bits_size);
}

BOOL CDib::Draw(lumora::DeviceContext* dc, POINT origin, SIZE size) {
  if (IsEmpty()) return FALSE;
  if (!palette_.colors.empty()) dc->SelectPalette(palette_);
  dc->SetStretchBltMode(COLORONCOLOR);
  const SIZE dim = GetDimensions();
  dc->Record(lumora::DrawRecord{
      "StretchDIBits", RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy}, SRCCOPY, 0,
      "dib " + std::to_string(dim.cx) + "x" + std::to_string(dim.cy)});
  return TRUE;
}

lumora::BitmapInfo CDib::CreateSection(lumora::DeviceContext*) {
  if (IsEmpty()) return {};
  const SIZE dim = GetDimensions();
  section_ = lumora::BitmapInfo{dim.cx, dim.cy, 1, layout_.header.biBitCount};
  return section_;
}

lumora::BitmapInfo CDib::CreateBitmap(lumora::DeviceContext* dc) {
  if (IsEmpty()) return {};
  const SIZE dim = GetDimensions();
  ddb_ = dc->CompatibleBitmap(dim.cx, dim.cy);
  return ddb_;
}

BOOL CDib::MakePalette() {
  if (IsEmpty() || layout_.color_entries == 0) return FALSE;
  palette_ = lumora::Palette{};
  for (size_t i = 0; i < layout_.color_entries; ++i) {
    const RGBQUAD q = GetColor(static_cast<int>(i));
    palette_.colors.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
  }
  return TRUE;
}

BOOL CDib::SetSystemPalette(lumora::DeviceContext*) {
  if (layout_.color_entries != 0) return FALSE;
  palette_ = HalftonePalette();
  return TRUE;
}

UINT CDib::UsePalette(lumora::DeviceContext* dc, BOOL) {
  if (palette_.colors.empty()) return 0;
  dc->SelectPalette(palette_);
  return static_cast<UINT>(palette_.colors.size());
}

BOOL CDib::Compress(lumora::DeviceContext*, BOOL compress) {
  if (IsEmpty()) return FALSE;
  const BITMAPINFOHEADER& h = layout_.header;
  const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  if (compress == (rle ? TRUE : FALSE)) return TRUE;
  if (compress &&
      ((h.biBitCount != 4 && h.biBitCount != 8) || h.biCompression != BI_RGB || layout_.top_down)) {
    Report("Unable to compress this DIB");
    return FALSE;
  }
  const size_t width = static_cast<size_t>(h.biWidth);
  const size_t rows = static_cast<size_t>(layout_.rows);
  const uint8_t* bits = data_ + layout_.bits_offset;
  std::string new_bits;
  if (compress) {
    new_bits = EncodeRle(bits, layout_.stride, width, rows, h.biBitCount);
  } else {
    auto plain = DecodeRle(bits, layout_.bits_size, width, rows, h.biBitCount);
    if (!plain) {
      Report("Invalid bitmap file");
      return FALSE;
    }
    new_bits = std::move(*plain);
  }
  const size_t table_end = layout_.table_offset + layout_.table_size;
  std::string packed(reinterpret_cast<const char*>(data_), table_end);
  const DWORD compression = compress ? (h.biBitCount == 8 ? BI_RLE8 : BI_RLE4) : BI_RGB;
  lumora::EncodeFixed32(packed.data() + 16, compression);
  lumora::EncodeFixed32(packed.data() + 20, static_cast<uint32_t>(new_bits.size()));
  packed += new_bits;
  const auto layout = CheckPackedDib(Bytes(packed), packed.size());
  if (!layout) {
    Report("Unable to compress this DIB");
    return FALSE;
  }
  lumora::Palette keep = palette_;
  TakeOwned(std::move(packed), *layout);
  palette_ = std::move(keep);
  return TRUE;
}
