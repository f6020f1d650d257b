// Command lines split and joined; see command_line.h.
#include "platform/kernel/command_line.h"

namespace lumora {

std::vector<std::string> SplitCommandLine(const char* command_line) {
  std::vector<std::string> args;
  if (command_line == nullptr) return args;
  std::string current;
  bool in_arg = false, quoted = false;
  for (const char* p = command_line; *p != '\0';) {
    if (*p == '\\') {
      size_t backslashes = 0;
      while (*p == '\\') {
        ++backslashes;
        ++p;
      }
      in_arg = true;
      if (*p != '"') {
        current.append(backslashes, '\\');
        continue;
      }
      current.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        current += '"';
        ++p;
      }
      continue;  // an even run leaves the quote to act below
    }
    if (*p == '"') {
      quoted = !quoted;
      in_arg = true;
    } else if (!quoted && (*p == ' ' || *p == '\t')) {
      if (in_arg) args.push_back(current);
      current.clear();
      in_arg = false;
    } else {
      current += *p;
      in_arg = true;
    }
    ++p;
  }
  if (in_arg) args.push_back(current);
  return args;
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty()) line += ' ';
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      line += a;  // backslashes not before a quote stand for themselves
      continue;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote escaped.
      if (c == '"') line.append(backslashes + 1, '\\');
      line.append(backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    // Before the closing quote, too.
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

}  // namespace lumora
