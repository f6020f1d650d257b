// CPIZentaBar: the bar's own page monitor. While a bar is set, it is
// subscribed to the content kinds 1 to 28 and shows the address of every
// page delivered to it in that bar.
#pragma once

#include "hub/commands/CPCPlugIn.h"
#include "hub/commands/CommandBar.h"

class CPIZentaBar : public CPCPlugIn {
 public:
  static constexpr LONG kFirstKind = 1;
  static constexpr LONG kLastKind = 28;

  // Detaches here: the base destructor would reach only the base Detach.
  ~CPIZentaBar() override;

  // Stores the window; false (there is no command to run).
  bool Go(HWND window) override;
  ULONG OnContent(LONG kind, IContent* content) override;
  void Attach(IContentSourceMgr* manager) override;
  void Detach(IContentSourceMgr* manager) override;

  // Stores `bar` and attaches to the manager.
  void SetBar(CommandBar* bar);
  // When `bar` is the one stored: forgets it and detaches.
  void ReleaseBar(CommandBar* bar);

 private:
  CommandBar* bar_ = nullptr;
};
