// The text of an RTF document without its control words: groups that are
// destinations other than the body (font and colour tables, style sheets,
// document information, pictures, objects, "\*" destinations) are left
// out; paragraphs and line breaks become CR LF, tabs and cells a tab;
// "\'hh" gives the byte hh of the document's code page (taken as
// Windows-1252) and "\uN" the character N, after which the fallback
// characters counted by "\ucN" are skipped.
//
// Input is hostile: every count ("\binN", "\ucN", nesting) is bounded by
// what remains of the input; the scan never reads past its end.
#pragma once

#include <string>
#include <string_view>

namespace quill {

// True when `bytes` opens as an RTF document ("{\rtf").
bool IsRtf(std::string_view bytes);

std::string RtfToText(std::string_view rtf);

}  // namespace quill
