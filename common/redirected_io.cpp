#include "common/redirected_io.h"

#include <mutex>
#include <unordered_set>

namespace {

std::mutex g_live_mu;
std::unordered_set<const void*> g_live;  // guarded by g_live_mu

// The handle when it is live and tagged, else null.
RIO_HANDLE* Live(void* handle) {
  std::lock_guard<std::mutex> lock(g_live_mu);
  if (g_live.count(handle) == 0) return nullptr;
  auto* h = static_cast<RIO_HANDLE*>(handle);
  return h->tag == kRioTag ? h : nullptr;
}

}  // namespace

extern "C" {

void* rIoConnect(OBJECT_HANDLE* object, READ_VECTORS* vectors, uint32_t* docTime) {
  auto* h = new RIO_HANDLE{};
  h->close = rIoCloseObject;
  h->read = rIoReadObject;
  h->seek = rIoSeekObject;
  h->tell = rIoTellObject;
  h->getInfo = rIoGetInfoObject;
  h->tag = kRioTag;
  h->vectors = vectors;
  h->object = RIO_CONNECT_FAILED;
  if (vectors->openObject(&h->object, object, docTime) != 0) {
    // A failed open never leaves a handle, whatever the agent left in it.
    delete h;
    return RIO_CONNECT_FAILED;
  }
  std::lock_guard<std::mutex> lock(g_live_mu);
  g_live.insert(h);
  return h;
}

int32_t rIoReadObject(void* handle, uint8_t* buffer, uint32_t length, uint32_t* read) {
  RIO_HANDLE* h = Live(handle);
  if (h == nullptr) return kRioBadObject;
  return h->vectors->readObject(h->object, buffer, length, read);
}

int32_t rIoReadObjectAttributes(void* handle, uint8_t* buffer, uint32_t length, uint32_t* used,
                                uint32_t* count) {
  RIO_HANDLE* h = Live(handle);
  if (h == nullptr) return kRioBadObject;
  return h->vectors->readObjectAttributes(h->object, buffer, length, used, count);
}

int32_t rIoSeekObject(void* handle, uint16_t origin, int32_t offset) {
  RIO_HANDLE* h = Live(handle);
  if (h == nullptr) return kRioBadObject;
  return h->vectors->seekObject(h->object, origin, offset);
}

int32_t rIoTellObject(void* handle, uint32_t* position) {
  RIO_HANDLE* h = Live(handle);
  if (h == nullptr) return kRioBadObject;
  return h->vectors->tellObject(h->object, position);
}

int32_t rIoGetInfoObject(void* handle, uint32_t code, void* out) {
  RIO_HANDLE* h = Live(handle);
  if (h == nullptr) return kRioBadObject;
  return h->vectors->getInfoObject(h->object, code, out);
}

int32_t rIoCloseObject(void* handle) {
  RIO_HANDLE* h;
  {
    std::lock_guard<std::mutex> lock(g_live_mu);
    if (g_live.erase(handle) == 0) return kRioBadObject;
    h = static_cast<RIO_HANDLE*>(handle);
  }
  const int32_t rc = h->vectors->closeObject(h->object);
  delete h;
  return rc;
}

}  // extern "C"
