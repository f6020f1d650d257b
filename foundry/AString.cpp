#include "foundry/AString.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <string>

#include "platform/controls/string_table.h"
#include "platform/cp1252.h"
#include "platform/files/fs.h"
#include "platform/text_case.h"

namespace {

std::atomic<unsigned> g_initial_capacity{16};
std::atomic<unsigned> g_resize_increment{32};

constexpr size_t kScratch = 1024;

// printf of one number into the calling thread's scratch buffer, cut to
// kScratch - 1 characters.
template <typename T>
AString FormatNumber(const char* format, T value) {
  thread_local char scratch[kScratch];
  int n = snprintf(scratch, kScratch, format, value);
  if (n < 0) return AString();
  return AString(scratch, 0, static_cast<unsigned>(std::min<size_t>(n, kScratch - 1)));
}

unsigned ClipCount(unsigned n, unsigned limit) { return std::min(n, limit); }

}  // namespace

// --- construction -----------------------------------------------------------

unsigned AString::CapacityFor(unsigned n) {
  if (n == 0) return 0;
  unsigned initial = g_initial_capacity.load();
  if (n < initial) return initial;
  unsigned inc = g_resize_increment.load();
  return (n + inc) / inc * inc;
}

void AString::Set(const char* text, unsigned n) {
  unsigned cap = CapacityFor(n);
  std::unique_ptr<char[]> buf;
  if (cap) {
    buf.reset(new char[cap]);
    memcpy(buf.get(), text, n);
    buf[n] = '\0';
  }
  buffer_ = std::move(buf);
  length_ = n;
  capacity_ = cap;
}

void AString::Grow(unsigned n) {
  if (n < capacity_) return;
  unsigned cap = CapacityFor(n);
  std::unique_ptr<char[]> buf(new char[cap]);
  memcpy(buf.get(), c_str(), length_);
  buf[length_] = '\0';
  buffer_ = std::move(buf);
  capacity_ = cap;
}

void AString::Splice(unsigned pos, unsigned count, const char* text, unsigned n) {
  // text may point into this string: keep a copy while moving.
  std::string insert(text, n);
  unsigned new_length = length_ - count + n;
  if (new_length == 0) {
    clear();
    return;
  }
  Grow(new_length);
  char* b = buffer_.get();
  memmove(b + pos + n, b + pos + count, length_ - pos - count);
  memcpy(b + pos, insert.data(), n);
  length_ = new_length;
  b[length_] = '\0';
}

AString::AString(const char* text) { Set(text ? text : "", text ? strlen(text) : 0); }

AString::AString(const CString& text) { Set(text.str().data(), text.GetLength()); }

AString::AString(const AString& other) { Set(other.c_str(), other.length_); }

AString::AString(AString&& other) noexcept
    : length_(other.length_), capacity_(other.capacity_), buffer_(std::move(other.buffer_)) {
  other.length_ = other.capacity_ = 0;
}

AString::AString(const char* text, unsigned start, unsigned count) { assign(text, start, count); }

AString::AString(const AString& other, unsigned start, unsigned count) {
  if (start < other.length_) Set(other.c_str() + start, ClipCount(count, other.length_ - start));
}

AString::AString(char c, unsigned count) { assign(c, count); }

AString::AString(int n, const char* format) { *this = FormatNumber(format ? format : "%d", n); }
AString::AString(unsigned n, const char* format) {
  *this = FormatNumber(format ? format : "%u", n);
}
AString::AString(long n, const char* format) { *this = FormatNumber(format ? format : "%ld", n); }
AString::AString(unsigned long n, const char* format) {
  *this = FormatNumber(format ? format : "%lu", n);
}
AString::AString(double d, const char* format) {
  *this = FormatNumber(format ? format : "%0.4f", d);
}

AString::AString(unsigned id, void* module) { load(id, module); }

AString::~AString() = default;

AString& AString::load(unsigned id, void* module) {
  std::string text;
  if (!lumora::LoadResourceString(module, id, kLoadMax, &text)) return clear();
  return assign(text.c_str(), 0, static_cast<unsigned>(text.size()));
}

AString& AString::clear() {
  buffer_.reset();
  length_ = capacity_ = 0;
  return *this;
}

AString& AString::operator=(const AString& other) {
  if (this != &other) Set(other.c_str(), other.length_);
  return *this;
}

AString& AString::operator=(AString&& other) noexcept {
  if (this != &other) {
    buffer_ = std::move(other.buffer_);
    length_ = other.length_;
    capacity_ = other.capacity_;
    other.length_ = other.capacity_ = 0;
  }
  return *this;
}

// --- access -----------------------------------------------------------------

AString& AString::put_at(unsigned i, char c) {
  if (i < length_) buffer_[i] = c;
  return *this;
}

unsigned AString::copy(char* out, unsigned count, unsigned start) const {
  if (out == nullptr) return 0;
  unsigned n = start < length_ ? ClipCount(count, length_ - start) : 0;
  if (n) memcpy(out, buffer_.get() + start, n);
  out[n] = '\0';
  return n;
}

int AString::atoi() const { return ::atoi(c_str()); }
long AString::atol() const { return ::atol(c_str()); }
double AString::atof() const { return ::atof(c_str()); }

// --- changing the text ------------------------------------------------------

AString& AString::assign(char c, unsigned count) {
  if (c == '\0' || count == 0) return clear();
  std::string text(count, c);
  Set(text.data(), count);
  return *this;
}

AString& AString::assign(const char* text, unsigned start, unsigned count) {
  if (text == nullptr) return clear();
  size_t len = strlen(text);
  if (start >= len) return clear();
  std::string part(text + start, std::min<size_t>(count, len - start));
  Set(part.data(), static_cast<unsigned>(part.size()));
  return *this;
}

AString& AString::append(char c, unsigned count) {
  if (c == '\0' || count == 0) return *this;
  std::string text(count, c);
  Splice(length_, 0, text.data(), count);
  return *this;
}

AString& AString::append(const char* text, unsigned start, unsigned count) {
  if (text == nullptr) return *this;
  size_t len = strlen(text);
  if (start >= len) return *this;
  unsigned n = static_cast<unsigned>(std::min<size_t>(count, len - start));
  Splice(length_, 0, text + start, n);
  return *this;
}

AString& AString::prepend(char c, unsigned count) {
  if (c == '\0' || count == 0) return *this;
  std::string text(count, c);
  Splice(0, 0, text.data(), count);
  return *this;
}

AString& AString::prepend(const char* text, unsigned start, unsigned count) {
  if (text == nullptr) return *this;
  size_t len = strlen(text);
  if (start >= len) return *this;
  Splice(0, 0, text + start, static_cast<unsigned>(std::min<size_t>(count, len - start)));
  return *this;
}

AString& AString::insert(unsigned pos, const AString& s, unsigned start, unsigned count) {
  if (start >= s.length_) return *this;
  pos = ClipCount(pos, length_);
  Splice(pos, 0, s.c_str() + start, ClipCount(count, s.length_ - start));
  return *this;
}

AString& AString::remove(unsigned pos, unsigned count) {
  if (pos >= length_) return *this;
  Splice(pos, ClipCount(count, length_ - pos), "", 0);
  return *this;
}

AString& AString::replace(unsigned pos, unsigned count, const AString& s, unsigned start,
                          unsigned s_count) {
  pos = ClipCount(pos, length_);
  count = ClipCount(count, length_ - pos);
  unsigned n = start < s.length_ ? ClipCount(s_count, s.length_ - start) : 0;
  Splice(pos, count, s.c_str() + (n ? start : 0), n);
  return *this;
}

unsigned AString::replace(const AString& from, const AString& to, unsigned times) {
  if (from.length_ == 0) return 0;
  unsigned done = 0;
  unsigned at = 0;
  while (done < times) {
    at = find(from.c_str(), at);
    if (at == npos) break;
    Splice(at, from.length_, to.c_str(), to.length_);
    at += to.length_;
    ++done;
  }
  return done;
}

AString& AString::left(unsigned n) { return *this = AString(*this, 0, n); }

AString& AString::right(unsigned n) {
  n = ClipCount(n, length_);
  return *this = AString(*this, length_ - n, n);
}

AString& AString::mid(unsigned start, unsigned count) {
  return *this = AString(*this, start, count);
}

AString& AString::pad(unsigned width, char c) {
  if (c != '\0' && length_ < width) append(c, width - length_);
  return *this;
}

AString& AString::strip(StripType type, char c) {
  unsigned begin = 0, end = length_;
  if (type == Leading || type == Both)
    while (begin < end && buffer_[begin] == c) ++begin;
  if (type == Trailing || type == Both)
    while (end > begin && buffer_[end - 1] == c) --end;
  if (begin == end) return clear();
  if (begin == 0 && end == length_) return *this;
  return *this = AString(*this, begin, end - begin);
}

AString& AString::justify(JustifyType type, unsigned width, int mode) {
  if (mode & Strip) strip(type == Right ? Leading : type == Left ? Trailing : Both, ' ');
  if (length_ > width) {
    if (mode & Clip) left(width);
    return *this;
  }
  unsigned room = width - length_;
  if (room == 0) return *this;
  switch (type) {
    case Right:
      prepend(' ', room);
      break;
    case Left:
      append(' ', room);
      break;
    case Center:
      append(' ', room / 2);
      prepend(' ', room - room / 2);
      break;
  }
  return *this;
}

AString& AString::to_upper() {
  for (unsigned i = 0; i < length_; ++i)
    buffer_[i] = static_cast<char>(toupper(static_cast<unsigned char>(buffer_[i])));
  return *this;
}

AString& AString::to_lower() {
  for (unsigned i = 0; i < length_; ++i) buffer_[i] = lumora::AsciiLower(buffer_[i]);
  return *this;
}

void AString::MapBytes(const unsigned char* table) {
  for (unsigned i = 0; i < length_; ++i)
    buffer_[i] = static_cast<char>(table[static_cast<unsigned char>(buffer_[i])]);
}

// The system's text is Windows-1252; the OEM code page is 437.
AString& AString::ansi_to_oem() {
  MapBytes(lumora::Cp1252ToOem());
  return *this;
}

AString& AString::oem_to_ansi() {
  MapBytes(lumora::OemToCp1252());
  return *this;
}

AString& AString::operator^=(const char* name) {
  while (length_ && buffer_[length_ - 1] == '/') remove(length_ - 1, 1);
  if (name)
    while (*name == '/') ++name;
  append('/');
  return append(name);
}

unsigned AString::FormatFrom(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) {
    va_end(args);
    clear();
    return 0;
  }
  std::string out(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  Set(out.data(), static_cast<unsigned>(n));
  return length_;
}

// --- testing and searching --------------------------------------------------

int AString::compare(const char* text) const {
  if (text == nullptr) return 1;
  int r = strcmp(c_str(), text);  // strcmp compares as unsigned char
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int AString::compare(const char* text, unsigned start, unsigned count) const {
  if (text == nullptr) return 1;
  int r = strncmp(c_str(start), text, count);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

unsigned AString::find(char c, unsigned from) const {
  if (c == '\0' || from >= length_) return npos;
  const void* p = memchr(buffer_.get() + from, c, length_ - from);
  return p ? static_cast<unsigned>(static_cast<const char*>(p) - buffer_.get()) : npos;
}

unsigned AString::find(const char* s, unsigned from) const {
  if (s == nullptr || *s == '\0' || from >= length_) return npos;
  size_t p = std::string_view(buffer_.get(), length_).find(s, from);
  return p == std::string_view::npos ? npos : static_cast<unsigned>(p);
}

unsigned AString::rfind(char c, unsigned from) const {
  if (c == '\0' || length_ == 0) return npos;
  size_t p = std::string_view(buffer_.get(), length_).rfind(c, from);
  return p == std::string_view::npos ? npos : static_cast<unsigned>(p);
}

unsigned AString::rfind(const char* s, unsigned from) const {
  if (s == nullptr || *s == '\0' || length_ == 0) return npos;
  size_t p = std::string_view(buffer_.get(), length_).rfind(s, from);
  return p == std::string_view::npos ? npos : static_cast<unsigned>(p);
}

unsigned AString::find_first_of(const char* set, unsigned from) const {
  if (set == nullptr) return npos;
  for (unsigned i = from; i < length_; ++i)
    if (strchr(set, buffer_[i])) return i;
  return npos;
}

unsigned AString::find_first_not_of(const char* set, unsigned from) const {
  if (set == nullptr) set = "";
  for (unsigned i = from; i < length_; ++i)
    if (!strchr(set, buffer_[i])) return i;
  return npos;
}

unsigned AString::find_last_of(const char* set, unsigned before) const {
  if (set == nullptr) return npos;
  for (unsigned i = ClipCount(before, length_); i-- > 0;)
    if (strchr(set, buffer_[i])) return i;
  return npos;
}

unsigned AString::find_last_not_of(const char* set, unsigned before) const {
  if (set == nullptr) set = "";
  for (unsigned i = ClipCount(before, length_); i-- > 0;)
    if (!strchr(set, buffer_[i])) return i;
  return npos;
}

namespace {

template <typename Test>
bool All(const char* p, unsigned n, bool has_buffer, Test test) {
  if (!has_buffer) return false;
  for (unsigned i = 0; i < n; ++i)
    if (!test(static_cast<unsigned char>(p[i]))) return false;
  return true;
}

}  // namespace

bool AString::is_upper() const { return All(c_str(), length_, !is_null(), ::isupper); }
bool AString::is_lower() const { return All(c_str(), length_, !is_null(), ::islower); }
bool AString::is_alpha() const { return All(c_str(), length_, !is_null(), ::isalpha); }
bool AString::is_alnum() const { return All(c_str(), length_, !is_null(), ::isalnum); }
bool AString::is_digit() const { return All(c_str(), length_, !is_null(), ::isdigit); }

uint32_t AString::Hash() const {
  uint32_t h = 0;
  for (unsigned i = 0; i < length_; ++i)
    h = ((h << 1) | (h >> 31)) ^ static_cast<unsigned char>(buffer_[i]);
  return h;
}

uint16_t AString::crc16() const {
  uint16_t crc = 0;
  for (unsigned i = 0; i < length_; ++i) {
    crc ^= static_cast<uint16_t>(static_cast<unsigned char>(buffer_[i]) << 8);
    for (int k = 0; k < 8; ++k)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

// --- class-wide -------------------------------------------------------------

unsigned AString::initial_capacity(unsigned n) {
  return g_initial_capacity.exchange(std::clamp(n, 8u, 64u));
}

unsigned AString::resize_increment(unsigned n) {
  return g_resize_increment.exchange(std::clamp(n, 16u, 128u));
}

unsigned AString::get_initial_capacity() { return g_initial_capacity.load(); }
unsigned AString::get_resize_increment() { return g_resize_increment.load(); }

AString AString::getcwd() { return AString(lumora::CurrentDir().c_str()); }

AString AString::getcfn(void* module) { return AString(lumora::ModuleFileName(module).c_str()); }

AString AString::getcfd(void* module) {
  std::string path = lumora::ModuleFileName(module);
  size_t slash = path.rfind('/');
  return AString(slash == std::string::npos ? "" : path.substr(0, slash + 1).c_str());
}

AString AString::strtok(const char* text, const char* delimiters) {
  thread_local std::string copy;
  thread_local size_t pos = 0;
  if (text) {
    copy = text;
    pos = 0;
  }
  std::string_view delims = delimiters ? delimiters : "";
  size_t begin = copy.find_first_not_of(delims, pos);
  if (begin == std::string::npos) {
    pos = copy.size();
    return AString();
  }
  size_t end = copy.find_first_of(delims, begin);
  if (end == std::string::npos) end = copy.size();
  pos = end < copy.size() ? end + 1 : end;
  return AString(copy.substr(begin, end - begin).c_str());
}

AString& AString::read_to_delim(std::istream& in, char delim) {
  std::string text;
  std::getline(in, text, delim);
  Set(text.data(), static_cast<unsigned>(text.size()));
  if (length_ == 0) clear();
  return *this;
}

AString& AString::read_token(std::istream& in) {
  std::string token;
  in >> token;
  return *this = token.c_str();
}

AString sprintf(const char* format, ...) {
  AString out;
  if (format == nullptr) return out;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    std::string text(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, args);
    out.assign(text.c_str(), 0, static_cast<unsigned>(n));
  }
  va_end(args);
  return out;
}
