// The form interfaces of the MAPI layer: what a message form and its host
// say to each other. The host gives the form a message site (through which
// it reaches the session, store, folder and message, and composes and
// submits new messages), a view context and a view advise sink; the form
// manager loads the form of a message class; the form reads and writes
// its message through IPersistMessage.
//
// Reference rules are those of mapi_interfaces.h. Forms live on the thread
// that loaded them; their calls arrive through its message loop.
#pragma once

#include "agents/mapi/mapi_interfaces.h"
#include "platform/win_geometry.h"

class IMAPIMessageSite;
class IMAPIViewContext;
class IPersistMessage;

// Flags of IMAPIMessageSite::GetSiteStatus: what the site lets a form do.
constexpr ULONG VCSTATUS_NEW_MESSAGE = 0x00400000;
constexpr ULONG VCSTATUS_SUBMIT = 0x00080000;

// IMAPIForm::DoVerb's verb that opens the form.
constexpr LONG EXCHIVERB_OPEN = 0;

// IMAPIForm::ShutdownForm's save options.
constexpr ULONG SAVEOPTS_SAVEIFDIRTY = 0;
constexpr ULONG SAVEOPTS_NOSAVE = 1;

class IMAPIViewAdviseSink : public IUnknown {
 public:
  virtual HRESULT OnShutdown() = 0;
  virtual HRESULT OnNewMessage() = 0;
  virtual HRESULT OnPrint(ULONG page, HRESULT status) = 0;
  virtual HRESULT OnSubmitted() = 0;
  virtual HRESULT OnSaved() = 0;
};

class IMAPIFormAdviseSink : public IUnknown {
 public:
  virtual HRESULT OnChange(ULONG flags) = 0;
  virtual HRESULT OnActivateNext(const char* message_class, ULONG status, ULONG flags,
                                 IPersistMessage** persist) = 0;
};

class IMAPIViewContext : public IUnknown {
 public:
  virtual HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) = 0;
  virtual HRESULT SetAdviseSink(IMAPIFormAdviseSink* sink) = 0;
  virtual HRESULT ActivateNext(ULONG direction, const RECT* position) = 0;
  virtual HRESULT GetPrintSetup(ULONG flags, void** setup) = 0;
  virtual HRESULT GetSaveStream(ULONG* flags, ULONG* format, IStream** stream) = 0;
  virtual HRESULT GetViewStatus(ULONG* status) = 0;
};

class IMAPIFormMgr;

class IMAPIMessageSite : public IUnknown {
 public:
  virtual HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) = 0;
  virtual HRESULT GetSession(IMAPISession** session) = 0;
  virtual HRESULT GetStore(IMsgStore** store) = 0;
  virtual HRESULT GetFolder(IMAPIFolder** folder) = 0;
  virtual HRESULT GetMessage(IMessage** message) = 0;
  virtual HRESULT GetFormManager(IMAPIFormMgr** manager) = 0;
  // A new message for Reply or Forward, with its own site and view context
  // when asked for.
  virtual HRESULT NewMessage(ULONG compose_in_folder, IMAPIFolder* folder, IPersistMessage* persist,
                             IMessage** message, IMAPIMessageSite** site,
                             IMAPIViewContext** view_context) = 0;
  virtual HRESULT CopyMessage(IMAPIFolder* folder) = 0;
  virtual HRESULT MoveMessage(IMAPIFolder* folder, IMAPIViewContext* view_context,
                              const RECT* position) = 0;
  virtual HRESULT DeleteMessage(IMAPIViewContext* view_context, const RECT* position) = 0;
  virtual HRESULT SaveMessage() = 0;
  virtual HRESULT SubmitMessage(ULONG flags) = 0;
  virtual HRESULT GetSiteStatus(ULONG* status) = 0;
};

class IPersistMessage : public IUnknown {
 public:
  virtual HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) = 0;
  // S_OK when the form holds changes not yet saved, S_FALSE otherwise.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT InitNew(IMAPIMessageSite* site, IMessage* message) = 0;
  virtual HRESULT Load(IMAPIMessageSite* site, IMessage* message, ULONG status, ULONG flags) = 0;
  // Writes the form's fields into `message` and saves it.
  virtual HRESULT Save(IMessage* message, ULONG same_as_load) = 0;
  virtual HRESULT SaveCompleted(IMessage* message) = 0;
  // Lets go of the message; the form reads and writes it no more.
  virtual HRESULT HandsOffMessage() = 0;
};

class IMAPIForm : public IUnknown {
 public:
  virtual HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) = 0;
  virtual HRESULT SetViewContext(IMAPIViewContext* view_context) = 0;
  virtual HRESULT GetViewContext(IMAPIViewContext** view_context) = 0;
  virtual HRESULT ShutdownForm(ULONG save_options) = 0;
  virtual HRESULT DoVerb(LONG verb, IMAPIViewContext* view_context, HWND parent,
                         const RECT* position) = 0;
  virtual HRESULT Advise(IMAPIViewAdviseSink* sink, ULONG* connection) = 0;
  virtual HRESULT Unadvise(ULONG connection) = 0;
};

class IMAPIFormMgr : public IUnknown {
 public:
  // The form of `message_class`, loaded for `message` and shown through
  // `site`; *out as `iid`.
  virtual HRESULT LoadForm(ULONG ui_param, ULONG flags, const char* message_class, ULONG status,
                           ULONG message_flags, IMAPIFolder* folder, IMAPIMessageSite* site,
                           IMessage* message, IMAPIViewContext* view_context, const IID* iid,
                           void** out) = 0;
  virtual HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) = 0;
};

HRESULT MAPIOpenFormMgr(IMAPISession* session, IMAPIFormMgr** manager);
