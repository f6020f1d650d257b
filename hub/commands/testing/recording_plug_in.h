// A command object for tests that records the pages it is handed and
// subscribes, when attached, to the one kind the test sets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hub/commands/CPCPlugIn.h"
#include "hub/contentsource/testing/content_source_fixture.h"

namespace hub::testing {

class RecordingPlugIn : public CPCPlugIn {
 public:
  explicit RecordingPlugIn(bool keep = false) : pages_(keep) {}
  // The base destructor would reach only the base Detach.
  ~RecordingPlugIn() override { DetachFromManager(); }
  ULONG OnContent(LONG kind, IContent* content) override {
    pages_.on_content = on_content;
    return pages_.OnContent(kind, content);
  }
  void Attach(IContentSourceMgr* manager) override { manager->Subscribe(attach_kind, this); }
  void Detach(IContentSourceMgr* manager) override { manager->Unsubscribe(attach_kind, this); }

  const std::vector<DeliveredPage>& pages() const { return pages_.pages; }
  std::function<void()> on_content;  // runs inside OnContent
  LONG attach_kind = 1;              // what Attach subscribes to

 private:
  RecordingSubscriber pages_;
};

}  // namespace hub::testing
