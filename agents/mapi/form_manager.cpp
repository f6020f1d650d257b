// The layer's form manager: it loads the one form there is, the message
// form of the class "IPM.Note" (message_form.h), whatever the case of the
// class's letters. Another class has no form: MAPI_E_EXTENDED_ERROR, with
// a text that GetLastError gives.
#include <cctype>
#include <cstring>
#include <string>

#include "agents/mapi/mapi_form_interfaces.h"
#include "agents/mapi/mapi_objects.h"
#include "agents/mapi/message_form.h"
#include "platform/text_case.h"

namespace mapi {

namespace {

constexpr char kNoteClass[] = "IPM.Note";

HRESULT CopyError(const std::string& text, const char* component, HRESULT hr, MAPIERROR** error) {
  void* block = nullptr;
  if (FAILED(MAPIAllocateBuffer(sizeof(MAPIERROR), &block))) return MAPI_E_NOT_ENOUGH_MEMORY;
  auto* e = static_cast<MAPIERROR*>(block);
  *e = MAPIERROR{};
  e->ulLowLevelError = static_cast<ULONG>(hr);
  for (auto [value, out] :
       {std::pair(text, &e->lpszError), std::pair(std::string(component), &e->lpszComponent)}) {
    void* copy = nullptr;
    if (FAILED(MAPIAllocateMore(static_cast<ULONG>(value.size() + 1), block, &copy))) {
      MAPIFreeBuffer(block);
      return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(copy, value.c_str(), value.size() + 1);
    *out = static_cast<char*>(copy);
  }
  *error = e;
  return S_OK;
}

class FormManager final : public RefCounted<IMAPIFormMgr> {
 public:
  HRESULT LoadForm(ULONG ui_param, ULONG flags, const char* message_class, ULONG status,
                   ULONG message_flags, IMAPIFolder* folder, IMAPIMessageSite* site,
                   IMessage* message, IMAPIViewContext* view_context, const IID* iid,
                   void** out) override {
    if (out == nullptr || message_class == nullptr || message == nullptr) {
      return MAPI_E_INVALID_PARAMETER;
    }
    *out = nullptr;
    if (!lumora::AsciiEqualNoCase(message_class, kNoteClass)) {
      last_error_ =
          std::string("No form is installed for messages of the class \"") + message_class + "\".";
      return MAPI_E_EXTENDED_ERROR;
    }
    MapiRef<MessageForm> form(new MessageForm());
    HRESULT hr = form->persist()->Load(site, message, status, message_flags);
    if (FAILED(hr)) return hr;
    form->SetViewContext(view_context);
    return form->QueryInterface(iid, out);
  }

  HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) override {
    if (error == nullptr) return MAPI_E_INVALID_PARAMETER;
    *error = nullptr;
    if (hr != MAPI_E_EXTENDED_ERROR || last_error_.empty()) return MakeMapiError(hr, error);
    return CopyError(last_error_, "Message forms", hr, error);
  }

 private:
  std::string last_error_;
};

}  // namespace

}  // namespace mapi

HRESULT MAPIOpenFormMgr(IMAPISession* session, IMAPIFormMgr** manager) {
  if (manager == nullptr) return MAPI_E_INVALID_PARAMETER;
  *manager = nullptr;
  if (session == nullptr) return MAPI_E_INVALID_PARAMETER;
  *manager = new mapi::FormManager();
  return S_OK;
}
