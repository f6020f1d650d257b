// Property sheets as headless models: a sheet is a dialog whose pages are
// child dialogs, made when first shown. Every page has a class name, as a
// run-time class would give it, by which hosts know it. The sheet's tabs
// are the pages: a person picks one with PressTab, which the sheet may
// refuse before the pages are asked. The sheet's window holds a tab control
// (kSheetTabControl, one item per page title, the active page selected)
// and the OK, Cancel and Apply buttons (a sheet may go without Apply); a
// person's pick on the tab control (TCN_SELCHANGE) is PressTab, and Apply
// (kSheetApply, BN_CLICKED) is PressApply. Changing pages asks the current
// page (OnKillActive) and the new one (OnSetActive); OK asks the current
// page, then runs OnApply on every page that was made, in order, until one
// refuses, and closes the sheet when none did; Apply does the same without
// closing it; Cancel runs OnCancel on them. A page's OnApply runs its OK
// step (OnOK), so what a page saves on OK it saves on Apply too. DoModal
// behaves as DialogModel's (a driver, then the default answer, IDCANCEL
// unless set otherwise).
#pragma once

#include <memory>
#include <vector>

#include "platform/controls/dialog.h"
#include "platform/export.h"

namespace lumora {

constexpr UINT kSheetTabControl = 0x3020;
constexpr UINT kSheetApply = 0x3021;

class PLATFORM_EXPORT PropertyPageModel : public DialogModel {
 public:
  using DialogModel::DialogModel;

  // The page's class name; every page class gives its own.
  virtual const char* ClassName() const { return "CPropertyPage"; }

  // TRUE: the page may be shown / left / its changes were applied.
  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return TRUE; }
  // The sheet's OK or Apply: the page's OK step, which saves its values.
  virtual BOOL OnApply() {
    OnOK();
    modified_ = false;
    return TRUE;
  }
  // A page does not end the sheet.
  void OnOK() override {}
  void OnCancel() override {}

  void SetModified(bool modified = true) { modified_ = modified; }
  bool modified() const { return modified_; }

  // For the sheet: run the handler as the sheet's Cancel does.
  void RunCancel() { OnCancel(); }

 private:
  bool modified_ = false;
};

class PLATFORM_EXPORT PropertySheetModel : public DialogModel {
 public:
  explicit PropertySheetModel(std::string title);

  // The sheet does not own its pages; they must outlive it.
  void AddPage(PropertyPageModel* page) { pages_.push_back(page); }
  size_t page_count() const { return pages_.size(); }
  PropertyPageModel* page(size_t index) const { return pages_.at(index); }
  // The page shown, or -1 before DoModal.
  int active_index() const { return active_; }
  // The page shown first (before DoModal).
  void SetStartPage(int index) { start_ = index; }

  // Shows page `index`; false when the current page refuses to be left,
  // the new one to be shown, or there is no such page.
  bool SetActivePage(int index);

  // A person picks the tab of page `index`: false when OnTabChanging or a
  // page refused.
  bool PressTab(int index);

  // The sheet's buttons; false when the current page refused, or, for
  // Apply, when the sheet has no Apply button.
  bool PressOK();
  void PressCancel();
  bool PressApply();

  // The sheet shows no Apply button; called before DoModal.
  void RemoveApplyButton() { apply_button_ = false; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { PressOK(); }
  void OnCancel() override { PressCancel(); }
  // Asked before a person's change to page `index`; false refuses it.
  virtual bool OnTabChanging(int index) { return true; }
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  bool MakePage(PropertyPageModel* page);
  // The tab control shows the pages' titles and the active page.
  void SyncTabs();
  // OnKillActive of the current page, then OnApply of every page made.
  bool ApplyPages();

  std::vector<PropertyPageModel*> pages_;
  int active_ = -1;
  int start_ = 0;
  bool apply_button_ = true;
};

// The list that an options-page plug-in's entry point appends new pages to.
// Whoever holds the list owns the pages on it; a host that takes them must
// delete them while the plug-in's library is still loaded.
class PropertyPageList {
 public:
  void AddTail(PropertyPageModel* page) { pages_.emplace_back(page); }
  size_t GetCount() const { return pages_.size(); }
  std::vector<std::unique_ptr<PropertyPageModel>> TakeAll() { return std::move(pages_); }

 private:
  std::vector<std::unique_ptr<PropertyPageModel>> pages_;
};

}  // namespace lumora

// An options-page plug-in's entry point, exported as "InitPropertyPage":
// appends its pages and returns non-zero, or returns 0 (its pages, if any,
// stay with the list). No exception leaves it.
extern "C" {
using InitPropertyPageProc = int (*)(lumora::PropertyPageList* pages);
}
