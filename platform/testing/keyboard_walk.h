// Test support: a person's walk through a loaded view page with the Tab
// key, in a PipeBrowser. The page's tab stops, in its document order (the
// reading order the view lays controls out in), are what Tab must reach,
// one after the other; at each stop the browser's accessibility tree must
// name the focused node by the control's label (its <label>, its
// aria-label, or a button's own text). Header-only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/pipe_browser.h"

namespace lumora::testing {

// One tab stop: where it is ("<control id>:<element>", or the page part's
// name outside a control) and the name a person hears there.
struct TabStop {
  std::string where;
  std::string name;
  bool operator==(const TabStop& o) const { return where == o.where && name == o.name; }
};

inline std::ostream& operator<<(std::ostream& out, const TabStop& stop) {
  return out << stop.where << " \"" << stop.name << "\"";
}

namespace internal {

// Script: function describe(e), giving "where\tlabel" of an element.
constexpr char kDescribe[] =
    "function describe(e){if(!e||e===document.body)return '';"
    "var c=e.closest('div.control'),s=e.closest('section,nav');"
    "var where=(c?c.dataset.id:(s?(s.className||s.tagName.toLowerCase()):'page'))+':'+"
    "e.tagName.toLowerCase()+(e.type&&e.tagName==='INPUT'?'.'+e.type:'');"
    "var name=e.labels&&e.labels.length?[].map.call(e.labels,function(l){return l.textContent})"
    ".join(' '):(e.getAttribute('aria-label')||(e.tagName==='BUTTON'||e.tagName==='A'?"
    "e.textContent:''));"
    "return where+'\\t'+name.replace(/\\s+/g,' ').trim()}";

inline TabStop Split(const std::string& described) {
  const size_t tab = described.find('\t');
  if (tab == std::string::npos) return {described, ""};
  return {described.substr(0, tab), described.substr(tab + 1)};
}

// The name the accessibility tree `tree` (Accessibility.getFullAXTree's
// reply) gives its focused node; "" when no node has the focus.
inline std::string FocusedName(const std::string& tree) {
  // The page's root is focused too, and comes first.
  size_t focused = std::string::npos;
  for (const char* type : {"boolean", "booleanOrUndefined"}) {
    const size_t at = tree.rfind(std::string("{\"name\":\"focused\",\"value\":{\"type\":\"") +
                                 type + "\",\"value\":true}}");
    if (at != std::string::npos && (focused == std::string::npos || at > focused)) focused = at;
  }
  if (focused == std::string::npos) return "";
  const size_t node = tree.rfind("{\"nodeId\":", focused);
  if (node == std::string::npos) return "";
  static const std::string kName = "\"name\":{\"type\":\"computedString\",\"value\":\"";
  const size_t name = tree.find(kName, node);
  if (name == std::string::npos || name > focused) return "";
  std::string out;
  for (size_t p = name + kName.size(); p < tree.size() && tree[p] != '"'; ++p) {
    if (tree[p] == '\\' && p + 1 < tree.size()) ++p;
    out += tree[p];
  }
  return out;
}

}  // namespace internal

// The stops Tab should reach on the loaded page, in document order: every
// shown, enabled element that takes the focus from Tab, with the name its
// label gives it.
inline std::vector<TabStop> ExpectedTabStops(PipeBrowser& browser) {
  const std::string joined = browser.Eval(
      std::string("(function(){") + internal::kDescribe +
      "return [].slice.call(document.querySelectorAll('a[href],button,input,select,textarea'))"
      ".filter(function(e){return !e.disabled&&e.type!=='hidden'&&e.tabIndex>=0&&"
      "e.getClientRects().length>0}).map(describe).join('\\n')})()");
  std::vector<TabStop> stops;
  size_t at = 0;
  while (at < joined.size()) {
    size_t end = joined.find('\n', at);
    if (end == std::string::npos) end = joined.size();
    stops.push_back(internal::Split(joined.substr(at, end - at)));
    at = end + 1;
  }
  return stops;
}

// Presses Tab from the top of the loaded page until the focus leaves it
// (at most `limit` times); each stop reached, named as the accessibility
// tree names the focused node.
inline std::vector<TabStop> TabThrough(PipeBrowser& browser, size_t limit) {
  browser.Eval("document.activeElement&&document.activeElement.blur(),window.scrollTo(0,0),''");
  std::vector<TabStop> reached;
  for (size_t i = 0; i < limit; ++i) {
    browser.Press("Tab");
    const std::string where = browser.Eval(std::string("(function(){") + internal::kDescribe +
                                           "return describe(document.activeElement)})()");
    if (where.empty()) break;
    reached.push_back(
        {internal::Split(where).where, internal::FocusedName(browser.AccessibilityTree())});
  }
  return reached;
}

// Tab from the top of the loaded page reaches every control, in reading
// order, each named by its label (but for the stops `unlabelled` names,
// whose window gives them none); failures are the calling test's.
inline void ExpectEveryControlReachedByTab(PipeBrowser& browser,
                                           const std::vector<std::string>& unlabelled = {}) {
  const std::vector<TabStop> expected = ExpectedTabStops(browser);
  ASSERT_FALSE(expected.empty());
  for (const TabStop& stop : expected) {
    const bool may_lack =
        std::find(unlabelled.begin(), unlabelled.end(), stop.where) != unlabelled.end();
    EXPECT_NE(stop.name.empty(), !may_lack) << stop.where;
  }
  EXPECT_EQ(TabThrough(browser, expected.size() + 3), expected);
}

}  // namespace lumora::testing
