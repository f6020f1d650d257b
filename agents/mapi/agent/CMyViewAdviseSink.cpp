// The view advise sink (see CMyViewAdviseSink.h).
#include "agents/mapi/agent/CMyViewAdviseSink.h"

#include <new>

namespace mapi_agent {

CMyViewAdviseSink* CMyViewAdviseSink::Create() { return new (std::nothrow) CMyViewAdviseSink(); }

}  // namespace mapi_agent
