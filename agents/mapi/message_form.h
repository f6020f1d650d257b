// The layer's one form, for the class "IPM.Note": a message shown in a
// window (message_form_dialog.h) through its host's message site.
//
// Reply and Forward ask the site for a new message (NewMessage) and open a
// composed form for it (a forward with the message's attachments, made
// again in it, CreateAttach). A reply goes to the sender's address alone;
// a sender without one leaves its To empty. Both quote the message's
// From, Date (local time, its zone stated), To and Subject. Send writes
// the composed fields into the message (through the form's own
// IPersistMessage::Save, which the site calls) and submits it through the
// site; a failure's text, from the site's GetLastError, is shown in the
// form, which stays open. Open in Mail
// Program hands the message to the user's mail program (mail_program.h).
//
// With no person watching (platform/windows/person.h), opening a shown message's
// form hands the message to the mail program at once and shuts the form.
//
// While open, a form holds a reference to itself, its site, view context,
// message and advise sink; ShutdownForm lets all of them go (the site's
// reference to a composing form goes with the site). A closed window stays
// hidden until ReleaseClosedForms(), since it may be closing from inside
// its own button's handler. An open window is published, so that a view of
// another process of this installation shows it. Forms live on the thread
// that opened them.
#pragma once

#include <memory>
#include <string>

#include "agents/mapi/mapi_form_interfaces.h"
#include "agents/mapi/mapi_objects.h"
#include "agents/mapi/message_form_dialog.h"

namespace mapi {

class MessageForm final : public RefCounted<IMAPIForm> {
 public:
  MessageForm();

  HRESULT QueryInterface(const IID* iid, void** out) override;
  HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) override;
  HRESULT SetViewContext(IMAPIViewContext* view_context) override;
  HRESULT GetViewContext(IMAPIViewContext** view_context) override;
  HRESULT ShutdownForm(ULONG save_options) override;
  HRESULT DoVerb(LONG verb, IMAPIViewContext* view_context, HWND parent,
                 const RECT* position) override;
  HRESULT Advise(IMAPIViewAdviseSink* sink, ULONG* connection) override;
  HRESULT Unadvise(ULONG connection) override;

  // The form's IPersistMessage; no new reference.
  IPersistMessage* persist() { return &persist_; }
  // The window while open, else null.
  MessageFormDialog* dialog() const { return dialog_; }

 private:
  class Persist final : public IPersistMessage {
   public:
    explicit Persist(MessageForm* form) : form_(form) {}
    HRESULT QueryInterface(const IID* iid, void** out) override {
      return form_->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return form_->AddRef(); }
    ULONG Release() override { return form_->Release(); }
    HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) override {
      return form_->GetLastError(hr, flags, error);
    }
    HRESULT IsDirty() override;
    HRESULT InitNew(IMAPIMessageSite* site, IMessage* message) override;
    HRESULT Load(IMAPIMessageSite* site, IMessage* message, ULONG status, ULONG flags) override;
    HRESULT Save(IMessage* message, ULONG same_as_load) override;
    HRESULT SaveCompleted(IMessage* message) override;
    HRESULT HandsOffMessage() override;

   private:
    MessageForm* const form_;
  };

  ~MessageForm() override;
  void Hold(IMAPIMessageSite* site, IMessage* message);
  void OnButton(UINT id);
  void Compose(bool reply);
  void Send();
  // The site's text for hr in the status line.
  void ShowError(HRESULT hr, const std::string& fallback);

  Persist persist_{this};
  MapiRef<IMAPIMessageSite> site_;
  MapiRef<IMessage> message_;
  MapiRef<IMAPIViewContext> view_context_;
  MapiRef<IMAPIViewAdviseSink> sink_;
  FormFields fields_;
  bool composed_ = false;
  bool dirty_ = false;
  bool open_ = false;                    // shown, holding a reference to itself
  MessageFormDialog* dialog_ = nullptr;  // owned by the thread's open windows
  std::string last_error_;
};

// Closes every open form of this thread, as its Close button does (for a
// person who stopped watching); false when none was open.
// REQUIRES: not called from inside a form's handler.
bool CloseOpenForms();

// Destroys the windows of this thread's closed forms. REQUIRES: not called
// from inside a form's handler.
void ReleaseClosedForms();

// The fields of a stored message as a form shows them: each person of
// From, To and Cc as "Name <address>" (one of them when the other is
// missing or the same), "; " between people.
FormFields ReadFields(IMessage* message);

}  // namespace mapi
