// Profile files read as the Windows profile calls read them (see
// profile_ini.h).
#include "platform/shell/profile_ini.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/text_case.h"

namespace lumora {

namespace {

struct Entry {
  std::string name;
  std::string value;
};

struct Section {
  std::string name;
  std::vector<Entry> entries;
};

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<Section> ReadProfile(const std::string& file) {
  std::vector<Section> sections;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxProfileBytes) return sections;
  std::ifstream in(file, std::ios::binary);
  if (!in) return sections;
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    const std::string_view text = Trim(line);
    if (!text.empty() && text.front() == '[') {
      const size_t close = text.find(']');
      if (close == std::string_view::npos) continue;
      const std::string_view name = Trim(text.substr(1, close - 1));
      current = nullptr;
      for (Section& s : sections) {
        if (AsciiEqualNoCase(s.name, name)) current = &s;
      }
      if (current == nullptr) {
        sections.push_back(Section{std::string(name), {}});
        current = &sections.back();
      }
      continue;
    }
    const size_t eq = text.find('=');
    if (current == nullptr || eq == std::string_view::npos) continue;
    const std::string_view name = Trim(text.substr(0, eq));
    std::string_view value = Trim(text.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    const bool known = std::any_of(current->entries.begin(), current->entries.end(),
                                   [&](const Entry& e) { return AsciiEqualNoCase(e.name, name); });
    if (!known) current->entries.push_back(Entry{std::string(name), std::string(value)});
  }
  return sections;
}

const Section* FindSection(const std::vector<Section>& sections, std::string_view name) {
  for (const Section& s : sections) {
    if (AsciiEqualNoCase(s.name, name)) return &s;
  }
  return nullptr;
}

// A list of names, each with its NUL and a last NUL, cut to fit.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  if (size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::string list;
  for (const std::string& n : names) {
    list += n;
    list += '\0';
  }
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.empty() ? 0 : list.size());
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

}  // namespace

std::vector<std::string> ProfileSections(const std::string& file) {
  std::vector<std::string> names;
  for (const Section& s : ReadProfile(file)) names.push_back(s.name);
  return names;
}

std::vector<std::string> ProfileKeys(const std::string& file, const std::string& section) {
  std::vector<std::string> names;
  const std::vector<Section> sections = ReadProfile(file);
  if (const Section* s = FindSection(sections, section)) {
    for (const Entry& e : s->entries) names.push_back(e.name);
  }
  return names;
}

}  // namespace lumora

DWORD GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                              char* buffer, DWORD size, const char* file) {
  if (buffer == nullptr || size == 0) return 0;
  const std::string path = file != nullptr ? file : "";
  if (section == nullptr) return lumora::CopyList(lumora::ProfileSections(path), buffer, size);
  if (key == nullptr) return lumora::CopyList(lumora::ProfileKeys(path, section), buffer, size);
  std::string value = default_value != nullptr ? default_value : "";
  const std::vector<lumora::Section> sections = lumora::ReadProfile(path);
  if (const lumora::Section* s = lumora::FindSection(sections, section)) {
    for (const lumora::Entry& e : s->entries) {
      if (lumora::AsciiEqualNoCase(e.name, key)) {
        value = e.value;
        break;
      }
    }
  }
  const DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return n;
}
