// The bar commands' message texts; see command_strings.h.
#include "hub/commands/command_strings.h"

#include "platform/controls/string_ids.h"

namespace {

struct Text {
  unsigned id;
  const char* text;
};

constexpr Text kTexts[] = {
    {IDS_OUT_OF_MEMORY, "Out of memory."},
    {IDS_NOT_SUMMARIZED, "This could not be summarized."},
    {IDS_NO_SENTENCES, "The summarizer did not detect any sentences."},
    {IDS_SUMMARY_TITLE, "Lumora Trovix Summary"},
    {IDS_NO_SIMILAR, "Cannot find any similar documents."},
    {IDS_TEXT_NOT_ACCESSED, "The text cannot be accessed."},
    {IDS_NO_SITE_PAGES, "Cannot find pages at the same site as the current document."},
    {IDS_NO_REFERRING, "Cannot find pages that refer (contain links) to this one."},
    {IDS_SEARCH_FAILED, "Cannot perform a search."},
    {IDS_SEARCH_TOO_LONG, "The search text is too long."},
    {IDS_REFINE_FAILED, "Cannot perform a refine."},
    {IDS_NO_TEMP_FOLDER,
     "There was a problem setting up the temporary directory.  Trovix will not be able to "
     "summarize any pages."},
};
static_assert(lumora::RepeatedId(kTexts) == lumora::kNoRepeatedId, "two texts share an id");

}  // namespace

const char* CommandString(unsigned id) {
  for (const Text& t : kTexts) {
    if (t.id == id) return t.text;
  }
  return "";
}

CString JoinCommandStrings(unsigned first, unsigned second) {
  CString text;
  text.Format("%s  %s", CommandString(first), CommandString(second));
  return text;
}
