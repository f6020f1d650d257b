// Composed messages as RFC 822 bytes (see rfc822_writer.h).
#include "agents/mapi/rfc822_writer.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/cp1252.h"
#include "platform/text_case.h"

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

// Printable ASCII only: what a quoted parameter may hold as it stands.
bool IsPrintableAscii(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

// A charset name (RFC 2978's characters, at most 40 of them) in lower
// case; empty when `name` is none, so nothing else can enter the header.
std::string CharsetName(std::string_view name) {
  constexpr size_t kMaxCharsetName = 40;
  if (name.empty() || name.size() > kMaxCharsetName) return "";
  std::string out;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) &&
        std::string_view("!#$%&'+-^_`{}~").find(c) == std::string_view::npos) {
      return "";
    }
    out.push_back(lumora::AsciiLower(c));
  }
  return out;
}

// A type/subtype of token characters (RFC 2045), in lower case; empty
// when `tag` is none.
std::string MediaType(std::string_view tag) {
  constexpr std::string_view kSpecials = "()<>@,;:\\\"/[]?=";
  const size_t slash = tag.find('/');
  if (slash == 0 || slash == std::string_view::npos || slash + 1 == tag.size()) return "";
  std::string out;
  for (size_t i = 0; i < tag.size(); ++i) {
    const auto byte = static_cast<unsigned char>(tag[i]);
    if (i != slash && (byte <= 0x20 || byte >= 0x7F || kSpecials.find(tag[i]) != kSpecials.npos)) {
      return "";
    }
    out.push_back(lumora::AsciiLower(tag[i]));
  }
  return out;
}

// A parameter of a MIME header holding a file name: quoted when printable
// ASCII, else in UTF-8 with RFC 2231's percent escapes.
std::string NameParameter(const char* key, const std::string& cp1252) {
  const std::string name = OneLine(cp1252);
  if (IsPrintableAscii(name)) {
    std::string out = std::string(key) + "=\"";
    for (char c : name) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    return out + "\"";
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = std::string(key) + "*=utf-8''";
  for (char c : Cp1252ToUtf8(name)) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      out += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return out;
}

// One attachment as a part of the multipart body: its header, a blank line
// and its content; the line feed that follows belongs to the boundary.
std::string AttachmentPart(const PropList& attachment) {
  const Prop* method = FindProp(attachment, PR_ATTACH_METHOD);
  const bool embedded = method != nullptr && method->num == ATTACH_EMBEDDED_MSG;
  const std::string name = Text(attachment, PR_ATTACH_LONG_FILENAME);
  const std::string bytes = Text(attachment, PR_ATTACH_DATA_BIN);
  std::string type = embedded ? "message/rfc822" : MediaType(Text(attachment, PR_ATTACH_MIME_TAG));
  if (type.empty() || (!embedded && type == "message/rfc822")) type = "application/octet-stream";
  std::string out = "Content-Type: " + type;
  // A text's bytes go as they were: its charset goes with them.
  const std::string charset = CharsetName(Text(attachment, PR_TEXT_ATTACHMENT_CHARSET));
  if (type.starts_with("text/") && !charset.empty()) out += "; charset=" + charset;
  if (!name.empty()) out += ";\n " + NameParameter("name", name);
  out += "\nContent-Disposition: attachment";
  if (!name.empty()) out += ";\n " + NameParameter("filename", name);
  if (embedded) {
    // A message goes as it stands: no other encoding is allowed for one.
    return out + "\nContent-Transfer-Encoding: " + (IsAscii(bytes) ? "7bit" : "8bit") + "\n\n" +
           bytes;
  }
  out += "\nContent-Transfer-Encoding: base64\n";
  const std::string encoded = Base64(bytes);
  for (size_t i = 0; i < encoded.size(); i += 76) out.append("\n").append(encoded, i, 76);
  return encoded.empty() ? out + "\n" : out;
}

// A boundary of multipart parts found in none of `parts`.
std::string Boundary(const std::vector<std::string>& parts) {
  std::random_device random;
  for (;;) {
    char boundary[40];
    std::snprintf(boundary, sizeof boundary, "=_part_%08x%08x", random(), random());
    bool unique = true;
    for (const std::string& part : parts) unique = unique && part.find(boundary) == part.npos;
    if (unique) return boundary;
  }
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

std::string ComposeRfc822(const PropList& props, const std::vector<PropList>& attachments,
                          int64_t now) {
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
  out += "MIME-Version: 1.0\n";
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
  if (!lf.empty() && lf.back() != '\n') lf.push_back('\n');
  std::vector<std::string> parts = {
      "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + lf};
  if (attachments.empty()) return out + parts[0];
  for (const PropList& attachment : attachments) parts.push_back(AttachmentPart(attachment));
  const std::string boundary = Boundary(parts);
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
  for (const std::string& part : parts) out += "--" + boundary + "\n" + part + "\n";
  return out + "--" + boundary + "--\n";
}

}  // namespace mapi
