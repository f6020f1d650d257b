// Factories of page contents, one class a content-object kind (1 Navigator,
// 2 Internet Explorer, 3 test).
#pragma once

#include "hub/contentsource/CPCClassFactory.h"

class CPCContentFactory : public CPCClassFactory {
 public:
  explicit CPCContentFactory(LONG content_object_kind) : kind_(content_object_kind) {}

  // An outer object only with IUnknown (else CLASS_E_NOAGGREGATION); the
  // new content is queried for `iid` and destroyed when that fails.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;

 private:
  const LONG kind_;
};

class CPCContentNavFactory : public CPCContentFactory {
 public:
  CPCContentNavFactory() : CPCContentFactory(1) {}
};

class CPCContentIEFactory : public CPCContentFactory {
 public:
  CPCContentIEFactory() : CPCContentFactory(2) {}
};

class CPCContentTestFactory : public CPCContentFactory {
 public:
  CPCContentTestFactory() : CPCContentFactory(3) {}
};
