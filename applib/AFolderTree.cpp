#include "applib/AFolderTree.h"

#include <vector>

#include "applib/ASearchService.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"

namespace {

CObject* CreateTree() { return new AFolderTree(); }

// Every node class, for archives that load a tree.
std::vector<const CRuntimeClass*> TreeClasses() {
  return {&ALink::classALink,
          &ALinkSelect::classALinkSelect,
          &ALinkDocument::classALinkDocument,
          &ALinkInternal::classALinkInternal,
          &ALinkExternal::classALinkExternal,
          &AFolder::classAFolder,
          &AFolderTree::classAFolderTree,
          &ASearchService::classASearchService};
}

}  // namespace

const CRuntimeClass AFolderTree::classAFolderTree = {"AFolderTree", kLinkSchema, &CreateTree,
                                                     &AFolder::classAFolder};

AFolderTree::AFolderTree() { LINKSelect(1); }

AFolderTree::AFolderTree(const CString& name, LINK_IDENT ident, double version)
    : AFolder(name, ident), version_(version) {
  LINKSelect(1);
}

AFolderTree::AFolderTree(const CArchive& ar) {
  LINKSelect(1);
  if (ar.IsStoring()) throw CArchiveException(CArchiveException::writeOnly);
  // Children read before a failure go with the AFolder base.
  const_cast<CArchive&>(ar) >> *this;
}

int AFolderTree::NodeSelect(ALink* link) {
  if (link == nullptr) return 0;
  const int kind = link->LINKType();
  if (kind == 0) {
    SelectLink(link, 1);
  } else if (kind == 1) {
    if (ALink* selected = FindSelected()) SelectLink(selected, 0);
    SelectLink(link, 1);
  } else {
    return 0;
  }
  LINKSelect(1);
  return 1;
}

ALink* AFolderTree::NodeSelect(uint32_t index) {
  ALink* link = FindIndex(index);
  return NodeSelect(link) ? link : nullptr;
}

ALink* AFolderTree::FindSelected() { return FirstThat(&AXLink::IsLinkSelected, nullptr); }

AFolderTree* AFolderTree::AutoActivate() {
  if (FindSelected() == nullptr) {
    if (ALink* first = FirstThat(&AXLink::IsActiveSelect, nullptr)) SelectLink(first, 1);
  }
  Activate();
  return AutoIndex();
}

AFolderTree* AFolderTree::AutoIndex() {
  uint32_t counter = 0;
  ForEach(&AXLink::SetIndex, &counter);
  return this;
}

CArchive& operator<<(CArchive& ar, AFolderTree& tree) {
  ar << tree.version_;
  tree.SerializeFolder(ar);
  return ar;
}

CArchive& operator>>(CArchive& ar, AFolderTree& tree) {
  ar.SetKnownClasses(TreeClasses());
  ar >> tree.version_;
  tree.Flush(1);
  tree.SerializeFolder(ar);
  return ar;
}

void AFolderTree::ParseArchive(const std::string& bytes, AFolderTree& into) {
  CMemFile file(bytes);
  CArchive ar(&file, CArchive::load);
  ar >> into;
  // Bytes after the tree mean the archive is not what we wrote.
  BYTE extra;
  if (ar.Read(&extra, 1) != 0) throw CArchiveException(CArchiveException::badIndex);
}

void AFolderTree::Replace(AFolderTree& from) {
  Flush(1);
  version_ = from.version_;
  TakeOver(from);
}
