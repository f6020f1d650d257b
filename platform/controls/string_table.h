// String resources: a module's string table, built into the module, and the
// language library that, while attached, is asked first. A language library
// exports "GetResourceString" (ResourceStringProc): its text of an id, or
// null for an id it does not translate. Text gives the language library's
// text when it has one, else the built-in text, else "".
//
// A table's handle (handle()) stands for the module's resources where the
// system passes a module to read a string from (AString::load): a handle of
// no live table reads as a module without strings.
//
// Thread safety: Text, Attach and Detach may be called from any thread; a
// pointer that Text gave into an attached library stays valid until that
// library is detached or replaced.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/kernel/shared_library.h"

namespace lumora {

struct StringResource {
  unsigned id;
  const char* text;
};

// The export of a language library.
using ResourceStringProc = const char* (*)(unsigned id);
inline constexpr char kResourceStringExport[] = "GetResourceString";

class PLATFORM_EXPORT StringTable {
 public:
  // REQUIRES: `entries` outlives the table (the module's constant table).
  StringTable(const StringResource* entries, size_t count);
  template <size_t N>
  explicit StringTable(const StringResource (&entries)[N]) : StringTable(entries, N) {}
  ~StringTable();
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;

  // Makes `library` the first source of texts, replacing (and freeing) one
  // attached before. `chosen_for` says what it was chosen for (a language
  // code), kept even when no library came of it, so that a caller can tell
  // whether the choice changed since.
  void Attach(std::optional<SharedLibrary> library, const std::string& chosen_for);
  // Frees the attached library; the built-in texts stay.
  void Detach();
  // What the last Attach was chosen for ("" before one and after Detach).
  std::string chosen_for() const;
  bool attached() const;

  const char* Text(unsigned id) const;
  // Text(id) for use as a printf format: the library's text only when its
  // conversions are those of the built-in text, or the first of them (a
  // translation may leave an argument out, never add or change one), else
  // the built-in text. A library's text thus never makes printf read an
  // argument the caller did not pass.
  const char* Format(unsigned id) const;
  // The built-in text of `id`, or null.
  const char* BuiltIn(unsigned id) const;

  void* handle() const { return const_cast<StringTable*>(this); }

 private:
  const StringResource* entries_;
  size_t count_;
  mutable std::mutex mu_;
  std::optional<SharedLibrary> library_;    // guarded by mu_
  ResourceStringProc translate_ = nullptr;  // guarded by mu_
  std::string chosen_for_;                  // guarded by mu_
};

// The printf conversions of `format` in order, each as its conversion
// letter with its length modifier ("s", "d", "lu"); "%%" is none. Nullopt
// for a format printf could misread: an unknown letter, '*', '$' or "%n".
PLATFORM_EXPORT std::optional<std::string> PrintfConversions(const char* format);

// The live table whose handle is `handle`, or null.
PLATFORM_EXPORT StringTable* FindStringTable(void* handle);

// The text of string `id` of the table whose handle is `module`, cut to
// `max_length` characters; false (and "") when `module` is no live table's
// handle or the table has no such string.
PLATFORM_EXPORT bool LoadResourceString(void* module, unsigned id, size_t max_length,
                                        std::string* text);

}  // namespace lumora
