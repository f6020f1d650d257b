// The form manager of the layer.
#include "agents/mapi/mapi_form_interfaces.h"

HRESULT MAPIOpenFormMgr(IMAPISession* session, IMAPIFormMgr** manager) {
  if (manager == nullptr) return MAPI_E_INVALID_PARAMETER;
  *manager = nullptr;
  return MAPI_E_NO_SUPPORT;
}
