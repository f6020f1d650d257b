// CPCContentSourceCtlr: the container of one browser window's controller,
// made for a browser kind (2 Navigator 3, 3 Navigator 4, 4 IE3, 5 IE4, 6
// test; others make none).
#pragma once

#include <memory>

#include "hub/contentsource/CPCClassFactory.h"
#include "hub/contentsource/interfaces.h"

class CPCCSCtlrIContentSourceCtlr;

class CPCContentSourceCtlr : public CPCContainer {
 public:
  // Raises the module lock count.
  CPCContentSourceCtlr(IUnknown* outer, LONG browser_kind);
  ~CPCContentSourceCtlr() override;

  CPCCSCtlrIContentSourceCtlr* controller() const { return controller_.get(); }

 protected:
  IUnknown* FindInterface(REFIID iid) override;

 private:
  std::unique_ptr<CPCCSCtlrIContentSourceCtlr> controller_;
};

class CPCContentSourceCtlrFactory : public CPCClassFactory {
 public:
  explicit CPCContentSourceCtlrFactory(LONG browser_kind) : kind_(browser_kind) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;

 private:
  const LONG kind_;
};

template <LONG kKind>
class CPCContentSourceCtlrKindFactory : public CPCContentSourceCtlrFactory {
 public:
  CPCContentSourceCtlrKindFactory() : CPCContentSourceCtlrFactory(kKind) {}
};
using CPCContentSourceCtlrNav3Factory = CPCContentSourceCtlrKindFactory<2>;
using CPCContentSourceCtlrNav4Factory = CPCContentSourceCtlrKindFactory<3>;
using CPCContentSourceCtlrIE3Factory = CPCContentSourceCtlrKindFactory<4>;
using CPCContentSourceCtlrIE4Factory = CPCContentSourceCtlrKindFactory<5>;
using CPCContentSourceCtlrTestFactory = CPCContentSourceCtlrKindFactory<6>;
