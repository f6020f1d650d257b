// The message site that hosts a form showing or composing a message: the
// form reaches the session, store, folder and message through it, and its
// Reply and Forward (NewMessage) and Send (SubmitMessage) go through it.
// It offers new messages and submission only (GetSiteStatus).
//
// A submission is kept (the message's entry id before it was submitted)
// from the attempt until it is known to have gone: when the spooler's flush
// fails, GetLastError of RPC_E_SERVERFAULT aborts it in the store, so no
// half-submitted message stays in the outbox. The site holds the message
// until it has gone; a Send that failed gives it back to the form
// (IPersistMessage::SaveCompleted), so a later Send sends it.
//
// While any site lives, a form that the agent opened is still open
// (Live()). A site is used on the thread of the form it hosts.
#pragma once

#include <string>

#include "agents/mapi/agent/com_object.h"

namespace mapi_agent {

class CMyMessageSite final : public ComObject<IMAPIMessageSite, IID_IMAPIMessageSite> {
 public:
  // Sites alive in this process.
  static int Live();

  HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) override;
  HRESULT GetSession(IMAPISession** session) override;
  HRESULT GetStore(IMsgStore** store) override;
  HRESULT GetFolder(IMAPIFolder** folder) override;
  HRESULT GetMessage(IMessage** message) override;
  HRESULT GetFormManager(IMAPIFormMgr** manager) override;
  HRESULT NewMessage(ULONG compose_in_folder, IMAPIFolder* folder, IPersistMessage* persist,
                     IMessage** message, IMAPIMessageSite** site,
                     IMAPIViewContext** view_context) override;
  HRESULT CopyMessage(IMAPIFolder* folder) override { return E_NOTIMPL; }
  HRESULT MoveMessage(IMAPIFolder* folder, IMAPIViewContext* view_context,
                      const RECT* position) override {
    return E_NOTIMPL;
  }
  HRESULT DeleteMessage(IMAPIViewContext* view_context, const RECT* position) override {
    return E_NOTIMPL;
  }
  HRESULT SaveMessage() override { return E_NOTIMPL; }
  HRESULT SubmitMessage(ULONG flags) override;
  HRESULT GetSiteStatus(ULONG* status) override;

  // What the tests look at.
  const std::string& submitted_id() const { return submitted_id_; }
  bool submit_pending() const { return submit_pending_ != 0; }

 private:
  friend HRESULT MyCreateMessageSite(IMAPISession*, IMsgStore*, IMAPIFolder*, IMessage*,
                                     CMyMessageSite**);
  friend HRESULT MyCreateMessageSite(IMAPISession*, IMsgStore*, IMAPIFolder*, IMessage*, IUnknown*,
                                     CMyMessageSite**);
  CMyMessageSite(IMAPISession* session, IMsgStore* store, IMAPIFolder* folder, IMessage* message);
  ~CMyMessageSite() override;
  HRESULT OpenDefaultStore();
  HRESULT OpenComposeFolder();
  HRESULT FlushOutbound();

  IMAPISession* session_ = nullptr;
  IMsgStore* store_ = nullptr;
  IMsgStore* default_store_ = nullptr;
  IMAPIFolder* folder_ = nullptr;
  IMAPIFolder* compose_folder_ = nullptr;
  IMessage* message_ = nullptr;
  IPersistMessage* persist_message_ = nullptr;
  std::string submitted_id_;
  uint8_t submit_pending_ = 1;
};

// A site for a shown message; every given object (folder may be null) is
// referenced. 0, or 8 when the site cannot be made.
HRESULT MyCreateMessageSite(IMAPISession* session, IMsgStore* store, IMAPIFolder* folder,
                            IMessage* message, CMyMessageSite** site);
// A site for a composed message, which also keeps `persist` queried for
// IPersistMessage (the composing form's).
HRESULT MyCreateMessageSite(IMAPISession* session, IMsgStore* store, IMAPIFolder* folder,
                            IMessage* message, IUnknown* persist, CMyMessageSite** site);

}  // namespace mapi_agent
