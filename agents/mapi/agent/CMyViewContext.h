// The view context that the agent gives a form it shows: it keeps the
// form's advise sink and reports a lone message (no next or previous one,
// not modal). While any view context lives, a form that the agent opened
// is still open (LiveViewContexts).
#pragma once

#include "agents/mapi/agent/com_object.h"

namespace mapi_agent {

class CMyViewContext final : public ComObject<IMAPIViewContext, IID_IMAPIViewContext> {
 public:
  // 0 and a new context with one reference, or 8 when memory runs out.
  static HRESULT Create(CMyViewContext** out);
  // View contexts alive in this process.
  static int Live();

  HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) override { return E_NOTIMPL; }
  // Keeps `sink` (may be null) with a reference in place of the one before.
  HRESULT SetAdviseSink(IMAPIFormAdviseSink* sink) override;
  HRESULT ActivateNext(ULONG direction, const RECT* position) override { return E_NOTIMPL; }
  HRESULT GetPrintSetup(ULONG flags, void** setup) override;
  HRESULT GetSaveStream(ULONG* flags, ULONG* format, IStream** stream) override;
  HRESULT GetViewStatus(ULONG* status) override;

  IMAPIFormAdviseSink* sink() const { return sink_; }

 private:
  CMyViewContext();
  ~CMyViewContext() override;
  IMAPIFormAdviseSink* sink_ = nullptr;
};

}  // namespace mapi_agent
