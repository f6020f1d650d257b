// CObject: the root of the MFC-shaped classes. It gives a virtual destructor
// and the Serialize slot through which an object writes itself to, or reads
// itself from, a CArchive.
#pragma once

#include "platform/export.h"

class CArchive;

class PLATFORM_EXPORT CObject {
 public:
  virtual ~CObject();
  // Stores or loads the object's fields; the base has none.
  virtual void Serialize(CArchive& ar);

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};
