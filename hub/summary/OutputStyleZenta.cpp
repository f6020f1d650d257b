// The summary page's style; see OutputStyleZenta.h.
#include "hub/summary/OutputStyleZenta.h"

#include "common/reg_helpers.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/AUseDispatcher.h"
#include "hub/commands/command_strings.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

constexpr char kLocalServer[] = "127.0.0.1";  // string 150

CString Setting(const char* name) {
  CString value;
  GetRegValue(kZentabarKey, name, value);
  return value;
}

CString FolderURL(const char* value) {
  CString folder;
  GetRegValue(kProductRoot, value, folder);
  if (folder.IsEmpty()) folder = ".";
  folder.Replace("\\", "/");
  return "file://" + folder;
}

bool StartsNoCase(const CString& text, const char* prefix) {
  const CString p(prefix);
  return text.GetLength() >= p.GetLength() && text.Left(p.GetLength()).CompareNoCase(p) == 0;
}

}  // namespace

bool OutputStyleZenta::IsPageLinkTarget(const CString& url) {
  return StartsNoCase(url, "http://") || StartsNoCase(url, "https://") ||
         StartsNoCase(url, "file:");
}

void OutputStyleZenta::Put(const char* text) {
  if (Stream() != nullptr) fputs(text, Stream());
}

void OutputStyleZenta::PutLink(const CString& url, const CString& inner, bool setting) {
  const bool allowed = IsPageLinkTarget(url) || (setting && StartsNoCase(url, "mailto:"));
  if (!allowed) return Put(inner);
  Put("<A HREF=\"" + AHtml::HtmlEscape(url) + "\">" + inner + "</A>");
}

void OutputStyleZenta::LoadPlaces() {
  const CString app = FolderURL("AppPath");
  image_folder_ = AHtml::HtmlEscape(app + "/Images/");
  base_ = AHtml::HtmlEscape(app + "/");
  data_folder_ = FolderURL("BasePath");
  help_url_.Format("http://%s:%d/?%s=%c", kLocalServer, AUseDispatcher().GetPort(), "req", 'h');
}

void OutputStyleZenta::Begin() {
  LoadPlaces();
  Put("<HTML>\n<HEAD>\n");
  Put("<TITLE>");
  Put(CommandString(IDS_SUMMARY_TITLE));
  Put("</TITLE>\n");
  Put("<BASE HREF=\"" + base_ + "\">\n");
  Put("</HEAD>\n");
  Put("<BODY BGCOLOR=#ffffff TEXT=#000000 LINK=#000099 VLINK=#663366 ALINK=ff0000 "
      "onLoad=\"if (top.frames.length != 0) {top.location = self.location}\">\n");

  // The banner's image map.
  Put("<MAP NAME=\"local_banner\">\n");
  Put("<AREA SHAPE=RECT COORDS=\"460,28,493,51\" HREF=\"" + help_url_ + "\" ALT=\"Help\">\n");
  struct Area {
    const char* coords;
    const char* setting;
  } areas[] = {{"493,28,543,51", "SummarySupportURL"}, {"543,28,599,51", "SummaryFeedbackURL"}};
  for (const Area& a : areas) {
    const CString url = Setting(a.setting);
    Put(CString("<AREA SHAPE=RECT COORDS=\"") + a.coords + "\" ");
    if (IsPageLinkTarget(url) || StartsNoCase(url, "mailto:")) {
      Put("HREF=\"" + AHtml::HtmlEscape(url) + "\">\n");
    } else {
      Put("NOHREF>\n");
    }
  }
  Put("<AREA SHAPE=RECT COORDS=\"0,0,599,51\" NOHREF>\n</MAP>\n");
  Put("<CENTER><TABLE WIDTH=600 HEIGHT=52 BORDER=0 CELLPADDING=0 CELLSPACING=0><TR><TD>"
      "<IMG SRC=\"" +
      image_folder_ +
      "lm_summary.gif\" WIDTH=600 HEIGHT=52 BORDER=0 "
      "USEMAP=\"#local_banner\"></TD></TR></TABLE></CENTER>\n");

  // The advertising row.
  Put("<CENTER><TABLE WIDTH=600 BGCOLOR=#ffcc66 CELLPADDING=2 CELLSPACING=0 BORDER=0><TR><TD>"
      "<TABLE WIDTH=100% BGCOLOR=#ffffff CELLPADDING=5 CELLSPACING=0 BORDER=0><TR>"
      "<TD ALIGN=CENTER>");
  PutLink(Setting("SummaryAdvertURL"),
          "<IMG SRC=\"" + image_folder_ + "ad_banner.gif\" BORDER=0 ALIGN=MIDDLE ALT=\"" +
              AHtml::HtmlEscape(Setting("SummaryAdvertText")) + "\">",
          true);
  Put("</TD></TR></TABLE></TD></TR></TABLE></CENTER>\n");

  // The frame of the summary; WriteSentences closes it.
  Put("<CENTER><TABLE WIDTH=600 BGCOLOR=#ffcc66 CELLPADDING=0 CELLSPACING=0 BORDER=0><TR>"
      "<TD WIDTH=2 BGCOLOR=#ffcc66><BR></TD><TD BGCOLOR=#ffffff>"
      "<TABLE WIDTH=596 HEIGHT=100% BGCOLOR=#ffffff CELLPADDING=4 CELLSPACING=0 BORDER=0><TR>"
      "<TD ALIGN=CENTER VALIGN=MIDDLE>\n");

  if (!title_.IsEmpty() || !url_.IsEmpty()) {
    const CString target = url_.IsEmpty() ? title_ : url_;
    const CString text = AHtml::HtmlEscape(title_.IsEmpty() ? url_ : title_);
    Put("<BR><CENTER><H1><FONT COLOR=#0000FF>");
    PutLink(target, text, false);
    Put("</FONT></H1></CENTER>\n");
  }
}

void OutputStyleZenta::WriteSentences(const char*, int count, const xlt_extract* records, int) {
  Put("<TABLE width=90% border=0><TR>\n");
  Put("<TD>\n");
  if (count < 1) {
    Error(CommandString(IDS_NOT_SUMMARIZED));
  } else {
    // The first record is the title sentence when the page has a title.
    for (int i = title_.IsEmpty() ? 0 : 1; i < count; ++i) {
      Put("\n<P>");
      writer_->Write(records[i].offset, static_cast<int>(records[i].length));
      Put("</P>");
    }
  }
  Put("</TD></TR>\n");
  Put("</TABLE><BR>\n");
  Put("</td></tr></table></td><td width=2 bgcolor=#ffcc66><br></td></tr></table></center>\n");
}

void OutputStyleZenta::Error(const char* message) {
  Put("<H3>");
  Put(CString("<P>") + message + "</P>");
  Put("</H3>");
}

void OutputStyleZenta::End() {
  Put("<CENTER><TABLE WIDTH=600 BGCOLOR=#ffcc66 CELLPADDING=2 CELLSPACING=0 BORDER=0><TR>"
      "<TD WIDTH=440 ALIGN=LEFT><FONT FACE=\"Arial,Helvetica\" SIZE=-1>");
  PutLink(data_folder_ + "/other/default.htm", "Search", false);
  Put(" | ");
  PutLink(help_url_, "Help", false);
  Put(" | ");
  PutLink(Setting("SummaryProductURL"), "Lumora Trovix", true);
  Put(" | ");
  PutLink(Setting("SummaryFeedbackURL"), "Feedback", true);
  Put("</FONT></TD><TD WIDTH=160 ALIGN=RIGHT><IMG SRC=\"" + image_folder_ +
      "lumora.gif\" BORDER=0></TD></TR></TABLE></CENTER>\n");

  Put("<CENTER><TABLE WIDTH=600 CELLPADDING=2 CELLSPACING=0 BORDER=0><TR><TD>"
      "<FONT FACE=\"Arial,Helvetica\" SIZE=-1>");
  PutLink(data_folder_ + "/other/technology_partners.htm",
          "Lumora&nbsp;Trovix&nbsp;Technology&nbsp;Partners", false);
  Put("</FONT></TD>");
  const char* logos[] = {"inso_sml.gif", "inxight_sml.gif", "marimba_sml.gif", "teragram_sml.gif"};
  for (int i = 0; i < 4; ++i) {
    CString url_name, text_name;
    url_name.Format("SummaryPartnerURL%d", i + 1);
    text_name.Format("SummaryPartnerText%d", i + 1);
    Put("<TD>");
    PutLink(Setting(url_name),
            "<IMG SRC=\"" + image_folder_ + logos[i] + "\" BORDER=0 ALT=\"" +
                AHtml::HtmlEscape(Setting(text_name)) + "\">",
            true);
    Put("</TD>");
  }
  Put("</TR></TABLE></CENTER>\n");
  Put("\n</BODY>\n</HTML>\n");
}
