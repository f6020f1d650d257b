#include "platform/controls/message_box.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/windows/person.h"

namespace lumora {
namespace {

TEST(MessageBoxTest, DefaultButtonAnswersAndEveryBoxIsLogged) {
  std::vector<MessageBoxRecord> log;
  SetMessageBoxSink([&](const MessageBoxRecord& r) { log.push_back(r); });
  struct {
    UINT type;
    INT expected;
  } cases[] = {
      {MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST, IDOK},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_ABORTRETRYIGNORE, IDABORT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
    EXPECT_EQ(MessageBox(0, "The Dispatcher failed to Start.", "Lumora Trovix Indexer", c.type),
              c.expected);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, "The Dispatcher failed to Start.");
    EXPECT_EQ(log.back().caption, "Lumora Trovix Indexer");
    EXPECT_EQ(log.back().type, c.type);
    EXPECT_EQ(log.back().answer, c.expected);
  }
  EXPECT_EQ(log.size(), std::size(cases));
  SetMessageBoxSink(nullptr);
}

TEST(MessageBoxTest, ScriptedAnswerCountsOnlyWhenTheBoxHasThatButton) {
  SetMessageBoxSink([](const MessageBoxRecord&) {});
  SetMessageBoxAnswerer([](const MessageBoxRecord& r) -> std::optional<INT> {
    if (r.text.find("exit") != std::string::npos) return IDNO;
    return std::nullopt;
  });
  EXPECT_EQ(MessageBox(0, "Are you sure you want to exit?", "Lumora", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBox(0, "Click on OK to exit.", "Lumora", MB_OK), IDOK);
  EXPECT_EQ(MessageBox(0, "Something else", "Lumora", MB_YESNO), IDYES);
  SetMessageBoxAnswerer(nullptr);
  SetMessageBoxSink(nullptr);
}

// A thread that serves a peer never waits on the screen: inside its scope a
// box takes its default answer at once although a person watches, and
// outside it (and on every other thread) the person is still there.
TEST(MessageBoxTest, AThreadNoPersonAnswersTakesTheDefaultWhileAPersonWatches) {
  std::vector<MessageBoxRecord> log;
  SetMessageBoxSink([&](const MessageBoxRecord& r) { log.push_back(r); });
  SetPersonWatching(true);
  struct Restore {
    ~Restore() {
      SetPersonWatching(false);
      SetMessageBoxSink(nullptr);
    }
  } restore;
  bool inside = true, nested_end = true, after = false, other_thread = false;
  INT answer = 0;
  std::thread server([&] {
    {
      NoPersonOnThisThread unattended;
      inside = PersonWatching();
      {
        NoPersonOnThisThread again;
      }
      nested_end = PersonWatching();
      std::thread([&] { other_thread = PersonWatching(); }).join();
      answer = MessageBox(0, "Exchange error - not enough resources", "FindOb",
                          MB_YESNO | MB_DEFBUTTON2);
    }
    after = PersonWatching();
  });
  server.join();
  EXPECT_FALSE(inside);
  EXPECT_FALSE(nested_end);
  EXPECT_TRUE(other_thread);
  EXPECT_TRUE(after);
  EXPECT_EQ(answer, IDNO);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].answer, IDNO);
}

}  // namespace
}  // namespace lumora
