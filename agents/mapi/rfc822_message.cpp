// RFC 822 messages as MessageData; the property order is atop the header.
#include "agents/mapi/rfc822_message.h"

#include <gmime/gmime.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/mapi/rfc822_date.h"
#include "agents/mime/gmime_owners.h"
#include "agents/mime/mime_reader.h"
#include "platform/cp1252.h"
#include "platform/kernel/work_count.h"
#include "platform/text_case.h"

namespace mapi {

namespace {

using mime::GObjectPtr;
using mime::kMaxDepth;

const lumora::WorkCounter g_parser_dates(kParserDateReads);
std::atomic<bool> g_keep_bytes{true};

struct Address {
  std::string name;  // the name, else the address
  std::string address;
};

struct Leaf {
  std::string path;
  std::string media_type;
  std::string name;
  std::string charset;  // as declared, for a text part's bytes
};

std::string Cp1252(const char* utf8) { return utf8 == nullptr ? "" : lumora::Utf8ToCp1252(utf8); }

void AddAddresses(InternetAddressList* list, std::vector<Address>* out, int depth = 0) {
  if (list == nullptr || depth > 2) return;
  const int n = internet_address_list_length(list);
  for (int i = 0; i < n; ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(a)) {
      AddAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out, depth + 1);
      continue;
    }
    Address entry;
    entry.address = Cp1252(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
    entry.name = Cp1252(internet_address_get_name(a));
    if (entry.name.empty()) entry.name = entry.address;
    out->push_back(std::move(entry));
  }
}

std::vector<Address> Addresses(InternetAddressList* list) {
  std::vector<Address> out;
  AddAddresses(list, &out);
  return out;
}

// The people of an address header (From, Sender). A mailbox with a name
// and an empty address ("Mail Delivery <>", as mail systems sign their
// notices) is no address to GMime, which drops it; it still gives its name.
std::vector<Address> People(GMimeMessage* message, InternetAddressList* list, const char* header) {
  std::vector<Address> out = Addresses(list);
  const char* value =
      out.empty() ? g_mime_object_get_header(GMIME_OBJECT(message), header) : nullptr;
  if (value == nullptr || std::strchr(value, '<') == nullptr) return out;
  // The phrase before the address, its quotes and escapes dropped.
  const std::string_view text(value);
  std::string phrase;
  bool escaped = false;
  for (char c : text.substr(0, text.find('<'))) {
    if (!escaped && (c == '"' || c == '\\')) {
      escaped = c == '\\';
      continue;
    }
    escaped = false;
    phrase.push_back(c);
  }
  const size_t first = phrase.find_first_not_of(" \t");
  if (first == std::string::npos) return out;
  phrase = phrase.substr(first, phrase.find_last_not_of(" \t") + 1 - first);
  out.push_back({Cp1252(phrase.c_str()), ""});
  return out;
}

std::string JoinNames(const std::vector<Address>& list) {
  std::string out;
  for (const Address& a : list) {
    if (!out.empty()) out += "; ";
    out += a.name;
  }
  return out;
}

std::string MediaType(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (type == nullptr) return "text/plain";
  char* text = g_mime_content_type_get_mime_type(type);
  if (text == nullptr) return "text/plain";
  std::string out = lumora::AsciiLower(text);
  g_free(text);
  return out;
}

// Every leaf in document order with its part path; message parts are
// leaves. The reader's parts are a subsequence of these.
void WalkLeaves(GMimeObject* object, const std::string& path, int depth, std::vector<Leaf>* out) {
  if (object == nullptr || depth > kMaxDepth) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      const std::string child =
          path.empty() ? std::to_string(i + 1) : path + "." + std::to_string(i + 1);
      WalkLeaves(g_mime_multipart_get_part(multipart, i), child, depth + 1, out);
    }
  } else if (GMIME_IS_MESSAGE_PART(object)) {
    out->push_back({path.empty() ? "1" : path, "message/rfc822", "", ""});
  } else if (GMIME_IS_PART(object)) {
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    out->push_back({path.empty() ? "1" : path, MediaType(object),
                    Cp1252(g_mime_part_get_filename(GMIME_PART(object))),
                    charset != nullptr ? charset : ""});
  }
}

void AddText(PropList* props, ULONG tag, const std::string& value) {
  props->push_back(TextProp(tag, value));
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Of a Date value longer than this, or of a header with more encoded
// words, the parser is asked: the header bounds (mail_bounds.h) might cut
// them.
constexpr size_t kPlainDateBytes = 1000;
constexpr size_t kPlainEncodedWords = 50;

// A header block whose every line is a field ("Name: value", the name of
// printable ASCII, no blank before the colon) or the continuation of one,
// ending LF or CR LF, within the header bounds: where the parser would see
// the same fields, so that its Date and Content-Type can be read here.
struct HeaderScan {
  bool plain = false;
  int dates = 0;
  bool date_plain = true;  // one line of ASCII without encoded words
  std::string_view date;
  int types = 0;
  bool type_folded = false;
  std::string_view type;
  bool disposition = false;
};

HeaderScan ScanHeader(std::string_view header) {
  HeaderScan scan;
  if (header.size() > mime::kMaxHeaderBlockBytes) return scan;
  if (header.find('\0') != std::string_view::npos) return scan;
  enum { kOther, kDate, kType } last = kOther;
  size_t fields = 0;
  size_t encoded = 0;
  size_t pos = 0;
  while (pos < header.size()) {
    const size_t lf = header.find('\n', pos);
    if (lf == std::string_view::npos) return scan;
    std::string_view line = header.substr(pos, lf - pos);
    pos = lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos) return scan;
    if (line.empty()) {
      scan.plain = pos == header.size() && fields > 0;
      return scan;
    }
    for (size_t at = line.find("=?"); at != std::string_view::npos; at = line.find("=?", at + 2)) {
      if (++encoded > kPlainEncodedWords) return scan;
    }
    if (line[0] == ' ' || line[0] == '\t') {
      if (fields == 0) return scan;
      if (last == kDate) scan.date_plain = false;
      if (last == kType) scan.type_folded = true;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return scan;
    for (size_t i = 0; i < colon; ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (c < 33 || c > 126) return scan;
    }
    if (++fields > mime::kMaxHeaderFields) return scan;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    last = kOther;
    if (lumora::AsciiEqualNoCase(name, "Date")) {
      last = kDate;
      ++scan.dates;
      scan.date = value;
      if (value.size() > kPlainDateBytes || value.find("=?") != std::string_view::npos) {
        scan.date_plain = false;
      }
      for (char c : value) {
        if (static_cast<unsigned char>(c) >= 0x80) scan.date_plain = false;
      }
    } else if (lumora::AsciiEqualNoCase(name, "Content-Type")) {
      last = kType;
      ++scan.types;
      scan.type = value;
    } else if (lumora::AsciiEqualNoCase(name, "Content-Disposition")) {
      scan.disposition = true;
    }
  }
  return scan;
}

// A message whose header declares one shown text part (or no type, which
// is text/plain) and no disposition: the reader shows that part and finds
// no attachment.
bool OneTextPart(const HeaderScan& scan) {
  if (!scan.plain || scan.disposition || scan.types > 1 || scan.type_folded) return false;
  if (scan.types == 0) return true;
  const std::string type = lumora::AsciiLower(TrimBlanks(scan.type.substr(0, scan.type.find(';'))));
  return type == "text/plain" || type == "text/html";
}

// The message's Date as seconds since 1970, as the parser reads it;
// nullopt when it has none it can read.
std::optional<int64_t> DecodeDate(std::string_view value) {
  if (std::optional<int64_t> plain = PlainDateSeconds(value)) return plain;
  g_parser_dates.Add();
  mime::UseGMime();
  const std::string text(value);
  GDateTime* date = g_mime_utils_header_decode_date(text.c_str());
  if (date == nullptr) return std::nullopt;
  const int64_t seconds = g_date_time_to_unix(date);
  g_date_time_unref(date);
  return seconds;
}

}  // namespace

void KeepMessageBytes(bool keep) { g_keep_bytes.store(keep, std::memory_order_relaxed); }

std::shared_ptr<const MessageData> ParseRfc822Header(std::string_view header, bool ended,
                                                     int64_t file_time) {
  auto data = std::make_shared<MessageData>();
  data->file_time = file_time;
  PropList& props = data->props;
  AddText(&props, PR_MESSAGE_CLASS, "IPM.Note");
  int64_t delivery = file_time;
  const HeaderScan scan = ended ? ScanHeader(header) : HeaderScan{};
  if (scan.plain && scan.dates == 0) {
    // No Date: the file's time.
  } else if (scan.plain && scan.dates == 1 && scan.date_plain) {
    if (std::optional<int64_t> date = DecodeDate(scan.date)) delivery = *date;
  } else {
    GObjectPtr<GMimeMessage> message = mime::ParseMessage(header);
    if (message) {
      if (GDateTime* date = g_mime_message_get_date(message.get())) {
        delivery = g_date_time_to_unix(date);
      }
    }
  }
  props.push_back(TimeProp(PR_MESSAGE_DELIVERY_TIME, delivery));
  props.push_back(TimeProp(PR_CREATION_TIME, file_time));
  props.push_back(TimeProp(PR_LAST_MODIFICATION_TIME, file_time));
  if (OneTextPart(scan)) props.push_back(BoolProp(PR_HASATTACH, false));
  return data;
}

std::shared_ptr<const MessageData> MessageFileTimes(int64_t file_time) {
  auto data = std::make_shared<MessageData>();
  data->file_time = file_time;
  data->props.push_back(TimeProp(PR_CREATION_TIME, file_time));
  data->props.push_back(TimeProp(PR_LAST_MODIFICATION_TIME, file_time));
  return data;
}

std::shared_ptr<const MessageData> ParseRfc822Message(std::string rfc822, int64_t file_time,
                                                      bool contents) {
  auto data = std::make_shared<MessageData>();
  data->rfc822 = std::move(rfc822);
  const std::string_view bytes = data->rfc822;
  data->file_time = file_time;

  // A message that starts with its header is parsed once, for its fields
  // and for the reader alike; one after other lines is read from its first
  // field on, as the reader reads it.
  const size_t start = mime::MessageStart(bytes);
  size_t parts_past = 0;
  GObjectPtr<GMimeMessage> message = mime::ParseMessage(data->rfc822, &parts_past);

  PropList& props = data->props;
  AddText(&props, PR_MESSAGE_CLASS, "IPM.Note");
  int64_t delivery = file_time;
  std::vector<Leaf> leaves;
  if (message) {
    GMimeMessage* m = message.get();
    if (const char* subject = g_mime_message_get_subject(m)) {
      AddText(&props, PR_SUBJECT, Cp1252(subject));
    }
    if (const char* id = g_mime_message_get_message_id(m); id != nullptr && *id != '\0') {
      AddText(&props, PR_INTERNET_MESSAGE_ID, std::string("<").append(id).append(">"));
    }
    if (const char* references = g_mime_object_get_header(GMIME_OBJECT(m), "References")) {
      // One line, its ids one blank apart, as a reply passes them on.
      std::string line;
      for (const char* c = references; *c != '\0'; ++c) {
        const bool blank = *c == ' ' || *c == '\t' || *c == '\r' || *c == '\n';
        if (!blank) {
          line.push_back(*c);
        } else if (!line.empty() && line.back() != ' ') {
          line.push_back(' ');
        }
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (!line.empty()) AddText(&props, PR_INTERNET_REFERENCES, line);
    }
    if (const char* topic = g_mime_object_get_header(GMIME_OBJECT(m), "Thread-Topic")) {
      AddText(&props, PR_CONVERSATION_TOPIC, mime::DecodeHeaderText(topic));
    }
    const std::vector<Address> from = People(m, g_mime_message_get_from(m), "From");
    const std::vector<Address> sender = People(m, g_mime_message_get_sender(m), "Sender");
    if (!from.empty()) AddText(&props, PR_SENT_REPRESENTING_NAME, from[0].name);
    if (!from.empty() && !from[0].address.empty()) {
      AddText(&props, PR_SENT_REPRESENTING_EMAIL_ADDRESS, from[0].address);
    }
    if (!sender.empty() || !from.empty()) {
      AddText(&props, PR_SENDER_NAME, (sender.empty() ? from : sender)[0].name);
    }
    const std::vector<Address> to =
        Addresses(g_mime_message_get_addresses(m, GMIME_ADDRESS_TYPE_TO));
    const std::vector<Address> cc =
        Addresses(g_mime_message_get_addresses(m, GMIME_ADDRESS_TYPE_CC));
    if (!to.empty()) AddText(&props, PR_DISPLAY_TO, JoinNames(to));
    if (!cc.empty()) AddText(&props, PR_DISPLAY_CC, JoinNames(cc));
    for (const auto& [list, type] : {std::pair(&to, MAPI_TO), std::pair(&cc, MAPI_CC)}) {
      for (const Address& a : *list) {
        data->recipients.push_back({TextProp(PR_DISPLAY_NAME, a.name),
                                    TextProp(PR_EMAIL_ADDRESS, a.address),
                                    LongProp(PR_RECIPIENT_TYPE, type)});
      }
    }
    if (GDateTime* date = g_mime_message_get_date(m)) delivery = g_date_time_to_unix(date);
    WalkLeaves(g_mime_message_get_mime_part(m), "", 0, &leaves);
  }
  std::optional<mime::MimeMessage> read;
  if (start == 0 && message) {
    read = mime::ReadParsedMessage(message.get(), bytes.size(), parts_past, contents);
  }
  // The reader below may parse the bytes again: this parse is not held
  // beside it.
  message.reset();
  props.push_back(TimeProp(PR_MESSAGE_DELIVERY_TIME, delivery));
  props.push_back(TimeProp(PR_CREATION_TIME, file_time));
  props.push_back(TimeProp(PR_LAST_MODIFICATION_TIME, file_time));
  props.push_back(
      LongProp(PR_MESSAGE_SIZE, static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX))));

  if (start != 0 && start != std::string_view::npos) read = mime::ReadMimeMessage(bytes);
  std::string body;
  if (read) {
    body = std::move(read->text);
    size_t next_leaf = 0;
    for (size_t i = 0; i < read->parts.size(); ++i) {
      mime::MimeLeaf& part = read->parts[i];
      // The reader's parts come in the same order as the leaves; the first
      // leaf on from the last match with the same type and name is this one.
      std::string key = "0." + std::to_string(i + 1);
      const Leaf* leaf = nullptr;
      for (size_t j = next_leaf; j < leaves.size(); ++j) {
        if (leaves[j].media_type == part.media_type && leaves[j].name == part.name) {
          leaf = &leaves[j];
          key = leaf->path;
          next_leaf = j + 1;
          break;
        }
      }
      AttachmentData a;
      a.props.push_back(LongProp(PR_ATTACH_NUM, static_cast<int32_t>(i)));
      a.props.push_back(TextProp(PR_RECORD_KEY, key));
      const bool embedded = part.media_type == "message/rfc822";
      a.props.push_back(
          LongProp(PR_ATTACH_METHOD, embedded ? ATTACH_EMBEDDED_MSG : ATTACH_BY_VALUE));
      if (!part.name.empty()) {
        AddText(&a.props, PR_ATTACH_LONG_FILENAME, part.name);
        const size_t dot = part.name.rfind('.');
        if (dot != std::string::npos) AddText(&a.props, PR_ATTACH_EXTENSION, part.name.substr(dot));
      }
      AddText(&a.props, PR_ATTACH_MIME_TAG, part.media_type);
      // The bytes stay in their own charset: a forward must name it.
      if (leaf != nullptr && !leaf->charset.empty()) {
        AddText(&a.props, PR_TEXT_ATTACHMENT_CHARSET, leaf->charset);
      }
      if (contents) {
        a.props.push_back(LongProp(
            PR_ATTACH_SIZE, static_cast<int32_t>(std::min<size_t>(part.bytes.size(), INT32_MAX))));
      }
      if (embedded) {
        Prop object;
        object.tag = PR_ATTACH_DATA_OBJ;
        a.props.push_back(std::move(object));
        a.embedded_rfc822 = std::move(part.bytes);
      } else if (contents) {
        Prop bin = TextProp(PR_ATTACH_DATA_BIN, {});
        bin.bytes = std::move(part.bytes);
        a.props.push_back(std::move(bin));
      }
      data->attachments.push_back(std::move(a));
    }
  }
  if (read && read->unread_parts > 0) {
    props.push_back(LongProp(
        PR_UNREAD_PARTS, static_cast<int32_t>(std::min<size_t>(read->unread_parts, INT32_MAX))));
  }
  props.push_back(BoolProp(PR_HASATTACH, !data->attachments.empty()));
  if (!body.empty()) {
    Prop text = TextProp(PR_BODY, {});
    text.bytes = std::move(body);
    props.push_back(std::move(text));
  }
  // A structure is walked, never read or sent on: its bytes are not held.
  // (Swapped out: assigning an empty string keeps the room.)
  if (!contents || !g_keep_bytes.load(std::memory_order_relaxed)) {
    std::string().swap(data->rfc822);
  }
  return data;
}

}  // namespace mapi
