// How a window page arranges a dialog's controls: without a layout, a group
// box holds the controls that follow it up to the next group box, and its
// caption names the first of them when that one has no label of its own;
// with a layout, controls keep their places and a group box holds nothing,
// and what lies outside the window is not shown. Labels name the fields
// and values they stand by; each control is drawn as its kind; the desktop
// lists only the windows a person can see.
#include "platform/view/window_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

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

// The name each element with an id "c<hwnd>" gets, by control id: its
// <label for>'s text or its aria-label.
std::map<UINT, std::string> Names(const std::string& html) {
  std::map<UINT, std::string> names;
  auto id_of = [](const std::string& hwnd) {
    return static_cast<UINT>(GetDlgCtrlID(static_cast<HWND>(std::stoul(hwnd))));
  };
  static const std::regex kLabel("<label[^>]* for=\"c([0-9]+)\"[^>]*>(.*?)</label>");
  static const std::regex kAria("<[a-z]+ [^>]*id=\"c([0-9]+)\"[^>]* aria-label=\"([^\"]*)\"");
  static const std::regex kTag("<[^>]*>");
  for (const std::regex* r : {&kLabel, &kAria}) {
    for (std::sregex_iterator it(html.begin(), html.end(), *r), end; it != end; ++it) {
      names[id_of((*it)[1].str())] = std::regex_replace((*it)[2].str(), kTag, "");
    }
  }
  return names;
}

TEST(WindowPagesTest, LabelsNameTheFieldsAndValuesTheyStandBy) {
  constexpr DWORD kRadio = BS_RADIOBUTTON;
  struct Case {
    const char* name;
    std::vector<Control> controls;
    std::map<UINT, std::string> names;
    std::vector<UINT> values;  // statics drawn as values
  } const cases[] = {
      {"a text ending in a colon names the value after it",
       {{1, "Static", "Index size:", 0, true}, {2, "Static", "4096", 0, true}},
       {{2, "Index size:"}},
       {2}},
      {"other texts name no text",
       {{1, "Static", "Indexing", 0, true}, {2, "Static", "now", 0, true}},
       {},
       {}},
      {"a value names nothing after it",
       {{1, "Static", "Title:", 0, true},
        {2, "Static", "Notes:", 0, true},
        {3, "Static", "x", 0, true}},
       {{2, "Title:"}},
       {2}},
      {"a text names the field after it, and a spin steps that field",
       {{1, "Static", "&Results per page:", 0, true},
        {2, "Edit", "10", 0, true},
        {3, "msctls_updown32", "", 0, true}},
       {{2, "Results per page:"}, {3, "Results per page:"}},
       {}},
      {"a field without a label is named by the text after it, past its spin",
       {{1, "Button", "By &percentage:", kRadio, true},
        {2, "Edit", "20", 0, true},
        {3, "msctls_updown32", "", 0, true},
        {4, "Static", "% of document", 0, true}},
       {{1, "By percentage:"}, {2, "% of document"}, {3, "% of document"}},
       {}},
      {"a text that names the field after it is kept for that one",
       {{1, "Edit", "", 0, true}, {2, "Static", "Name:", 0, true}, {3, "Edit", "", 0, true}},
       {{3, "Name:"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND top = CreateWindowEx(0, "#32770", "Page", WS_VISIBLE, 0, 0, 400, 400, 0, 0);
    ASSERT_NE(top, 0u);
    for (const Control& control : c.controls) {
      CreateWindowEx(0, control.class_name, control.text, control.style | WS_VISIBLE, 0, 0, 0, 0,
                     top, control.id);
    }
    const std::string page = RenderWindow(top, "token").value_or("");
    EXPECT_EQ(Names(page), c.names) << page;
    std::vector<UINT> values;
    static const std::regex kValue("<output class=\"value\" id=\"c([0-9]+)\"");
    for (std::sregex_iterator it(page.begin(), page.end(), kValue), end; it != end; ++it) {
      values.push_back(
          static_cast<UINT>(GetDlgCtrlID(static_cast<HWND>(std::stoul((*it)[1].str())))));
    }
    EXPECT_EQ(values, c.values) << page;
    DestroyWindow(top);
  }
}

TEST(WindowPagesTest, EachButtonStyleIsDrawnAsItsKind) {
  const struct {
    const char* class_name;
    DWORD style;
    const char* kind;
  } cases[] = {
      {"Button", BS_PUSHBUTTON, "button"},       {"Button", BS_DEFPUSHBUTTON, "button"},
      {"Button", BS_CHECKBOX, "check box"},      {"Button", BS_AUTOCHECKBOX, "check box"},
      {"Button", BS_3STATE, "check box"},        {"Button", BS_AUTO3STATE, "check box"},
      {"Button", BS_RADIOBUTTON, "radio"},       {"Button", BS_AUTORADIOBUTTON, "radio"},
      {"Button", BS_GROUPBOX, "group"},          {"SysAnimate32", 0, "animation"},
      {"ComboBox", CBS_OWNERDRAWFIXED, "combo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.class_name) + " " + std::to_string(c.style));
    EXPECT_EQ(ControlKind(c.class_name, c.style), c.kind);
  }
}

// An owner-drawn combo's lines are colours (0xRRGGBB): the chosen one is
// drawn beside the list of names.
TEST(WindowPagesTest, ColourCombosShowTheChosenColourBesideItsName) {
  const HWND top = CreateWindowEx(0, "#32770", "Colours", WS_VISIBLE, 0, 0, 400, 400, 0, 0);
  const HWND combo =
      CreateWindowEx(0, "ComboBox", "", CBS_OWNERDRAWFIXED | WS_VISIBLE, 0, 0, 0, 0, top, 7);
  const struct {
    const char* name;
    LONG rgb;
  } colours[] = {{"Navy", 0x000080}, {"Red", 0xff0000}};
  for (const auto& c : colours) SetItemData(combo, AddListItem(combo, c.name), c.rgb);
  SetListSelection(combo, 1);
  std::string page = RenderWindow(top, "token").value_or("");
  EXPECT_NE(page.find("<rect x=\".5\" y=\".5\" width=\"15\" height=\"15\" fill=\"#ff0000\""),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<option value=\"1\" selected>Red</option>"), std::string::npos) << page;
  // A combo of names only shows no colour.
  const HWND names = CreateWindowEx(0, "ComboBox", "", WS_VISIBLE, 0, 0, 0, 0, top, 8);
  SetItemData(names, AddListItem(names, "Blue"), 0x0000ff);
  SetListSelection(names, 0);
  page = RenderWindow(top, "token").value_or("");
  EXPECT_EQ(page.find("fill=\"#0000ff\""), std::string::npos) << page;
  DestroyWindow(top);
}

// A dialog cut short shows what lies above its cut only.
TEST(WindowPagesTest, ALaidOutWindowShowsOnlyWhatLiesInsideIt) {
  const HWND top = CreateWindowEx(0, "#32770", "Cut", WS_VISIBLE, 0, 0, 300, 100, 0, 0);
  CreateWindowEx(0, "Static", "above", WS_VISIBLE, 10, 10, 100, 16, top, 1);
  CreateWindowEx(0, "Static", "across", WS_VISIBLE, 10, 90, 100, 16, top, 2);
  CreateWindowEx(0, "Static", "below", WS_VISIBLE, 10, 100, 100, 16, top, 3);
  CreateWindowEx(0, "Static", "beside", WS_VISIBLE, 300, 10, 100, 16, top, 4);
  const std::string page = RenderWindow(top, "token").value_or("");
  EXPECT_EQ(Nesting(page), "1 2") << page;
  DestroyWindow(top);
}

TEST(WindowPagesTest, TheDesktopListsOnlyTheWindowsAPersonCanSee) {
  const HWND shown = CreateWindowEx(0, "#32770", "Shown settings", WS_VISIBLE, 0, 0, 0, 0, 0, 0);
  const HWND hidden = CreateWindowEx(0, "#32770", "Update Window", 0, 0, 0, 0, 0, 0, 0);
  const std::string desktop = RenderDesktop("token");
  EXPECT_NE(desktop.find(">Shown settings</a>"), std::string::npos) << desktop;
  EXPECT_EQ(desktop.find("Update Window"), std::string::npos) << desktop;
  // Its page is still there for whoever has its address.
  EXPECT_TRUE(RenderWindow(hidden, "token").has_value());
  DestroyWindow(shown);
  DestroyWindow(hidden);
}

}  // namespace
}  // namespace lumora::view
