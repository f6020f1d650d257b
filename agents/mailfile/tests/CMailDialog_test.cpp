// "View Email" as a person sees it in the window view: a message with a
// body of several lines, read-only, reached with the keyboard alone; its
// page is saved as screenshots in <build>/artifacts/.
#include "agents/mailfile/CMailDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "platform/testing/keyboard_walk.h"
#include "platform/testing/viewed_windows.h"

namespace mailfile {
namespace {

using lumora::testing::PipeBrowser;

TEST(CMailDialogTest, InTheViewTheBodyShowsItsLinesAndTabReachesEveryFieldByItsLabel) {
  ASSERT_TRUE(std::filesystem::exists(PipeBrowser::kChromium))
      << "needs " << PipeBrowser::kChromium << ": apt-get install -y chromium";
  lumora::testing::ViewedWindows view;
  ASSERT_TRUE(view.started());
  CMailDialog dialog({"Harbour meeting", "/home/ann/Mail/Inbox", "Ann <ann@example.org>",
                      "Tue, 14 Jul 1998 10:20:30 +0000", "crew@example.org",
                      "Bob,\n\nMeet at the pier at ten.\nBring the tide tables.\n\n-- Ann",
                      "bob@example.org"});
  std::future<INT> shown = std::async(std::launch::async, [&] { return dialog.DoModal(); });
  ASSERT_TRUE(view.WaitForWindow("View Email")) << view.browser().Eval("location.href");
  PipeBrowser& browser = view.browser();
  EXPECT_EQ(browser.Eval("document.querySelector('div.control[data-id=\"1015\"] textarea').value"),
            "Bob,\n\nMeet at the pier at ten.\nBring the tide tables.\n\n-- Ann");
  EXPECT_EQ(browser.Eval("String(document.querySelector('div.control[data-id=\"1015\"] "
                         "textarea').readOnly)"),
            "true");
  EXPECT_TRUE(view.Screenshots("view-email"));
  // The body has no label in the window: no text precedes it.
  lumora::testing::ExpectEveryControlReachedByTab(browser, {"1015:textarea"});

  ASSERT_EQ(browser.Act("(function(){var b=document.querySelector('div.control[data-id=\"1008\"] "
                        "button');if(!b)return 'no';b.click();return 'yes'})()"),
            "yes");
  ASSERT_EQ(shown.wait_for(std::chrono::seconds(PipeBrowser::kTimeoutSeconds)),
            std::future_status::ready);
  shown.get();
}

}  // namespace
}  // namespace mailfile
