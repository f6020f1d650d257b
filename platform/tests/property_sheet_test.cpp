#include "platform/controls/property_sheet.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

class CountingPage : public PropertyPageModel {
 public:
  explicit CountingPage(UINT id) : PropertyPageModel(id, "page") {}
  int inits = 0, oks = 0, cancels = 0, applies = 0;
  bool refuse_leave = false;

 protected:
  BOOL OnInitDialog() override {
    ++inits;
    return TRUE;
  }
  BOOL OnKillActive() override { return refuse_leave ? FALSE : TRUE; }
  BOOL OnApply() override {
    ++applies;
    return PropertyPageModel::OnApply();
  }
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
};

TEST(PropertySheetTest, PagesAreMadeWhenShownAndMayRefuseToBeLeft) {
  CountingPage general(1), schedule(2), agents(3);
  PropertySheetModel sheet("Options");
  sheet.AddPage(&general);
  sheet.AddPage(&schedule);
  sheet.AddPage(&agents);
  ScopedModalDriver driver([&](DialogModel& d) {
    auto& s = static_cast<PropertySheetModel&>(d);
    EXPECT_EQ(s.active_index(), 0);
    EXPECT_EQ(schedule.inits, 0);
    EXPECT_TRUE(s.SetActivePage(1));
    EXPECT_EQ(schedule.inits, 1);
    schedule.refuse_leave = true;
    EXPECT_FALSE(s.SetActivePage(0));
    EXPECT_FALSE(s.PressOK());
    EXPECT_EQ(s.active_index(), 1);
    schedule.refuse_leave = false;
    EXPECT_TRUE(s.Click(IDOK));
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(general.oks, 1);
  EXPECT_EQ(schedule.oks, 1);
  EXPECT_EQ(agents.inits, 0);  // never shown, never asked
  EXPECT_EQ(agents.oks, 0);
  EXPECT_EQ(general.applies + schedule.applies, 2);
}

// A page that keeps its field in a store of its own on OK, as the
// product's pages keep theirs in the settings.
class SavingPage : public PropertyPageModel {
 public:
  SavingPage(UINT id, std::string* store) : PropertyPageModel(id, "saving"), store_(store) {
    AddControl(100, "Edit");
  }

 protected:
  BOOL OnInitDialog() override {
    SetDlgItemText(100, *store_);
    return TRUE;
  }
  void OnOK() override { *store_ = GetDlgItemText(100); }

 private:
  std::string* store_;
};

// Apply saves what OK saves, without closing the sheet: a Cancel after it
// keeps what Apply saved. A sheet without Apply neither shows it nor
// applies on its command.
TEST(PropertySheetTest, ApplySavesAsOKDoesWithoutClosing) {
  for (bool with_apply : {true, false}) {
    SCOPED_TRACE(with_apply);
    std::string first = "one", second = "two";
    SavingPage a(1, &first), b(2, &second);
    PropertySheetModel sheet("Options");
    if (!with_apply) sheet.RemoveApplyButton();
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    ScopedModalDriver driver([&](DialogModel& d) {
      auto& s = static_cast<PropertySheetModel&>(d);
      EXPECT_EQ(s.IsControlVisible(kSheetApply), with_apply);
      ASSERT_TRUE(s.SetActivePage(1));
      a.SetDlgItemText(100, "one, changed");
      b.SetDlgItemText(100, "two, changed");
      b.SetModified();
      EXPECT_EQ(s.Click(kSheetApply), with_apply);
      EXPECT_EQ(s.PressApply(), with_apply);
      EXPECT_FALSE(s.ended());
      EXPECT_EQ(b.modified(), !with_apply);
      a.SetDlgItemText(100, "one, changed again");
      s.PressCancel();
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(first, with_apply ? "one, changed" : "one");
    EXPECT_EQ(second, with_apply ? "two, changed" : "two");
  }
}

TEST(PropertySheetTest, UndrivenSheetIsCancelledOnEveryPageMade) {
  CountingPage a(1), b(2);
  PropertySheetModel sheet("Options");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.SetStartPage(1);
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(a.inits, 0);
  EXPECT_EQ(b.cancels, 0);  // the default answer ends without pressing Cancel
  EXPECT_EQ(b.oks, 0);
  // A second run makes the pages again.
  ScopedModalDriver driver(
      [](DialogModel& d) { static_cast<PropertySheetModel&>(d).PressCancel(); });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(b.inits, 2);
  EXPECT_EQ(b.cancels, 1);
}

}  // namespace
}  // namespace lumora
