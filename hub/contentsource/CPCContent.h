// CPCContent: the container of one page content. Its content-object kind
// picks the inner objects: 1 Navigator, 2 Internet Explorer, 3 test (with a
// test stream); any other kind makes none, and the container then answers
// IUnknown only.
#pragma once

#include <memory>

#include "hub/contentsource/IUnknownZenta.h"
#include "hub/contentsource/interfaces.h"

class CPCContent : public CPCContainer {
 public:
  CPCContent(IUnknown* outer, LONG content_object_kind);
  ~CPCContent() override;

 protected:
  IUnknown* FindInterface(REFIID iid) override;

 private:
  // The content goes before the stream.
  std::unique_ptr<IStreamZenta> stream_;
  std::unique_ptr<IContent> content_;
};
