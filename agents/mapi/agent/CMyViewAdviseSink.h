// The view advise sink that the agent registers with a form it shows: the
// form tells it of shutdown, new messages, printing, submission and saving,
// and it does nothing with them; it lives as long as the form holds it.
#pragma once

#include "agents/mapi/agent/com_object.h"

namespace mapi_agent {

class CMyViewAdviseSink final : public ComObject<IMAPIViewAdviseSink, IID_IMAPIViewAdviseSink> {
 public:
  // A new sink with one reference; null when memory runs out.
  static CMyViewAdviseSink* Create();

  HRESULT OnShutdown() override { return S_OK; }
  HRESULT OnNewMessage() override { return S_OK; }
  HRESULT OnPrint(ULONG page, HRESULT status) override { return S_OK; }
  HRESULT OnSubmitted() override { return S_OK; }
  HRESULT OnSaved() override { return S_OK; }

 private:
  CMyViewAdviseSink() = default;
};

}  // namespace mapi_agent
