// A message being composed in a store: it starts with the user's address
// as its sender and a Message-ID of its own, its other properties are set
// by the form (SetProps), and SaveChanges writes it, as RFC 822 bytes
// (rfc822_writer.h), into the store's "Drafts" under one unique name that
// later saves replace. SubmitMessage saves it when it never was and moves
// it to the store's "Outbox", where the spooler (spooler.h) finds it.
// Submitted, it takes no changes and no second submission while it is out
// of Drafts; once an abort (IMsgStore::AbortSubmit) has put it back there,
// it is a draft again, to be changed, saved and submitted anew.
//
// Used on the thread of the form that composes it.
#pragma once

#include <memory>
#include <string>

#include "agents/mapi/mapi_objects.h"
#include "agents/mapi/profiles.h"

namespace mapi {

class DraftMessage final : public PropObject<IMessage> {
 public:
  explicit DraftMessage(std::shared_ptr<const StoreConfig> store);

  HRESULT SetProps(ULONG count, const SPropValue* props, SPropProblemArray** problems) override;
  HRESULT SaveChanges(ULONG flags) override;
  HRESULT SubmitMessage(ULONG flags) override;
  HRESULT GetAttachmentTable(ULONG flags, IMAPITable** table) override;
  HRESULT OpenAttach(ULONG number, const IID* iid, ULONG flags, IAttach** out) override;
  HRESULT GetRecipientTable(ULONG flags, IMAPITable** table) override;

 private:
  const PropList& Props() const override { return props_; }
  void Set(Prop prop);
  // Whether the message is submitted: it was, and no abort has put it back
  // in Drafts since.
  bool Submitted();

  const std::shared_ptr<const StoreConfig> store_;
  PropList props_;
  std::string drafts_;  // the Drafts folder's directory once saved
  std::string unique_;  // "" until first saved
  bool submitted_ = false;  // SubmitMessage moved it; see Submitted()
};

}  // namespace mapi
