// The "File Types" dialog (1135) and the dialog that adds a type (1137).
// The check list (3019) shows one row per type name; a row holds every
// extension of that type, joined by ", ", and its check tells whether they
// are indexed. OK writes IndexedExtensions, "IndexAll" 0 and
// "ShowHiddenFiles"; Cancel writes nothing.
//
// A type's name comes from the shared MIME database (FileTypeName); no
// probe file is made and no icon is shown.
#pragma once

#include <string>
#include <vector>

#include "common/context_help.h"

namespace file_agent {

// The description of files with `extension` (no dot); " No Extension" for
// itself, and "<EXT> File" when the database does not know the extension.
std::string FileTypeName(const std::string& extension);

// The rows of the check list 3019, kept sorted by type name.
class CCheckExtBox {
 public:
  struct Row {
    std::string extensions;  // "HTM, HTML"
    std::string type_name;
  };

  // Adds the extension to the row of its type name, or a new row at its
  // sorted place; returns the row's index.
  int AddExtension(const std::string& extension);
  void Remove(int index);
  void Clear() { rows_.clear(); }
  // The extensions of a row, split at "," and trimmed.
  std::vector<std::string> Extensions(int index) const;
  bool HasExtension(const std::string& extension) const;

  const std::vector<Row>& rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
};

class COptionsDlg : public CContextHelpDialog {
 public:
  static constexpr UINT kDialog = 1135;
  static constexpr UINT kNewType = 3032;
  static constexpr UINT kRemove = 3033;
  static constexpr UINT kGroup = 3035;
  static constexpr UINT kSelectAll = 3037;
  static constexpr UINT kClearAll = 3038;
  static constexpr UINT kDefault = 3039;
  static constexpr UINT kList = 3019;
  static constexpr UINT kListLabel = 3048;
  static constexpr UINT kExtensionText = 3042;
  static constexpr UINT kShowHidden = 1000;
  static constexpr UINT kCancel = 3018;

  COptionsDlg();

  const CCheckExtBox& box() const { return box_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void OnOK() override;
  void OnCancel() override;
  const DWORD* GetHelpIDs() override;

 private:
  bool FileTypes();
  // Rebuilds the list control from the rows; checks stay with their rows.
  void Mirror(const std::vector<int>& checks);
  std::vector<int> Checks() const;
  void OnNewType();
  void OnRemove();
  void CheckAll(int check);
  void OnDefault();
  void OnSelchangeExtensionList();

  CCheckExtBox box_;
  std::vector<std::string> ext_to_remove_;
};

class CNewExt : public CContextHelpDialog {
 public:
  static constexpr UINT kDialog = 1137;
  static constexpr UINT kEdit = 3040;

  // `rows` are the File Types list's rows, checked for duplicates.
  explicit CNewExt(const CCheckExtBox& rows);
  // The extension taken on OK: upper case, without dot.
  const std::string& extension() const { return extension_; }

 protected:
  // Puts the focus on the extension's field.
  BOOL OnInitDialog() override;
  void OnOK() override;
  const DWORD* GetHelpIDs() override;

 private:
  const CCheckExtBox& rows_;
  std::string extension_;
};

}  // namespace file_agent
