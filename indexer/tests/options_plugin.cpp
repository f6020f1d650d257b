// An options-page plug-in for the options sheet's tests. Built twice: with
// OPTIONS_PLUGIN_PAGES=2 it hands over the pages APluginPageA and
// APluginPageB and returns 1; with 0 it puts AZeroPage on the list and
// returns 0. Every page counts its deletion in the settings store
// ("PagesDeleted" under ROOT\Property Pages\Misc): the count can only grow
// while this library's code is still loaded.
#include "common/reg_helpers.h"
#include "platform/controls/property_sheet.h"

namespace {

const CString kMiscKey = CString(kProductRoot) + "\\Property Pages\\Misc";

class CountedPage : public lumora::PropertyPageModel {
 public:
  CountedPage(const char* name) : PropertyPageModel(300, name), name_(name) {}
  ~CountedPage() override {
    uint32_t deleted = 0;
    GetRegValue(kMiscKey, "PagesDeleted", &deleted);
    SetRegValue(kMiscKey, "PagesDeleted", deleted + 1);
  }
  const char* ClassName() const override { return name_; }

 private:
  const char* name_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int InitPropertyPage(
    lumora::PropertyPageList* pages) {
#if OPTIONS_PLUGIN_PAGES == 2
  pages->AddTail(new CountedPage("APluginPageA"));
  pages->AddTail(new CountedPage("APluginPageB"));
  return 1;
#else
  pages->AddTail(new CountedPage("AZeroPage"));
  return 0;
#endif
}
