// The page text that the converter and the mail readers share.
#include "tagsieve/html_text.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlToText, DropsScriptAndStyleAndDecodesReferences) {
  static const struct {
    const char* html;
    const char* words;  // must appear
    const char* absent;
  } kCases[] = {
      {"<html><body><p>Fish &amp; chips</p></body></html>", "Fish & chips", "&amp;"},
      {"<p>a</p><script>var secret=1;</script><p>b</p>", "b", "secret"},
      {"<style>p{color:red}</style><p>caf&#233;</p>", "caf\xE9", "color"},
      {"<scriptx>kept</scriptx>", "kept", "<"},
      {"<p>open<script>never closed", "open", "never"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.html);
    const std::string text = HtmlToText(c.html);
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
  }
  EXPECT_EQ(HtmlToText(""), "");
}

}  // namespace
