// Test support: this process's windows as a person sees them, in a window
// view on a free port with headless Chromium on its desktop page. While the
// page is open the view watches, so a modal window that opens waits for
// the person and comes forward in the browser. Unless LUMORA_VIEW_LOG is
// set, the view's requests and answers go to the test's view.log, which a
// failed test shows. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/testing/pipe_browser.h"
#include "platform/testing/program.h"
#include "platform/testing/test_root.h"
#include "platform/view/view_server.h"

namespace lumora::testing {

class ViewedWindows {
 public:
  ViewedWindows() : server_(Options()), browser_(TestRoot() + "/chromium") {
    // The view reads the setting at its first request, which the desktop's
    // page below makes.
    const bool own_log = getenv("LUMORA_VIEW_LOG") == nullptr;
    if (own_log) {
      log_ = TestRoot() + "/view.log";
      setenv("LUMORA_VIEW_LOG", log_.c_str(), 1);
    }
    std::string error;
    started_ = server_.Start(&error) &&
               browser_.Open("http://127.0.0.1:" + std::to_string(server_.port()) + "/") &&
               browser_.WaitFor(
                   "location.pathname==='/'&&document.querySelector('h1')&&"
                   "document.querySelector('h1').textContent==='Desktop'");
    if (own_log) unsetenv("LUMORA_VIEW_LOG");
  }
  ~ViewedWindows() {
    if (!log_.empty() && ::testing::Test::HasFailure()) {
      std::cerr << "view:\n" << ReadWholeFile(log_);
    }
  }
  ViewedWindows(const ViewedWindows&) = delete;
  ViewedWindows& operator=(const ViewedWindows&) = delete;

  bool started() const { return started_; }
  PipeBrowser& browser() { return browser_; }

  // Waits until the browser shows the page of the window titled `title`.
  bool WaitForWindow(const std::string& title) {
    return browser_.WaitFor("document.title===" + PipeBrowser::Quote(title + " - Lumora windows"));
  }
  // Saves the page as <build>/artifacts/`name`-1280.png and, laid out for
  // a phone, `name`-390.png.
  bool Screenshots(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(BinDir()) / ".." / "artifacts";
    const bool wide = browser_.SetSize(1280, 800) &&
                      browser_.Screenshot((folder / (name + "-1280.png")).string());
    const bool narrow =
        browser_.SetSize(390, 844) && browser_.Screenshot((folder / (name + "-390.png")).string());
    browser_.SetSize(1280, 800);
    return wide && narrow;
  }

 private:
  static view::ViewOptions Options() {
    view::ViewOptions options;
    options.first_port = 0;
    options.presence_ms = 600000;  // the page stays open for the whole test
    return options;
  }

  std::string log_;  // the view's log when it is this object's
  view::ViewServer server_;
  PipeBrowser browser_;
  bool started_ = false;
};

}  // namespace lumora::testing
