// The process's one DDE instance; see CDDEService.h.
#include "hub/dde/CDDEService.h"

#include "hub/dde/CDDEConversation.h"
#include "hub/dde/CDDEObject.h"
#include "hub/dde/dde_instance.h"

DWORD CDDEService::Instance() { return g_dde_instance; }

CDDEService::~CDDEService() {
  if (g_dde_instance == 0) return;
  DdeNameService(g_dde_instance, nullptr, nullptr, DNS_UNREGISTER);
  DdeUninitialize(g_dde_instance);
  g_dde_instance = 0;
}

BOOL CDDEService::Initialize() {
  if (g_dde_instance == 0) {
    DWORD id = 0;
    if (DdeInitialize(&id, &CDDEService::Callback, APPCLASS_STANDARD, 0) == DMLERR_NO_ERROR) {
      g_dde_instance = id;
    }
  }
  return g_dde_instance != 0 ? TRUE : FALSE;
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
