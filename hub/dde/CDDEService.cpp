// The process's one DDE instance; see CDDEService.h.
#include "hub/dde/CDDEService.h"

#include "hub/dde/CDDEConversation.h"
#include "hub/dde/CDDEObject.h"

DWORD CDDEService::instance_ = 0;

CDDEService::~CDDEService() {
  if (instance_ == 0) return;
  DdeNameService(instance_, nullptr, nullptr, DNS_UNREGISTER);
  DdeUninitialize(instance_);
  instance_ = 0;
}

BOOL CDDEService::Initialize() {
  if (instance_ == 0) {
    DWORD id = 0;
    if (DdeInitialize(&id, &CDDEService::Callback, APPCLASS_STANDARD, 0) == DMLERR_NO_ERROR) {
      instance_ = id;
    }
  }
  return instance_ != 0 ? TRUE : FALSE;
}

HDDEDATA CDDEService::Callback(UINT type, UINT /*format*/, HCONV conv, HSZ hsz1, HSZ hsz2,
                               HDDEDATA data, uintptr_t, uintptr_t) {
  switch (type) {
    case XTYP_CONNECT:
      return CDDEObject::FindByServiceName(hsz2) != nullptr ? reinterpret_cast<HDDEDATA>(1)
                                                            : nullptr;
    case XTYP_CONNECT_CONFIRM: {
      CDDEObject* object = CDDEObject::FindByServiceName(hsz2);
      if (object != nullptr) new CDDEConversation(object, conv);
      return nullptr;
    }
    case XTYP_POKE: {
      CDDEConversation* c = CDDEConversation::Find(conv);
      return c != nullptr ? c->Poke(hsz1, hsz2, data) : nullptr;
    }
    case XTYP_REQUEST: {
      CDDEConversation* c = CDDEConversation::Find(conv);
      return c != nullptr ? c->Request(hsz1, hsz2) : nullptr;
    }
    case XTYP_DISCONNECT: {
      CDDEConversation* c = CDDEConversation::Find(conv);
      if (c != nullptr) c->Release();
      return nullptr;
    }
    default:
      return nullptr;
  }
}
