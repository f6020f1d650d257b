// AString: the core class library's 8-bit string with explicit capacity.
//
// Invariants: a null string has no buffer (length 0, capacity 0) and reads
// as "". When a buffer exists, capacity > length and buffer[length] is NUL.
// Capacity for n characters (class-wide policy): 0 for n = 0; the initial
// capacity (8 .. 64, 16 at start) for n below it; otherwise the smallest
// multiple of the resize increment (16 .. 128, 32 at start) above n. An
// append reallocates when it needs n >= capacity; operations that replace
// the whole text take a new buffer of the capacity for the new length.
//
// Positions are character indexes; "not found" is npos (-1 as unsigned).
// Numbers are formatted with printf conventions and cut to 1023 characters.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "foundry/export.h"
#include "platform/mfc/CString.h"

class FOUNDRY_EXPORT AString {
 public:
  static constexpr unsigned npos = static_cast<unsigned>(-1);
  // The longest string resource that load takes.
  static constexpr unsigned kLoadMax = 1023;
  enum StripType { Leading = 0, Trailing = 1, Both = 2 };
  // Where the padding goes: Right puts it before the text, Left after it,
  // Center half after and the rest (rounded up) before.
  enum JustifyType { Right = 0, Left = 1, Center = 2 };
  // Bits of the justify mode: Clip cuts a text longer than the width to its
  // first width characters; Strip first removes blanks on the side(s) the
  // type names (Right: leading, Left: trailing, Center: both).
  enum JustifyMode { NoClip = 0, Clip = 1, Strip = 2 };

  AString() = default;
  AString(const char* text);     // NOLINT: strings convert
  AString(const CString& text);  // NOLINT
  AString(const AString& other);
  AString(AString&& other) noexcept;
  AString(const char* text, unsigned start, unsigned count);
  AString(const AString& other, unsigned start, unsigned count);
  AString(char c, unsigned count);
  // A null format means "%d", "%u", "%ld", "%lu", "%0.4f".
  // REQUIRES: format takes exactly one argument of the number's type.
  explicit AString(int n, const char* format = nullptr);
  explicit AString(unsigned n, const char* format = nullptr);
  explicit AString(long n, const char* format = nullptr);
  explicit AString(unsigned long n, const char* format = nullptr);
  explicit AString(double d, const char* format = nullptr);
  // String `id` of a module's string table, the handle being the table's
  // (lumora::StringTable::handle(): the module's language library first,
  // then its built-in text); at most kLoadMax characters; empty when the
  // module has no such string.
  AString(unsigned id, void* module);
  ~AString();

  AString& load(unsigned id, void* module);
  AString& clear();

  unsigned length() const { return length_; }
  unsigned reserve() const { return capacity_; }
  unsigned freeboard() const { return capacity_ - length_; }
  bool is_null() const { return !buffer_; }
  bool valid_element(unsigned i) const { return buffer_ && i < length_; }
  bool valid_index(unsigned i) const { return buffer_ && i <= length_; }

  operator const char*() const { return c_str(); }  // NOLINT: as the class has it
  const char* c_str() const { return buffer_ ? buffer_.get() : ""; }
  const char* c_str(unsigned i) const { return i <= length_ && buffer_ ? buffer_.get() + i : ""; }
  const char* p_str() const { return c_str(); }
  const char* p_str(unsigned i) const { return c_str(i); }
  const char* operator()() const { return c_str(); }
  const char* operator()(unsigned i) const { return c_str(i); }
  operator CString() const { return CString(c_str(), static_cast<int>(length_)); }  // NOLINT
  char operator*() const { return buffer_ ? buffer_[0] : '\0'; }
  char operator[](unsigned i) const { return get_at(i); }
  char get_at(unsigned i) const { return i < length_ ? buffer_[i] : '\0'; }
  AString& put_at(unsigned i, char c);
  AString operator()(unsigned start, unsigned count) const { return substr(start, count); }
  AString substr(unsigned start, unsigned count) const { return AString(*this, start, count); }
  unsigned copy(char* out, unsigned count, unsigned start = 0) const;
  int atoi() const;
  long atol() const;
  double atof() const;

  AString& assign(char c, unsigned count);
  AString& assign(const char* text, unsigned start = 0, unsigned count = npos);
  AString& operator=(char c) { return assign(c, 1); }
  AString& operator=(const char* text) { return assign(text); }
  AString& operator=(const AString& other);
  AString& operator=(AString&& other) noexcept;
  AString& operator=(int n) { return *this = AString(n); }
  AString& operator=(unsigned n) { return *this = AString(n); }
  AString& operator=(long n) { return *this = AString(n); }
  AString& operator=(unsigned long n) { return *this = AString(n); }
  AString& operator=(double d) { return *this = AString(d); }

  AString& append(char c, unsigned count = 1);
  AString& append(const char* text, unsigned start = 0, unsigned count = npos);
  AString& operator+=(char c) { return append(c); }
  AString& operator+=(const char* text) { return append(text); }
  AString& operator+=(const AString& s) { return append(s.c_str(), 0, s.length_); }
  AString& operator+=(int n) { return *this += AString(n); }
  AString& operator+=(unsigned n) { return *this += AString(n); }
  AString& operator+=(long n) { return *this += AString(n); }
  AString& operator+=(unsigned long n) { return *this += AString(n); }
  AString& operator+=(double d) { return *this += AString(d); }
  template <typename T>
  AString& operator<<(const T& v) {
    return *this += v;
  }
  AString& prepend(char c, unsigned count = 1);
  AString& prepend(const char* text, unsigned start = 0, unsigned count = npos);
  AString& insert(unsigned pos, const AString& s) { return insert(pos, s, 0, npos); }
  AString& insert(unsigned pos, const AString& s, unsigned start, unsigned count);
  AString& remove(unsigned pos, unsigned count = npos);
  AString& replace(unsigned pos, unsigned count, const AString& s) {
    return replace(pos, count, s, 0, npos);
  }
  AString& replace(unsigned pos, unsigned count, const AString& s, unsigned start,
                   unsigned s_count);
  // Replaces the first `times` occurrences; returns how many were replaced.
  unsigned replace(const AString& from, const AString& to, unsigned times = npos);
  AString& left(unsigned n);
  AString& right(unsigned n);
  AString& mid(unsigned start, unsigned count);
  AString& pad(unsigned width, char c = ' ');
  AString& strip(StripType type = Both, char c = ' ');
  AString& justify(JustifyType type, unsigned width, int mode = NoClip);
  AString& to_upper();
  AString& to_lower();
  AString& ansi_to_oem();
  AString& oem_to_ansi();
  // Joins a path part with "/" (the system's file paths are Linux paths).
  AString& operator^=(const char* name);
  // Formats the string's own text with the arguments and takes the result;
  // returns the new length. REQUIRES: the text is a trusted printf format.
  template <typename... Args>
  unsigned sprintf(Args... args) {
    AString format(*this);
    return FormatFrom(format.c_str(), args...);
  }

  int compare(const char* text) const;
  int compare(const char* text, unsigned start, unsigned count) const;
  bool contains(char c) const { return find(c) != npos; }
  bool contains(const char* s) const { return find(s) != npos; }
  unsigned find(char c, unsigned from = 0) const;
  unsigned find(const char* s, unsigned from = 0) const;
  unsigned rfind(char c, unsigned from = npos) const;
  unsigned rfind(const char* s, unsigned from = npos) const;
  unsigned find_first_of(const char* set, unsigned from = 0) const;
  unsigned find_first_not_of(const char* set, unsigned from = 0) const;
  unsigned find_last_of(const char* set, unsigned before = npos) const;
  unsigned find_last_not_of(const char* set, unsigned before = npos) const;
  bool is_upper() const;
  bool is_lower() const;
  bool is_alpha() const;
  bool is_alnum() const;
  bool is_digit() const;
  uint32_t Hash() const;
  uint16_t crc16() const;

  // Class-wide policy; each setter clamps and returns the previous value.
  static unsigned initial_capacity(unsigned n);
  static unsigned resize_increment(unsigned n);
  static unsigned get_initial_capacity();
  static unsigned get_resize_increment();

  static AString getcwd();
  static AString getcfn(void* module);
  static AString getcfd(void* module);
  // The tokenizer state belongs to the calling thread.
  static AString strtok(const char* text, const char* delimiters);

  AString& read_to_delim(std::istream& in, char delim);
  AString& read_line(std::istream& in) { return read_to_delim(in, '\n'); }
  AString& read_file(std::istream& in) { return read_to_delim(in, '\0'); }
  AString& read_string(std::istream& in) { return read_to_delim(in, '\0'); }
  AString& read_token(std::istream& in);

  // Capacity the policy gives for n characters.
  static unsigned CapacityFor(unsigned n);

 private:
  // Replaces the text with [text, text + n) in a new buffer.
  void Set(const char* text, unsigned n);
  // Makes room for n characters, keeping the text.
  void Grow(unsigned n);
  // Replaces [pos, pos + count) with [text, text + n); pos, count in range.
  void Splice(unsigned pos, unsigned count, const char* text, unsigned n);
  void MapBytes(const unsigned char* table);
  unsigned FormatFrom(const char* format, ...);

  unsigned length_ = 0;
  unsigned capacity_ = 0;
  std::unique_ptr<char[]> buffer_;
};

// A new string formatted from format (an AString converts). REQUIRES:
// format is trusted.
FOUNDRY_EXPORT AString sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
