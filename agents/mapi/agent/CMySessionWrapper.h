// A session that passes every call, with its arguments unchanged, to the
// session it wraps and returns that session's result. While one lives it
// holds a reference to the wrapped session.
#pragma once

#include "agents/mapi/agent/com_object.h"

namespace mapi_agent {

class CMySessionWrapper final : public ComObject<IMAPISession, IID_IMAPISession> {
 public:
  // Wraps `object` queried for IMAPISession: 0 and the wrapper, the
  // query's failure, or 8 when memory runs out.
  static HRESULT Create(IUnknown* object, CMySessionWrapper** out);
  // Wrappers alive in this process.
  static int Live();

  HRESULT GetMsgStoresTable(ULONG flags, IMAPITable** table) override;
  HRESULT OpenMsgStore(ULONG ui_param, ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags,
                       IMsgStore** out) override;
  HRESULT OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags, ULONG* obj_type,
                    IUnknown** out) override;
  HRESULT CompareEntryIDs(ULONG cb1, const BYTE* id1, ULONG cb2, const BYTE* id2, ULONG flags,
                          ULONG* result) override;
  HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) override;
  HRESULT Logoff(ULONG ui_param, ULONG flags, ULONG reserved) override;
  HRESULT GetStatusTable(ULONG flags, IMAPITable** table) override;

 private:
  explicit CMySessionWrapper(IMAPISession* session);
  ~CMySessionWrapper() override;
  IMAPISession* const session_;  // one reference
};

}  // namespace mapi_agent
