// AFolder: a node of the search tree that holds other nodes. The folder owns
// its children: destroying or flushing it destroys every child through its
// virtual destructor (a child folder then destroys its own subtree).
//
// Traversals run in pre-order: the folder itself, then each child in list
// order, a child folder before its own children. A tree is acyclic and every
// node has one owner: Add refuses a link that is already in this subtree or
// that holds this folder.
#pragma once

#include "applib/AIDoubleListImp.h"
#include "applib/ALink.h"
#include "applib/export.h"

class TIVLIB_EXPORT AFolder : public ALink {
 public:
  static const CRuntimeClass classAFolder;

  using Test = int (*)(ALink* link, void* context);

  AFolder() = default;
  AFolder(const CString& name, LINK_IDENT ident) : ALink(name, ident) {}
  ~AFolder() override;
  AFolder(const AFolder&) = delete;
  AFolder& operator=(const AFolder&) = delete;

  const CRuntimeClass* GetRuntimeClass() const override { return &classAFolder; }
  // Class reference "ALink", the ALink fields, the count of children, then
  // each child as an object reference. Loading appends the children read;
  // a reference to an object read before (a cycle or a second owner) is
  // refused as badIndex.
  void Serialize(CArchive& ar) override;

  // 0 for null; with allowDuplicate 0, also when a node of this subtree has
  // the link's name. Takes ownership on success (1).
  int Add(ALink* link, int allowDuplicate);
  // Removes a direct child, destroying it when destroy is non-zero.
  int Detach(ALink* link, int destroy);
  AFolder* Flush(int destroy);

  int GetCount() const { return static_cast<int>(children_.GetCount()); }
  int IsEmpty() const { return children_.IsEmpty() ? 1 : 0; }

  void ForEach(Test fn, void* context);
  ALink* FirstThat(Test test, void* context);
  // Backwards: children last to first (each folder's children backwards,
  // the folder itself last), this folder last.
  ALink* LastThat(Test test, void* context);
  // Index 0 and identifier 0 give null.
  ALink* FindIndex(uint32_t index);
  ALink* FindIdent(LINK_IDENT ident);
  // Exact, case-sensitive; an empty name gives null.
  ALink* FindName(const CString& name);
  // The folder of this subtree of which link is a direct child.
  AFolder* FindParent(ALink* link);

  const AIDoubleListImp<ALink>& Children() const { return children_; }

 protected:
  // Marks link and every folder on the path from here down to it.
  int SelectLink(ALink* link, int select);
  // Recomputes the active flags bottom-up.
  AFolder* Activate();
  void SerializeFolder(CArchive& ar);
  // Takes over every child of `from` (appended in order) and its link fields.
  void TakeOver(AFolder& from);

 private:
  bool Contains(const ALink* link);

  AIDoubleListImp<ALink> children_;
};
