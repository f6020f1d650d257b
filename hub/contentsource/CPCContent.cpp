// The container of one page content; see CPCContent.h.
#include "hub/contentsource/CPCContent.h"

#include <memory>

#include "hub/contentsource/CPCContentIEIContent.h"
#include "hub/contentsource/CPCContentNavIContent.h"
#include "hub/contentsource/CPCContentTestIContent.h"

CPCContent::CPCContent(IUnknown* outer, LONG content_object_kind) : CPCContainer(outer) {
  switch (content_object_kind) {
    case 1:
      content_ = std::make_unique<CPCContentNavIContent>(outer_);
      break;
    case 2:
      content_ = std::make_unique<CPCContentIEIContent>(outer_);
      break;
    case 3:
      content_ = std::make_unique<CPCContentTestIContent>(outer_);
      stream_ = std::make_unique<CPCContentTestIStream>(outer_);
      break;
    default:
      break;
  }
}

CPCContent::~CPCContent() = default;

IUnknown* CPCContent::FindInterface(REFIID iid) {
  if (iid == IID_IContent) return content_.get();
  if (iid == IID_IStream) return stream_.get();
  return nullptr;
}
