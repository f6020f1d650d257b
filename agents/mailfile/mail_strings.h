// The texts the mail layer matches and writes: the header keys (each begins
// with a line feed, so a header on a message's first line is never found),
// the English month names of dates and the attribute names. Month names
// and attribute names stay English whatever the language: mail dates are
// written in English, and the attribute names are the index's field names.
//
// Each agent reads its own keys when it is made (ReadHeaderKeys) and hands
// them to its mailbox files; callers without an agent match the default
// keys.
#pragma once

#include <string>

namespace mailfile {

struct HeaderKeys {
  std::string subject = "\nSubject:";
  std::string date = "\nDate:";
  std::string to = "\nTo:";
  std::string from = "\nFrom:";
  std::string cc = "\nCc:";
};

// The default keys, for callers without an agent.
HeaderKeys CurrentHeaderKeys();

// The keys of the string table (strings 1-5, the language library's
// first), each replaced when its value
// ("Subject", "Date", "To", "From", "Cc") exists under agentKey\language in
// HKEY_LOCAL_MACHINE with a line feed and that value.
HeaderKeys ReadHeaderKeys(const std::string& agent_key, const std::string& language);

// "Jan" .. "Dec", in calendar order.
extern const char* const kMonthNames[12];

}  // namespace mailfile
