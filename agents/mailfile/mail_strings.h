// The texts the mail layer matches and writes: the header keys (each begins
// with a line feed, so a header on a message's first line is never found),
// the English month names of dates and the attribute names.
//
// The header keys are one per process; an agent replaces them, when it is
// made, with the values of its language subkey.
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

// A copy of the keys in force.
HeaderKeys CurrentHeaderKeys();

// Resets the keys to the defaults, then replaces each one whose value
// ("Subject", "Date", "To", "From", "Cc") exists under agentKey\language in
// HKEY_LOCAL_MACHINE with a line feed and that value.
void LoadHeaderKeys(const std::string& agent_key, const std::string& language);

// "Jan" .. "Dec", in calendar order.
extern const char* const kMonthNames[12];

}  // namespace mailfile
