// AFolderTree: the root of the search tree, and its persistent form.
//
// Tree archive (object references as platform/mfc/CArchive.h describes):
//   f64      version
//   then what AFolder::Serialize writes for the root: the class reference
//   "ALink" (new: FFFF 0100 0500 "ALink", number 1), the root's link fields,
//   the count of children and each child as an object reference.
//
// Save keeps the archive under a value of the product root's Dispatcher key:
// as REG_BINARY when it is under kMaxValueBytes, else in the file
// <BasePath>/other/ScopeTree.dat (written under a temporary name, synced and
// renamed into place) whose path the value holds as REG_SZ. Load reads
// either form into a new tree and replaces this tree's content only when
// the whole archive was read, so a failed load leaves the tree as it was.
#pragma once

#include <string>

#include "applib/AFolder.h"
#include "applib/export.h"

class TIVLIB_EXPORT AFolderTree : public AFolder {
 public:
  static const CRuntimeClass classAFolderTree;
  // Archives of this many bytes and more go to the file.
  static constexpr size_t kMaxValueBytes = 4096;
  // Largest archive Load accepts.
  static constexpr size_t kMaxArchiveBytes = 16 << 20;
  // The value name the programs use.
  static constexpr char kValueName[] = "TIVScopeTree";

  AFolderTree();
  AFolderTree(const CString& name, LINK_IDENT ident, double version = 0.0);
  // Reads a tree from a loading archive; a storing one throws
  // CArchiveException(writeOnly). Failures pass on, nothing kept.
  explicit AFolderTree(const CArchive& ar);

  const CRuntimeClass* GetRuntimeClass() const override { return &classAFolderTree; }

  double Version() const { return version_; }

  // 0 for null or a node that is neither a folder kind (0) nor a service
  // (1). A service replaces the selected one. The root ends selected.
  int NodeSelect(ALink* link);
  ALink* NodeSelect(uint32_t index);
  // The selected and active service, or null.
  ALink* FindSelected();
  // Selects the first active service when none is, recomputes the active
  // flags and renumbers the nodes.
  AFolderTree* AutoActivate();

  // 1 when the archive was stored (in the value, or in the file and the
  // value); 0 when the key cannot be opened or either write fails (a failed
  // file write is also shown as "Problem saving to <path>").
  int Save(const char* value_name);
  // 0 when the key or value is missing or the file form fails (shown as
  // "Problem with loading <path>"); 1 when the tree was read, or the value
  // is empty (tree unchanged). A broken archive in the value itself throws
  // the archive's exception. On any failure the tree is unchanged.
  int Load(const char* value_name);

  // <BasePath>/other/ScopeTree.dat.
  static std::string ScopeTreePath();

  friend TIVLIB_EXPORT CArchive& operator<<(CArchive& ar, AFolderTree& tree);
  friend TIVLIB_EXPORT CArchive& operator>>(CArchive& ar, AFolderTree& tree);

 private:
  AFolderTree* AutoIndex();
  // Parses a whole archive into a new tree; throws on any failure.
  static void ParseArchive(const std::string& bytes, AFolderTree& into);
  void Replace(AFolderTree& from);

  double version_ = 0.0;
};

// The tree archive: the version, then the root's AFolder Serialize. Loading
// destroys the tree's children first.
TIVLIB_EXPORT CArchive& operator<<(CArchive& ar, AFolderTree& tree);
TIVLIB_EXPORT CArchive& operator>>(CArchive& ar, AFolderTree& tree);
