// APropSheet: the indexer's options sheet, "Lumora Trovix Options". It
// holds the schedule page (APropIdx1), the documents-and-mail page
// (APropIdx2) and the pages of the options-page plug-ins listed under
// ROOT\Property Pages, and shows those that ROOT\Property Pages\Misc
// "TabOrder" names, in its order (";" or line feed between class names).
//
// Plug-ins. Each value of "Property Pages" is a bare library name, loaded
// from the install folder only; a value that holds a path, or names a
// library that does not load, is told with string 170 and skipped, as is a
// library without "InitPropertyPage". The sheet owns every page a plug-in
// hands over (a later page of the same class name replaces the earlier) and
// deletes them all before it frees the libraries, when it is destroyed.
//
// The sheet has no Apply button: its pages take effect on OK.
//
// While runs exist the sheet starts away from the two indexer pages and
// refuses a change to either with string 168. The page shown last is
// remembered for the next opening, within the process.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/context_help.h"
#include "indexer/brindo_strings.h"
#include "indexer/options_host.h"
#include "platform/kernel/shared_library.h"

namespace indexer {

class APropIdx1;
class APropIdx2;

inline constexpr unsigned kOptionsCaption = brindo::kStrOptions;
inline constexpr unsigned kStrIndexerPagesBusy = 168;
inline constexpr unsigned kStrPluginNotLoaded = 170;

class APropSheet : public CContextHelpPropertySheet {
 public:
  explicit APropSheet(OptionsHost& host);
  ~APropSheet() override;

  // The page index shown last, kept between openings.
  static int& LastActivePage();

  APropIdx1* schedule_page() const { return schedule_; }
  APropIdx2* documents_page() const { return documents_; }

 protected:
  bool OnTabChanging(int index) override;
  void OnDestroy() override;

 private:
  void LoadPlugins();
  bool IsIndexerPage(int index) const;

  OptionsHost& host_;
  // Declared before the pages so that the pages go first.
  std::vector<lumora::SharedLibrary> libraries_;
  std::map<std::string, std::unique_ptr<lumora::PropertyPageModel>> pages_;
  APropIdx1* schedule_ = nullptr;
  APropIdx2* documents_ = nullptr;
};

}  // namespace indexer
