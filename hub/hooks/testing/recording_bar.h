// A bar window for tests: records each call the hook manager makes, with
// the window it named, and answers from fields the test sets.
#pragma once

#include <string>
#include <vector>

#include "hub/hooks/HookBar.h"

namespace hub::testing {

struct BarCall {
  std::string op;
  HWND window;
  bool operator==(const BarCall&) const = default;
};

class RecordingBar : public HookBar {
 public:
  BOOL OnBrowserClosed(HWND w) override { return Record("closed", w); }
  BOOL AttachToBrowser(HWND w) override {
    Record("attach", w);
    if (attach_result) attached = w;
    return attach_result;
  }
  BOOL PlaceElsewhere(HWND w, BOOL, BOOL) override { return Record("elsewhere", w); }
  int GetThickness(int) override { return thickness; }
  BOOL OnBrowserMinimized(HWND w) override { return Record("minimized", w); }
  BOOL OnBrowserMoved(HWND w) override { return Record("moved", w); }
  BOOL OnBrowserRestored(HWND w) override { return Record("restored", w); }
  BOOL OnBrowserMaximized(HWND w) override { return Record("maximized", w); }
  BOOL OnBrowserShown(HWND w, BOOL shown) override { return Record(shown ? "shown" : "hidden", w); }
  HWND AttachedBrowser() const override { return attached; }
  int Mode() const override { return mode; }
  int Edge() const override { return edge; }

  std::vector<BarCall> Take() { return std::exchange(calls, {}); }

  std::vector<BarCall> calls;
  HWND attached = 0;
  int mode = kAttached;
  int edge = kTop;
  int thickness = 24;
  BOOL attach_result = TRUE;

 private:
  BOOL Record(const char* op, HWND w) {
    calls.push_back({op, w});
    return TRUE;
  }
};

}  // namespace hub::testing
