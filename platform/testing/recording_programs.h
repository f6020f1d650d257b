// Test support: stand-ins for the system's programs (xdg-open, sendmail)
// that record how they were called. They live in a folder of the test's
// root that comes first on PATH while the object lives, so that the
// programs the test starts, and theirs, find them; PATH is put back on
// every way out. Each stand-in appends its arguments, one a line, to a log
// of its own and, when asked, what it reads on its input to another, and
// ends with 0. Header-only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/testing/program.h"
#include "platform/testing/test_root.h"

namespace lumora::testing {

class RecordingPrograms {
 public:
  // PATH becomes the stand-ins' folder, then `rest` (by default PATH as
  // it was). A test that must not reach a system program of a name whose
  // stand-in it removes gives a `rest` without that program.
  explicit RecordingPrograms(std::optional<std::string> rest = std::nullopt)
      : bin_(TestRoot() + "/recording-bin") {
    std::filesystem::create_directories(bin_);
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    setenv("PATH", (bin_ + ":" + rest.value_or(old_path_)).c_str(), 1);
  }
  ~RecordingPrograms() { setenv("PATH", old_path_.c_str(), 1); }
  RecordingPrograms(const RecordingPrograms&) = delete;
  RecordingPrograms& operator=(const RecordingPrograms&) = delete;

  // A stand-in for `name`; with `records_input`, it reads its input to
  // the end (never give that to a program whose callers leave its input
  // open).
  void Add(const std::string& name, bool records_input = false) {
    // Written under another name and renamed, so that no program runs it
    // half-written.
    const std::string script = bin_ + "/." + name;
    {
      std::ofstream out(script);
      out << "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$@\" >> '" << Log(name, "args")
          << "'\n";
      if (records_input) out << "cat >> '" << Log(name, "input") << "'\n";
      out << "exit 0\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::rename(script, bin_ + "/" + name);
  }
  // The stand-in for `name` is gone, as on a machine without the program.
  void Remove(const std::string& name) { std::filesystem::remove(bin_ + "/" + name); }

  // Every call's arguments so far, one a line.
  std::string Arguments(const std::string& name) const { return ReadWholeFile(Log(name, "args")); }
  // Everything the calls read on their input so far.
  std::string Input(const std::string& name) const { return ReadWholeFile(Log(name, "input")); }

 private:
  std::string Log(const std::string& name, const char* what) const {
    return TestRoot() + "/" + name + "." + what;
  }

  const std::string bin_;
  std::string old_path_;
};

}  // namespace lumora::testing
