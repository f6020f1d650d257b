// The MAPI agent's worker: opens an identity's message or attachment
// through its profile's session and gives its text, document time and
// attributes. Sessions, opened stores and folder paths are kept for the
// worker's life; any thread may call it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "agents/mapi/agent/CSessionList.h"
#include "agents/mapi/agent/object_identity.h"
#include "agents/mapi/agent/store_settings.h"
#include "agents/mapi/mapi_interfaces.h"

class CCustomExtension;

namespace mapi_agent {

// (name, value) pairs in the order they were added.
using AttributeList = std::vector<std::pair<std::string, std::string>>;

class CFindObjectHandle {
 public:
  explicit CFindObjectHandle(CCustomExtension* host) : host_(host) {}
  CFindObjectHandle(const CFindObjectHandle&) = delete;
  CFindObjectHandle& operator=(const CFindObjectHandle&) = delete;
  ~CFindObjectHandle() { LogOff(); }

  // 0 with the text (maybe empty), or an error with *text unset. An
  // attachment's converter is chosen by its full extension, read from the
  // attachment now; a converted attachment gets a stream of its own.
  HRESULT GetMessageStream(const ObjectIdentity& identity, IStream** text);
  HRESULT GetObjectAttributes(const ObjectIdentity& identity, AttributeList* set);
  // Seconds since 1970 (UTC), clamped to 32 bits; MAPI_E_NOT_FOUND with 0
  // when the message has no time. The message is opened with `flags` added
  // (kMapiHeaderOnly; kMapiTimesOnly where only whether a time can be read
  // matters, which may give its file's time for its delivery time).
  HRESULT GetMessageDate(const ObjectIdentity& identity, uint32_t* time,
                         ULONG flags = kMapiHeaderOnly);
  // `flags` are added to OpenEntry's (kMapiHeaderOnly).
  HRESULT GetMessageInterface(IMAPISession* session, const std::string& entry_id,
                              IMessage** message, ULONG flags = 0);
  HRESULT GetAttachmentInterface(IMAPISession* session, const std::string& entry_id,
                                 const std::string& record_key, IAttach** attach);
  HRESULT OpenAllMessageStores(IMAPISession* session);
  HRESULT GetPathName(const ObjectIdentity& identity, std::string* path);
  HRESULT GetSession(const std::string& profile, IMAPISession** session);

  void ReleaseOpenedStores();
  // True once OpenAllMessageStores ran and until the stores are released.
  bool HasOpenedStores();
  // Logs the sessions off and drops what they opened; a later call logs on
  // again.
  void LogOff();

  StoreSettings* registry = nullptr;  // set by the registry object (CMAPIRegistry)

 private:
  struct Keyed {
    std::string entry_id;
    MapiRef<IMsgStore> store;  // openedStores
    std::string path;          // pathCache
  };

  HRESULT GetStream(const ObjectIdentity& identity, IStream** raw);
  HRESULT GetBodyStream(IMessage* message, IStream** text);
  HRESULT GetAttachmentStream(IMAPISession* session, const ObjectIdentity& identity,
                              IStream** text);
  void Convert(IStream** text, const std::string& extension, IAttach* attach, bool embedded);
  HRESULT OpenObject(IMAPISession* session, const ObjectIdentity& identity, IMAPIProp** object);
  HRESULT ReadMessageAttributes(IMessage* message, AttributeList* set);
  HRESULT ReadAttachmentAttributes(IMAPISession* session, const ObjectIdentity& identity,
                                   AttributeList* set);
  HRESULT BuildFolderPath(IMAPISession* session, IMAPIFolder* folder, std::string* path);
  bool CachedPath(IMAPISession* session, const std::string& folder_id, std::string* path);
  void CachePath(const std::string& folder_id, const std::string& path);
  HRESULT StoreName(IMAPISession* session, const std::string& store_id, std::string* name);

  CCustomExtension* host_;
  std::mutex mu_;
  std::shared_ptr<CSessionList> sessions_;  // guarded by mu_
  std::vector<Keyed> stores_;               // guarded by mu_, newest first
  bool stores_made_ = false;                // guarded by mu_
  std::vector<Keyed> paths_;                // guarded by mu_, newest first
  // The attachment numbers by record key of the message an attachment was
  // last opened from, while the message keeps its time and size: a crawl
  // opens each attachment of a message in turn, and must not read its whole
  // attachment table for each.
  struct AttachmentNumbers {
    std::string entry_id;
    std::string stamp;
    std::map<std::string, ULONG> by_key;
  };
  AttachmentNumbers numbers_;  // guarded by mu_
};

}  // namespace mapi_agent
