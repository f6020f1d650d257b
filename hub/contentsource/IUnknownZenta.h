// The framework's base implementations of reference counting: IUnknownZenta
// for every framework object, and CPCContainer for the objects handed out
// (page contents, applications, controllers, the manager), which own inner
// interface objects.
//
// An object made with an outer object forwards QueryInterface, AddRef and
// Release to it; made without one, it is its own outer object and its count
// (interlocked, so any thread may release) governs its life. Inner objects
// are made with the container's outer object, so one count rules them all;
// the container's destructor deletes them.
//
// Aggregation: a container made with a foreign outer object answers
// IUnknown with a non-delegating unknown whose count is the container's
// own, so the outer object can hold and finally release the container.
// (Handing out the container itself would forward that count to the outer
// object, and nothing could ever destroy the container.)
#pragma once

#include <atomic>

#include "platform/com/com.h"

class IUnknownZenta : public IUnknown {
 public:
  // A null outer object makes the object its own outer object.
  explicit IUnknownZenta(IUnknown* outer = nullptr);
  IUnknownZenta(const IUnknownZenta&) = delete;
  IUnknownZenta& operator=(const IUnknownZenta&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  virtual ~IUnknownZenta();

  bool IsOwnOuter() const { return outer_ == static_cast<const IUnknown*>(this); }
  IUnknown* Outer() const { return outer_; }

 protected:
  IUnknown* const outer_;
  std::atomic<LONG> count_{0};
};

// The system stream on the same rules; slots 3 to 13 are left to derived
// classes. Its QueryInterface also answers IStream with itself.
class IStreamZenta : public IStream {
 public:
  explicit IStreamZenta(IUnknown* outer = nullptr);
  IStreamZenta(const IStreamZenta&) = delete;
  IStreamZenta& operator=(const IStreamZenta&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  virtual ~IStreamZenta();

 protected:
  IUnknown* const outer_;
  std::atomic<LONG> count_{0};
};

class CPCContainer : public IUnknownZenta {
 public:
  explicit CPCContainer(IUnknown* outer);

  // IUnknown: the container itself (or, aggregated, its non-delegating
  // unknown); each carried interface: the inner object that implements it;
  // else E_NOINTERFACE. One reference is added through the pointer given.
  HRESULT QueryInterface(REFIID iid, void** object) override;

 protected:
  // The inner object that carries `iid` (not IUnknown), or null.
  virtual IUnknown* FindInterface(REFIID iid) = 0;

 private:
  class NonDelegating final : public IUnknown {
   public:
    explicit NonDelegating(CPCContainer* owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

   private:
    CPCContainer* const owner_;
  };

  NonDelegating non_delegating_{this};
};
