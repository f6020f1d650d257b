// The character and string writers of the summary page; see output_writers.h.
#include "hub/summary/output_writers.h"

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Printable in the C locale.
bool IsPrint(char c) { return c >= 0x20 && c <= 0x7e; }
constexpr char kApostrophe = static_cast<char>(146);

}  // namespace

void OutputCharAbstract::PutCompressed(char c) {
  if (IsSpace(c)) {
    if (last_was_space_) return;
    last_was_space_ = true;
  } else {
    last_was_space_ = false;
  }
  PutChar(c);
}

void OutputCharAscii::PutChar(char c) {
  if (stream_ == nullptr) return;
  fputc(IsPrint(c) || c == kApostrophe ? c : ' ', stream_);
}

void OutputStrAbstract::Write(uint32_t offset, int count) {
  if (count <= 0 || source_ == nullptr) return;
  if (!source_->Seek(static_cast<long>(offset))) return;
  PutText(count);
}

void OutputStrZenta::PutText(int count) {
  bool in_tag = false;
  char c = 0;
  for (int i = 0; i < count && source_->GetChar(c); ++i) {
    if (in_tag) {
      in_tag = c != '>';
    } else if (c == '<') {
      in_tag = true;
    } else {
      out_->PutCompressed(c);
    }
  }
}
