// The file agent's settings page (dialog 1141), the child window that the
// options sheet shows for the agent through slots 12 to 15. It edits one
// root key: "Path", "Partial" and the "Exclude" values, exactly what the
// walk (CFileList) reads.
//
// The tree is the file system as the walk sees it: the computer item
// (CFileList::ComputerName()) with CFileList::LogicalDrives() below it, plus
// the stored root when it lies outside them, and their folders; hidden ones
// (a leading dot) only with "ShowHiddenFiles". The list view (3045) mirrors
// the selected folder's entries: each line's text is the display name and
// its check the entry's ItemState.
//
// One stored root holds the choice, and the computer's name stands for
// LogicalDrives() alone: so the drives and a folder outside them are never
// included together. Including anything in one of them excludes the other
// (including the computer item includes the drives only), and the page
// always shows a choice that the walk reads exactly.
//
// States: 1 included, 2 excluded, 3 partly included, 4 fixed (the
// attachment folder while "Attachments" is 1; toggles never change it).
// A folder's state is kept in its tree item; its line in the parent's list
// reads it from there. Paths compare without regard to (ASCII) case.
//
// The tree control (3044) shows every folder read so far under its parent,
// so the folders above the selected one stay in view: a click on a name
// selects that folder (reading it when needed), a click on its check box
// toggles it. Names are shown in the system's code page, converted once
// from the file system's UTF-8; a parse name keeps the path's raw bytes,
// which is what is stored.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/context_help.h"
#include "platform/controls/tree_control.h"

namespace file_agent {

enum ItemStateValue { kIncluded = 1, kExcluded = 2, kPartial = 3, kFixed = 4 };

struct CTreeInfo;

// One entry of a folder's contents, shown in the list view.
struct CFileInfo {
  std::string parse_name;
  std::string display_name;
  int state = kIncluded;  // of files; a folder entry's state is its item's
  int list_index = -1;
  int icon_index = -1;
  bool folder = false;
  CTreeInfo* owner = nullptr;
  CTreeInfo* item = nullptr;  // a folder entry's tree item

  int State() const;
  // No effect on an entry in state 4.
  void SetState(int state);
};

// One folder of the tree.
struct CTreeInfo {
  std::string parse_name;
  std::string display_name;
  int state = kIncluded;
  CTreeInfo* parent = nullptr;
  HTREEITEM tree_item = 0;  // its item in the tree control
  std::vector<std::unique_ptr<CTreeInfo>> children;
  bool unread = true;
  bool expanded = false;
  bool user_set = false;  // the user set its state, through it or above
  bool computer = false;
  // Folders first, in the order of the tree, then files by display name.
  std::vector<CFileInfo> contents;

  CTreeInfo* Child(const std::string& parse_name) const;
};

// Items the tree never shows: the desktop's trash.
class AExcludeList {
 public:
  AExcludeList();
  bool Contains(const std::string& path) const;

 private:
  std::vector<std::string> paths_;
};

class CPropPage : public CContextHelpDialog {
 public:
  static constexpr UINT kDialog = 1141;
  static constexpr UINT kIntro = 3046;
  static constexpr UINT kTree = 3044;
  static constexpr UINT kList = 3045;
  static constexpr UINT kFileTypes = 3017;
  static constexpr UINT kTypesHint = 3047;

  explicit CPropPage(std::string root_key);
  ~CPropPage() override;

  // Slot 15: the first time fills the tree; later re-reads "Attachments".
  void Activate();
  // Slot 14 stores through this; only once the tree was filled. False when
  // a value could not be written (message 28).
  bool SaveRoot();

  int ItemState(const std::string& path, int parent_state) const;

  bool filled() const { return filled_; }
  CTreeInfo* Computer() const { return top_.empty() ? nullptr : top_.front().get(); }
  CTreeInfo* Selected() const { return selected_; }
  // The item of `path`, reading the folders on the way; null when absent.
  CTreeInfo* FindItem(const std::string& path);

  // What a person does.
  void Expand(CTreeInfo* item);
  void Select(CTreeInfo* item);
  void Toggle(CTreeInfo* item);
  void ToggleEntry(int index);
  void DoubleClickEntry(int index);
  void OnFileTypes();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  // A double click on a line of the list (NM_DBLCLK) opens its folder; a
  // click in the tree (NM_CLICK) selects or toggles the folder hit.
  LRESULT OnNotify(UINT id, const NMHDR& header) override;
  // Enter and Escape inside the embedded page close nothing.
  void OnOK() override {}
  void OnCancel() override {}
  // The tree, the list and the File Types button.
  const DWORD* GetHelpIDs() override;

 private:
  bool GetRoots();
  void GetDesktopFolder();
  void ReadFolder(CTreeInfo* folder);
  void ReadSettings();
  int NewState(const CTreeInfo* parent, const std::string& path) const;
  bool IsAttachmentFolder(const std::string& path) const;
  bool IndexableFile(const std::string& name) const;
  void SetSubtree(CTreeInfo* item, int state);
  bool IsDrive(const CTreeInfo* item) const;
  // After `changed` (an item or the folder of a changed file entry) was
  // toggled: when it now includes something, excludes the top-level items
  // that one stored root cannot hold beside it.
  void KeepStorable(CTreeInfo* changed);
  void Recompute(CTreeInfo* folder);
  void RefreshList();
  // Adds the tree items of `folder`'s children that have none yet.
  void InsertTreeItems(CTreeInfo* folder);
  // Gives every tree item its folder's state as its check image.
  void ShowStates(const CTreeInfo* folder);
  void ShowStates() { ShowStates(Computer()); }
  void OnTreeClick();
  void RereadFiles(CTreeInfo* folder);
  void CollectExclusions(const CTreeInfo* folder, std::vector<std::string>* out) const;
  CTreeInfo* FindLoaded(CTreeInfo* from, const std::string& path) const;
  CTreeInfo* FindByTreeItem(CTreeInfo* from, HTREEITEM item) const;

  const std::string root_key_;
  std::string path_;  // the stored "Path"
  uint32_t partial_ = 0;
  std::vector<std::string> exclusions_;
  uint32_t attachments_ = 0;
  std::string attachment_path_;
  uint32_t index_all_ = 0;
  bool show_hidden_ = false;
  std::set<std::string> extensions_;  // enabled, upper case
  std::string computer_;
  AExcludeList never_shown_;
  std::vector<std::unique_ptr<CTreeInfo>> top_;
  CTreeInfo* selected_ = nullptr;
  bool filled_ = false;
  bool roots_read_ = false;
};

}  // namespace file_agent
