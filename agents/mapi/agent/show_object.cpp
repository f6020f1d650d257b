// Showing found objects (see show_object.h).
#include "agents/mapi/agent/show_object.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "agents/mapi/agent/CFindObjectHandle.h"
#include "agents/mapi/agent/CMyMessageSite.h"
#include "agents/mapi/agent/CMyViewAdviseSink.h"
#include "agents/mapi/agent/CMyViewContext.h"
#include "agents/mapi/agent/agent_log.h"
#include "agents/mapi/mail_program.h"
#include "agents/mapi/mapi_strings.h"
#include "agents/mapi/message_form.h"
#include "platform/controls/message_box.h"
#include "platform/files/dir_walk.h"
#include "platform/files/fd.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/shell/shell_open.h"
#include "platform/view/show_or_hand_over.h"
#include "platform/windows/message.h"

namespace mapi_agent {

using mapi::NewFileIn;
using mapi::NewShowFolder;

namespace {

constexpr mapi::MapiText kFormText{mapi::kStrFormFailed};
constexpr mapi::MapiText kCreateText{mapi::kStrCreateFailed};
constexpr mapi::MapiText kRunCaption{mapi::kStrRunCaption};
constexpr mapi::MapiText kDisplayCaption{mapi::kStrDisplayCaption};
constexpr mapi::MapiText kOpenFailText{mapi::kStrOpenFailed};
constexpr mapi::MapiText kOpenCaption{mapi::kStrOpenCaption};
constexpr mapi::MapiText kNotHandedText{mapi::kStrFormNotHandedOver};
constexpr mapi::MapiText kRunnableText{mapi::kStrRunnableSaved};
constexpr ULONG kPiece = 256;

std::optional<std::string> OneText(IMAPIProp* object, ULONG tag) {
  SPropValue* value = nullptr;
  if (FAILED(HrGetOneProp(object, tag, &value))) return std::nullopt;
  std::optional<std::string> out;
  if (value->Value.lpszA != nullptr) out = value->Value.lpszA;
  MAPIFreeBuffer(value);
  return out;
}

// `object` opened from the entry id in its property `tag`.
template <typename T>
HRESULT OpenParent(IMAPISession* session, IMAPIProp* object, ULONG tag, T** out) {
  *out = nullptr;
  SPropValue* id = nullptr;
  HRESULT hr = HrGetOneProp(object, tag, &id);
  if (FAILED(hr)) return hr;
  MapiRef<IUnknown> opened;
  ULONG type = 0;
  hr = session->OpenEntry(id->Value.bin.cb, id->Value.bin.lpb, nullptr,
                          MAPI_BEST_ACCESS | MAPI_MODIFY, &type, opened.put());
  MAPIFreeBuffer(id);
  if (FAILED(hr)) return hr;
  *out = dynamic_cast<T*>(opened.get());
  if (*out == nullptr) return MAPI_E_INVALID_ENTRYID;
  opened.release();
  return S_OK;
}

// A form's or manager's GetLastError text in a box, its component as the
// caption; false when it has none.
template <typename T>
bool ErrorBox(T* object, HRESULT hr) {
  MAPIERROR* error = nullptr;
  if (object == nullptr || object->GetLastError(hr, 0, &error) != S_OK || error == nullptr) {
    return false;
  }
  const bool shown = error->lpszError != nullptr && error->lpszError[0] != '\0';
  if (shown) {
    MessageBox(0, error->lpszError, error->lpszComponent != nullptr ? error->lpszComponent : "",
               MB_OK | MB_ICONEXCLAMATION);
  }
  MAPIFreeBuffer(error);
  return shown;
}

// Loads the message's form through the form manager and opens it; the
// form then lives through the site and sinks it holds.
HRESULT DisplayMessage(IMAPISession* session, IMessage* message) {
  MapiRef<IMsgStore> store;
  HRESULT hr = OpenParent(session, message, PR_STORE_ENTRYID, store.put());
  if (FAILED(hr)) {
    MA_LOG("GetParentStore returned %x", hr);
    return hr;
  }
  MapiRef<IMAPIFolder> folder;
  hr = OpenParent(session, message, PR_PARENT_ENTRYID, folder.put());
  if (FAILED(hr)) MA_LOG("GetParentFolder return %x", hr);
  ULONG status = 0;
  if (folder) {
    SPropValue* id = nullptr;
    if (SUCCEEDED(HrGetOneProp(message, PR_ENTRYID, &id))) {
      folder->GetMessageStatus(id->Value.bin.cb, id->Value.bin.lpb, 0, &status);
      MAPIFreeBuffer(id);
    }
  }
  const std::optional<std::string> message_class = OneText(message, PR_MESSAGE_CLASS);
  if (!message_class) {
    MessageBox(0, kFormText, kDisplayCaption, MB_OK);
    return MAPI_E_NOT_FOUND;
  }
  CMyMessageSite* raw_site = nullptr;
  if (FAILED(hr = MyCreateMessageSite(session, store.get(), folder.get(), message, &raw_site))) {
    MA_LOG("MyCreateMessageSite returned %x, pSite = %x", hr, 0);
    return hr;
  }
  MapiRef<CMyMessageSite> site(raw_site);
  CMyViewContext* raw_context = nullptr;
  if (FAILED(hr = CMyViewContext::Create(&raw_context))) return hr;
  MapiRef<CMyViewContext> context(raw_context);
  MapiRef<IMAPIFormMgr> manager;
  hr = MAPIOpenFormMgr(session, manager.put());
  if (FAILED(hr) || !manager) {
    MA_LOG("MAPIOpenFormMgr returned %x. lpFormMgr = %x", hr, 0);
    return FAILED(hr) ? hr : E_FAIL;
  }
  MapiRef<IMAPIForm> form;
  auto load = [&](const char* form_class) {
    void* out = nullptr;
    const HRESULT result = manager->LoadForm(0, 0, form_class, status, 0, folder.get(), site.get(),
                                             message, context.get(), &IID_IMAPIForm, &out);
    if (SUCCEEDED(result)) *form.put() = static_cast<IMAPIForm*>(out);
    return result;
  };
  hr = load(message_class->c_str());
  if (hr == MAPI_E_EXTENDED_ERROR) {
    ErrorBox(manager.get(), hr);
    if (FAILED(hr = load("IPM.NOTE"))) {
      MessageBox(0, kFormText, kDisplayCaption, MB_OK);
      return E_FAIL;
    }
  } else if (hr == E_INVALIDARG) {
    return E_FAIL;
  } else if (FAILED(hr)) {
    MA_LOG("LoadForm returned value %x\n", hr);
    return E_FAIL;
  }
  MapiRef<CMyViewAdviseSink> sink(CMyViewAdviseSink::Create());
  ULONG connection = 0;
  if (sink) form->Advise(sink.get(), &connection);
  hr = form->DoVerb(EXCHIVERB_OPEN, context.get(), 0, nullptr);
  if (hr == E_INVALIDARG) {
    const RECT position{-4, -4, 1602, 1176};
    hr = form->DoVerb(EXCHIVERB_OPEN, context.get(), 0, &position);
  }
  if (FAILED(hr)) {
    if (!ErrorBox(form.get(), hr)) MessageBox(0, kFormText, kDisplayCaption, MB_OK);
    return hr;
  }
  // With nobody watching, the form has handed the message over itself and
  // has no window; one that no page takes up goes the same way.
  auto* shown = dynamic_cast<mapi::MessageForm*>(form.get());
  if (shown == nullptr || shown->dialog() == nullptr) return S_OK;
  HRESULT handed = S_OK;
  const lumora::view::Reached reached = lumora::view::ShowOnPageOrHandOver(
      shown->dialog()->hwnd(), [&] { form->ShutdownForm(SAVEOPTS_NOSAVE); },
      [&] { return SUCCEEDED(handed = mapi::OpenInMailProgram(message)); });
  if (reached == lumora::view::Reached::kNowhere) {
    MessageBox(0, kNotHandedText, kDisplayCaption, MB_OK);
    return handed;
  }
  return S_OK;
}

void Box(const char* format, const std::string& path, const char* caption, UINT type) {
  std::string text(format);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  MessageBox(0, text.c_str(), caption, type);
}

// Writes the attachment's data through the progress dialog and opens it.
HRESULT RunByValue(IAttach* attach) {
  MapiRef<IStream> data;
  HRESULT hr = attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, data.put_unknown());
  if (FAILED(hr)) {
    MA_LOG("IAttach::OpenProperty(PR_ATTACH_DATA_BIN) returned 0x%x", hr);
    return hr;
  }
  auto name = OneText(attach, PR_ATTACH_LONG_FILENAME);
  if (!name) name = OneText(attach, PR_ATTACH_FILENAME);
  if (!name) {
    MA_LOG("Unable to get the filename of the attachment");
    return S_OK;
  }
  const std::string safe = SafeAttachmentName(*name);
  const std::string folder = NewShowFolder();
  auto file = folder.empty() ? std::nullopt : NewFileIn(folder, safe);
  if (!file) {
    Box(kCreateText, folder.empty() ? safe : folder + "/" + safe, kRunCaption,
        MB_OK | MB_ICONEXCLAMATION);
    return S_OK;
  }
  STATSTG stat{};
  const uint32_t total = SUCCEEDED(data->Stat(&stat, STATFLAG_NONAME))
                             ? static_cast<uint32_t>(std::min<uint64_t>(stat.cbSize, UINT32_MAX))
                             : 0;
  Cdlfile progress(total);
  progress.Create();
  std::string head;
  bool failed = false;
  for (;;) {
    char piece[kPiece];
    ULONG read = 0;
    if (FAILED(data->Read(piece, kPiece, &read))) break;
    if (read > 0 && lumora::WriteFull(file->fd.get(), piece, read) != static_cast<ssize_t>(read)) {
      failed = true;
      break;
    }
    if (head.size() < lumora::kRunnableHeadBytes)
      head.append(piece, std::min<size_t>(read, lumora::kRunnableHeadBytes - head.size()));
    progress.Advance(read);
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (read < kPiece || progress.cancelled()) break;
  }
  const bool cancelled = progress.cancelled();
  file->fd.reset();
  if (failed) {
    Box(kCreateText, file->path, kRunCaption, MB_OK | MB_ICONEXCLAMATION);
    return S_OK;
  }
  if (cancelled) return S_OK;
  if (IsRunnable(safe, head)) {
    Box(kRunnableText, file->path, kOpenCaption, MB_OK | MB_ICONEXCLAMATION);
    return S_OK;
  }
  if (!mapi::OpenWithApplication(file->path)) MessageBox(0, kOpenFailText, kOpenCaption, MB_OK);
  return S_OK;
}

HRESULT RunAttachment(CFindObjectHandle* worker, IMAPISession* session,
                      const ObjectIdentity& identity) {
  MapiRef<IMessage> message;
  HRESULT hr = worker->GetMessageInterface(session, identity.entryId, message.put());
  if (hr != S_OK) return hr;
  if (FAILED(hr = DisplayMessage(session, message.get()))) return hr;
  MapiRef<IAttach> attach;
  hr = worker->GetAttachmentInterface(session, identity.entryId, identity.extra, attach.put());
  if (FAILED(hr)) {
    MA_LOG("FindObjectHandle::GetAttachmentInterface returned 0x%x", hr);
    return hr;
  }
  SPropValue* method = nullptr;
  if (FAILED(hr = HrGetOneProp(attach.get(), PR_ATTACH_METHOD, &method))) {
    MA_LOG("HrGetOneProp(PR_ATTACH_METHOD) returned %x", hr);
    return hr;
  }
  const LONG m = method->Value.l;
  MAPIFreeBuffer(method);
  if (m == ATTACH_EMBEDDED_MSG) {
    MapiRef<IMessage> embedded;
    hr = attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, embedded.put_unknown());
    if (FAILED(hr)) {
      MA_LOG("IAttach::OpenProperty returned 0x%x", hr);
      return hr;
    }
    DisplayMessage(session, embedded.get());
    return S_OK;
  }
  if (m == ATTACH_BY_VALUE) return RunByValue(attach.get());
  return S_OK;
}

}  // namespace

Cdlfile::Cdlfile(uint32_t total)
    : DialogModel(140, mapi::MapiString(mapi::kStrProgressTitle)), total_(total) {
  AddControl(0xFFFF, "Static", mapi::MapiString(mapi::kStrProgressText));
  AddControl(kProgress, "msctls_progress32");
  AddControl(IDCANCEL, "Button", mapi::MapiString(mapi::kStrCancel));
}

void Cdlfile::Advance(uint32_t bytes) {
  written_ += bytes;
  lumora::RangeState range = Range(kProgress);
  range.min = 0;
  range.max = 100;
  range.pos = total_ == 0 ? 0 : static_cast<INT>(uint64_t{written_} * 100 / total_);
  SetRange(kProgress, range);
}

int32_t ShowIdentity(CFindObjectHandle* worker, const ObjectIdentity& identity) {
  MapiRef<IMAPISession> session;
  HRESULT hr = worker->GetSession(identity.name, session.put());
  if (FAILED(hr)) return 2;
  if (identity.kind == kKindMessage) {
    MapiRef<IMessage> message;
    hr = worker->GetMessageInterface(session.get(), identity.entryId, message.put());
    if (hr == S_OK) hr = DisplayMessage(session.get(), message.get());
  } else if (identity.kind == kKindAttachment) {
    hr = RunAttachment(worker, session.get(), identity);
  } else {
    return 13;
  }
  return hr;
}

}  // namespace mapi_agent
