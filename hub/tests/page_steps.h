// Test support for the bar's browser tests: waits on a page of the window
// view that end as soon as the step has failed. A press the view refuses,
// or one that fails, is answered in plain text in place of the page; a
// step waiting for the page, or for what the press does, ends there at
// once, with that answer, instead of waiting out the browser's bound.
// Header-only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/testing/pipe_browser.h"
#include "platform/testing/test_root.h"

namespace hub::testing {

// Script: the page shown is a plain answer (a refused or failed press).
inline constexpr char kPlainAnswer[] = "document.contentType==='text/plain'";

// Waits until the loaded page satisfies `script`; fails at once when a
// plain answer is shown instead, naming it.
inline ::testing::AssertionResult Shows(lumora::testing::PipeBrowser& browser,
                                        const std::string& script) {
  std::string seen;
  lumora::testing::Eventually(
      [&] {
        seen = browser.Eval("document.readyState!=='complete'?'':(" + script + ")?'yes':(" +
                            kPlainAnswer + ")?'plain':''");
        return !seen.empty();
      },
      std::chrono::seconds(lumora::testing::PipeBrowser::kTimeoutSeconds));
  if (seen == "yes") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (seen == "plain" ? "the page was answered in its place: "
                                                           : "not shown within the wait: ")
                                       << browser.Eval("document.body?document.body.innerHTML:''");
}

// Waits until `done` holds; ends at once, false, when the page shows a
// plain answer meanwhile.
template <typename Done>
bool Observed(lumora::testing::PipeBrowser& browser, Done done) {
  lumora::testing::Eventually([&] {
    return done() || browser.Eval("String(" + std::string(kPlainAnswer) + ")") == "true";
  });
  return done();
}

}  // namespace hub::testing
