// The application's start and end in this process: what the start sets
// for the running program and the end puts back.
#include <gtest/gtest.h>

#include <string>

#include "common/common_library.h"
#include "hub/CSplashWnd.h"
#include "hub/CZentaHubApp.h"

namespace {

TEST(ZentaHubStartTest, TheStartNamesTheProductAndItsHelpAndTheEndPutsBackWhatWasThere) {
  CZentaHubApp app;
  app.SetPlugInFactory([](int) { return nullptr; });
  const std::string own_name = app.AppName().str();
  const std::string own_help = app.HelpFilePath().str();
  ASSERT_NE(std::string(GetHelpFilePath()), own_help);
  const bool started = app.InitInstance();
  EXPECT_TRUE(started);
  EXPECT_EQ("Lumora Trovix", app.AppName().str());
  EXPECT_EQ(GetHelpFilePath(), app.HelpFilePath().str());
  app.ExitInstance();
  app.ReleaseInstanceGuard();
  CSplashWnd::EnableSplashScreen(false);
  EXPECT_EQ(own_name, app.AppName().str());
  EXPECT_EQ(own_help, app.HelpFilePath().str());
}

}  // namespace
