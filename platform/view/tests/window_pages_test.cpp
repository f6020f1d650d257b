// How a window page arranges a dialog's controls: without a layout, a group
// box holds the controls that follow it up to the next group box, and its
// caption names the first of them when that one has no label of its own;
// with a layout, controls keep their places and a group box holds nothing.
#include "platform/view/window_pages.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/message.h"
#include "platform/window.h"

namespace lumora::view {
namespace {

struct Control {
  UINT id;
  const char* class_name;
  const char* text;
  DWORD style;
  bool visible;
};

// The page's controls by id, each group box followed by what it holds in
// brackets: "1[2 3] 4".
std::string Nesting(const std::string& html) {
  std::string out;
  static const std::regex kToken("data-id=\"([0-9]+)\"|<fieldset|</fieldset>");
  for (std::sregex_iterator it(html.begin(), html.end(), kToken), end; it != end; ++it) {
    const std::string token = (*it)[0].str();
    if (token == "<fieldset") {
      if (!out.empty() && out.back() == ' ') out.pop_back();
      out += "[";
    } else if (token == "</fieldset>") {
      if (!out.empty() && out.back() == ' ') out.pop_back();
      out += "] ";
    } else {
      out += (*it)[1].str() + " ";
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST(WindowPagesTest, GroupBoxesHoldTheControlsAfterThemWhereNoLayoutIsKnown) {
  constexpr DWORD kGroup = BS_GROUPBOX;
  constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
  constexpr DWORD kCheck = BS_AUTOCHECKBOX;
  struct Case {
    const char* name;
    std::vector<Control> controls;
    bool laid_out;
    std::string nesting;
    UINT named_by_caption;  // 0: the caption labels nothing
  } const cases[] = {
      {"each group up to the next",
       {{1, "Button", "When", kGroup, true},
        {2, "Button", "&Never", kRadio, true},
        {3, "Button", "&Daily", kRadio, true},
        {4, "Button", "After", kGroup, true},
        {5, "Button", "&Show", kCheck, true}},
       false,
       "1[2 3] 4[5]",
       0},
      {"controls before the first group stay outside",
       {{1, "Static", "Name:", 0, true},
        {2, "Edit", "", 0, true},
        {3, "Button", "Folder", kGroup, true},
        {4, "Edit", "", 0, true},
        {5, "Button", "Browse...", 0, true}},
       false,
       "1 2 3[4 5]",
       4},
      {"a static's label is kept",
       {{1, "Button", "Speed", kGroup, true},
        {2, "Static", "Slowest to fastest:", 0, true},
        {3, "msctls_trackbar32", "", 0, true}},
       false,
       "1[2 3]",
       0},
      {"an empty group at the end",
       {{1, "Button", "&Show", kCheck, true}, {2, "Button", "Nothing", kGroup, true}},
       false,
       "1 2[]",
       0},
      {"a hidden group holds nothing",
       {{1, "Button", "When", kGroup, false}, {2, "Button", "&Never", kRadio, true}},
       false,
       "1[] 2",
       0},
      {"a laid-out page keeps its places",
       {{1, "Button", "When", kGroup, true},
        {2, "Button", "&Never", kRadio, true},
        {3, "Edit", "", 0, true}},
       true,
       "1[] 2 3",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND top = CreateWindowEx(0, "#32770", "Page", WS_VISIBLE, 0, 0, 400, 400, 0, 0);
    ASSERT_NE(top, 0u);
    std::vector<HWND> made;
    int y = 0;
    for (const Control& control : c.controls) {
      const int h = c.laid_out ? 20 : 0;
      made.push_back(CreateWindowEx(0, control.class_name, control.text,
                                    control.style | (control.visible ? WS_VISIBLE : 0), 0, y,
                                    c.laid_out ? 100 : 0, h, top, control.id));
      y += 30;
    }
    const std::optional<std::string> page = RenderWindow(top, "token");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(Nesting(*page), c.nesting) << *page;
    const std::regex caption_label("<legend><label for=\"c([0-9]+)\"");
    std::smatch m;
    UINT named = 0;
    if (std::regex_search(*page, m, caption_label)) {
      named = GetDlgCtrlID(static_cast<HWND>(std::stoul(m[1].str())));
    }
    EXPECT_EQ(named, c.named_by_caption) << *page;
    DestroyWindow(top);
  }
}

// A tool bar sits in a rebar; its buttons are drawn as the buttons they
// are, named by their texts, a disabled one disabled, a hidden one hidden.
TEST(WindowPagesTest, ToolBarButtonsAreDrawnAsButtonsInsideTheirBar) {
  const HWND top = CreateWindowEx(0, "#32770", "Bar", WS_VISIBLE, 0, 0, 400, 40, 0, 0);
  const HWND rebar = CreateWindowEx(0, "ReBarWindow32", "", WS_VISIBLE, 0, 0, 0, 0, top, 59392);
  const HWND tool_bar =
      CreateWindowEx(0, "ToolbarWindow32", "", WS_VISIBLE, 0, 0, 0, 0, rebar, 59392);
  CreateWindowEx(0, "Button", "Find Similar", WS_VISIBLE, 0, 0, 0, 0, tool_bar, 32786);
  EnableWindow(CreateWindowEx(0, "Button", "Summarize", WS_VISIBLE, 0, 0, 0, 0, tool_bar, 32787),
               FALSE);
  CreateWindowEx(0, "Button", "Remember This", 0, 0, 0, 0, 0, tool_bar, 32790);
  const std::optional<std::string> page = RenderWindow(top, "token");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(Nesting(*page), "59392 59392 32786 32787 32790") << *page;
  const size_t bar = page->find("role=\"toolbar\"");
  ASSERT_NE(bar, std::string::npos) << *page;
  for (const char* button : {"<button>Find Similar</button>", "<button disabled>Summarize</button>",
                             "<button>Remember This</button>"}) {
    SCOPED_TRACE(button);
    EXPECT_GT(page->find(button), bar) << *page;
  }
  EXPECT_NE(page->find("data-id=\"32790\" data-kind=\"button\" data-enabled=\"1\" "
                       "data-visible=\"0\""),
            std::string::npos)
      << *page;
  DestroyWindow(top);
}

}  // namespace
}  // namespace lumora::view
