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
      // What a browser shows, where the parser's own quote rule would lose
      // the rest of the page.
      {"<a href=\"http://y/\"\">Click</a> <p>the designers</p>", "Click the designers", "\""},
      {"<a title='say \"hi'>one</a> two \" three", "one two \" three", "hi"},
      {"<head><!-- <a href=\"http://x/\">x</a> --></head><p>seen</p>", "seen", "x/"},
      {"<!--[if mso]><o:p>hidden</o:p><![endif]--><p>shown", "shown", "hidden"},
      {"<!DOCTYPE html><?xml version=\"1.0\"?><p>a < b and c>d</p>", "a < b and c>d", "DOCTYPE"},
      {"<p>kept</p><!-- never closed <p>gone", "kept", "gone"},
      {"<p>kept</p><a href=\"never closed>gone", "kept", "gone"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.html);
    const std::string text = HtmlToText(c.html);
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
  }
  EXPECT_EQ(HtmlToText(""), "");
}

// A mail-shaped page: a conditional comment in the head, hundreds of styled
// cells, then one doubled quote; the words after it are still text.
TEST(HtmlToText, AStrayQuoteLosesNothingAfterIt) {
  std::string html = "<html><head><!--[if mso]><xml><a href=\"x\">x</a></xml><![endif]--></head><body>";
  for (int i = 0; i < 600; ++i) html += "<td style=\"padding:0\">cell" + std::to_string(i) + "</td>\n";
  html += "<a href=\"http://y/\"\">Read</a><td style=\"x\">for designers</td></body></html>";
  const std::string text = HtmlToText(html);
  EXPECT_NE(text.find("cell599 Read for designers"), std::string::npos) << text.substr(text.size() - 80);
}

}  // namespace

