// The walk of one profile: a tree of enumeration nodes, session → stores →
// folders (depth first, subfolders before the folder's own contents) →
// messages → attachments, each node yielding ObjectIdentity records.
//
// Every table is read one row at a time and a node fetches at most one
// item ahead (IsDone), so nothing larger than one row is held. A node
// holds its MAPI objects only while it is current. A find is used by one
// thread at a time; nothing here is locked.
#pragma once

#include <memory>
#include <string>

#include "agents/mapi/agent/object_identity.h"
#include "agents/mapi/mapi_interfaces.h"

namespace mapi_agent {

using Item = std::unique_ptr<ObjectIdentity>;

class CEnumNode {
 public:
  CEnumNode(std::string name, std::string profile)
      : name_(std::move(name)), profile_(std::move(profile)) {}
  virtual ~CEnumNode() = default;
  CEnumNode(const CEnumNode&) = delete;
  CEnumNode& operator=(const CEnumNode&) = delete;

  virtual HRESULT Reset() { return E_NOTIMPL; }
  // 0 with the next item; 18 when the node has no more; E_INVALIDARG for a
  // null item; other errors as they come.
  virtual HRESULT GetNext(Item* item) = 0;
  // Fetches one item ahead when none is pending; true when that failed or
  // gave nothing.
  bool IsDone();
  const std::string& name() const { return name_; }

 protected:
  // Hands out the pending item; false when there is none.
  bool TakePending(Item* item);

  std::string name_;
  std::string profile_;
  Item pending_;
};

// A folder's subfolders, then its contents. A subfolder that does not
// open is skipped; its siblings are still walked.
class CFolderNode : public CEnumNode {
 public:
  CFolderNode(MapiRef<IMAPIFolder> folder, std::string name, std::string profile);
  HRESULT GetNext(Item* item) override;

 protected:
  CFolderNode(std::string name, std::string profile)
      : CEnumNode(std::move(name), std::move(profile)) {}
  // Opens the hierarchy table of folder_; a failure leaves none.
  void StartSubfolders();

  MapiRef<IMAPIFolder> folder_;

 private:
  HRESULT LoadNextSubfolder();

  MapiRef<IMAPITable> hierarchy_;
  std::unique_ptr<CFolderNode> subfolder_;
  std::unique_ptr<CEnumNode> contents_;
  bool contents_made_ = false;
};

// One opened store: the folder tree under its top folder.
class CStoreNode final : public CFolderNode {
 public:
  CStoreNode(IMsgStore* store, std::string name, std::string profile);

 private:
  MapiRef<IMsgStore> store_;
};

// The stores of one profile's session, one at a time.
class CSessionNode final : public CEnumNode {
 public:
  // Takes its own reference to `session`.
  CSessionNode(IMAPISession* session, bool ipps, bool is_public, std::string profile);
  HRESULT Reset() override;
  HRESULT GetNext(Item* item) override;

 private:
  HRESULT LoadNextStore();

  MapiRef<IMAPISession> session_;
  MapiRef<IMAPITable> stores_;
  std::unique_ptr<CStoreNode> store_;
  bool ipps_;
  bool public_;
};

// PR_MDB_PROVIDER of `store` is the public-folder store's; an unreadable
// provider counts as public.
bool IsPublicStore(IMsgStore* store);

}  // namespace mapi_agent
