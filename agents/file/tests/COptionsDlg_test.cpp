#include "agents/file/COptionsDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "agents/file/agent_registry.h"
#include "agents/file/tests/fixture.h"
#include "platform/controls/message_box.h"
#include "platform/windows/window.h"

namespace file_agent {
namespace {

std::map<std::string, uint32_t> Stored() {
  std::map<std::string, uint32_t> out;
  for (const NamedValue& v : ListValues(kIndexedExtensionsKey)) out[v.name] = v.Dword();
  return out;
}

class COptionsDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [ext, on] : std::vector<std::pair<const char*, uint32_t>>{
             {"HTM", 1}, {"TXT", 0}, {"HTML", 0}, {"ZZQ", 1}, {"C", 2}}) {
      SetRegValue(kIndexedExtensionsKey.c_str(), ext, on);
    }
    SetRegValue(kFileAgentKey.c_str(), "IndexAll", 1u);
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) { boxes_.push_back(r); });
  }
  void TearDown() override { lumora::SetMessageBoxSink(nullptr); }

  // Runs the dialog; `act` drives it, `new_type` the new-type dialogs.
  INT Run(std::function<void(COptionsDlg&)> act,
          std::function<void(lumora::DialogModel&)> new_type = {}) {
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (d.template_id() == COptionsDlg::kDialog) act(static_cast<COptionsDlg&>(d));
      if (d.template_id() == CNewExt::kDialog && new_type) new_type(d);
    });
    COptionsDlg dialog;
    return dialog.DoModal();
  }
  static std::vector<std::string> Rows(COptionsDlg& d) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < d.box().rows().size(); ++i) {
      rows.push_back(d.box().rows()[i].extensions +
                     (d.ItemCheck(COptionsDlg::kList, INT(i)) ? "+" : "-"));
    }
    return rows;
  }
  static INT RowOf(COptionsDlg& d, const std::string& extensions) {
    for (size_t i = 0; i < d.box().rows().size(); ++i) {
      if (d.box().rows()[i].extensions == extensions) return INT(i);
    }
    return -1;
  }

  std::vector<lumora::MessageBoxRecord> boxes_;
};

TEST_F(COptionsDlgTest, RowsGroupByTypeNameAndButtonsCheckThem) {
  EXPECT_EQ(FileTypeName("HTM"), FileTypeName("HTML"));
  EXPECT_EQ(FileTypeName(" No Extension"), " No Extension");
  EXPECT_EQ(FileTypeName("ZZQ"), "ZZQ File");
  static const struct {
    const char* what;
    UINT button;  // 0: as opened
    std::vector<std::string> checked;
  } kCases[] = {
      {"as stored (2 is unchecked)", 0, {"HTM, HTML", "ZZQ"}},
      {"Select All", COptionsDlg::kSelectAll, {"C", "HTM, HTML", "TXT", "ZZQ"}},
      {"Clear All", COptionsDlg::kClearAll, {}},
      {"Default, the two-extension row too", COptionsDlg::kDefault, {"C", "HTM, HTML", "TXT"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> checked;
    Run([&](COptionsDlg& d) {
      if (c.button != 0) {
        ASSERT_TRUE(d.Click(c.button));
      }
      for (size_t i = 0; i < d.box().rows().size(); ++i) {
        if (d.ItemCheck(COptionsDlg::kList, INT(i)))
          checked.push_back(d.box().rows()[i].extensions);
      }
      std::sort(checked.begin(), checked.end());
      EXPECT_EQ(lumora::DescribeWindow(d.hwnd())->text, "File Types");
      EXPECT_EQ(d.Items(COptionsDlg::kList).size(), 4u);
      EXPECT_EQ(d.GetDlgItemText(COptionsDlg::kExtensionText).substr(0, 14), "Extension:    ");
    });
    EXPECT_EQ(checked, c.checked);
  }
  // Cancel (the default answer) wrote nothing.
  EXPECT_EQ(Stored(), (std::map<std::string, uint32_t>{
                          {"HTM", 1}, {"TXT", 0}, {"HTML", 0}, {"ZZQ", 1}, {"C", 2}}));
  EXPECT_EQ(ReadDword(kFileAgentKey, "IndexAll", 9), 1u);
}

TEST_F(COptionsDlgTest, NewTypeTakesTheTextAfterTheLastDot) {
  static const struct {
    const char* typed;
    const char* taken;    // "" : refused
    const char* message;  // the box shown, or ""
  } kCases[] = {
      {".doc", "DOC", ""},
      {" archive.tar.gz ", "GZ", ""},
      {"*", "", "A file extension may not contain '*' or '?' characters."},
      {"a?", "", "A file extension may not contain '*' or '?' characters."},
      {"", "", "You must enter a file extension."},
      {"html", "", "The file extension entered is already specified."},
      {".Htm", "", "The file extension entered is already specified."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    boxes_.clear();
    bool added = false;
    Run(
        [&](COptionsDlg& d) {
          const size_t before = d.box().rows().size();
          d.Click(COptionsDlg::kNewType);
          added = d.box().HasExtension(c.taken) && d.box().rows().size() > before;
          if (added) {
            EXPECT_EQ(d.ItemCheck(COptionsDlg::kList, d.Selection(COptionsDlg::kList)), 1);
          }
        },
        [&](lumora::DialogModel& n) {
          // The dialog opens titled, the person's typing going to the field.
          EXPECT_EQ(lumora::DescribeWindow(n.hwnd())->text, "Add New File Type to Index");
          EXPECT_EQ(GetFocus(), n.GetDlgItem(CNewExt::kEdit));
          n.SetDlgItemText(CNewExt::kEdit, c.typed);
          n.Click(IDOK);
          EXPECT_EQ(n.ended(), std::string(c.taken) != "");
        });
    EXPECT_EQ(added, std::string(c.taken) != "");
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, c.message);
      EXPECT_EQ(boxes_[0].caption, "Note");
    }
  }
}

TEST_F(COptionsDlgTest, OkWritesEveryRowRemovalsIndexAllAndHiddenFiles) {
  ASSERT_EQ(IDOK, Run([&](COptionsDlg& d) {
              EXPECT_EQ(d.Click(COptionsDlg::kRemove), true);  // the first row is selected
              ASSERT_TRUE(d.SetSelection(COptionsDlg::kList, RowOf(d, "HTM, HTML")));
              ASSERT_TRUE(d.Click(COptionsDlg::kRemove));  // Yes, the default answer
              EXPECT_EQ(RowOf(d, "HTM, HTML"), -1);
              d.SetItemCheck(COptionsDlg::kList, RowOf(d, "TXT"), 1);
              d.CheckDlgButton(COptionsDlg::kShowHidden, 1);
              d.Click(IDOK);
            }));
  EXPECT_EQ(Stored(), (std::map<std::string, uint32_t>{{"TXT", 1}, {"ZZQ", 1}}));
  EXPECT_EQ(ReadDword(kFileAgentKey, "IndexAll", 9), 0u);
  EXPECT_EQ(ReadDword(kFileAgentKey, "ShowHiddenFiles", 9), 1u);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].caption, "Remove File Type");
  EXPECT_EQ(boxes_[1].type, MB_YESNO | MB_ICONQUESTION);
  // Nothing selected: message 3.
  boxes_.clear();
  Run([&](COptionsDlg& d) {
    d.SetSelection(COptionsDlg::kList, -1);
    d.Click(COptionsDlg::kRemove);
  });
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Nothing was selected to be deleted");
}

}  // namespace
}  // namespace file_agent
