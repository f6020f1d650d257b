// The file agent's settings page (see CPropPage.h).
#include "agents/file/CPropPage.h"

#include <algorithm>
#include <new>

#include "agents/file/CFileList.h"
#include "agents/file/COptionsDlg.h"
#include "agents/file/agent_log.h"
#include "agents/file/agent_registry.h"
#include "agents/file/browser_caches.h"
#include "agents/file/file_strings.h"
#include "platform/controls/controls.h"
#include "platform/controls/message_box.h"
#include "platform/cp1252.h"
#include "platform/files/dir_walk.h"
#include "platform/settings/registry.h"

namespace file_agent {
namespace {

// Message 24 about `path`.
std::string RootInaccessible(const std::string& path) {
  std::string text = FileString(kStrRootInaccessible);
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool Same(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// `inner` lies below `outer`.
bool Below(const std::string& inner, const std::string& outer) {
  const std::string prefix = outer == "/" ? outer : outer + "/";
  return inner.size() > prefix.size() && Upper(inner.substr(0, prefix.size())) == Upper(prefix);
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? dir + name : dir + "/" + name;
}

// A name from the file system as the windows show it.
std::string Shown(const std::string& name) { return lumora::Utf8ToCp1252(name); }

// The tree's check image of a folder state: 1 clear, 2 checked, 3 mixed.
UINT CheckImage(int state) {
  switch (state) {
    case kExcluded:
      return 1;
    case kPartial:
      return 3;
    default:
      return 2;  // included, or fixed (included and never toggled)
  }
}

void Box(HWND owner, const std::string& text) {
  MessageBox(owner, text.c_str(), FileString(kStrDisplayName), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

int CFileInfo::State() const { return item != nullptr ? item->state : state; }

void CFileInfo::SetState(int new_state) {
  if (State() == kFixed) return;
  if (item != nullptr) {
    item->state = new_state;
  } else {
    state = new_state;
  }
}

CTreeInfo* CTreeInfo::Child(const std::string& path) const {
  for (const auto& child : children) {
    if (Same(child->parse_name, path)) return child.get();
  }
  return nullptr;
}

AExcludeList::AExcludeList() {
  if (!HomeFolder().empty()) paths_.push_back(HomeFolder() + "/.local/share/Trash");
}

bool AExcludeList::Contains(const std::string& path) const {
  for (const std::string& p : paths_) {
    if (Same(p, path)) return true;
  }
  return false;
}

CPropPage::CPropPage(std::string root_key)
    : CContextHelpDialog(kDialog),
      root_key_(std::move(root_key)),
      computer_(CFileList::ComputerName()) {
  AddControl(kIntro, "Static", FileString(kStrPageIntro));
  AddControl(kTree, "SysTreeView32");
  AddControl(kList, "SysListView32");
  AddControl(kFileTypes, "Button", FileString(kStrFileTypesButton));
  AddControl(kTypesHint, "Static", FileString(kStrFileTypesHint));
}

CPropPage::~CPropPage() = default;

const DWORD* CPropPage::GetHelpIDs() {
  static constexpr DWORD kHelpIds[] = {kTree, 1522, kList, 1523, kFileTypes, 1524, 0, 0};
  return kHelpIds;
}

void CPropPage::ReadSettings() {
  index_all_ = ReadDword(kFileAgentKey, "IndexAll", 0);
  show_hidden_ = ShowHiddenFiles();
  extensions_.clear();
  for (const NamedValue& value : ListValues(kIndexedExtensionsKey)) {
    if (value.Dword() == 1) extensions_.insert(Upper(value.name));
  }
}

BOOL CPropPage::OnInitDialog() {
  ReadSettings();
  roots_read_ = GetRoots();
  if (!roots_read_) Box(hwnd(), FileString(kStrNotStarted));
  return TRUE;
}

bool CPropPage::GetRoots() {
  if (root_key_.empty()) {
    FA_LOG("GetRoots(): Empty registry key! Cannot find roots.");
    return false;
  }
  attachments_ = ReadDword(kFileAgentKey, "Attachments", 0);
  attachment_path_ = Trimmed(ReadString(kFileAgentKey, "EudAttachPath"));
  // Linux paths keep their case; every comparison ignores it.
  path_ = Trimmed(ReadString(root_key_, "Path"));
  partial_ = ReadDword(root_key_, "Partial", 0);
  exclusions_.clear();
  if (partial_ == 1) {
    for (const CString& x : EnumValuesOfaKey(CString(root_key_ + "\\Exclude"))) {
      if (!x.str().empty()) exclusions_.push_back(Trimmed(x.str()));
    }
  }
  return true;
}

int CPropPage::ItemState(const std::string& p, int d) const {
  const std::string& r = path_;
  const bool r_is_computer = !r.empty() && Same(r, computer_);
  if (Same(p, r) || Same(p, r + "/")) return partial_ == 1 ? kPartial : kIncluded;
  if (r.empty()) return kExcluded;
  if (partial_ == 1) {
    for (const std::string& x : exclusions_) {
      if (Same(p, x) || Same(p, x + "/")) return kExcluded;
      if (Below(x, p) && (p.size() > r.size() || r_is_computer)) return kPartial;
      if (Below(p, x)) return kExcluded;
    }
  }
  if (!r_is_computer) return Below(p, r) ? kIncluded : kExcluded;
  return d == kPartial ? kIncluded : d;
}

bool CPropPage::IsAttachmentFolder(const std::string& path) const {
  return attachments_ == 1 && !attachment_path_.empty() && Same(path, attachment_path_);
}

int CPropPage::NewState(const CTreeInfo* parent, const std::string& path) const {
  if (IsAttachmentFolder(path)) return kFixed;
  if (parent == nullptr) return ItemState(path, kPartial);
  const int parent_state = parent->state == kFixed ? kIncluded : parent->state;
  if (parent->user_set) return parent_state;
  return ItemState(path, parent_state);
}

bool CPropPage::IndexableFile(const std::string& name) const {
  if (index_all_ == 1) return true;
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? kNoExtension : name.substr(dot + 1);
  return extensions_.count(Upper(ext)) != 0;
}

void CPropPage::ReadFolder(CTreeInfo* folder) {
  if (!folder->unread) return;
  folder->unread = false;
  std::vector<std::pair<std::string, std::string>> folders;  // parse, display
  std::vector<std::pair<std::string, std::string>> files;
  if (folder->computer) {
    for (const std::string& drive : CFileList::LogicalDrives()) {
      folders.push_back({drive, Shown(drive)});
    }
    // The stored root, when it lies outside every drive.
    if (!path_.empty() && !Same(path_, computer_)) {
      bool inside = false;
      for (const auto& f : folders) inside |= Same(path_, f.first) || Below(path_, f.first);
      const auto status = lumora::StatFile(path_);
      if (!inside && status && status->kind == lumora::EntryKind::kDirectory) {
        folders.push_back({path_, Shown(path_)});
      }
    }
  } else {
    std::vector<lumora::DirEntry> entries;
    if (lumora::ListDirectory(folder->parse_name, &entries) != 0) return;
    for (const lumora::DirEntry& e : entries) {
      if (!show_hidden_ && IsHiddenName(e.name)) continue;
      const std::string path = Join(folder->parse_name, e.name);
      if (never_shown_.Contains(path)) continue;
      if (e.kind == lumora::EntryKind::kDirectory) {
        folders.push_back({path, Shown(e.name)});
      } else if (e.kind == lumora::EntryKind::kFile && IndexableFile(e.name)) {
        files.push_back({path, Shown(e.name)});
      }
    }
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
  }
  for (const auto& f : folders) {
    auto child = std::make_unique<CTreeInfo>();
    child->parse_name = f.first;
    child->display_name = f.second;
    child->parent = folder;
    child->state = NewState(folder, f.first);
    folder->children.push_back(std::move(child));
  }
  folder->contents.clear();
  for (const auto& child : folder->children) {
    CFileInfo entry;
    entry.parse_name = child->parse_name;
    entry.display_name = child->display_name;
    entry.folder = true;
    entry.owner = folder;
    entry.item = child.get();
    folder->contents.push_back(entry);
  }
  for (const auto& f : files) {
    CFileInfo entry;
    entry.parse_name = f.first;
    entry.display_name = f.second;
    entry.state = NewState(folder, f.first);
    entry.owner = folder;
    folder->contents.push_back(entry);
  }
  InsertTreeItems(folder);
}

void CPropPage::InsertTreeItems(CTreeInfo* folder) {
  if (folder->tree_item == 0) return;
  const HWND tree = GetDlgItem(kTree);
  for (const auto& child : folder->children) {
    if (child->tree_item != 0) continue;
    TVINSERTSTRUCT insert;
    insert.hParent = folder->tree_item;
    insert.item.mask = TVIF_TEXT | TVIF_STATE;
    insert.item.pszText = child->display_name;
    insert.item.state = INDEXTOSTATEIMAGEMASK(CheckImage(child->state));
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    child->tree_item = lumora::TreeInsertItem(tree, insert);
  }
}

void CPropPage::ShowStates(const CTreeInfo* folder) {
  if (folder == nullptr) return;
  if (folder->tree_item != 0) {
    TVITEM item;
    item.mask = TVIF_STATE;
    item.hItem = folder->tree_item;
    item.state = INDEXTOSTATEIMAGEMASK(CheckImage(folder->state));
    item.stateMask = TVIS_STATEIMAGEMASK;
    lumora::TreeSetItem(GetDlgItem(kTree), item);
  }
  for (const auto& child : folder->children) ShowStates(child.get());
}

CTreeInfo* CPropPage::FindByTreeItem(CTreeInfo* from, HTREEITEM item) const {
  if (from == nullptr || item == 0) return nullptr;
  if (from->tree_item == item) return from;
  for (const auto& child : from->children) {
    if (CTreeInfo* found = FindByTreeItem(child.get(), item)) return found;
  }
  return nullptr;
}

CTreeInfo* CPropPage::FindItem(const std::string& wanted) {
  CTreeInfo* computer = Computer();
  if (computer == nullptr) return nullptr;
  const std::string path = Trimmed(wanted);
  if (Same(path, computer_)) return computer;
  CTreeInfo* at = computer;
  for (;;) {
    ReadFolder(at);
    CTreeInfo* next = nullptr;
    for (const auto& child : at->children) {
      if (Same(child->parse_name, path)) return child.get();
      if (Below(path, child->parse_name)) next = child.get();
    }
    if (next == nullptr) return nullptr;
    at = next;
  }
}

CTreeInfo* CPropPage::FindLoaded(CTreeInfo* from, const std::string& path) const {
  if (from == nullptr) return nullptr;
  if (Same(from->parse_name, path)) return from;
  for (const auto& child : from->children) {
    if (CTreeInfo* found = FindLoaded(child.get(), path)) return found;
  }
  return nullptr;
}

void CPropPage::GetDesktopFolder() {
  const HWND tree = GetDlgItem(kTree);
  lumora::TreeDeleteAllItems(tree);
  top_.clear();
  selected_ = nullptr;
  auto computer = std::make_unique<CTreeInfo>();
  computer->parse_name = computer_;
  computer->display_name = Shown(computer_);
  computer->computer = true;
  computer->state = NewState(nullptr, computer_);
  TVINSERTSTRUCT insert;
  insert.item.mask = TVIF_TEXT | TVIF_STATE;
  insert.item.pszText = computer->display_name;
  insert.item.state = INDEXTOSTATEIMAGEMASK(CheckImage(computer->state));
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  computer->tree_item = lumora::TreeInsertItem(tree, insert);
  top_.push_back(std::move(computer));
  if (!path_.empty()) {
    CTreeInfo* item = FindItem(path_);
    if (item == nullptr) {
      Box(hwnd(), RootInaccessible(path_));
      lumora::TreeDeleteAllItems(tree);
      top_.clear();
      return;  // the page edits nothing
    }
    for (const std::string& x : exclusions_) {
      const size_t slash = x.rfind('/');
      if (slash != std::string::npos && slash > 0) FindItem(x.substr(0, slash));
    }
    for (CTreeInfo* up = item->parent; up != nullptr; up = up->parent) {
      if (up->state != kFixed) up->state = kPartial;
    }
  }
  ShowStates();
  CTreeInfo* first = Computer();
  ReadFolder(first);
  first->expanded = true;
  Select(first);
  filled_ = true;
}

void CPropPage::Activate() {
  if (!filled_ && top_.empty() && roots_read_) {
    try {
      GetDesktopFolder();
    } catch (const std::bad_alloc&) {
      Box(hwnd(), FileString(kStrTreeIncorrect));
    }
    return;
  }
  if (!filled_) return;
  attachments_ = ReadDword(kFileAgentKey, "Attachments", 0);
  CTreeInfo* item = attachment_path_.empty() ? nullptr : FindLoaded(Computer(), attachment_path_);
  if (item == nullptr) return;
  if (attachments_ == 1) {
    item->state = kFixed;
  } else {
    item->state =
        item->parent != nullptr && item->parent->state == kExcluded ? kExcluded : kIncluded;
    // A folder read already shows what its entries hold (an ancestor of the
    // stored root stays partly included).
    Recompute(item);
  }
  ShowStates();
  if (item->parent == selected_) RefreshList();
}

void CPropPage::Expand(CTreeInfo* item) {
  if (item == nullptr) return;
  if (item->unread) {
    ReadFolder(item);
  } else if (item->state == kIncluded || item->state == kExcluded) {
    for (const auto& child : item->children) {
      if (child->state != kFixed) child->state = item->state;
    }
  }
  item->expanded = true;
  lumora::TreeExpand(GetDlgItem(kTree), item->tree_item, TVE_EXPAND);
  ShowStates(item);
}

void CPropPage::Select(CTreeInfo* item) {
  if (item == nullptr) return;
  ReadFolder(item);
  selected_ = item;
  const HWND tree = GetDlgItem(kTree);
  // The folders above stay open, so the way back up is in view.
  for (CTreeInfo* up = item->parent; up != nullptr; up = up->parent) {
    up->expanded = true;
    lumora::TreeExpand(tree, up->tree_item, TVE_EXPAND);
  }
  lumora::TreeSelectItem(tree, item->tree_item);
  RefreshList();
}

void CPropPage::RefreshList() {
  ResetItems(kList);
  if (selected_ == nullptr) return;
  for (CFileInfo& entry : selected_->contents) {
    entry.list_index = AddItem(kList, entry.display_name);
    if (entry.list_index < 0) {
      Box(hwnd(), FileString(kStrTreeIncorrect));
      return;
    }
    SetItemCheck(kList, entry.list_index, entry.State());
  }
}

void CPropPage::SetSubtree(CTreeInfo* item, int state) {
  if (item->state != kFixed) item->state = state;
  item->user_set = true;
  for (CFileInfo& entry : item->contents) {
    if (entry.item == nullptr) entry.SetState(state);
  }
  for (const auto& child : item->children) SetSubtree(child.get(), state);
}

void CPropPage::Recompute(CTreeInfo* folder) {
  for (; folder != nullptr; folder = folder->parent) {
    bool any_in = false, any_out = false;
    for (const CFileInfo& entry : folder->contents) {
      const int s = entry.State();
      // The attachment folder is walked: it counts as included.
      any_in |= s == kIncluded || s == kPartial || s == kFixed;
      any_out |= s == kExcluded || s == kPartial;
    }
    if (!any_in && !any_out) continue;
    if (folder->state == kFixed) continue;
    folder->state = any_in && any_out ? kPartial : any_in ? kIncluded : kExcluded;
  }
}

bool CPropPage::IsDrive(const CTreeInfo* item) const {
  for (const std::string& drive : CFileList::LogicalDrives()) {
    if (Same(item->parse_name, Trimmed(drive))) return true;
  }
  return false;
}

void CPropPage::KeepStorable(CTreeInfo* changed) {
  CTreeInfo* computer = Computer();
  if (computer == nullptr || changed == nullptr) return;
  CTreeInfo* top = changed;  // the top-level item at or above it
  while (top->parent != nullptr && top->parent != computer) top = top->parent;
  if (top->state == kExcluded) return;
  const bool drives = top == computer || IsDrive(top);
  bool excluded_any = false;
  for (const auto& child : computer->children) {
    if (child.get() == top || child->state == kExcluded) continue;
    if (drives && IsDrive(child.get())) continue;
    SetSubtree(child.get(), kExcluded);
    excluded_any = true;
  }
  if (excluded_any) Recompute(computer);
}

void CPropPage::Toggle(CTreeInfo* item) {
  if (item == nullptr || item->state == kFixed) return;
  SetSubtree(item, item->state == kExcluded ? kIncluded : kExcluded);
  Recompute(item->parent);
  KeepStorable(item);
  ShowStates();
  RefreshList();
}

void CPropPage::ToggleEntry(int index) {
  if (selected_ == nullptr || index < 0 || static_cast<size_t>(index) >= selected_->contents.size())
    return;
  CFileInfo& entry = selected_->contents[index];
  if (entry.item != nullptr) {
    Toggle(entry.item);
    return;
  }
  if (entry.state == kFixed) return;
  entry.state = entry.state == kExcluded ? kIncluded : kExcluded;
  Recompute(entry.owner);
  if (entry.state == kIncluded) KeepStorable(entry.owner);
  ShowStates();
  RefreshList();
}

void CPropPage::DoubleClickEntry(int index) {
  if (selected_ == nullptr || index < 0 || static_cast<size_t>(index) >= selected_->contents.size())
    return;
  CFileInfo& entry = selected_->contents[index];
  if (entry.item == nullptr) return;
  if (entry.State() == kFixed) {
    Box(hwnd(), FileString(kStrNotSupported));
    return;
  }
  CTreeInfo* item = entry.item;
  Expand(item);
  Select(item);
}

void CPropPage::RereadFiles(CTreeInfo* folder) {
  if (folder == nullptr || folder->unread || folder->computer) return;
  std::vector<CFileInfo> kept;
  for (const CFileInfo& entry : folder->contents) {
    if (entry.item != nullptr) kept.push_back(entry);
  }
  std::vector<lumora::DirEntry> entries;
  lumora::ListDirectory(folder->parse_name, &entries);
  std::vector<CFileInfo> files;
  for (const lumora::DirEntry& e : entries) {
    if (e.kind != lumora::EntryKind::kFile || !IndexableFile(e.name)) continue;
    if (!show_hidden_ && IsHiddenName(e.name)) continue;
    CFileInfo entry;
    entry.parse_name = Join(folder->parse_name, e.name);
    entry.display_name = Shown(e.name);
    entry.owner = folder;
    entry.state = NewState(folder, entry.parse_name);
    for (const CFileInfo& old : folder->contents) {
      if (old.item == nullptr && old.parse_name == entry.parse_name) entry.state = old.state;
    }
    files.push_back(entry);
  }
  kept.insert(kept.end(), files.begin(), files.end());
  folder->contents = std::move(kept);
}

void CPropPage::OnFileTypes() {
  COptionsDlg types;
  if (types.DoModal(hwnd()) != IDOK) return;
  ReadSettings();
  RereadFiles(selected_);
  RefreshList();
}

BOOL CPropPage::OnCommand(WPARAM wparam, LPARAM lparam) {
  if (LOWORD(wparam) == kFileTypes && HIWORD(wparam) == 0) {
    OnFileTypes();
    return TRUE;
  }
  if (LOWORD(wparam) == kList && HIWORD(wparam) == CLBN_CHKCHANGE) {
    ToggleEntry(Selection(kList));
    return TRUE;
  }
  return DialogModel::OnCommand(wparam, lparam);
}

LRESULT CPropPage::OnNotify(UINT id, const NMHDR& header) {
  if (id == kList && header.code == NM_DBLCLK) DoubleClickEntry(Selection(kList));
  if (id == kTree && header.code == NM_CLICK) OnTreeClick();
  return 0;
}

void CPropPage::OnTreeClick() {
  TVHITTESTINFO hit;
  lumora::TreeHitTest(GetDlgItem(kTree), &hit);
  CTreeInfo* item = FindByTreeItem(Computer(), hit.hItem);
  if (item == nullptr) return;
  if (hit.flags & TVHT_ONITEMSTATEICON) {
    Toggle(item);
    return;
  }
  // A name: its folder is opened, read when needed, and listed.
  item->expanded = true;
  lumora::TreeExpand(GetDlgItem(kTree), item->tree_item, TVE_EXPAND);
  Select(item);
}

void CPropPage::CollectExclusions(const CTreeInfo* folder, std::vector<std::string>* out) const {
  for (const CFileInfo& entry : folder->contents) {
    if (entry.item == nullptr) {
      if (entry.state == kExcluded) out->push_back(entry.parse_name);
    } else if (entry.item->state == kExcluded) {
      out->push_back(entry.parse_name);  // its whole subtree
    } else {
      CollectExclusions(entry.item, out);
    }
  }
}

bool CPropPage::SaveRoot() {
  if (!filled_ || root_key_.empty()) return true;
  // The root: going down while a folder has exactly one child in state 1
  // or 3, that child is partly included and the folder includes no file of
  // its own; a folder whose own files are included is the root itself, so
  // that they stay in the walk.
  const CTreeInfo* root = nullptr;
  for (const CTreeInfo* at = Computer(); at != nullptr;) {
    std::vector<const CTreeInfo*> chosen;
    for (const auto& child : at->children) {
      if (child->state == kIncluded || child->state == kPartial) chosen.push_back(child.get());
    }
    bool own_files = false;
    for (const CFileInfo& entry : at->contents) {
      own_files |= entry.item == nullptr && entry.state != kExcluded;
    }
    if (chosen.empty() && !own_files) {
      root = at == Computer() ? nullptr : at;
      break;
    }
    if (chosen.size() != 1 || own_files) {
      root = at;
      break;
    }
    if (chosen[0]->state == kPartial) {
      at = chosen[0];
      continue;
    }
    root = chosen[0];
    break;
  }
  std::vector<std::string> excluded;
  if (root != nullptr) CollectExclusions(root, &excluded);
  bool ok = SetRegValue(root_key_.c_str(), "Path",
                        CString(root != nullptr ? root->parse_name : std::string())) == 1;
  ok &= SetRegValue(root_key_.c_str(), "Partial", excluded.empty() ? 0u : 1u) == 1;
  const std::string exclude_key = root_key_ + "\\Exclude";
  for (const NamedValue& value : ListValues(exclude_key)) {
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, exclude_key.c_str(), 0, 0x2001F, &key) == ERROR_SUCCESS) {
      RegDeleteValue(key, value.name.c_str());
      RegCloseKey(key);
    }
  }
  // Linux has no drive letters: no absent drives follow.
  for (size_t i = 0; ok && i < excluded.size(); ++i) {
    ok = SetRegValue(exclude_key.c_str(), std::to_string(i).c_str(), CString(excluded[i])) == 1;
  }
  if (!ok) Box(hwnd(), FileString(kStrChangesNotSaved));
  return ok;
}

}  // namespace file_agent
