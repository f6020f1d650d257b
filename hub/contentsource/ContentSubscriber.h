// ContentSubscriber: what the content-source manager knows of the objects
// that subscribe to content kinds. The manager neither owns nor counts
// them; a subscriber unsubscribes before it goes.
#pragma once

#include "platform/win_types.h"

class IContent;

class ContentSubscriber {
 public:
  // Takes over the one reference of `content` (which may be null).
  virtual ULONG OnContent(LONG kind, IContent* content) = 0;

 protected:
  ~ContentSubscriber() = default;
};
