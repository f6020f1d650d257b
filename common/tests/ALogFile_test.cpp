#include "common/ALogFile.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "common/TIVLog.h"
#include "common/build_date.h"
#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "platform/controls/message_box.h"
#include "platform/files/fs.h"
#include "platform/testing/test_root.h"

namespace {

using tiv_cmn::ALogFile;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Times replaced by <H> (header and footer) and <E> (entries).
std::string MaskTimes(const std::string& text) {
  static const std::regex kHeaderTime(R"(\d\d-[A-Z][a-z]{2}-\d{4} \d\d:\d\d:\d\d)");
  static const std::regex kEntryTime(R"(\d\d-[A-Z][a-z]{2}-\d{4} \d\d:\d\d\.\d\d)");
  return std::regex_replace(std::regex_replace(text, kHeaderTime, "<H>"), kEntryTime, "<E>");
}

std::string LogPath(const char* name) { return lumora::testing::TestRoot() + "/logs/" + name; }

const std::string kHeader = std::string(69, '*') + "\r\nLumora Trovix  1.0\t(Build 442, " +
                            BuildDate() +
                            ")\r\n\r\n"
                            "Log file generated on <H>.\r\n\r\n";
const std::string kFooter = "\r\nLogfile completed on <H>.\r\n" + std::string(69, '-') + "\r\n\r\n";

// The header's build date is the build's own: a real day in the asctime
// form whose weekday fits its date, and no later than now.
TEST(ALogFile, BuildDateIsTheBuildsOwn) {
  const std::string date = BuildDate();
  ASSERT_TRUE(std::regex_match(
      date,
      std::regex(R"((Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 123]\d \d\d:\d\d:\d\d \d{4})")))
      << date;
  std::tm parts{};
  std::istringstream in(date.substr(4));
  in >> std::get_time(&parts, "%b %d %H:%M:%S %Y");
  ASSERT_FALSE(in.fail()) << date;
  const time_t built = timegm(&parts);
  std::tm check{};
  gmtime_r(&built, &check);
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  EXPECT_EQ(date.substr(0, 3), kDays[check.tm_wday]) << date;
  // Compile time is local time: allow a day either way of UTC.
  EXPECT_LE(built, time(nullptr) + 86400) << date;
  EXPECT_NE(date, "Fri Jul 31 14:53:54 1998");
}

TEST(ALogFile, HeaderEntriesAndFooterAreExact) {
  const std::string path = LogPath("TIV_TEST.LOG");
  {
    ALogFile log(path, 1);
    log.Log(0, "src\\Agent.cpp", 12, "hello");
    log.Log(0x300, "x.cpp", 1, "bare text");
    log.Log(0x100, "y.cpp", 2, "prefix kept");
  }
  EXPECT_EQ(MaskTimes(ReadAll(path)), kHeader +
                                          "<E>, src\\Agent.cpp, line 12,\thello\r\n"
                                          "bare text\r\n"
                                          "<E>, y.cpp, line 2,\tprefix kept\r\n" +
                                          kFooter);
}

TEST(ALogFile, SilentProcessStillWritesHeaderAndFooter) {
  const std::string path = LogPath("QUIET.LOG");
  { ALogFile log(path, 1); }
  EXPECT_EQ(MaskTimes(ReadAll(path)), kHeader + kFooter);
}

// A log is started afresh past its limit (or always with keep 0), and the
// one before it is kept beside it, in place of the one kept before: a
// process started again after a crash keeps what the crashed one wrote.
TEST(ALogFile, OldLogStartedAfreshOnlyAboveLimitAndKeptBeside) {
  struct Case {
    const char* name;
    uintmax_t size;
    int keep;
    bool kept;
  };
  static const Case kCases[] = {
      {"one byte over", 307201, 1, false},
      {"exactly the limit", 307200, 1, true},
      {"small", 100, 1, true},
      {"keep 0 starts any afresh", 100, 0, false},
  };
  const std::string previous = LogPath("SIZE.OLD.LOG");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = LogPath("SIZE.LOG");
    std::filesystem::create_directories(LogPath(""));
    { std::ofstream(path, std::ios::binary) << std::string(c.size, 'x'); }
    { std::ofstream(previous, std::ios::binary) << "the one kept before"; }
    { ALogFile log(path, c.keep); }
    const std::string text = ReadAll(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], c.kept ? 'x' : '*');
    if (c.kept) {
      EXPECT_EQ(text.compare(c.size, 69, std::string(69, '*')), 0);  // appended after
      EXPECT_EQ(ReadAll(previous), "the one kept before");
    } else {
      EXPECT_EQ(MaskTimes(text), kHeader + kFooter);
      EXPECT_EQ(ReadAll(previous), std::string(c.size, 'x'));
    }
    std::filesystem::remove(path);
    std::filesystem::remove(previous);
  }
}

TEST(ALogFile, PreviousPathKeepsTheExtension) {
  static const std::pair<const char*, const char*> kCases[] = {
      {"/r/data/logs/TIV_BRINDO.LOG", "/r/data/logs/TIV_BRINDO.OLD.LOG"},
      {"/r/data/logs/Dispatcher.log", "/r/data/logs/Dispatcher.OLD.log"},
      {"/r/a.b/LOG", "/r/a.b/LOG.OLD"},
      {"NAME", "NAME.OLD"},
  };
  for (const auto& [path, previous] : kCases) {
    EXPECT_EQ(ALogFile::PreviousPath(path), previous) << path;
  }
}

TEST(ALogFile, TwoWritersOfOneFileLoseNoLine) {
  // Two log objects stand for two processes: only the file lock and append
  // mode keep their entries whole.
  const std::string path = LogPath("SHARED.LOG");
  constexpr int kLines = 300;
  {
    ALogFile a(path, 1);
    ALogFile b(path, 1);
    const std::string filler(200, '#');
    std::thread ta([&] {
      for (int i = 0; i < kLines; ++i) a.Log(0x300, "", 0, ("A " + filler).c_str());
    });
    std::thread tb([&] {
      for (int i = 0; i < kLines; ++i) b.Log(0x300, "", 0, ("B " + filler).c_str());
    });
    ta.join();
    tb.join();
  }
  std::istringstream lines(ReadAll(path));
  std::string line;
  int a = 0, b = 0, headers = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("A #", 0) == 0) {
      EXPECT_EQ(line.size(), 203u);
      ++a;
    } else if (line.rfind("B #", 0) == 0) {
      EXPECT_EQ(line.size(), 203u);
      ++b;
    } else if (line.rfind("Log file generated", 0) == 0) {
      ++headers;
    }
  }
  EXPECT_EQ(a, kLines);
  EXPECT_EQ(b, kLines);
  EXPECT_EQ(headers, 2);
}

TEST(ALogFile, UnwritableFolderDisablesTheLog) {
  const std::string blocker = lumora::testing::TestRoot() + "/blocker";
  { std::ofstream(blocker) << "a file, not a folder"; }
  const std::string path = blocker + "/logs/X.LOG";
  {
    ALogFile log(path, 1);
    log.Log(0, "f", 1, "lost");
  }
  EXPECT_EQ(lumora::StatPath(path), lumora::PathKind::kMissing);
}

// A write that fails loses its text and says so in a message box (string
// 15); the next write tries again.
TEST(ALogFile, FailedWriteShowsAMessageBoxAndTheNextWriteTriesAgain) {
  const std::string path = LogPath("BLOCKED.LOG");
  std::vector<lumora::MessageBoxRecord> boxes;
  lumora::SetMessageBoxSink([&](const lumora::MessageBoxRecord& r) { boxes.push_back(r); });
  {
    ALogFile log(path, 1);
    std::filesystem::create_directories(path);  // a folder where the file goes
    log.Log(0, "f", 1, "lost");
    std::filesystem::remove(path);
    log.Log(0, "f", 2, "kept");
  }
  lumora::SetMessageBoxSink(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Lumora Trovix Indexer");
  EXPECT_EQ(
      boxes[0].text.rfind("Some data was lost writing logging information to " + path + ".\n\n", 0),
      0u)
      << boxes[0].text;
  const std::string written = ReadAll(path);
  EXPECT_EQ(written.find("lost"), std::string::npos);
  EXPECT_NE(written.find("kept"), std::string::npos);
}

TEST(ALogFile, DefaultPathFollowsBasePath) {
  const std::string exe = lumora::ModuleFileName(nullptr);
  const std::string name = exe.substr(exe.rfind('/') + 1);
  const std::string base = name.substr(0, name.find('.'));
  const std::string folder = exe.substr(0, exe.rfind('/'));
  EXPECT_EQ(tiv_cmn::DefaultLogPath(), folder + "/../logs/" + base + ".LOG");
  SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot()));
  EXPECT_EQ(tiv_cmn::DefaultLogPath(), LogPath((base + ".LOG").c_str()));
}

TEST(ALogFile, TIVLogCutsTextTo1023Characters) {
  SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot()));
  const std::string path = tiv_cmn::CommonLibrary::Get().log().path();
  ASSERT_EQ(path.rfind(lumora::testing::TestRoot(), 0), 0u);
  TIVLog(0x300, "f.cpp", 1, "%s", std::string(2000, 'k').c_str());
  TIVLog(0, "f.cpp", 7, "n=%d", 42);
  const std::string text = MaskTimes(ReadAll(path));
  EXPECT_EQ(text, kHeader + std::string(1023, 'k') + "\r\n<E>, f.cpp, line 7,\tn=42\r\n");
}

}  // namespace
