// The message form (see message_form.h).
#include "agents/mapi/message_form.h"

#include <cctype>
#include <ctime>
#include <memory>
#include <vector>

#include "agents/mapi/attachment_copy.h"
#include "agents/mapi/mail_program.h"
#include "agents/mapi/mapi_strings.h"
#include "platform/text_case.h"
#include "platform/windows/message.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

namespace mapi {

namespace {

// This thread's form windows: open ones, and closed ones waiting to be
// destroyed outside their handlers.
thread_local std::vector<std::unique_ptr<MessageFormDialog>> open_windows;
thread_local std::vector<std::unique_ptr<MessageFormDialog>> closed_windows;

std::string Text(IMAPIProp* object, ULONG tag) {
  SPropValue* value = nullptr;
  if (FAILED(HrGetOneProp(object, tag, &value))) return std::string();
  std::string out = value->Value.lpszA != nullptr ? value->Value.lpszA : "";
  MAPIFreeBuffer(value);
  return out;
}

std::string DateText(IMAPIProp* object) {
  SPropValue* value = nullptr;
  if (FAILED(HrGetOneProp(object, PR_MESSAGE_DELIVERY_TIME, &value))) return std::string();
  const uint64_t ticks =
      (uint64_t{value->Value.ft.dwHighDateTime} << 32) | value->Value.ft.dwLowDateTime;
  MAPIFreeBuffer(value);
  const time_t t = static_cast<time_t>(ticks / 10000000) - 11644473600LL;
  struct tm local {};
  localtime_r(&t, &local);
  char text[64];
  // The zone is stated: a quoted Date read elsewhere names the same moment.
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M %z", &local);
  return text;
}

std::string Prefixed(const std::string& prefix, const std::string& subject) {
  if (lumora::AsciiEqualNoCase(std::string_view(subject).substr(0, prefix.size()), prefix)) {
    return subject;
  }
  return prefix + " " + subject;
}

std::string Quoted(const std::string& text) {
  std::string out = "> ";
  for (char c : text) {
    if (c == '\r') continue;
    out.push_back(c);
    if (c == '\n') out += "> ";
  }
  return out;
}

// "Name <address>", or the one of them there is when the other is empty or
// the same.
std::string Person(const std::string& name, const std::string& address) {
  if (address.empty() || address == name) return name;
  if (name.empty()) return address;
  return name + " <" + address + ">";
}

// The text of a row's column, empty when the row lacks it.
std::string RowText(const SRow& row, ULONG tag) {
  for (ULONG i = 0; i < row.cValues; ++i) {
    if (row.lpProps[i].ulPropTag == tag && row.lpProps[i].Value.lpszA != nullptr) {
      return row.lpProps[i].Value.lpszA;
    }
  }
  return std::string();
}

// To and Cc as the recipient table names each person, "; " between them;
// false when the table lists nobody.
bool ReadRecipients(IMessage* message, FormFields* f) {
  MapiRef<IMAPITable> table;
  if (FAILED(message->GetRecipientTable(0, table.put()))) return false;
  SizedSPropTagArray<3> columns;
  columns.aulPropTag[0] = PR_DISPLAY_NAME;
  columns.aulPropTag[1] = PR_EMAIL_ADDRESS;
  columns.aulPropTag[2] = PR_RECIPIENT_TYPE;
  SRowSet* rows = nullptr;
  if (FAILED(HrQueryAllRows(table.get(), columns.get(), &rows))) return false;
  const bool listed = rows->cRows > 0;
  for (ULONG i = 0; i < rows->cRows; ++i) {
    const SRow& row = rows->aRow[i];
    const LONG type = row.cValues == 3 && row.lpProps[2].ulPropTag == PR_RECIPIENT_TYPE
                          ? row.lpProps[2].Value.l
                          : MAPI_TO;
    if (type == MAPI_BCC) continue;
    std::string& line = type == MAPI_CC ? f->cc : f->to;
    if (!line.empty()) line += "; ";
    line += Person(RowText(row, PR_DISPLAY_NAME), RowText(row, PR_EMAIL_ADDRESS));
  }
  FreeProws(rows);
  return listed;
}

// The attachments' names, in the attachment table's order; an unnamed one
// by the form's word for it.
std::vector<std::string> AttachmentNames(IMessage* message) {
  std::vector<std::string> names;
  MapiRef<IMAPITable> table;
  if (FAILED(message->GetAttachmentTable(0, table.put()))) return names;
  SizedSPropTagArray<1> columns;
  columns.aulPropTag[0] = PR_ATTACH_LONG_FILENAME;
  SRowSet* rows = nullptr;
  if (FAILED(HrQueryAllRows(table.get(), columns.get(), &rows))) return names;
  for (ULONG i = 0; i < rows->cRows; ++i) {
    const std::string name = RowText(rows->aRow[i], PR_ATTACH_LONG_FILENAME);
    names.push_back(name.empty() ? std::string(MapiString(kStrFormUnnamedAttachment)) : name);
  }
  FreeProws(rows);
  return names;
}

}  // namespace

FormFields ReadFields(IMessage* message) {
  FormFields f;
  const std::string name = Text(message, PR_SENT_REPRESENTING_NAME);
  f.from = Person(name.empty() ? Text(message, PR_SENDER_NAME) : name,
                  Text(message, PR_SENT_REPRESENTING_EMAIL_ADDRESS));
  if (!ReadRecipients(message, &f)) {
    f.to = Text(message, PR_DISPLAY_TO);
    f.cc = Text(message, PR_DISPLAY_CC);
  }
  f.date = DateText(message);
  f.subject = Text(message, PR_SUBJECT);
  f.text = Text(message, PR_BODY);
  f.attachments = AttachmentNames(message);
  return f;
}

void ReleaseClosedForms() { closed_windows.clear(); }

bool CloseOpenForms() {
  if (open_windows.empty()) return false;
  // Closing moves each window from the open list.
  std::vector<MessageFormDialog*> open;
  for (const auto& w : open_windows) open.push_back(w.get());
  for (MessageFormDialog* w : open) w->Close();
  return true;
}

MessageForm::MessageForm() = default;

MessageForm::~MessageForm() = default;

HRESULT MessageForm::QueryInterface(const IID* iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  if (iid == &IID_IPersistMessage) {
    AddRef();
    *out = static_cast<IPersistMessage*>(&persist_);
    return S_OK;
  }
  return RefCounted<IMAPIForm>::QueryInterface(iid, out);
}

HRESULT MessageForm::GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) {
  if (error == nullptr) return MAPI_E_INVALID_PARAMETER;
  *error = nullptr;
  if (last_error_.empty()) return MakeMapiError(hr, error);
  void* block = nullptr;
  if (FAILED(MAPIAllocateBuffer(sizeof(MAPIERROR), &block))) return MAPI_E_NOT_ENOUGH_MEMORY;
  auto* e = static_cast<MAPIERROR*>(block);
  *e = MAPIERROR{};
  e->ulLowLevelError = static_cast<ULONG>(hr);
  for (auto [text, out] :
       {std::pair(last_error_, &e->lpszError),
        std::pair(std::string(MapiString(kStrFormComponent)), &e->lpszComponent)}) {
    void* copy = nullptr;
    if (FAILED(MAPIAllocateMore(static_cast<ULONG>(text.size() + 1), block, &copy))) {
      MAPIFreeBuffer(block);
      return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<char*>(copy));
    *out = static_cast<char*>(copy);
  }
  *error = e;
  return S_OK;
}

HRESULT MessageForm::SetViewContext(IMAPIViewContext* view_context) {
  if (view_context != nullptr) view_context->AddRef();
  view_context_ = MapiRef<IMAPIViewContext>(view_context);
  return S_OK;
}

HRESULT MessageForm::GetViewContext(IMAPIViewContext** view_context) {
  if (view_context == nullptr) return MAPI_E_INVALID_PARAMETER;
  *view_context = view_context_.get();
  if (*view_context == nullptr) return S_FALSE;
  (*view_context)->AddRef();
  return S_OK;
}

HRESULT MessageForm::Advise(IMAPIViewAdviseSink* sink, ULONG* connection) {
  if (sink == nullptr || connection == nullptr) return MAPI_E_INVALID_PARAMETER;
  sink->AddRef();
  sink_ = MapiRef<IMAPIViewAdviseSink>(sink);
  *connection = 1;
  return S_OK;
}

HRESULT MessageForm::Unadvise(ULONG connection) {
  if (connection != 1 || !sink_) return MAPI_E_NOT_FOUND;
  sink_.reset();
  return S_OK;
}

void MessageForm::Hold(IMAPIMessageSite* site, IMessage* message) {
  if (site != nullptr) site->AddRef();
  if (message != nullptr) message->AddRef();
  site_ = MapiRef<IMAPIMessageSite>(site);
  message_ = MapiRef<IMessage>(message);
}

HRESULT MessageForm::Persist::InitNew(IMAPIMessageSite* site, IMessage* message) {
  if (message == nullptr) return MAPI_E_INVALID_PARAMETER;
  form_->Hold(site, message);
  form_->composed_ = true;
  form_->dirty_ = true;
  return S_OK;
}

HRESULT MessageForm::Persist::Load(IMAPIMessageSite* site, IMessage* message, ULONG status,
                                   ULONG flags) {
  if (message == nullptr) return MAPI_E_INVALID_PARAMETER;
  form_->Hold(site, message);
  form_->composed_ = false;
  form_->dirty_ = false;
  form_->fields_ = ReadFields(message);
  return S_OK;
}

HRESULT MessageForm::Persist::IsDirty() { return form_->dirty_ ? S_OK : S_FALSE; }

HRESULT MessageForm::Persist::Save(IMessage* message, ULONG same_as_load) {
  if (message == nullptr) return MAPI_E_INVALID_PARAMETER;
  if (form_->dialog_ != nullptr) form_->fields_ = form_->dialog_->Edited();
  const FormFields& f = form_->fields_;
  SPropValue values[4] = {};
  const std::pair<ULONG, const std::string*> texts[] = {
      {PR_DISPLAY_TO, &f.to}, {PR_DISPLAY_CC, &f.cc}, {PR_SUBJECT, &f.subject}, {PR_BODY, &f.text}};
  for (size_t i = 0; i < 4; ++i) {
    values[i].ulPropTag = texts[i].first;
    values[i].Value.lpszA = const_cast<char*>(texts[i].second->c_str());
  }
  HRESULT hr = message->SetProps(4, values, nullptr);
  if (SUCCEEDED(hr)) hr = message->SaveChanges(KEEP_OPEN_READWRITE);
  if (SUCCEEDED(hr)) form_->dirty_ = false;
  return hr;
}

HRESULT MessageForm::Persist::SaveCompleted(IMessage* message) {
  // Handed back after a hands-off: the form holds it again.
  if (message != nullptr && !form_->message_) {
    message->AddRef();
    form_->message_ = MapiRef<IMessage>(message);
  }
  return S_OK;
}

HRESULT MessageForm::Persist::HandsOffMessage() {
  form_->message_.reset();
  return S_OK;
}

HRESULT MessageForm::DoVerb(LONG verb, IMAPIViewContext* view_context, HWND parent,
                            const RECT* position) {
  if (verb != EXCHIVERB_OPEN) return E_INVALIDARG;
  if (open_) return S_OK;
  if (view_context != nullptr) SetViewContext(view_context);
  if (!composed_ && !lumora::PersonWatching()) {
    // Nobody would see the window: the user's own mail program shows the
    // message, as a plain opening of a result does.
    const HRESULT hr = message_ ? OpenInMailProgram(message_.get()) : MAPI_E_NOT_FOUND;
    if (FAILED(hr)) last_error_ = MapiString(kStrFormNotHandedOver);
    ShutdownForm(SAVEOPTS_NOSAVE);
    return hr;
  }
  auto window =
      std::make_unique<MessageFormDialog>(composed_, fields_, [this](UINT id) { OnButton(id); });
  if (!window->Create(parent)) {
    last_error_ = MapiString(kStrFormNoWindow);
    return E_FAIL;
  }
  dialog_ = window.get();
  lumora::PublishWindow(dialog_->hwnd());
  open_windows.push_back(std::move(window));
  open_ = true;
  AddRef();  // released by ShutdownForm
  return S_OK;
}

HRESULT MessageForm::ShutdownForm(ULONG save_options) {
  if (save_options == SAVEOPTS_SAVEIFDIRTY && composed_ && dirty_ && message_) {
    persist_.Save(message_.get(), TRUE);
  }
  if (sink_) sink_->OnShutdown();
  if (dialog_ != nullptr) {
    ShowWindow(dialog_->hwnd(), SW_HIDE);
    for (auto it = open_windows.begin(); it != open_windows.end(); ++it) {
      if (it->get() == dialog_) {
        closed_windows.push_back(std::move(*it));
        open_windows.erase(it);
        break;
      }
    }
    dialog_ = nullptr;
  }
  // The site may hold this form (a composing form's persistence), so it
  // goes first; this form may end with the last line.
  site_.reset();
  message_.reset();
  view_context_.reset();
  sink_.reset();
  // A loop waiting for the forms to close may be asleep in a wait that ran
  // this close as a sent message: give it something to look again for.
  PostThreadMessage(lumora::CurrentThreadId(), WM_NULL, 0, 0);
  if (std::exchange(open_, false)) Release();
  return S_OK;
}

void MessageForm::ShowError(HRESULT hr, const std::string& fallback) {
  std::string text = fallback;
  MAPIERROR* error = nullptr;
  if (site_ && site_->GetLastError(hr, 0, &error) == S_OK && error != nullptr) {
    if (error->lpszError != nullptr && error->lpszError[0] != '\0') text = error->lpszError;
    MAPIFreeBuffer(error);
  }
  last_error_ = text;
  if (dialog_ != nullptr) dialog_->SetStatus(text);
}

void MessageForm::OnButton(UINT id) {
  // Holds the form while it may shut itself.
  MapiRef<MessageForm> self(this);
  AddRef();
  switch (id) {
    case MessageFormDialog::kReply:
      Compose(true);
      break;
    case MessageFormDialog::kForward:
      Compose(false);
      break;
    case MessageFormDialog::kOpenInMail:
      if (!message_ || FAILED(OpenInMailProgram(message_.get()))) {
        ShowError(E_FAIL, MapiString(kStrFormNotHandedOver));
      }
      break;
    case MessageFormDialog::kSend:
      Send();
      break;
    case MessageFormDialog::kClose:
      ShutdownForm(SAVEOPTS_NOSAVE);
      break;
  }
}

void MessageForm::Compose(bool reply) {
  if (!site_) return;
  MapiRef<MessageForm> next(new MessageForm());
  MapiRef<IMessage> message;
  MapiRef<IMAPIMessageSite> site;
  MapiRef<IMAPIViewContext> context;
  HRESULT hr =
      site_->NewMessage(0, nullptr, next->persist(), message.put(), site.put(), context.put());
  if (FAILED(hr)) {
    ShowError(hr, MapiString(kStrFormNoNewMessage));
    return;
  }
  next->persist()->InitNew(site.get(), message.get());
  if (reply && message_) {
    // The answer joins the answered message's thread.
    const std::string id = Text(message_.get(), PR_INTERNET_MESSAGE_ID);
    std::string references = Text(message_.get(), PR_INTERNET_REFERENCES);
    if (!id.empty()) {
      references += (references.empty() ? "" : " ") + id;
      SPropValue values[2] = {};
      values[0].ulPropTag = PR_IN_REPLY_TO_ID;
      values[0].Value.lpszA = const_cast<char*>(id.c_str());
      values[1].ulPropTag = PR_INTERNET_REFERENCES;
      values[1].Value.lpszA = const_cast<char*>(references.c_str());
      message->SetProps(2, values, nullptr);
    }
  }
  FormFields& f = next->fields_;
  const std::string original = "\n\n----- Original message -----\nFrom: " + fields_.from +
                               "\nDate: " + fields_.date + "\nTo: " + fields_.to +
                               "\nSubject: " + fields_.subject + "\n\n";
  if (reply) {
    // The sender's address alone: without one, To stays empty for the
    // person to fill, since a name may read like any addresses at all.
    f.to = message_ ? Text(message_.get(), PR_SENT_REPRESENTING_EMAIL_ADDRESS) : std::string();
    f.subject = Prefixed("Re:", fields_.subject);
    f.text = original + Quoted(fields_.text);
  } else {
    f.subject = Prefixed("Fw:", fields_.subject);
    f.text = original + fields_.text;
    // A forward carries the message's attachments, byte for byte.
    if (message_ && FAILED(hr = CopyAttachments(message_.get(), message.get()))) {
      ShowError(hr, MapiString(kStrFormNoNewMessage));
      next->ShutdownForm(SAVEOPTS_NOSAVE);
      return;
    }
    f.attachments = AttachmentNames(message.get());
  }
  if (FAILED(hr = next->DoVerb(EXCHIVERB_OPEN, context.get(), 0, nullptr))) {
    ShowError(hr, MapiString(kStrFormNewNotOpened));
    next->ShutdownForm(SAVEOPTS_NOSAVE);
  }
}

void MessageForm::Send() {
  if (!site_) return;
  dirty_ = true;
  const HRESULT hr = site_->SubmitMessage(0);
  if (FAILED(hr)) {
    ShowError(hr, MapiString(kStrFormNotSent));
    return;
  }
  if (sink_) sink_->OnSubmitted();
  ShutdownForm(SAVEOPTS_NOSAVE);
}

}  // namespace mapi
