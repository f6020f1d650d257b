#include "indexer/APropSheet.h"

#include "common/install_folder.h"
#include "common/messages.h"
#include "common/reg_helpers.h"
#include "indexer/APropIdx1.h"
#include "indexer/APropIdx2.h"
#include "platform/controls/message_box.h"

namespace indexer {
namespace {

const std::string kPagesKey = std::string(kProductRoot) + "\\Property Pages";
const std::string kMiscKey = kPagesKey + "\\Misc";

std::vector<std::string> SplitTabOrder(const std::string& text) {
  std::vector<std::string> names;
  std::string name;
  for (char c : text + ";") {
    if (c == ';' || c == '\n') {
      if (!name.empty() && name.back() == '\r') name.pop_back();
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += c;
    }
  }
  return names;
}

}  // namespace

int& APropSheet::LastActivePage() {
  static int last = 0;
  return last;
}

APropSheet::APropSheet(OptionsHost& host)
    : CContextHelpPropertySheet(brindo::IndexerString(brindo::kStrOptions)), host_(host) {
  // The pages take effect together, on OK.
  RemoveApplyButton();
  auto schedule = std::make_unique<APropIdx1>(host);
  auto documents = std::make_unique<APropIdx2>(host);
  schedule_ = schedule.get();
  documents_ = documents.get();
  pages_[schedule->ClassName()] = std::move(schedule);
  pages_[documents->ClassName()] = std::move(documents);
  LoadPlugins();

  CString order;
  if (!GetRegValue(kMiscKey.c_str(), "TabOrder", order)) order.Empty();
  for (const std::string& name : SplitTabOrder(order.str())) {
    auto it = pages_.find(name);
    if (it == pages_.end()) continue;
    bool added = false;
    for (size_t i = 0; i < page_count(); ++i) added = added || page(i) == it->second.get();
    if (!added) AddPage(it->second.get());
  }

  int start = LastActivePage();
  if (start < 0 || static_cast<size_t>(start) >= page_count()) start = 0;
  if (host_.RunsExist() && IsIndexerPage(start)) {
    start = 0;
    for (size_t i = 0; i < page_count(); ++i) {
      if (!IsIndexerPage(static_cast<int>(i))) {
        start = static_cast<int>(i);
        break;
      }
    }
  }
  SetStartPage(start);
}

APropSheet::~APropSheet() {
  // A plug-in's page runs the plug-in's code to its end.
  pages_.clear();
  libraries_.clear();
}

void APropSheet::LoadPlugins() {
  for (const CString& value : EnumValuesOfaKey(CString(kPagesKey))) {
    const std::string registered = value.str();
    const bool bare = registered.find_first_of("/\\") == std::string::npos;
    const std::string path = bare ? tiv_cmn::InstallLibraryPath(registered) : std::string();
    std::optional<lumora::SharedLibrary> library;
    if (!path.empty()) library = lumora::SharedLibrary::Open(path);
    if (!library) {
      const std::string text = InsertArgs(brindo::IndexerString(kStrPluginNotLoaded), {registered});
      MessageBox(host_.OptionsParent(), text.c_str(), tiv_cmn::kAppName,
                 MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    auto init = library->Function<InitPropertyPageProc>("InitPropertyPage");
    if (init == nullptr) continue;
    lumora::PropertyPageList list;
    if (init(&list) != 0) {
      for (auto& page : list.TakeAll()) {
        std::unique_ptr<lumora::PropertyPageModel>& entry = pages_[page->ClassName()];
        if (entry.get() == schedule_) schedule_ = nullptr;
        if (entry.get() == documents_) documents_ = nullptr;
        entry = std::move(page);
      }
    }
    // Pages a refusing plug-in left on the list go with it, while its
    // library is still loaded.
    list.TakeAll();
    libraries_.push_back(std::move(*library));
  }
}

bool APropSheet::IsIndexerPage(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= page_count()) return false;
  const lumora::PropertyPageModel* p = page(static_cast<size_t>(index));
  return p == schedule_ || p == documents_;
}

bool APropSheet::OnTabChanging(int index) {
  if (host_.RunsExist() && IsIndexerPage(index)) {
    MessageBox(hwnd(), brindo::IndexerString(kStrIndexerPagesBusy), tiv_cmn::kAppName,
               MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void APropSheet::OnDestroy() {
  if (active_index() >= 0) LastActivePage() = active_index();
  CContextHelpPropertySheet::OnDestroy();
}

}  // namespace indexer
