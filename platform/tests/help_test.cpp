// Help requests: recorded always; while a person watches, one help window
// per thread names the file and the topic, and its OK button closes it.
#include "platform/controls/help.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/message.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

namespace {

std::string Text(HWND window, UINT id) {
  char text[256] = {};
  GetWindowText(GetDlgItem(window, static_cast<INT>(id)), text, sizeof text);
  return text;
}

TEST(HelpTest, WatchingPersonSeesTheFileAndTopicAsked) {
  std::vector<lumora::HelpRequest> seen;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { seen.push_back(r); });
  EXPECT_TRUE(WinHelpTopic(0, "/app/help.hlp", HELP_CONTEXT, 1522));
  EXPECT_EQ(lumora::ThreadHelpWindow(), 0u);  // nobody watching: recorded only
  lumora::SetPersonWatching(true);
  struct Case {
    UINT command;
    DWORD topic;
    const char* topic_text;
  };
  const Case cases[] = {{HELP_CONTEXT, 1523, "Topic 1523"},
                        {HELP_FINDER, 0, "Contents"},
                        {HELP_CONTEXT, 0, "No topic for this item"}};
  HWND first = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic_text);
    EXPECT_TRUE(WinHelpTopic(0, "/app/help.hlp", c.command, c.topic));
    const HWND window = lumora::ThreadHelpWindow();
    ASSERT_NE(window, 0u);
    if (first == 0) first = window;
    EXPECT_EQ(window, first);  // reused
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(Text(window, 100), "Help file: /app/help.hlp");
    EXPECT_EQ(Text(window, 101), c.topic_text);
  }
  SendMessage(first, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  lumora::SetPersonWatching(false);
  lumora::SetHelpRecorder(nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(lumora::ThreadHelpWindow(), 0u);
  EXPECT_EQ(seen.size(), 1u + std::size(cases));
  EXPECT_FALSE(WinHelpTopic(0, "", HELP_FINDER, 0));
}

}  // namespace
