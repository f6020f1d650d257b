// The launcher's texts come from its language library "TIV_RUN<code>.so"
// while it runs: the translated text where the library has one, the
// built-in text where it lacks one, and every built-in text with "EN" or a
// file that is no library.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "common/tests/language_fixture.h"
#include "platform/controls/message_box.h"
#include "platform/testing/test_root.h"
#include "startup/run/CRunApp.h"

namespace {

struct Setting {
  const char* name;
  const char* language;
  bool broken;
  const char* text;  // of the box shown for an empty command line
};

constexpr char kBuiltInText[] =
    "This application cannot be started by you.  It can only be started by other parts of "
    "this product.";

class RunLanguageTest : public ::testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) {
      std::lock_guard<std::mutex> lock(mu_);
      boxes_.push_back(r);
    });
  }
  void TearDown() override { lumora::SetMessageBoxSink(nullptr); }

  std::mutex mu_;
  std::vector<lumora::MessageBoxRecord> boxes_;  // guarded by mu_
};

TEST_P(RunLanguageTest, EmptyCommandLineShowsTheLanguagesText) {
  const Setting& s = GetParam();
  SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot().c_str()));
  SetRegValue(kProductRoot, "Language", CString(s.language));
  if (s.broken) {
    tiv_cmn::testing::InstallBrokenLanguage("TIV_RUN");
  } else {
    tiv_cmn::testing::InstallTestLanguage("TIV_RUN");
  }
  RunLauncher("");
  std::lock_guard<std::mutex> lock(mu_);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, s.text);
  EXPECT_EQ(boxes_[0].caption, "Lumora Trovix - Run");  // the library lacks it
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RunLanguageTest,
    ::testing::Values(Setting{"German", "DE", false,
                              "Diese Anwendung kann nicht von Ihnen gestartet werden."},
                      Setting{"English", "EN", false, kBuiltInText},
                      Setting{"BrokenLibrary", "DE", true, kBuiltInText}),
    [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

}  // namespace
