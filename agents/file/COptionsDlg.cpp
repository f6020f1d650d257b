// The File Types dialog and the new-type dialog (see COptionsDlg.h).
#include "agents/file/COptionsDlg.h"

#include <algorithm>
#include <cctype>

#include "agents/file/CFileList.h"
#include "agents/file/agent_log.h"
#include "agents/file/agent_registry.h"
#include "agents/file/file_strings.h"
#include "platform/controls/controls.h"
#include "platform/controls/message_box.h"
#include "platform/settings/registry.h"
#include "platform/shell/system_image_list.h"
#include "platform/text_case.h"

namespace file_agent {
namespace {

// Help topics of the dialog's controls.
constexpr DWORD kHelpNewType = 1508, kHelpRemove = 1509, kHelpSelectAll = 1510,
                kHelpClearAll = 1511, kHelpDefault = 1531, kHelpList = 1512, kHelpListLabel = 1532,
                kHelpShowHidden = 1533;

// The types checked by "&Default".
constexpr const char* kDefaultTypes[] = {"C",   "CPP", "H",   "MAK", "HTM", "HTML", "TXT", "WRI",
                                         "ODB", "DOC", "PPT", "CMD", "INI", "BAT",  "LWP", "RTF",
                                         "WK3", "WK4", "WK1", "WKS", "XLS", "CSV",  "XLB", "PRZ",
                                         "PRE", "PRS", "WPD", "WB1", "WB2", "WB3",  "WQ1"};

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool IsDefault(const std::string& extension) {
  for (const char* d : kDefaultTypes) {
    if (extension == d) return true;
  }
  return false;
}

}  // namespace

std::string FileTypeName(const std::string& extension) {
  if (extension == kNoExtension) return kNoExtension;
  std::string description = lumora::FileTypeDescription("file." + lumora::AsciiLower(extension));
  if (description.empty()) description = Upper(extension) + " File";
  return description;
}

int CCheckExtBox::AddExtension(const std::string& extension) {
  const std::string type_name = FileTypeName(extension);
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].type_name == type_name) {
      rows_[i].extensions += ", " + extension;
      return static_cast<int>(i);
    }
  }
  const auto at = std::upper_bound(
      rows_.begin(), rows_.end(), type_name,
      [](const std::string& name, const Row& row) { return name < row.type_name; });
  const auto placed = rows_.insert(at, Row{extension, type_name});
  return static_cast<int>(placed - rows_.begin());
}

void CCheckExtBox::Remove(int index) {
  if (index >= 0 && static_cast<size_t>(index) < rows_.size()) rows_.erase(rows_.begin() + index);
}

std::vector<std::string> CCheckExtBox::Extensions(int index) const {
  std::vector<std::string> out;
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return out;
  const std::string& text = rows_[index].extensions;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string piece = Trim(text.substr(start, comma - start));
    if (!piece.empty()) out.push_back(piece);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

bool CCheckExtBox::HasExtension(const std::string& extension) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    for (const std::string& e : Extensions(static_cast<int>(i))) {
      if (Upper(e) == Upper(extension)) return true;
    }
  }
  return false;
}

COptionsDlg::COptionsDlg() : CContextHelpDialog(kDialog, 0, FileString(kStrFileTypesTitle)) {
  AddControl(kGroup, "Button", FileString(kStrFileTypes + 0), BS_GROUPBOX);
  AddControl(kListLabel, "Static", FileString(kStrFileTypesInstruction));
  AddControl(kList, kCheckListClass);
  AddControl(kNewType, "Button", FileString(kStrFileTypes + 1));
  AddControl(kRemove, "Button", FileString(kStrFileTypes + 2));
  AddControl(kSelectAll, "Button", FileString(kStrFileTypes + 3));
  AddControl(kClearAll, "Button", FileString(kStrFileTypes + 4));
  AddControl(kDefault, "Button", FileString(kStrFileTypes + 5));
  AddControl(kExtensionText, "Static");
  AddControl(kShowHidden, "Button", FileString(kStrFileTypes + 6), BS_AUTOCHECKBOX);
  AddControl(IDOK, "Button", FileString(kStrFileTypes + 7), BS_DEFPUSHBUTTON);
  AddControl(kCancel, "Button", FileString(kStrFileTypes + 8));
}

const DWORD* COptionsDlg::GetHelpIDs() {
  // Control, then its help topic.
  // clang-format off
  static const DWORD kIds[] = {
      kNewType,    kHelpNewType,
      kRemove,     kHelpRemove,
      kSelectAll,  kHelpSelectAll,
      kClearAll,   kHelpClearAll,
      kDefault,    kHelpDefault,
      kList,       kHelpList,
      kListLabel,  kHelpListLabel,
      kShowHidden, kHelpShowHidden,
      0,           0};
  // clang-format on
  return kIds;
}

std::vector<int> COptionsDlg::Checks() const {
  std::vector<int> checks;
  for (size_t i = 0; i < box_.rows().size(); ++i) {
    checks.push_back(ItemCheck(kList, static_cast<INT>(i)) != 0 ? 1 : 0);
  }
  return checks;
}

void COptionsDlg::Mirror(const std::vector<int>& checks) {
  ResetItems(kList);
  for (size_t i = 0; i < box_.rows().size(); ++i) {
    const INT line = AddItem(kList, box_.rows()[i].type_name);
    SetItemCheck(kList, line, i < checks.size() ? checks[i] : 0);
  }
}

bool COptionsDlg::FileTypes() {
  const std::vector<NamedValue> values = ListValues(kIndexedExtensionsKey);
  std::vector<int> checks;
  for (const NamedValue& value : values) {
    if (value.name.empty()) {
      FA_LOG("options.cpp line 118: An empty file type string was found!Unexpected, but handled.");
      break;
    }
    if (value.type != REG_DWORD) return false;
    const size_t rows = box_.rows().size();
    const int row = box_.AddExtension(value.name);
    if (box_.rows().size() > rows) checks.insert(checks.begin() + row, 0);
    if (value.Dword() == 1) checks[row] = 1;
  }
  Mirror(checks);
  return true;
}

BOOL COptionsDlg::OnInitDialog() {
  CContextHelpDialog::OnInitDialog();
  box_.Clear();
  if (!FileTypes()) {
    MessageBox(hwnd(), FileString(kStrNotStarted), FileString(kStrDisplayName),
               MB_OK | MB_ICONEXCLAMATION);
  }
  ext_to_remove_.clear();
  CheckDlgButton(kShowHidden, ShowHiddenFiles() ? 1 : 0);
  if (!box_.rows().empty()) SetSelection(kList, 0);
  OnSelchangeExtensionList();
  return TRUE;
}

BOOL COptionsDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  const WORD code = HIWORD(wparam);
  if (id == kList) {
    if (code == LBN_SELCHANGE) OnSelchangeExtensionList();
    return TRUE;
  }
  if (code != 0) return CContextHelpDialog::OnCommand(wparam, lparam);
  switch (id) {
    case kNewType:
      OnNewType();
      return TRUE;
    case kRemove:
      OnRemove();
      return TRUE;
    case kSelectAll:
      CheckAll(1);
      return TRUE;
    case kClearAll:
      CheckAll(0);
      return TRUE;
    case kDefault:
      OnDefault();
      return TRUE;
    case kCancel:
      OnCancel();
      return TRUE;
    default:
      return CContextHelpDialog::OnCommand(wparam, lparam);
  }
}

void COptionsDlg::OnSelchangeExtensionList() {
  const INT row = Selection(kList);
  std::string text = FileString(kStrExtensionLabel);
  if (row >= 0 && static_cast<size_t>(row) < box_.rows().size())
    text += box_.rows()[row].extensions;
  if (text.size() > 255) text.resize(255);
  SetDlgItemText(kExtensionText, text);
}

void COptionsDlg::OnNewType() {
  CNewExt dialog(box_);
  if (dialog.DoModal(hwnd()) != IDOK) return;
  std::vector<int> checks = Checks();
  const size_t rows = box_.rows().size();
  const int row = box_.AddExtension(dialog.extension());
  if (box_.rows().size() > rows) checks.insert(checks.begin() + row, 0);
  checks[row] = 1;
  Mirror(checks);
  SetSelection(kList, row);
  OnSelchangeExtensionList();
}

void COptionsDlg::OnRemove() {
  const INT row = Selection(kList);
  if (row < 0 || static_cast<size_t>(row) >= box_.rows().size()) {
    MessageBox(hwnd(), FileString(kStrNothingSelected), FileString(kStrDisplayName), MB_OK);
    return;
  }
  if (MessageBox(hwnd(), FileString(kStrRemoveQuestion), FileString(kStrRemoveCaption),
                 MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  for (const std::string& e : box_.Extensions(row)) ext_to_remove_.push_back(e);
  std::vector<int> checks = Checks();
  checks.erase(checks.begin() + row);
  box_.Remove(row);
  Mirror(checks);
  if (!box_.rows().empty()) {
    SetSelection(kList, std::min<INT>(row, static_cast<INT>(box_.rows().size()) - 1));
  }
  OnSelchangeExtensionList();
}

void COptionsDlg::CheckAll(int check) {
  for (size_t i = 0; i < box_.rows().size(); ++i) SetItemCheck(kList, static_cast<INT>(i), check);
}

// A row is a default type when any of its extensions is one: a row that
// groups two extensions of one type name ("HTM, HTML") is checked too.
void COptionsDlg::OnDefault() {
  for (size_t i = 0; i < box_.rows().size(); ++i) {
    int check = 0;
    for (const std::string& e : box_.Extensions(static_cast<int>(i))) {
      if (IsDefault(e)) check = 1;
    }
    SetItemCheck(kList, static_cast<INT>(i), check);
  }
}

void COptionsDlg::OnOK() {
  if (SetRegValue(kFileAgentKey.c_str(), "IndexAll", 0u) != 1) {
    FA_LOG("File agent - Setting IndexAll failed.");
  }
  SetRegValue(kFileAgentKey.c_str(), kShowHiddenFilesValue,
              IsDlgButtonChecked(kShowHidden) == 1 ? 1u : 0u);
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kIndexedExtensionsKey.c_str(), 0, 0x2001F, &key) ==
      ERROR_SUCCESS) {
    for (const std::string& e : ext_to_remove_) {
      if (RegDeleteValue(key, e.c_str()) != ERROR_SUCCESS) {
        FA_LOG("Couldn't delete fileType: %s", e.c_str());
      }
    }
    RegCloseKey(key);
  }
  const std::vector<int> checks = Checks();
  for (size_t i = 0; i < box_.rows().size(); ++i) {
    const std::vector<std::string> extensions = box_.Extensions(static_cast<int>(i));
    for (const std::string& e : extensions) {
      if (SetRegValue(kIndexedExtensionsKey.c_str(), e.c_str(), checks[i] == 1 ? 1u : 0u) != 1) {
        if (extensions.size() > 1) {
          FA_LOG("Setting %s dup extension in Registry Failed.", e.c_str());
        } else {
          FA_LOG("Setting %s extension in Registry Failed.", e.c_str());
        }
      }
    }
  }
  ResetItems(kList);
  box_.Clear();
  EndDialog(IDOK);
}

void COptionsDlg::OnCancel() {
  ext_to_remove_.clear();
  ResetItems(kList);
  box_.Clear();
  EndDialog(IDCANCEL);
}

CNewExt::CNewExt(const CCheckExtBox& rows)
    : CContextHelpDialog(kDialog, 0, FileString(kStrNewTypeTitle)), rows_(rows) {
  AddControl(3041, "Static", FileString(kStrFileTypes + 9));
  AddControl(kEdit, "Edit");
  AddControl(3043, "Static", FileString(kStrFileTypes + 10));
  AddControl(IDOK, "Button", FileString(kStrFileTypes + 7), BS_DEFPUSHBUTTON);
  AddControl(IDCANCEL, "Button", FileString(kStrFileTypes + 8));
}

BOOL CNewExt::OnInitDialog() {
  CContextHelpDialog::OnInitDialog();
  SetFocus(GetDlgItem(kEdit));
  return FALSE;  // the focus is set
}

const DWORD* CNewExt::GetHelpIDs() {
  static const DWORD kIds[] = {0, 0};
  return kIds;
}

// The extension is what follows the last ".", as the walk takes it.
void CNewExt::OnOK() {
  std::string text = Upper(Trim(GetDlgItemText(kEdit)));
  const size_t dot = text.rfind('.');
  if (dot != std::string::npos) text = text.substr(dot + 1);
  const char* problem = nullptr;
  if (rows_.HasExtension(text)) {
    problem = FileString(kStrAlreadySpecified);
  } else if (text.empty()) {
    problem = FileString(kStrNoExtension);
  } else if (text.find_first_of("*?") != std::string::npos) {
    problem = FileString(kStrWildcards);
  }
  if (problem != nullptr) {
    MessageBox(hwnd(), problem, FileString(kStrNote), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  extension_ = text;
  EndDialog(IDOK);
}

}  // namespace file_agent
