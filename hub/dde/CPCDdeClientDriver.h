// CPCDdeClientDriver: the generic part of a browser remote-control driver.
// Every operation is bracketed by BeginCall and EndCall, which hold a
// reference, so that a Shutdown reached from a message run inside an
// operation's wait only marks the driver: the DDE object goes when that
// operation releases its reference. A DDE error left by the operation
// becomes a CPCException named after it.
#pragma once

#include <atomic>

#include "platform/win_types.h"

class CDDEObject;
class DdeHost;

class CPCDdeClientDriver {
 public:
  // The objects it makes serve `host` (may be null; see CDDEObject).
  explicit CPCDdeClientDriver(DdeHost* host) : host_(host) {}
  CPCDdeClientDriver(const CPCDdeClientDriver&) = delete;
  CPCDdeClientDriver& operator=(const CPCDdeClientDriver&) = delete;
  // Runs the base Shutdown.
  virtual ~CPCDdeClientDriver();

  // Creates the DDE object of `kind` when there is none; TRUE when one is
  // owned afterwards.
  virtual BOOL Attach(LONG kind);
  virtual void Detach();
  virtual void Shutdown();
  virtual void MarkDetached();

  CDDEObject* current() const { return current_; }
  LONG references() const { return refs_; }

 protected:
  // Throws CPCException when DDE cannot start, the driver is detached or
  // the object cannot be made.
  void BeginCall(LONG kind);
  // Throws the name of the DDE error the operation left, if any.
  void EndCall();
  void Release();

  DdeHost* host_;
  CDDEObject* current_ = nullptr;
  CDDEObject* owned_ = nullptr;
  BYTE detached_ = 0;
  BYTE shutdown_requested_ = 0;
  std::atomic<LONG> refs_{0};
};
