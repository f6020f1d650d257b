// String tables and the handles that stand for them; see string_table.h.
#include "platform/controls/string_table.h"

#include <cctype>
#include <cstring>
#include <set>
#include <utility>

namespace lumora {

namespace {

// The live tables, so that a handle is checked before it is used.
struct Registry {
  std::mutex mu;
  std::set<const StringTable*> tables;  // guarded by mu
};

Registry& Tables() {
  static auto* registry = new Registry;  // outlives the tables of static modules
  return *registry;
}

}  // namespace

StringTable::StringTable(const StringResource* entries, size_t count)
    : entries_(entries), count_(count) {
  Registry& r = Tables();
  std::lock_guard<std::mutex> lock(r.mu);
  r.tables.insert(this);
}

StringTable::~StringTable() {
  Registry& r = Tables();
  std::lock_guard<std::mutex> lock(r.mu);
  r.tables.erase(this);
}

void StringTable::Attach(std::optional<SharedLibrary> library, const std::string& chosen_for) {
  ResourceStringProc translate = nullptr;
  if (library) translate = library->Function<ResourceStringProc>(kResourceStringExport);
  std::optional<SharedLibrary> old;
  {
    std::lock_guard<std::mutex> lock(mu_);
    old = std::exchange(library_, std::move(library));
    translate_ = translate;
    chosen_for_ = chosen_for;
  }
  // `old` is freed here, outside the lock.
}

void StringTable::Detach() {
  std::optional<SharedLibrary> old;
  std::lock_guard<std::mutex> lock(mu_);
  old = std::exchange(library_, std::nullopt);
  translate_ = nullptr;
  chosen_for_.clear();
}

std::string StringTable::chosen_for() const {
  std::lock_guard<std::mutex> lock(mu_);
  return chosen_for_;
}

bool StringTable::attached() const {
  std::lock_guard<std::mutex> lock(mu_);
  return library_.has_value();
}

const char* StringTable::BuiltIn(unsigned id) const {
  for (size_t i = 0; i < count_; ++i) {
    if (entries_[i].id == id) return entries_[i].text;
  }
  return nullptr;
}

const char* StringTable::Text(unsigned id) const {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (translate_ != nullptr) {
      const char* text = translate_(id);
      if (text != nullptr) return text;
    }
  }
  const char* text = BuiltIn(id);
  return text != nullptr ? text : "";
}

const char* StringTable::Format(unsigned id) const {
  const char* built_in = BuiltIn(id);
  const char* text = Text(id);
  if (built_in == nullptr || text == built_in) return text;
  const std::optional<std::string> own = PrintfConversions(built_in);
  const std::optional<std::string> given = PrintfConversions(text);
  if (!own || !given || own->compare(0, given->size(), *given) != 0) return built_in;
  return text;
}

std::optional<std::string> PrintfConversions(const char* format) {
  std::string out;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (*p == '.') {
      ++p;
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    std::string conversion;
    while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr) conversion += *p++;
    if (*p == '\0' || std::strchr("diouxXeEfFgGaAcsp", *p) == nullptr) return std::nullopt;
    conversion += *p;
    // Conversions are told apart by a separator, as "l" + "d" is not "ld".
    out += conversion + ";";
  }
  return out;
}

StringTable* FindStringTable(void* handle) {
  Registry& r = Tables();
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.tables.find(static_cast<const StringTable*>(handle));
  return it == r.tables.end() ? nullptr : const_cast<StringTable*>(*it);
}

bool LoadResourceString(void* module, unsigned id, size_t max_length, std::string* text) {
  text->clear();
  Registry& r = Tables();
  std::lock_guard<std::mutex> lock(r.mu);
  // Held while reading, so that the table cannot go meanwhile.
  auto it = r.tables.find(static_cast<const StringTable*>(module));
  if (it == r.tables.end()) return false;
  const char* found = (*it)->Text(id);
  *text = std::string(found).substr(0, max_length);
  return !text->empty();
}

}  // namespace lumora
