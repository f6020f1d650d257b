#include "platform/mfc/CObject.h"

CObject::~CObject() = default;

void CObject::Serialize(CArchive&) {}
