#include "platform/controls/edit_control.h"

#include <gtest/gtest.h>

#include "platform/controls/controls.h"
#include "platform/controls/dialog.h"

namespace lumora {
namespace {

// What typing leaves in a field, whoever sends it (a view's press, a
// driver): no more than a person could type there.
TEST(EditControlTest, TypingKeepsWhatAPersonCouldTypeInTheField) {
  const std::string long_text(60000, 'x');
  const struct {
    const char* what;
    const char* class_name;
    DWORD style;
    UINT limit;
    std::string typed, kept;
  } cases[] = {
      {"a one-line edit's own limit", "Edit", 0, 3, "abcdef", "abc"},
      {"a one-line edit without one", "Edit", 0, 0, long_text,
       std::string(kDefaultEditTextLimit, 'x')},
      {"a line break in a one-line edit", "Edit", 0, 0, "first\r\nsecond", "first"},
      {"a bare line feed", "Edit", 0, 5, "ab\ncdefgh", "ab"},
      {"a combo box's field", "ComboBox", CBS_DROPDOWN, 0, "one\ntwo", "one"},
      {"lines in a multi-line edit", "Edit", ES_MULTILINE, 0, "one\r\ntwo", "one\r\ntwo"},
      {"a multi-line edit's own limit", "Edit", ES_MULTILINE, 4, "one\r\ntwo", "one\r"},
      {"a multi-line edit without one", "Edit", ES_MULTILINE, 0, long_text, long_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DialogModel dialog(0, "Fields");
    dialog.AddControl(10, c.class_name, "", c.style);
    ASSERT_TRUE(dialog.Create());
    const HWND field = dialog.GetDlgItem(10);
    SetEditTextLimit(field, c.limit);
    EXPECT_EQ(TypedText(field, c.typed), c.kept);
    ASSERT_TRUE(dialog.TypeAndLeave(10, c.typed));
    EXPECT_EQ(dialog.GetDlgItemText(10), c.kept);
    // Text the program sets is kept whole.
    dialog.SetDlgItemText(10, c.typed);
    EXPECT_EQ(dialog.GetDlgItemText(10), c.typed);
  }
}

}  // namespace
}  // namespace lumora
