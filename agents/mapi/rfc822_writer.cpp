// Composed messages as RFC 822 bytes (see rfc822_writer.h).
#include "agents/mapi/rfc822_writer.h"

#include <ctime>

#include "platform/cp1252.h"

namespace mapi {

namespace {

std::string Text(const PropList& props, ULONG tag) {
  const Prop* p = FindProp(props, tag);
  return p == nullptr ? std::string() : p->bytes;
}

// One line: CR, LF and NUL become blanks.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return text;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string Base64(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kDigits[(n >> 18) & 63]);
    out.push_back(kDigits[(n >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kDigits[n & 63] : '=');
  }
  return out;
}

// A header's value: as it stands when ASCII, else encoded words of at most
// 45 bytes each, so that every line stays short.
std::string HeaderValue(const std::string& cp1252) {
  const std::string line = OneLine(cp1252);
  if (IsAscii(line)) return line;
  const std::string utf8 = Cp1252ToUtf8(line);
  std::string out;
  size_t start = 0;
  while (start < utf8.size()) {
    size_t end = std::min(utf8.size(), start + 45);
    // Never split a character.
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += "\n ";
    out += "=?utf-8?B?" + Base64(std::string_view(utf8).substr(start, end - start)) + "?=";
    start = end;
  }
  return out;
}

// A list of message ids: one line, folded between ids so that no line of
// a long thread's References grows past what transports take.
std::string IdList(const std::string& ids, size_t used) {
  std::string out;
  size_t line = used;
  size_t start = 0;
  const std::string text = OneLine(ids);
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      const size_t n = end - start;
      if (!out.empty() && line + 1 + n > 76) {
        out += "\n ";
        line = 1;
      } else if (!out.empty()) {
        out += ' ';
        ++line;
      }
      out.append(text, start, n);
      line += n;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    const uint32_t u = lumora::Cp1252ToUnicode(static_cast<unsigned char>(c));
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

std::string ComposeRfc822(const PropList& props, int64_t now) {
  std::string out;
  const std::string address = OneLine(Text(props, PR_SENDER_EMAIL_ADDRESS));
  if (!address.empty()) {
    const std::string name = Text(props, PR_SENDER_NAME);
    out += "From: " + (name.empty() ? address : HeaderValue(name) + " <" + address + ">") + "\n";
  }
  const std::string to = Text(props, PR_DISPLAY_TO);
  if (!to.empty()) out += "To: " + HeaderValue(to) + "\n";
  const std::string cc = Text(props, PR_DISPLAY_CC);
  if (!cc.empty()) out += "Cc: " + HeaderValue(cc) + "\n";
  out += "Subject: " + HeaderValue(Text(props, PR_SUBJECT)) + "\n";
  const time_t t = static_cast<time_t>(now);
  struct tm utc {};
  gmtime_r(&t, &utc);
  char date[64];
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  out += std::string("Date: ") + date + "\n";
  for (const auto& [tag, name] : {std::pair(PR_INTERNET_MESSAGE_ID, "Message-ID: "),
                                  std::pair(PR_IN_REPLY_TO_ID, "In-Reply-To: "),
                                  std::pair(PR_INTERNET_REFERENCES, "References: ")}) {
    const std::string ids = IdList(Text(props, tag), std::char_traits<char>::length(name));
    if (!ids.empty()) out += name + ids + "\n";
  }
  out +=
      "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: 8bit\n\n";
  std::string body = Cp1252ToUtf8(Text(props, PR_BODY));
  // Line ends as LF only.
  std::string lf;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') {
      lf.push_back('\n');
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
    } else {
      lf.push_back(body[i]);
    }
  }
  out += lf;
  if (!lf.empty() && lf.back() != '\n') out.push_back('\n');
  return out;
}

}  // namespace mapi
