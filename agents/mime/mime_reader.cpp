// The MIME reader over GMime. GMime objects are owned through GObjectPtr;
// GMime's strings are UTF-8 and are turned into Windows-1252 here, once.
#include "agents/mime/mime_reader.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>

#include "agents/mime/bytes_stream.h"
#include "agents/mime/gmime_owners.h"
#include "agents/mime/header_end.h"
#include "platform/cp1252.h"
#include "platform/kernel/shared_library.h"
#include "platform/kernel/work_count.h"
#include "platform/text_case.h"
#include "tagsieve/html_text.h"

namespace mime {

namespace {

// Of a parameter kept on a mended type, at most this many bytes: a file
// name in UTF-8, four bytes a character at most, fits.
constexpr size_t kMaxParameterBytes = 1024;

std::atomic<size_t> g_message_bound{kMaxMessageBytes};
const lumora::WorkCounter g_parses(kMessageParses);

// Keeps Windows-1252 bytes as they are, but for NUL: C-string readers
// downstream would stop at it.
std::string RawCp1252(std::string_view bytes) {
  std::string out(bytes);
  std::replace(out.begin(), out.end(), '\0', ' ');
  return out;
}

std::string Utf8OrRaw(std::string_view bytes) {
  return lumora::LooksLikeUtf8(bytes) ? lumora::Utf8ToCp1252(bytes) : RawCp1252(bytes);
}

// `value` cut to at most `limit` bytes, not inside a UTF-8 sequence.
std::string_view CutUtf8(std::string_view value, size_t limit) {
  if (value.size() <= limit) return value;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return value.substr(0, end);
}

std::string MediaType(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (type == nullptr) return "text/plain";
  GString_ text(g_mime_content_type_get_mime_type(type));
  return text ? lumora::AsciiLower(text.get()) : std::string("text/plain");
}

bool IsAttachment(GMimeObject* object) {
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  return disposition != nullptr && g_mime_content_disposition_is_attachment(disposition);
}

// A part's content with its transfer encoding undone. Content that no
// encoding changes is the message's own bytes where the parser read them
// from ours (ParseMessage); any other is decoded into room taken once:
// undone, a content is never longer than as it stands, where growing by
// doubling would hold the old buffer beside one twice its size.
class Decoded {
 public:
  explicit Decoded(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr) return;
    GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
    switch (g_mime_data_wrapper_get_encoding(content)) {
      case GMIME_CONTENT_ENCODING_DEFAULT:
      case GMIME_CONTENT_ENCODING_7BIT:
      case GMIME_CONTENT_ENCODING_8BIT:
      case GMIME_CONTENT_ENCODING_BINARY:
        view_ = ReadStreamBytes(raw);
        if (view_.data() != nullptr) return;
        break;
      default:
        break;
    }
    const gint64 length = raw != nullptr ? g_mime_stream_length(raw) : -1;
    if (length > 0) owned_.reserve(static_cast<size_t>(std::min<gint64>(length, kMaxMessageBytes)));
    GObjectPtr<GMimeStream> sink = NewSinkStream(&owned_);
    if (g_mime_data_wrapper_write_to_stream(content, sink.get()) < 0) {
      if (SinkOutOfMemory(sink.get())) throw std::bad_alloc();
      owned_.clear();
    }
    view_ = owned_;
  }

  std::string_view bytes() const { return view_; }
  std::string Take() && {
    return view_.data() == owned_.data() ? std::move(owned_) : std::string(view_);
  }

 private:
  std::string owned_;
  std::string_view view_;
};

std::string DecodedContent(GMimePart* part) { return Decoded(part).Take(); }

std::string SerializedMessage(GMimeMessagePart* part) {
  GMimeMessage* inner = g_mime_message_part_get_message(part);
  if (inner == nullptr) return std::string();
  GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
  if (g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, out.get()) < 0) {
    return std::string();
  }
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  return std::string(reinterpret_cast<const char*>(array->data), array->len);
}

bool IsShowable(GMimeObject* object) {
  if (!GMIME_IS_PART(object) || IsAttachment(object)) return false;
  const std::string type = MediaType(object);
  return type == "text/plain" || type == "text/html";
}

// A header of a message, decoded, in Windows-1252; empty when absent.
std::string HeaderText(GMimeMessage* message, const char* name) {
  const char* value = g_mime_object_get_header(GMIME_OBJECT(message), name);
  if (value == nullptr) return std::string();
  return lumora::Utf8ToCp1252(CutUtf8(value, kMaxHeaderBytes));
}

class Walker {
 public:
  // With keep_parts, the leaves that are not shown go to out->parts;
  // without, they are passed over unread. `leaves` counts the leaves met
  // so far, shared with the walkers of forwarded messages. Without
  // contents, no part is decoded and no text made: the parts come with
  // their types and names alone.
  Walker(MimeMessage* out, size_t* leaves, bool keep_parts, bool contents)
      : out_(out), leaves_(leaves), keep_parts_(keep_parts), contents_(contents) {}

  void Walk(GMimeObject* object, int depth) {
    if (object == nullptr || depth > kMaxDepth) return;
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      const int count = g_mime_multipart_get_count(multipart);
      if (MediaType(object) == "multipart/alternative") {
        // Renditions of one content: only the one shown counts.
        Walk(PickRendition(multipart, count), depth + 1);
        return;
      }
      for (int i = 0; i < count; ++i) Walk(g_mime_multipart_get_part(multipart, i), depth + 1);
    } else if ((*leaves_)++ >= kMaxParts) {
      ++out_->unread_parts;
    } else if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessagePart* part = GMIME_MESSAGE_PART(object);
      if (keep_parts_) {
        out_->parts.push_back(
            {"message/rfc822", PartName(object), contents_ ? SerializedMessage(part) : ""});
      }
      Forwarded(g_mime_message_part_get_message(part), depth + 1);
    } else if (GMIME_IS_PART(object)) {
      if (!shown_ && IsShowable(object)) {
        shown_ = true;
        if (contents_) Show(GMIME_PART(object));
      } else if (keep_parts_) {
        out_->parts.push_back({MediaType(object), PartName(object),
                               contents_ ? DecodedContent(GMIME_PART(object)) : ""});
      }
    }
  }

 private:
  static GMimeObject* PickRendition(GMimeMultipart* multipart, int count) {
    GMimeObject* html = nullptr;
    GMimeObject* other = nullptr;
    for (int i = 0; i < count; ++i) {
      GMimeObject* child = g_mime_multipart_get_part(multipart, i);
      if (IsShowable(child)) {
        if (MediaType(child) == "text/plain") return child;
        if (html == nullptr) html = child;
      } else if (other == nullptr && GMIME_IS_MULTIPART(child)) {
        other = child;
      }
    }
    return html != nullptr ? html : other;
  }

  static std::string PartName(GMimeObject* object) {
    const char* name =
        GMIME_IS_PART(object) ? g_mime_part_get_filename(GMIME_PART(object)) : nullptr;
    return name == nullptr ? std::string() : lumora::Utf8ToCp1252(name);
  }

  // A message inside this one: its header lines and shown text, then the
  // messages inside it, go to out_->forwarded.
  void Forwarded(GMimeMessage* message, int depth) {
    if (message == nullptr || depth > kMaxDepth) return;
    MimeMessage inner;
    Walker(&inner, leaves_, false, contents_).Walk(g_mime_message_get_mime_part(message), depth);
    out_->unread_parts += inner.unread_parts;
    if (!contents_) return;
    std::string& out = out_->forwarded;
    for (const char* name : {"From", "To", "Cc", "Date", "Subject"}) {
      const std::string value = HeaderText(message, name);
      if (!value.empty()) out.append(name).append(": ").append(value).append("\n");
    }
    out.append("\n").append(inner.text);
    if (!inner.text.empty() && inner.text.back() != '\n') out.push_back('\n');
    out.append(inner.forwarded);
  }

  void Show(GMimePart* part) {
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    std::string text = CharsetToCp1252(Decoded(part).bytes(), charset ? charset : "");
    if (MediaType(GMIME_OBJECT(part)) == "text/html") text = HtmlToText(text);
    out_->text = std::move(text);
  }

  MimeMessage* const out_;
  size_t* const leaves_;
  const bool keep_parts_;
  const bool contents_;
  bool shown_ = false;
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The parameters a reader takes from a part's type: its text's charset and
// its file name.
constexpr const char* kKeptParameters[] = {"charset", "name"};

// A part declared "text" with no subtype is text/plain, as the standard has
// it; GMime reads it as application/octet-stream and drops its parameters.
// The mended type keeps the parameters a reader takes, each cut to
// kMaxParameterBytes, and no other: GMime writes a type set on a part back
// into its header, and its parameter encoder never ends on some names it
// cannot fold, so what it is given is built here from bounded values.
void MendBareText(GMimeObject* object, GMimeParserOptions* options, int depth) {
  if (object == nullptr || depth > kMaxDepth) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      MendBareText(g_mime_multipart_get_part(multipart, i), options, depth + 1);
    }
  } else if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner != nullptr) MendBareText(g_mime_message_get_mime_part(inner), options, depth + 1);
  } else if (GMIME_IS_PART(object)) {
    const char* declared = g_mime_object_get_header(object, "Content-Type");
    if (declared == nullptr) return;
    const std::string_view value(declared);
    const size_t parameters = std::min(value.find(';'), value.size());
    std::string_view type = Trimmed(value.substr(0, parameters));
    if (!type.empty() && type.back() == '/') type = Trimmed(type.substr(0, type.size() - 1));
    if (lumora::AsciiLower(type) != "text") return;
    const std::string declared_list = "text/plain" + std::string(value.substr(parameters));
    GObjectPtr<GMimeContentType> parsed(g_mime_content_type_parse(options, declared_list.c_str()));
    GObjectPtr<GMimeContentType> mended(g_mime_content_type_new("text", "plain"));
    if (!parsed || !mended) return;
    for (const char* name : kKeptParameters) {
      const char* kept = g_mime_content_type_get_parameter(parsed.get(), name);
      if (kept == nullptr) continue;
      const std::string cut(CutUtf8(kept, kMaxParameterBytes));
      g_mime_content_type_set_parameter(mended.get(), name, cut.c_str());
    }
    g_mime_object_set_content_type(object, mended.get());
  }
}

}  // namespace

size_t MessageByteBound() { return g_message_bound.load(std::memory_order_relaxed); }

void SetMessageByteBoundForTest(size_t bound) {
  g_message_bound.store(bound == 0 ? kMaxMessageBytes : bound, std::memory_order_relaxed);
}

std::string CharsetToCp1252(std::string_view bytes, std::string_view charset) {
  const std::string name = lumora::AsciiLower(charset);
  if (name.empty()) return Utf8OrRaw(bytes);
  if (name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii") {
    return lumora::Utf8ToCp1252(bytes);
  }
  // Mail programs show Latin-1 as Windows-1252.
  if (name == "windows-1252" || name == "cp1252" || name == "iso-8859-1" || name == "iso_8859-1" ||
      name == "latin1") {
    return RawCp1252(bytes);
  }
  gsize written = 0;
  GError* error = nullptr;
  GString_ utf8(g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8",
                          std::string(charset).c_str(), nullptr, &written, &error));
  if (error != nullptr) g_error_free(error);
  if (!utf8) return RawCp1252(bytes);
  return lumora::Utf8ToCp1252(std::string_view(utf8.get(), written));
}

std::string DecodeHeaderText(std::string_view raw) {
  raw = CutUtf8(raw, kMaxHeaderBytes);
  raw = raw.substr(0, EncodedWordsEnd(raw, kMaxHeaderWords));
  if (raw.find("=?") == std::string_view::npos) return Utf8OrRaw(raw);
  UseGMime();
  auto options = NewOptions();
  // GMime reads a C string: a NUL would end the value there anyway.
  const std::string text(raw.substr(0, raw.find('\0')));
  GString_ decoded(g_mime_utils_header_decode_text(options.get(), text.c_str()));
  if (!decoded) return Utf8OrRaw(raw);
  return lumora::Utf8ToCp1252(decoded.get());
}

ParserOptions NewOptions() {
  ParserOptions options(g_mime_parser_options_new());
  static const char* kFallback[] = {"UTF-8", "windows-1252", nullptr};
  g_mime_parser_options_set_fallback_charsets(options.get(), kFallback);
  return options;
}

GObjectPtr<GMimeMessage> ParseMessage(std::string_view bytes, size_t* parts_past) {
  UseGMime();
  g_parses.Add();
  bytes = bytes.substr(0, MessageByteBound());
  // GMime decodes header fields whole as it parses them, and parses every
  // part before anything walks them.
  std::optional<std::string> cut = CutHeaders(bytes, parts_past);
  if (cut) bytes = *cut;
  // GMime drops a line of text inside the header; given the empty line the
  // sender left out before it, it reads it as the first line of the text.
  std::string mended;
  if (const size_t text = TextLineInHeader(bytes); text != std::string_view::npos) {
    mended.reserve(bytes.size() + 1);
    mended.append(bytes.substr(0, text)).append("\n").append(bytes.substr(text));
    bytes = mended;
  }
  ParserOptions options = NewOptions();
  // The caller's bytes are read where they lie, outliving the message as
  // the caller keeps them; bytes made here are copied into the stream.
  GObjectPtr<GMimeStream> stream =
      cut || !mended.empty()
          ? GObjectPtr<GMimeStream>(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()))
          : NewReadingStream(bytes);
  GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options.get()));
  if (message) MendBareText(g_mime_message_get_mime_part(message.get()), options.get(), 0);
  return message;
}

void UseGMime() {
  // The library cannot be shut down and set up again without losing memory,
  // and an agent holding this code may be unloaded and loaded again: it
  // stays loaded and set up for the life of the process.
  static const bool ready = [] {
    lumora::KeepLoadedForTheProcess(reinterpret_cast<const void*>(&g_mime_init));
    // So is the library holding this code: GMime keeps the class of its
    // streams (bytes_stream.h) for the life of the process.
    lumora::KeepLoadedForTheProcess(reinterpret_cast<const void*>(&UseGMime));
    g_mime_init();
    return true;
  }();
  (void)ready;
}

size_t MessageStart(std::string_view message) {
  size_t start = 0;
  while (start < message.size()) {
    const size_t lf = message.find('\n', start);
    const size_t end = lf == std::string_view::npos ? message.size() : lf;
    if (IsHeaderFieldLine(message.substr(start, end - start))) return start;
    if (lf == std::string_view::npos) return std::string_view::npos;
    start = lf + 1;
  }
  return std::string_view::npos;
}

namespace {

MimeMessage ReadParsed(GMimeMessage* parsed, size_t size, size_t parts_past, bool keep_parts,
                       bool contents) {
  MimeMessage out;
  out.cut = size > MessageByteBound();
  out.unread_parts = parts_past;
  size_t leaves = 0;
  Walker(&out, &leaves, keep_parts, contents).Walk(g_mime_message_get_mime_part(parsed), 0);
  return out;
}

}  // namespace

MimeMessage ReadParsedMessage(GMimeMessage* parsed, size_t size, size_t parts_past, bool contents) {
  return ReadParsed(parsed, size, parts_past, true, contents);
}

std::optional<MimeMessage> ReadMimeMessage(std::string_view message, bool parts) {
  // Pass over lines before the first header field.
  const size_t start = MessageStart(message);
  if (start == std::string_view::npos) return std::nullopt;
  message.remove_prefix(start);

  size_t parts_past = 0;
  GObjectPtr<GMimeMessage> parsed = ParseMessage(message, &parts_past);
  if (!parsed) return std::nullopt;
  return ReadParsed(parsed.get(), message.size(), parts_past, parts, true);
}

}  // namespace mime
