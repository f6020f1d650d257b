// The generic part of a browser remote-control driver; see CPCDdeClientDriver.h.
#include "hub/dde/CPCDdeClientDriver.h"

#include <string>

#include "hub/dde/CDDEObject.h"
#include "hub/dde/CDDEService.h"
#include "hub/dde/CPCException.h"

CPCDdeClientDriver::~CPCDdeClientDriver() { CPCDdeClientDriver::Shutdown(); }

BOOL CPCDdeClientDriver::Attach(LONG kind) {
  if (owned_ == nullptr) {
    owned_ = new CDDEObject(host_, kind);
    current_ = owned_;
  }
  return owned_ != nullptr ? TRUE : FALSE;
}

void CPCDdeClientDriver::Detach() {
  current_ = nullptr;
  detached_ = 1;
}

void CPCDdeClientDriver::MarkDetached() { detached_ = 1; }

void CPCDdeClientDriver::Shutdown() {
  shutdown_requested_ = 1;
  if (owned_ != nullptr && refs_ == 0) {
    delete owned_;
    owned_ = nullptr;
    current_ = nullptr;
  }
}

void CPCDdeClientDriver::BeginCall(LONG kind) {
  if (!CDDEService::Initialize()) throw CPCException("DDEML was not properly initialized.");
  if (detached_) throw CPCException("Trying to use detached DDE Object.");
  if (!Attach(kind)) throw CPCException("Could not create client DDE object");
  ++refs_;
}

void CPCDdeClientDriver::EndCall() {
  if (current_ != nullptr && current_->last_error() != 0) {
    const std::string name = DdeErrorName(current_->last_error());
    current_->set_last_error(0);
    Release();
    throw CPCException(name.c_str());
  }
  Release();
}

void CPCDdeClientDriver::Release() {
  if (--refs_ == 0 && shutdown_requested_) Shutdown();
}
