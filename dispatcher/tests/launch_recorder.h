// Test support for result clicks: recording stand-ins for the programs the
// server starts (xdg-open, TIV_RUN), and the index names of objects.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dispatcher_test {

// An object handle's bytes (size word, data) as the index names documents.
inline std::string HandleName(const std::string& data) {
  std::string name(4, '\0');
  for (int b = 0; b < 4; ++b) name[b] = static_cast<char>(data.size() >> (8 * b));
  return name + data;
}

// A script at `path` that appends "--call", its own name (with
// `name_first`), its arguments in brackets one a line and "--end" to `log`
// in one write, so that a reader never sees half a call.
inline void WriteRecordingScript(const std::string& path, const std::string& log, bool name_first) {
  std::string first = name_first ? "\n[$(basename \"$0\")]" : "";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << "#!/bin/sh\nr=\"--call" + first +
                                               "\"\nfor a in \"$@\"; do r=\"$r\n[$a]\"; done\n" +
                                               "printf '%s\\n--end\\n' \"$r\" >> '" + log + "'\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The complete calls in a recording script's log: each one's lines.
inline std::vector<std::vector<std::string>> RecordedCalls(const std::string& log) {
  std::vector<std::vector<std::string>> calls;
  std::vector<std::string> current;
  std::ifstream in(log, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "--call") {
      current.clear();
    } else if (line == "--end") {
      calls.push_back(current);
    } else if (line.size() >= 2) {
      current.push_back(line.substr(1, line.size() - 2));
    }
  }
  return calls;
}

}  // namespace dispatcher_test
