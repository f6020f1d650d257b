// Fuzz target of the bar link's stubs: the first byte picks what reads the
// rest. 0: a ZBAgentIndex request; 1-3: a ZentaHubIndexCallback request of
// procedure 0-2; 4: a ReadDocument reply into an 8-byte block. Whatever
// the bytes, a manager procedure sees only a checked handle and arrays as
// long as their sizes, and no stub writes past a caller's buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/zb_stubs.h"
#include "common/zb_wire.h"

namespace {

using namespace lumora::zb;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckHandle(const OBJECT_HANDLE* h) {
  Check(h->size <= kMaxHandleSize);
  // Every byte of the record can be read.
  volatile uint8_t sink = 0;
  for (uint32_t i = 0; i < h->size; ++i) sink = sink ^ h->data[i];
}

int32_t Index(const OBJECT_HANDLE* h, const uint8_t* attrs, uint32_t size, int32_t, int32_t) {
  CheckHandle(h);
  Check(size <= kMaxAttributeSize);
  volatile uint8_t sink = 0;
  for (uint32_t i = 0; i < size; ++i) sink = sink ^ attrs[i];
  return 0;
}
int32_t Read(const OBJECT_HANDLE* h, uint8_t* block, uint32_t maximum, int32_t* delivered) {
  CheckHandle(h);
  Check(maximum <= kMaxBlock);
  if (maximum > 0) std::memset(block, 'x', maximum);
  *delivered = static_cast<int32_t>(maximum);
  return 0;
}
int32_t Status(const OBJECT_HANDLE* h, int32_t) {
  CheckHandle(h);
  return 0;
}
void Flag(int32_t) {}

const AgentIndexManager kAgent = {Index};
const HubCallbackManager kHub = {Read, Status, Flag};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const uint8_t which = data[0] % 5;
  if (which == 4) {
    uint8_t block[8];
    int32_t delivered = 0;
    try {
      ReadDocumentReply(rest, block, sizeof block, &delivered);
      Check(delivered >= 0 && delivered <= 8);
    } catch (const RpcException&) {
    }
    return 0;
  }
  const RpcInterface iface = which == 0 ? AgentIndexServerIf(&kAgent) : HubCallbackServerIf(&kHub);
  RpcCallInfo call{iface.context, {}};
  lumora::RpcReader in(rest);
  lumora::RpcWriter out;
  iface.procedures[which == 0 ? 0 : which - 1](call, in, out);
  return 0;
}
