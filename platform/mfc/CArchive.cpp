#include "platform/mfc/CArchive.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/coding.h"
#include "platform/mfc/CException.h"

namespace {

// Strings are read in pieces of this size, so a hostile length allocates
// only as far as bytes really arrive.
constexpr UINT kStringChunk = 64 * 1024;

}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int buf_size, void*)
    : file_(file),
      loading_((mode & load) != 0),
      flush_on_delete_((mode & bNoFlushOnDelete) == 0),
      buf_size_(buf_size > 0 ? static_cast<size_t>(buf_size) : 4096) {}

CArchive::~CArchive() {
  if (file_ == nullptr || loading_ || !flush_on_delete_ || buffer_.empty()) return;
  try {
    file_->Write(buffer_.data(), static_cast<UINT>(buffer_.size()));
  } catch (const CException&) {
    // Reported only through Close(); see the header.
  }
}

void CArchive::CheckLoading() const {
  if (!loading_) throw CArchiveException(CArchiveException::writeOnly);
  if (file_ == nullptr) throw CArchiveException(CArchiveException::genericException);
}

void CArchive::CheckStoring() const {
  if (loading_) throw CArchiveException(CArchiveException::readOnly);
  if (file_ == nullptr) throw CArchiveException(CArchiveException::genericException);
}

size_t CArchive::Fill() {
  if (read_pos_ == buffer_.size()) {
    buffer_.clear();
    read_pos_ = 0;
  }
  size_t have = buffer_.size();
  buffer_.resize(have + buf_size_);
  UINT n = file_->Read(buffer_.data() + have, static_cast<UINT>(buf_size_));
  buffer_.resize(have + n);
  return n;
}

UINT CArchive::Read(void* buffer, UINT count) {
  CheckLoading();
  auto* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (read_pos_ == buffer_.size()) {
      // Large reads bypass the buffer.
      if (count - done >= buf_size_) {
        UINT n = file_->Read(out + done, count - done);
        done += n;
        break;
      }
      if (Fill() == 0) break;
    }
    size_t n = std::min<size_t>(count - done, buffer_.size() - read_pos_);
    memcpy(out + done, buffer_.data() + read_pos_, n);
    read_pos_ += n;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CArchive::ReadExact(void* buffer, UINT count) {
  if (Read(buffer, count) != count) throw CArchiveException(CArchiveException::endOfFile);
}

void CArchive::Write(const void* buffer, UINT count) {
  CheckStoring();
  buffer_.append(static_cast<const char*>(buffer), count);
  if (buffer_.size() >= buf_size_) Flush();
}

void CArchive::Flush() {
  if (file_ == nullptr || loading_ || buffer_.empty()) return;
  std::string pending;
  pending.swap(buffer_);
  file_->Write(pending.data(), static_cast<UINT>(pending.size()));
}

void CArchive::Close() {
  Flush();
  file_ = nullptr;
}

void CArchive::Abort() {
  buffer_.clear();
  read_pos_ = 0;
  file_ = nullptr;
}

CArchive& CArchive::operator<<(BYTE v) {
  Write(&v, 1);
  return *this;
}

CArchive& CArchive::operator<<(WORD v) {
  char b[2];
  lumora::EncodeFixed16(b, v);
  Write(b, 2);
  return *this;
}

CArchive& CArchive::operator<<(DWORD v) {
  char b[4];
  lumora::EncodeFixed32(b, v);
  Write(b, 4);
  return *this;
}

CArchive& CArchive::operator<<(float v) { return *this << std::bit_cast<DWORD>(v); }

CArchive& CArchive::operator<<(double v) {
  char b[8];
  lumora::EncodeFixed64(b, std::bit_cast<uint64_t>(v));
  Write(b, 8);
  return *this;
}

CArchive& CArchive::operator<<(const CString& s) {
  CheckStoring();
  DWORD n = static_cast<DWORD>(s.GetLength());
  if (n < 0xFF) {
    *this << static_cast<BYTE>(n);
  } else if (n < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << n;
  }
  Write(s.str().data(), n);
  return *this;
}

CArchive& CArchive::operator>>(BYTE& v) {
  CheckLoading();
  ReadExact(&v, 1);
  return *this;
}

CArchive& CArchive::operator>>(bool& v) {
  BYTE b;
  *this >> b;
  v = b != 0;
  return *this;
}

CArchive& CArchive::operator>>(char& v) {
  BYTE b;
  *this >> b;
  v = static_cast<char>(b);
  return *this;
}

CArchive& CArchive::operator>>(WORD& v) {
  CheckLoading();
  char b[2];
  ReadExact(b, 2);
  v = lumora::DecodeFixed16(b);
  return *this;
}

CArchive& CArchive::operator>>(int16_t& v) {
  WORD w;
  *this >> w;
  v = static_cast<int16_t>(w);
  return *this;
}

CArchive& CArchive::operator>>(DWORD& v) {
  CheckLoading();
  char b[4];
  ReadExact(b, 4);
  v = lumora::DecodeFixed32(b);
  return *this;
}

CArchive& CArchive::operator>>(LONG& v) {
  DWORD d;
  *this >> d;
  v = static_cast<LONG>(d);
  return *this;
}

CArchive& CArchive::operator>>(float& v) {
  DWORD d;
  *this >> d;
  v = std::bit_cast<float>(d);
  return *this;
}

CArchive& CArchive::operator>>(double& v) {
  CheckLoading();
  char b[8];
  ReadExact(b, 8);
  v = std::bit_cast<double>(lumora::DecodeFixed64(b));
  return *this;
}

CArchive& CArchive::operator>>(CString& s) {
  BYTE b;
  *this >> b;
  DWORD n = b;
  if (b == 0xFF) {
    WORD w;
    *this >> w;
    n = w;
    if (w == 0xFFFF) *this >> n;
  }
  std::string text;
  while (text.size() < n) {
    UINT piece = std::min<UINT>(kStringChunk, n - static_cast<DWORD>(text.size()));
    size_t have = text.size();
    text.resize(have + piece);
    ReadExact(text.data() + have, piece);
  }
  s = CString(std::move(text));
  return *this;
}

void CArchive::WriteCount(DWORD count) {
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else {
    *this << static_cast<WORD>(0xFFFF) << count;
  }
}

DWORD CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD n;
  *this >> n;
  return n;
}

BOOL CArchive::ReadString(CString& line, size_t max_line) {
  CheckLoading();
  std::string text;
  bool any = false;
  for (;;) {
    if (read_pos_ == buffer_.size() && Fill() == 0) break;
    any = true;
    const char* start = buffer_.data() + read_pos_;
    size_t avail = buffer_.size() - read_pos_;
    const void* nl = memchr(start, '\n', avail);
    size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : avail;
    if (text.size() + take > max_line) throw CArchiveException(CArchiveException::badIndex);
    text.append(start, take);
    read_pos_ += take;
    if (nl) {
      ++read_pos_;
      break;
    }
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  line = CString(std::move(text));
  return any ? TRUE : FALSE;
}

// Object references.

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
// The class library's limit on a stored class name.
constexpr WORD kMaxClassName = 64;

}  // namespace

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
    if (c == base) return TRUE;
  }
  return FALSE;
}

void CArchive::SetKnownClasses(std::vector<const CRuntimeClass*> classes) {
  known_classes_ = std::move(classes);
}

void CArchive::WriteReference(DWORD number, bool is_class) {
  if (number < kBigObjectTag) {
    *this << static_cast<WORD>(is_class ? (kClassTag | number) : number);
  } else {
    *this << kBigObjectTag << (is_class ? (kBigClassTag | number) : number);
  }
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
  CheckStoring();
  auto it = store_map_.find(cls);
  if (it != store_map_.end()) {
    WriteReference(it->second, true);
    return;
  }
  const size_t len = strlen(cls->m_lpszClassName);
  *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema) << static_cast<WORD>(len);
  Write(cls->m_lpszClassName, static_cast<UINT>(len));
  store_map_[cls] = map_count_++;
}

void CArchive::WriteObject(const CObject* object, const CRuntimeClass* cls) {
  CheckStoring();
  if (object == nullptr) {
    *this << kNullTag;
    return;
  }
  auto it = store_map_.find(object);
  if (it != store_map_.end()) {
    WriteReference(it->second, false);
    return;
  }
  WriteClass(cls);
  store_map_[object] = map_count_++;
  const_cast<CObject*>(object)->Serialize(*this);
}

DWORD CArchive::ReadTag(WORD* raw) {
  *this >> *raw;
  if (*raw == kBigObjectTag) {
    DWORD tag;
    *this >> tag;
    return tag;
  }
  return (static_cast<DWORD>(*raw & kClassTag) << 16) | (*raw & ~kClassTag);
}

const CRuntimeClass* CArchive::FindClass(const std::string& name,
                                         const CRuntimeClass* requested) const {
  for (const CRuntimeClass* c : known_classes_) {
    if (name == c->m_lpszClassName) return c;
  }
  for (const CRuntimeClass* c = requested; c != nullptr; c = c->m_pBaseClass) {
    if (name == c->m_lpszClassName) return c;
  }
  return nullptr;
}

const CRuntimeClass* CArchive::ReadClassAfterTag(WORD raw, DWORD tag,
                                                 const CRuntimeClass* requested, UINT* schema) {
  if (load_map_.empty()) load_map_.push_back({nullptr, nullptr});
  const CRuntimeClass* cls;
  if (raw == kNewClassTag) {
    WORD stored_schema, len;
    *this >> stored_schema >> len;
    if (len >= kMaxClassName) throw CArchiveException(CArchiveException::badClass);
    std::string name(len, '\0');
    ReadExact(name.data(), len);
    cls = FindClass(name, requested);
    if (cls == nullptr) throw CArchiveException(CArchiveException::badClass);
    if (stored_schema != cls->m_wSchema) throw CArchiveException(CArchiveException::badSchema);
    if (schema != nullptr) *schema = stored_schema;
    load_map_.push_back({cls, nullptr});
    ++map_count_;
  } else {
    if ((tag & kBigClassTag) == 0) throw CArchiveException(CArchiveException::badIndex);
    const DWORD number = tag & ~kBigClassTag;
    if (number == 0 || number >= load_map_.size() || load_map_[number].object != nullptr ||
        load_map_[number].cls == nullptr) {
      throw CArchiveException(CArchiveException::badIndex);
    }
    cls = load_map_[number].cls;
    if (schema != nullptr) *schema = cls->m_wSchema;
  }
  if (requested != nullptr && !cls->IsDerivedFrom(requested))
    throw CArchiveException(CArchiveException::badClass);
  return cls;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema) {
  CheckLoading();
  WORD raw;
  DWORD tag = ReadTag(&raw);
  return ReadClassAfterTag(raw, tag, requested, schema);
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested, BOOL* is_new) {
  CheckLoading();
  if (load_map_.empty()) load_map_.push_back({nullptr, nullptr});
  if (is_new != nullptr) *is_new = FALSE;
  WORD raw;
  DWORD tag = ReadTag(&raw);
  if (raw != kNewClassTag && (tag & kBigClassTag) == 0) {
    if (tag == 0) return nullptr;
    if (tag >= load_map_.size() || load_map_[tag].object == nullptr)
      throw CArchiveException(CArchiveException::badIndex);
    if (requested != nullptr && !load_map_[tag].cls->IsDerivedFrom(requested))
      throw CArchiveException(CArchiveException::badClass);
    return load_map_[tag].object;
  }
  const CRuntimeClass* cls = ReadClassAfterTag(raw, tag, requested, nullptr);
  if (cls->m_pfnCreateObject == nullptr) throw CArchiveException(CArchiveException::badClass);
  if (object_depth_ >= kMaxObjectDepth) throw CArchiveException(CArchiveException::badIndex);
  CObject* object = cls->m_pfnCreateObject();
  const size_t number = load_map_.size();
  load_map_.push_back({cls, object});
  ++map_count_;
  ++object_depth_;
  try {
    object->Serialize(*this);
  } catch (...) {
    --object_depth_;
    load_map_[number].object = nullptr;
    delete object;
    throw;
  }
  --object_depth_;
  if (is_new != nullptr) *is_new = TRUE;
  return object;
}
