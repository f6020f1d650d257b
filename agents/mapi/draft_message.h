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
// Its attachments (CreateAttach, then the attachment's SetProps and
// SaveChanges) go out with it: each is its PR_ATTACH_NUM, PR_ATTACH_METHOD
// (ATTACH_BY_VALUE, or ATTACH_EMBEDDED_MSG for a message whose RFC 822
// bytes are its data), PR_ATTACH_LONG_FILENAME, PR_ATTACH_MIME_TAG,
// PR_TEXT_ATTACHMENT_CHARSET and PR_ATTACH_DATA_BIN. A saved attachment opens again (OpenAttach) to be
// changed and saved anew.
//
// Used on the thread of the form that composes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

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
  HRESULT CreateAttach(const IID* iid, ULONG flags, ULONG* number, IAttach** out) override;

 private:
  friend class DraftAttach;

  PropView Props() const override { return props_; }
  // Keeps `attachment` as the one numbered `number`, in place of one saved
  // before.
  HRESULT SaveAttachment(ULONG number, PropList attachment);
  void Set(Prop prop);
  // Whether the message is submitted: it was, and no abort has put it back
  // in Drafts since.
  bool Submitted();

  const std::shared_ptr<const StoreConfig> store_;
  PropList props_;
  std::vector<PropList> attachments_;  // in the order first saved
  ULONG next_attachment_ = 0;          // the number CreateAttach gives next
  std::string drafts_;                 // the Drafts folder's directory once saved
  std::string unique_;                 // "" until first saved
  bool submitted_ = false;             // SubmitMessage moved it; see Submitted()
};

}  // namespace mapi
