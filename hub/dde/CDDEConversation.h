// CDDEConversation: one DDE conversation, server or client side, counted
// (a new one holds one reference; at 0 it leaves its object's list and the
// process's list and is deleted). Server conversations answer the browsers'
// verbs; client ones carry the object's requests and pokes.
#pragma once

#include <atomic>
#include <vector>

#include "hub/dde/conversation_owner.h"
#include "hub/dde/dde_args.h"
#include "platform/windows/dde.h"

class CDDEConversation {
 public:
  // A null handle makes a conversation that is already disconnected.
  CDDEConversation(ConversationOwner* owner, HCONV conv);
  CDDEConversation(const CDDEConversation&) = delete;
  CDDEConversation& operator=(const CDDEConversation&) = delete;
  virtual ~CDDEConversation();
  virtual void Serialize() {}

  virtual HDDEDATA Poke(HSZ topic, HSZ item, HDDEDATA data);
  virtual HDDEDATA Request(HSZ topic, HSZ item);
  // The transaction's data handle (the caller frees it); the item handle is
  // freed here. A DDE error is left on the owner.
  virtual HDDEDATA ClientRequest(HSZ item);
  virtual HDDEDATA ClientPoke(HSZ item);
  virtual HDDEDATA MakeReply(const char* format, const std::vector<DdeArg>& values);

  virtual HDDEDATA OnEndProgress(HSZ item);
  virtual HDDEDATA OnSetProgressRange(HSZ item);
  virtual HDDEDATA OnURLEcho(HSZ item);
  virtual HDDEDATA OnViewDocFile(HSZ item);
  virtual HDDEDATA OnWindowChange(HSZ item);
  virtual HDDEDATA OnAlert(HSZ item);
  virtual HDDEDATA OnBeginProgress(HSZ item);
  virtual HDDEDATA OnMakingProgress(HSZ item);
  virtual HDDEDATA OnOpenURL(HSZ item);
  virtual HDDEDATA OnQueryViewer(HSZ item);

  LONG AddRef() { return ++refs_; }
  LONG Release();
  // Ends the conversation once; `release` then drops a reference.
  void Disconnect(BOOL release);

  HCONV handle() const { return conv_; }
  ConversationOwner* owner() const { return owner_; }
  static CDDEConversation* Find(HCONV conv);

 private:
  HDDEDATA Transact(HSZ item, UINT type);

  BYTE disconnected_;
  HCONV conv_;
  ConversationOwner* owner_;
  std::atomic<LONG> refs_{1};
};
