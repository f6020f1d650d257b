// The container of one page content; see CPCContent.h.
#include "hub/contentsource/CPCContent.h"

#include "hub/contentsource/CPCContentIEIContent.h"
#include "hub/contentsource/CPCContentNavIContent.h"
#include "hub/contentsource/CPCContentTestIContent.h"

CPCContent::CPCContent(IUnknown* outer, LONG content_object_kind) : CPCContainer(outer) {
  switch (content_object_kind) {
    case 1:
      content_ = new CPCContentNavIContent(outer_);
      break;
    case 2:
      content_ = new CPCContentIEIContent(outer_);
      break;
    case 3:
      content_ = new CPCContentTestIContent(outer_);
      stream_ = new CPCContentTestIStream(outer_);
      break;
    default:
      break;
  }
}

CPCContent::~CPCContent() {
  delete content_;
  delete stream_;
}

IUnknown* CPCContent::FindInterface(REFIID iid) {
  if (iid == IID_IContent) return content_;
  if (iid == IID_IStream) return stream_;
  return nullptr;
}
