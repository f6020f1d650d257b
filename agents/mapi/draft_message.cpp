// Messages being composed (see draft_message.h).
#include "agents/mapi/draft_message.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include "agents/mapi/entry_id.h"
#include "agents/mapi/rfc822_writer.h"
#include "platform/cp1252.h"
#include "platform/files/dir_walk.h"
#include "platform/kernel/user_name.h"

namespace mapi {

namespace {

// Properties that name the message; the store sets them, never the form.
bool IsIdentity(ULONG tag) {
  const ULONG id = PROP_ID(tag);
  return id == PROP_ID(PR_ENTRYID) || id == PROP_ID(PR_STORE_ENTRYID) ||
         id == PROP_ID(PR_PARENT_ENTRYID) || id == PROP_ID(PR_OBJECT_TYPE) ||
         id == PROP_ID(PR_RECORD_KEY);
}

// A bare address a header can hold as it stands: one '@' inside, no blank,
// control or special character.
bool IsPlainAddress(std::string_view text) {
  const size_t at = text.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == text.size() ||
      text.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F ||
        std::string_view("<>()[],;:\\\"").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

struct Sender {
  std::string name;  // Windows-1252
  std::string address;
};

// The user, as mail they send names them: $EMAIL when it holds an address,
// else login@host as a local transport writes it; the account's full name.
Sender UserSender() {
  Sender sender;
  const lumora::UserAccount account = lumora::CurrentUserAccount();
  const std::string login = IsPlainAddress(account.login + "@x") ? account.login : "user";
  sender.name = lumora::Utf8ToCp1252(account.full_name);
  const char* email = std::getenv("EMAIL");
  if (email != nullptr && IsPlainAddress(email)) {
    sender.address = email;
  } else {
    const std::string host = lumora::HostName();
    sender.address = login + "@" + (IsPlainAddress("x@" + host) ? host : "localhost");
  }
  return sender;
}

// A Message-ID of its own: time and 64 random bits at the sender's domain.
std::string NewMessageId(const std::string& address) {
  std::random_device random;
  const uint64_t bits = (uint64_t{random()} << 32) | random();
  char local[64];
  std::snprintf(local, sizeof local, "%llx.%016llx",
                static_cast<unsigned long long>(std::time(nullptr)),
                static_cast<unsigned long long>(bits));
  return std::string("<") + local + address.substr(address.find('@')) + ">";
}

// A value given to SetProps as the draft keeps it; false for a type it
// does not keep.
bool ToProp(const SPropValue& v, Prop* out) {
  switch (PROP_TYPE(v.ulPropTag)) {
    case PT_STRING8:
      *out = TextProp(v.ulPropTag, v.Value.lpszA != nullptr ? v.Value.lpszA : "");
      return true;
    case PT_BINARY:
      *out =
          TextProp(v.ulPropTag, std::string_view(reinterpret_cast<const char*>(v.Value.bin.lpb),
                                                 v.Value.bin.lpb != nullptr ? v.Value.bin.cb : 0));
      return true;
    case PT_LONG:
      *out = LongProp(v.ulPropTag, v.Value.l);
      return true;
    case PT_BOOLEAN:
      *out = BoolProp(v.ulPropTag, v.Value.b != 0);
      return true;
    default:
      return false;
  }
}

// Sets `prop` in `props`, in place of a value of the same tag.
void SetProp(PropList* props, Prop prop) {
  for (Prop& p : *props) {
    if (p.tag == prop.tag) {
      p = std::move(prop);
      return;
    }
  }
  props->push_back(std::move(prop));
}

}  // namespace

// An attachment of a draft being made or changed; it holds its message.
class DraftAttach final : public PropObject<IAttach> {
 public:
  DraftAttach(DraftMessage* message, ULONG number, PropList props)
      : message_(message), number_(number), props_(std::move(props)) {
    message_->AddRef();
    SetProp(&props_, LongProp(PR_ATTACH_NUM, static_cast<int32_t>(number_)));
  }

  HRESULT SetProps(ULONG count, const SPropValue* props, SPropProblemArray** problems) override {
    if (problems != nullptr) *problems = nullptr;
    if (count > 0 && props == nullptr) return MAPI_E_INVALID_PARAMETER;
    for (ULONG i = 0; i < count; ++i) {
      if (PROP_ID(props[i].ulPropTag) == PROP_ID(PR_ATTACH_NUM)) continue;
      Prop prop;
      if (!ToProp(props[i], &prop)) return MAPI_E_NO_SUPPORT;
      SetProp(&props_, std::move(prop));
    }
    return S_OK;
  }
  HRESULT SaveChanges(ULONG flags) override { return message_->SaveAttachment(number_, props_); }

 private:
  ~DraftAttach() override { message_->Release(); }
  PropView Props() const override { return props_; }

  DraftMessage* const message_;
  const ULONG number_;
  PropList props_;
};

DraftMessage::DraftMessage(std::shared_ptr<const StoreConfig> store) : store_(std::move(store)) {
  const Sender sender = UserSender();
  props_ = {LongProp(PR_OBJECT_TYPE, MAPI_MESSAGE), TextProp(PR_MESSAGE_CLASS, "IPM.Note"),
            TextProp(PR_STORE_ENTRYID, EncodeEntryId({store_->uid, kEntryStore, "", ""})),
            TextProp(PR_SENDER_EMAIL_ADDRESS, sender.address),
            TextProp(PR_INTERNET_MESSAGE_ID, NewMessageId(sender.address))};
  if (!sender.name.empty()) props_.push_back(TextProp(PR_SENDER_NAME, sender.name));
}

void DraftMessage::Set(Prop prop) { SetProp(&props_, std::move(prop)); }

bool DraftMessage::Submitted() {
  // The store, not this object, knows where the message lies: an abort
  // goes through the store.
  if (submitted_ && store_->backend->LoadMessage(drafts_, unique_) != nullptr) submitted_ = false;
  return submitted_;
}

HRESULT DraftMessage::SetProps(ULONG count, const SPropValue* props, SPropProblemArray** problems) {
  if (problems != nullptr) *problems = nullptr;
  if (count > 0 && props == nullptr) return MAPI_E_INVALID_PARAMETER;
  if (Submitted()) return MAPI_E_SUBMITTED;
  for (ULONG i = 0; i < count; ++i) {
    if (IsIdentity(props[i].ulPropTag)) continue;
    Prop prop;
    if (!ToProp(props[i], &prop)) return MAPI_E_NO_SUPPORT;
    Set(std::move(prop));
  }
  return S_OK;
}

HRESULT DraftMessage::SaveChanges(ULONG flags) {
  if (Submitted()) return MAPI_E_SUBMITTED;
  if (drafts_.empty()) {
    std::optional<std::string> drafts = store_->backend->SpecialFolder("Drafts");
    if (!drafts) return MAPI_E_NO_SUPPORT;
    drafts_ = *drafts;
  }
  std::optional<std::string> unique = store_->backend->WriteMessage(
      drafts_, unique_, ComposeRfc822(props_, attachments_, std::time(nullptr)));
  if (!unique) return MAPI_E_DISK_ERROR;
  unique_ = *unique;
  Set(TextProp(PR_ENTRYID, EncodeEntryId({store_->uid, kEntryMessage, drafts_, unique_})));
  Set(TextProp(PR_PARENT_ENTRYID, EncodeEntryId({store_->uid, kEntryFolder, drafts_, ""})));
  return S_OK;
}

HRESULT DraftMessage::SubmitMessage(ULONG flags) {
  if (Submitted()) return MAPI_E_SUBMITTED;
  const Prop* to = FindProp(props_, PR_DISPLAY_TO);
  const Prop* cc = FindProp(props_, PR_DISPLAY_CC);
  if ((to == nullptr || to->bytes.empty()) && (cc == nullptr || cc->bytes.empty())) {
    return MAPI_E_NO_RECIPIENTS;
  }
  HRESULT hr;
  if (unique_.empty() && FAILED(hr = SaveChanges(0))) return hr;
  std::optional<std::string> outbox = store_->backend->SpecialFolder("Outbox");
  if (!outbox || !store_->backend->MoveMessage(drafts_, unique_, *outbox)) return MAPI_E_DISK_ERROR;
  submitted_ = true;
  return S_OK;
}

HRESULT DraftMessage::GetAttachmentTable(ULONG flags, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  auto rows = std::make_shared<const std::vector<PropList>>(attachments_);
  *table =
      new RowTable({PR_ATTACH_NUM, PR_ATTACH_METHOD, PR_ATTACH_LONG_FILENAME, PR_ATTACH_MIME_TAG},
                   rows->size(), [rows](size_t i) { return (*rows)[i]; });
  return S_OK;
}

HRESULT DraftMessage::OpenAttach(ULONG number, const IID* iid, ULONG flags, IAttach** out) {
  if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  for (const PropList& attachment : attachments_) {
    if (FindProp(attachment, PR_ATTACH_NUM)->num == number) {
      *out = new DraftAttach(this, number, attachment);
      return S_OK;
    }
  }
  return MAPI_E_NOT_FOUND;
}

HRESULT DraftMessage::CreateAttach(const IID* iid, ULONG flags, ULONG* number, IAttach** out) {
  if (out == nullptr || number == nullptr) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  if (Submitted()) return MAPI_E_SUBMITTED;
  *number = next_attachment_++;
  *out = new DraftAttach(this, *number, {LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE)});
  return S_OK;
}

HRESULT DraftMessage::SaveAttachment(ULONG number, PropList attachment) {
  if (Submitted()) return MAPI_E_SUBMITTED;
  for (PropList& saved : attachments_) {
    if (FindProp(saved, PR_ATTACH_NUM)->num == number) {
      saved = std::move(attachment);
      return S_OK;
    }
  }
  attachments_.push_back(std::move(attachment));
  return S_OK;
}

HRESULT DraftMessage::GetRecipientTable(ULONG flags, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  *table = new RowTable({PR_DISPLAY_NAME}, 0, [](size_t) { return PropList{}; });
  return S_OK;
}

}  // namespace mapi
