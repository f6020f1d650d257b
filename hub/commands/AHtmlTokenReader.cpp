// The HTML token reader (text runs and tags); see AHtmlTokenReader.h.
#include "hub/commands/AHtmlTokenReader.h"

AHtmlTokenReader::AHtmlTokenReader(CSource* source) : source_(source) { Advance(); }

void AHtmlTokenReader::Advance() {
  if (position_ < fill_) {
    current_ = buffer_[position_++];
    return;
  }
  position_ = fill_ = 0;
  if (source_ == nullptr || source_->AtEnd() || source_->RemainingLength() < 1) {
    current_ = 0;
    return;
  }
  int want = kBufferSize;
  if (source_->RemainingLength() < want) want = source_->RemainingLength();
  const int got = source_->Read(buffer_, want);
  fill_ = got > 0 ? got : 0;
  if (fill_ == 0) {
    current_ = 0;
    return;
  }
  current_ = buffer_[position_++];
}

bool AHtmlTokenReader::AtEnd() const {
  return position_ >= fill_ && (source_ == nullptr || source_->AtEnd());
}

int AHtmlTokenReader::NextToken(CString& text) {
  text = carry_;
  carry_.Empty();
  if (AtEnd()) return text.IsEmpty() ? kEnd : kText;

  std::string& s = text.str();
  if (current_ != '<') {
    while (current_ != '<' && static_cast<int>(s.size()) < kMaxToken) {
      s += current_;
      Advance();
      if (AtEnd()) break;
    }
    if (static_cast<int>(s.size()) >= kMaxToken && current_ != '<') {
      // Cut after the last blank from the 2nd character on; without one the
      // run stays whole, so the reader always moves on.
      for (int i = kMaxToken - 1; i >= 1; --i) {
        if (s[i] != ' ') continue;
        if (i < kMaxToken - 1) carry_ = CString(s.substr(i, kMaxToken - i));
        s.resize(i);
        break;
      }
    }
    return kText;
  }

  Advance();  // the "<"
  while (!AtEnd()) {
    if (current_ == '>') {
      Advance();
      break;
    }
    if (static_cast<int>(s.size()) >= kMaxToken) {
      carry_ = CString(current_, 1);
      current_ = '<';
      break;
    }
    s += current_;
    Advance();
  }
  return kTag;
}
