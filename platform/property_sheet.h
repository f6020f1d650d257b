// Property sheets as headless models: a sheet is a dialog whose pages are
// child dialogs, made when first shown. Changing pages asks the current
// page (OnKillActive) and the new one (OnSetActive); OK asks the current
// page, then runs OnApply on every page that was made and, when all agree,
// OnOK on each; Apply does the same without OnOK; Cancel runs OnCancel on
// them. DoModal behaves as DialogModel's (a driver,
// then the default answer, IDCANCEL unless set otherwise).
#pragma once

#include <vector>

#include "platform/dialog.h"
#include "platform/export.h"

namespace lumora {

class PLATFORM_EXPORT PropertyPageModel : public DialogModel {
 public:
  using DialogModel::DialogModel;

  // TRUE: the page may be shown / left / its changes were applied.
  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return TRUE; }
  virtual BOOL OnApply() {
    modified_ = false;
    return TRUE;
  }
  // A page does not end the sheet.
  void OnOK() override {}
  void OnCancel() override {}

  void SetModified(bool modified = true) { modified_ = modified; }
  bool modified() const { return modified_; }

  // For the sheet: run the handlers as the sheet's buttons do.
  void RunOK() { OnOK(); }
  void RunCancel() { OnCancel(); }

 private:
  bool modified_ = false;
};

class PLATFORM_EXPORT PropertySheetModel : public DialogModel {
 public:
  explicit PropertySheetModel(std::string title) : DialogModel(0, std::move(title)) {}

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

  // The sheet's buttons; false when the current page refused.
  bool PressOK();
  void PressCancel();
  bool PressApply();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { PressOK(); }
  void OnCancel() override { PressCancel(); }

 private:
  bool MakePage(PropertyPageModel* page);

  std::vector<PropertyPageModel*> pages_;
  int active_ = -1;
  int start_ = 0;
};

}  // namespace lumora
