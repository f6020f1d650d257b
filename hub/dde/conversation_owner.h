// ConversationOwner: what a DDE conversation (CDDEConversation) calls back
// on the object it belongs to (CDDEObject). The object makes conversations
// and they reach it only through this face, so neither stands on the other.
// DDE thread only.
#pragma once

#include <string>

#include "platform/windows/dde.h"

class CDDEConversation;

class ConversationOwner {
 public:
  // A conversation joins its owner's list when made, leaves it when deleted.
  virtual void AddConversation(CDDEConversation* c) = 0;
  virtual void RemoveConversation(CDDEConversation* c) = 0;
  // The last DDE error of a transaction.
  virtual void set_last_error(UINT e) = 0;
  // Whether item arguments are written in hex.
  virtual bool HexItems() const = 0;
  // Hands an echoed URL on.
  virtual void DeliverURLEcho(const std::string& url, const std::string& mime_type) = 0;

 protected:
  ~ConversationOwner() = default;
};
