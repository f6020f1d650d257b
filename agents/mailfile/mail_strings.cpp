// Header keys, month names and their overrides from the settings store.
#include "agents/mailfile/mail_strings.h"

#include "agents/mailfile/mail_log.h"
#include "agents/mailfile/mail_texts.h"
#include "common/reg_helpers.h"

namespace mailfile {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

HeaderKeys CurrentHeaderKeys() { return HeaderKeys(); }

HeaderKeys ReadHeaderKeys(const std::string& agent_key, const std::string& language) {
  HeaderKeys keys;
  keys.subject = MailString(kSubjectKeyString);
  keys.date = MailString(kSubjectKeyString + 1);
  keys.to = MailString(kSubjectKeyString + 2);
  keys.from = MailString(kSubjectKeyString + 3);
  keys.cc = MailString(kSubjectKeyString + 4);
  const std::string key = agent_key + "\\" + language;
  const struct {
    const char* value;
    const char* log_name;
    std::string* field;
  } kOverrides[] = {{"Subject", "subject", &keys.subject},
                    {"Date", "date", &keys.date},
                    {"To", "to", &keys.to},
                    {"From", "from", &keys.from},
                    {"Cc", "cc", &keys.cc}};
  for (const auto& o : kOverrides) {
    CString text;
    if (GetRegValue(key.c_str(), o.value, text)) {
      *o.field = std::string("\n").append(static_cast<const char*>(text));
      MF_LOG("Overriding %s value with: %s", o.log_name, static_cast<const char*>(text));
    }
  }
  return keys;
}

}  // namespace mailfile
