#include "platform/windows/window_wire.h"

#include <gtest/gtest.h>

#include "platform/controls/controls.h"
#include "platform/windows/window_messages.h"

namespace lumora::internal {
namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

std::string FindChild() {
  return Bytes({6, 0x45, 0x23, 0x01, 0, 0, 0, 0, 0,   0x46, 0x23, 0x01, 0, 0, 0,
                0, 0,    0,    0,    0, 0, 1, 4, 'E', 'd',  'i',  't',  0, 0});
}

TEST(WindowWireTest, WorkedRequestsDecode) {
  // post WM_APP+1 (0xC0001, 0xC0001) to window 0x012345
  const std::string post = Bytes(
      {1, 0x45, 0x23, 0x01, 0, 0x01, 0x80, 0, 0, 0x01, 0, 0x0C, 0, 0x01, 0, 0x0C, 0, 0, 0, 0, 0});
  // send WM_COPYDATA, wparam 7, 2000 ms, dwData 9, the 2 bytes "hi"
  const std::string copy = Bytes({2, 0x45, 0x23, 0x01, 0, 0x4A, 0, 0, 0, 7, 0, 0, 0, 0,   0,  0,
                                  0, 0xD0, 0x07, 0,    0, 9,    0, 0, 0, 2, 0, 0, 0, 'h', 'i'});
  WindowRequest r;
  ASSERT_TRUE(DecodeWindowRequest(post, &r));
  EXPECT_EQ(r.kind, kWirePost);
  EXPECT_EQ(r.target, 0x012345u);
  EXPECT_EQ(r.message, WM_APP + 1);
  EXPECT_EQ(r.wparam, 0xC0001u);
  EXPECT_EQ(r.lparam, 0xC0001);
  EXPECT_EQ(EncodeWindowRequest(r), post);

  ASSERT_TRUE(DecodeWindowRequest(copy, &r));
  EXPECT_EQ(r.kind, kWireSend);
  EXPECT_EQ(r.timeout_ms, 2000u);
  EXPECT_EQ(r.copy_kind, 9u);
  EXPECT_EQ(r.copy_data, "hi");
  EXPECT_EQ(EncodeWindowRequest(r), copy);

  // find the child of 0x012345 after 0x012346 of class "Edit", any text
  const std::string find = FindChild();
  ASSERT_TRUE(DecodeWindowRequest(find, &r));
  EXPECT_EQ(r.kind, kWireFindChild);
  EXPECT_EQ(r.wparam, 0x012346u);
  EXPECT_TRUE(r.class_given);
  EXPECT_EQ(r.class_name, "Edit");
  EXPECT_FALSE(r.text_given);
  EXPECT_EQ(EncodeWindowRequest(r), find);
}

TEST(WindowWireTest, MalformedRequestsAreRejected) {
  const std::string copy = Bytes({2, 0x45, 0x23, 0x01, 0, 0x4A, 0, 0, 0, 7, 0, 0, 0, 0,   0,  0,
                                  0, 0xD0, 0x07, 0,    0, 9,    0, 0, 0, 2, 0, 0, 0, 'h', 'i'});
  std::string huge = copy.substr(0, 25) + Bytes({0xFF, 0xFF, 0xFF, 0x7F}) + "hi";
  std::string unknown_kind = copy;
  unknown_kind[0] = 13;
  const std::string find = FindChild();
  std::string text_not_given_but_present = find.substr(0, find.size() - 1) + Bytes({1, 'x'});
  std::string long_length = find.substr(0, find.size() - 1) + Bytes({0x80, 0});
  std::string flag_two = find;
  flag_two[21] = 2;
  struct {
    const char* name;
    std::string frame;
  } cases[] = {
      {"empty", ""},
      {"cut in the header", copy.substr(0, 12)},
      {"copydata without its block", copy.substr(0, 21)},
      {"copydata shorter than its size", copy.substr(0, copy.size() - 1)},
      {"copydata size over the cap", huge},
      {"trailing byte", copy + "x"},
      {"unknown kind", unknown_kind},
      {"find child without its names", find.substr(0, 21)},
      {"find child cut in a name", find.substr(0, 25)},
      {"name not given yet present", text_not_given_but_present},
      {"name flag neither 0 nor 1", flag_two},
      {"name length not in its shortest form", long_length},
      {"find child with a trailing byte", find + "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRequest r;
    r.target = 77;
    EXPECT_FALSE(DecodeWindowRequest(c.frame, &r));
    EXPECT_EQ(r.target, 77u);  // untouched
  }
}

TEST(WindowWireTest, RepliesRoundTripAndRejectBadBytes) {
  WindowReply describe;
  describe.status = kWireDone;
  describe.has_window = true;
  describe.window.class_name = "#32770";
  describe.window.text = "Lumora Trovix Indexer";
  describe.window.style = WS_VISIBLE;
  describe.window.thread_id = 4321;
  describe.window.process_id = 1234;
  describe.window.parent = 0x012345;
  describe.window.id = 41477;
  describe.window.menu = 1;
  const std::string bytes = EncodeWindowReply(describe);
  EXPECT_EQ(bytes.substr(0, 6), Bytes({0, 0, 0, 0, 0, 6}));
  WindowReply back;
  ASSERT_TRUE(DecodeWindowReply(bytes, &back));
  EXPECT_TRUE(back.has_window);
  EXPECT_EQ(back.window.text, "Lumora Trovix Indexer");
  EXPECT_EQ(back.window.thread_id, 4321u);
  EXPECT_EQ(back.window.process_id, 1234u);
  EXPECT_EQ(back.window.parent, 0x012345u);
  EXPECT_EQ(back.window.id, 41477u);
  EXPECT_EQ(back.window.menu, 1u);

  // A send's reply: status done, result -1.
  ASSERT_TRUE(DecodeWindowReply(Bytes({0, 0xFF, 0xFF, 0xFF, 0xFF}), &back));
  EXPECT_FALSE(back.has_window);
  EXPECT_EQ(back.result, -1);

  for (const std::string& bad :
       {Bytes({0, 1, 2}), Bytes({9, 0, 0, 0, 0}), bytes.substr(0, bytes.size() - 1), bytes + "x"}) {
    EXPECT_FALSE(DecodeWindowReply(bad, &back));
  }
}

TEST(WindowWireTest, ControlRequestsAndStateRepliesDecode) {
  // send WM_NOTIFY (id 12, TCN_SELCHANGE from window 0x012346) to 0x012345
  const std::string notify = Bytes({
      2,    0x45, 0x23, 0x01, 0,  // kind, target
      0x4E, 0,    0,    0,        // message
      12,   0,    0,    0,        // wparam
      0,    0,    0,    0,        // lparam
      0x88, 0x13, 0,    0,        // timeout_ms
      0x46, 0x23, 0x01, 0,        // hwndFrom
      12,   0,    0,    0,        // idFrom
      0xD9, 0xFD, 0xFF, 0xFF,     // code
  });
  WindowRequest r;
  ASSERT_TRUE(DecodeWindowRequest(notify, &r));
  EXPECT_EQ(r.message, static_cast<UINT>(WM_NOTIFY));
  EXPECT_EQ(r.notify_from, 0x012346u);
  EXPECT_EQ(r.notify_id, 12u);
  EXPECT_EQ(r.notify_code, static_cast<UINT>(TCN_SELCHANGE));
  EXPECT_EQ(EncodeWindowRequest(r), notify);
  EXPECT_FALSE(DecodeWindowRequest(notify.substr(0, notify.size() - 1), &r));

  // set the text of control 0x012346 to "hi"
  const std::string text =
      Bytes({12, 0x46, 0x23, 0x01, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 'h', 'i'});
  ASSERT_TRUE(DecodeWindowRequest(text, &r));
  EXPECT_EQ(r.kind, kWireControl);
  EXPECT_EQ(r.message, static_cast<UINT>(kChangeText));
  EXPECT_EQ(r.text_value, "hi");
  EXPECT_EQ(EncodeWindowRequest(r), text);
  for (const std::string& bad : {text.substr(0, 21), text + "x", text.substr(0, 23)}) {
    EXPECT_FALSE(DecodeWindowRequest(bad, &r));
  }

  WindowReply state;
  state.status = kWireDone;
  state.has_state = true;
  state.state.check = 1;
  state.state.selection = -1;
  state.state.max = 59;
  state.state.items = {"alpha", "beta"};
  state.state.item_checks = {1, 2};
  const std::string bytes = EncodeWindowReply(state);
  WindowReply back;
  ASSERT_TRUE(DecodeWindowReply(bytes, &back, kWireState));
  EXPECT_TRUE(back.has_state);
  EXPECT_EQ(back.state.selection, -1);
  EXPECT_EQ(back.state.max, 59);
  EXPECT_EQ(back.state.items, (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(back.state.item_checks, (std::vector<INT>{1, 2}));
  std::string too_many = bytes.substr(0, 25) + Bytes({0x01, 0x02, 0, 0});  // count 513
  for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), bytes + "x", too_many}) {
    EXPECT_FALSE(DecodeWindowReply(bad, &back, kWireState));
  }
}

TEST(WindowWireTest, PlacementRequestsAndRectRepliesDecode) {
  // SetWindowPos of window 0x012345 into the topmost layer at (-4, 24), 800 by
  // 576, flags SWP_NOACTIVATE
  const std::string position = Bytes({
      7,    0x45, 0x23, 0x01, 0,  // kind, target
      0,    0,    0,    0,        // message
      0xFF, 0xFF, 0xFF, 0xFF,     // wparam: the insert-after window
      0,    0,    0,    0,        // lparam
      0,    0,    0,    0,        // timeout_ms
      0xFC, 0xFF, 0xFF, 0xFF,     // x
      24,   0,    0,    0,        // y
      0x20, 3,    0,    0,        // cx
      0x40, 2,    0,    0,        // cy
      0x10, 0,    0,    0,        // flags
  });
  WindowRequest r;
  ASSERT_TRUE(DecodeWindowRequest(position, &r));
  EXPECT_EQ(r.kind, kWirePosition);
  EXPECT_EQ(r.wparam, 0xFFFFFFFFu);
  EXPECT_EQ(r.x, -4);
  EXPECT_EQ(r.y, 24);
  EXPECT_EQ(r.cx, 800);
  EXPECT_EQ(r.cy, 576);
  EXPECT_EQ(r.flags, 0x10u);
  EXPECT_EQ(EncodeWindowRequest(r), position);
  EXPECT_FALSE(DecodeWindowRequest(position.substr(0, position.size() - 1), &r));
  EXPECT_FALSE(DecodeWindowRequest(position + "x", &r));
  // A foreground request has no placement; a rect request takes none.
  std::string foreground = position.substr(0, 21);
  foreground[0] = kWireForeground;
  EXPECT_TRUE(DecodeWindowRequest(foreground, &r));
  EXPECT_FALSE(DecodeWindowRequest(foreground + position.substr(21), &r));

  // A done rect reply carries the rectangle, read only as one.
  WindowReply rect;
  rect.status = kWireDone;
  rect.has_rect = true;
  rect.rect = RECT{-1, 2, 3, 4};
  const std::string bytes = EncodeWindowReply(rect);
  EXPECT_EQ(bytes,
            Bytes({0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
  WindowReply back;
  ASSERT_TRUE(DecodeWindowReply(bytes, &back, kWireRect));
  EXPECT_TRUE(back.has_rect);
  EXPECT_EQ(back.rect.left, -1);
  EXPECT_EQ(back.rect.bottom, 4);
  EXPECT_FALSE(DecodeWindowReply(bytes, &back));  // not a description
  struct {
    const char* name;
    std::string frame;
  } const kBad[] = {
      {"done without the rectangle", Bytes({0, 0, 0, 0, 0})},
      {"cut rectangle", bytes.substr(0, bytes.size() - 1)},
      {"trailing byte", bytes + "x"},
      {"rectangle on a failure", Bytes({1, 0, 0, 0, 0}) + bytes.substr(5)},
  };
  for (const auto& c : kBad) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeWindowReply(c.frame, &back, kWireRect));
  }
  ASSERT_TRUE(DecodeWindowReply(Bytes({1, 0, 0, 0, 0}), &back, kWireRect));
  EXPECT_FALSE(back.has_rect);
}

}  // namespace
}  // namespace lumora::internal
