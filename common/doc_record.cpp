// The document data record's codec; see doc_record.h.
#include "common/doc_record.h"

#include <cstring>

#include "platform/coding.h"

namespace {

// Zero bytes up to the next multiple of `width` from the record's start.
void PadTo(std::string* out, size_t width) {
  out->append((width - out->size() % width) % width, '\0');
}

void PutText(std::string* out, const std::string& text) {
  const size_t length = strnlen(text.c_str(), text.size());
  PadTo(out, 4);
  lumora::PutFixed32(out, static_cast<uint32_t>(length + 1));
  out->append(text.data(), length);
  out->push_back('\0');
}

// A cursor that skips padding by the offset from the record's start.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : start_(bytes.data()), in_(bytes) {}

  bool Fixed16(uint16_t* v) { return Align(2) && in_.GetFixed16(v); }
  bool Fixed32(uint32_t* v) { return Align(4) && in_.GetFixed32(v); }
  bool Text(std::string* text) {
    uint32_t length = 0;
    std::string_view bytes;
    if (!Fixed32(&length) || !in_.GetBytes(length, &bytes)) return false;
    text->assign(bytes.data(), strnlen(bytes.data(), bytes.size()));
    return true;
  }

 private:
  bool Align(size_t width) {
    const auto offset = static_cast<size_t>(in_.position() - start_);
    return in_.Skip((width - offset % width) % width);
  }

  const char* start_;
  lumora::Decoder in_;
};

}  // namespace

std::string EncodeDocRecord(const DocRecord& record) {
  std::string out;
  lumora::PutFixed16(&out, record.version);
  PadTo(&out, 4);
  lumora::PutFixed32(&out, record.agent_type);
  lumora::PutFixed32(&out, record.flags);
  for (const std::string* text :
       {&record.summary, &record.title, &record.location, &record.author, &record.subject}) {
    PutText(&out, *text);
  }
  PadTo(&out, 4);
  lumora::PutFixed32(&out, static_cast<uint32_t>(record.pairs.size()));
  for (const auto& [name, value] : record.pairs) {
    PutText(&out, name);
    PutText(&out, value);
  }
  return out;
}

bool DecodeDocRecord(std::string_view bytes, DocRecordPart part, DocRecord* out) {
  Reader in(bytes);
  if (!in.Fixed16(&out->version) || !in.Fixed32(&out->agent_type)) return false;
  if (part == DocRecordPart::kAgent) return true;
  if (!in.Fixed32(&out->flags) || !in.Text(&out->summary) || !in.Text(&out->title) ||
      !in.Text(&out->location)) {
    return false;
  }
  if (part == DocRecordPart::kShown) return true;
  uint32_t n = 0;
  if (!in.Text(&out->author) || !in.Text(&out->subject) || !in.Fixed32(&n)) return false;
  out->pairs.clear();
  for (uint32_t i = 0; i < n; ++i) {
    std::pair<std::string, std::string> pair;
    if (!in.Text(&pair.first) || !in.Text(&pair.second)) return false;
    out->pairs.push_back(std::move(pair));
  }
  return true;
}
