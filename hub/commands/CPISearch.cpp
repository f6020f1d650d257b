// The bar's search command; see CPISearch.h.
#include "hub/commands/CPISearch.h"

#include "applib/CCgiText.h"
#include "hub/commands/command_strings.h"
#include "hub/commands/search_url.h"
#include "platform/controls/message_box.h"

bool CPISearch::SetSimpleQuery(const CString& text) {
  advanced_ = 0;
  simple_ = text;
  boolean_expression_.Empty();
  words_.Empty();
  from_date_.Empty();
  to_date_.Empty();
  return true;
}

bool CPISearch::SetAdvancedQuery(const CString& boolean_expression, const CString& words,
                                 const CString& from_date, const CString& to_date) {
  advanced_ = 1;
  boolean_expression_ = boolean_expression;
  words_ = words;
  from_date_ = from_date;
  to_date_ = to_date;
  simple_.Empty();
  return true;
}

bool CPISearch::Search(HWND window, bool refine) {
  CPCPlugIn::Go(window);
  bool opened;
  if (advanced_ != 0) {
    opened = OpenSearchURL(true, CCgiText::GetEncodedText(words_, 0),
                           CCgiText::GetEncodedText(boolean_expression_, 0),
                           CCgiText::GetEncodedText(from_date_, 0),
                           CCgiText::GetEncodedText(to_date_, 0), true, refine, false);
  } else {
    opened = OpenQuery(CCgiText::GetEncodedText(simple_, 0), true, refine);
  }
  if (!opened) {
    // Without a web engine set, a web search fails whatever its length.
    const bool no_engine = server_port_ < 0 && WebEngineURL().IsEmpty();
    MessageBox(window,
               no_engine ? CString(CommandString(refine ? IDS_REFINE_FAILED : IDS_SEARCH_FAILED))
                         : SearchFailedText(refine),
               nullptr, MB_OK);
  }
  return opened;
}
