// A command host for tests: slots, managers and the bar window that the
// test sets, the product's program folder from the settings, and temporary
// files in the data folder's "other" folder (named "LMTrovix*.htm"), as
// the program's own host has them. It is the command objects' host while
// it lives (the host before it comes back when it goes).
#pragma once

#include <optional>

#include "applib/ATempFileNamer.h"
#include "common/reg_helpers.h"
#include "hub/commands/CommandHost.h"
#include "hub/contentsource/testing/content_source_fixture.h"

namespace hub::testing {

class TestCommandHost final : public CommandHost {
 public:
  static constexpr int kSlots = 9;

  TestCommandHost() : previous_(SetCommandsHost(this)) {}
  ~TestCommandHost() override { SetCommandsHost(previous_); }
  TestCommandHost(const TestCommandHost&) = delete;
  TestCommandHost& operator=(const TestCommandHost&) = delete;

  IHook* GetHook() const override { return hook; }
  IContentSourceMgr* GetContentSourceMgr() const override { return manager; }
  CPCHookManager* GetHookManager() const override { return hook_manager; }
  HWND GetBarWindow() const override { return bar_window; }
  CPCPlugIn* GetPlugIn(int n) const override {
    return n >= 0 && n < kSlots ? plug_ins_[n] : nullptr;
  }
  bool GetAppPath(CString& path) const override {
    path.Empty();
    GetRegValue(kProductRoot, "AppPath", path);
    if (path.IsEmpty()) path = ".";
    return true;
  }
  bool GetTempDirectory(CString& path) const override {
    path = Namer().Directory();
    return !path.IsEmpty();
  }
  bool NewTempFileName(CString& path) override {
    path = Namer().NewTempfile();
    return !path.IsEmpty();
  }

  // The fixture's manager, as both interfaces, and its bar window.
  void UseContentSources(ContentSourceFixture& sources) {
    hook = sources.hook();
    manager = sources.mgr();
    bar_window = sources.bar();
  }
  // Lends `plug_in` (null: none) to slot n; the test keeps it alive.
  void SetPlugIn(int n, CPCPlugIn* plug_in) {
    if (n >= 0 && n < kSlots) plug_ins_[n] = plug_in;
  }

  // Not counted; the test keeps them alive while they are set.
  IHook* hook = nullptr;
  IContentSourceMgr* manager = nullptr;
  CPCHookManager* hook_manager = nullptr;
  HWND bar_window = 0;

 private:
  // Made on first use, under the settings the test has by then.
  ATempFileNamer& Namer() const {
    if (!namer_) namer_.emplace(nullptr, "LMTrovix", "htm");
    return *namer_;
  }

  CommandHost* const previous_;
  CPCPlugIn* plug_ins_[kSlots] = {};
  mutable std::optional<ATempFileNamer> namer_;
};

}  // namespace hub::testing
