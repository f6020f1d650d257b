// The driver of the browsers' "WWW_" verbs; see CPCSpyglassDriver.h.
#include "hub/dde/CPCSpyglassDriver.h"

#include <memory>
#include <string>

template <typename Op>
auto CPCSpyglassDriver::Call(Op op) {
  BeginCall(kind_);
  // Detach from a message run inside the operation clears the current
  // object; the owned one lives until the reference is released.
  CDDEObject* object = current_ != nullptr ? current_ : owned_;
  if constexpr (std::is_void_v<decltype(op(object))>) {
    op(object);
    EndCall();
  } else {
    auto result = op(object);
    EndCall();
    return result;
  }
}

std::vector<uint32_t> CPCSpyglassDriver::ListWindows() {
  std::vector<uint32_t> list;
  Call([&](CDDEObject* o) { list = o->ListWindows(); });
  return list;
}

void CPCSpyglassDriver::GetWindowInfo(uint32_t window, DdeWindowInfo* info) {
  Call([&](CDDEObject* o) { o->GetWindowInfo(window, info); });
}

uint32_t CPCSpyglassDriver::OpenURL(const char* url, const char* file, uint32_t window,
                                    uint32_t flags, const char* form_data, const char* mime_type,
                                    const char* progress_server) {
  return Call([&](CDDEObject* o) {
    return o->OpenURL(url, file, window, flags, form_data, mime_type, progress_server);
  });
}

void CPCSpyglassDriver::RegisterURLEcho() {
  Call([&](CDDEObject* o) {
    const std::string name(static_cast<const char*>(o->GetServiceName()));
    o->RegisterURLEcho(name.c_str());
  });
}

void CPCSpyglassDriver::UnRegisterURLEcho() {
  Call([&](CDDEObject* o) {
    const std::string name(static_cast<const char*>(o->GetServiceName()));
    o->UnRegisterURLEcho(name.c_str());
  });
}

void CPCSpyglassDriver::Detach() {
  const bool live = current_ != nullptr && !detached_;
  MarkDetached();
  if (live) current_->DisconnectAll(FALSE);
  CPCDdeClientDriver::Detach();
}

void CPCSpyglassDriver::Shutdown() {
  Detach();
  CPCDdeClientDriver::Shutdown();
}
