// AHtmlTokenReader: splits an HTML byte stream into text runs and tags, at
// most 256 characters a token. A tag's text is what stands between "<" and
// ">"; a longer tag goes on in the next token. A text run that fills 256
// characters is cut after its last blank and the rest is carried into the
// next token; a run of 256 without a blank is one token.
//
// The character read by the advance that brings the reader to its end
// belongs to no token. A carry still pending at the end is returned as a
// last text run.
#pragma once

#include "hub/commands/CSource.h"
#include "platform/mfc/CString.h"

class AHtmlTokenReader {
 public:
  static constexpr int kMaxToken = 256;
  static constexpr int kBufferSize = 4096;
  enum Token { kEnd = 0, kText = 1, kTag = 2 };

  // The source is not owned; it may be null (the reader is then at its
  // end).
  explicit AHtmlTokenReader(CSource* source);
  AHtmlTokenReader(const AHtmlTokenReader&) = delete;
  AHtmlTokenReader& operator=(const AHtmlTokenReader&) = delete;

  // kEnd, kText or kTag; `text` receives the token.
  int NextToken(CString& text);

 private:
  void Advance();
  bool AtEnd() const;

  CSource* source_;
  char current_ = 0;
  CString carry_;
  char buffer_[kBufferSize];
  int position_ = 0;
  int fill_ = 0;
};
