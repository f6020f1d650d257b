// The test browser's page content; see CPCContentTestIContent.h.
#include "hub/contentsource/CPCContentTestIContent.h"

HRESULT CPCContentTestIContent::GetContentType(LONG* kind) {
  if (kind == nullptr) return E_POINTER;
  if (kind_ == 0) kind_ = 2;
  *kind = kind_;
  return S_OK;
}

HRESULT CPCContentTestIContent::GetContentsFile(BSTR* path) {
  return ReturnText("content.htm", path);
}
