// Writers of the summary page. Character writers put single bytes on a C
// stream (only printable ASCII and the typographic apostrophe 146 pass; any
// other byte becomes a blank) and can drop repeated white space. String
// writers copy a source range, leaving out markup. Page styles frame the
// extracted sentences.
#pragma once

#include <cstdio>

#include "hub/summary/read_sources.h"
#include "hub/summary/summary_kit.h"
#include "platform/mfc/CString.h"

class OutputCharAbstract {
 public:
  explicit OutputCharAbstract(FILE* stream) : stream_(stream) {}
  virtual ~OutputCharAbstract() = default;
  virtual void PutChar(char c) = 0;
  // After a white-space byte, further white-space bytes are dropped.
  void PutCompressed(char c);
  FILE* Stream() const { return stream_; }

 protected:
  FILE* stream_;
  bool last_was_space_ = false;
};

class OutputCharAscii : public OutputCharAbstract {
 public:
  using OutputCharAbstract::OutputCharAbstract;
  void PutChar(char c) override;
};

class OutputStrAbstract {
 public:
  // Neither is owned; the source may be null.
  OutputStrAbstract(OutputCharAbstract* out, ReadFunctionSourceAbstract* source)
      : out_(out), source_(source) {}
  virtual ~OutputStrAbstract() = default;
  virtual void PutText(int count) = 0;
  // `count` bytes of the source from `offset`.
  void Write(uint32_t offset, int count);
  OutputCharAbstract* Out() const { return out_; }

 protected:
  OutputCharAbstract* out_;
  ReadFunctionSourceAbstract* source_;
};

// Bytes from a "<" up to and including the next ">" are left out (they
// count towards the count).
class OutputStrZenta : public OutputStrAbstract {
 public:
  using OutputStrAbstract::OutputStrAbstract;
  void PutText(int count) override;
};

class OutputStyleAbstract {
 public:
  // The string writer is not owned.
  OutputStyleAbstract(const char* source_name, OutputStrAbstract* writer)
      : source_name_(source_name), writer_(writer) {}
  virtual ~OutputStyleAbstract() = default;
  virtual void Begin() = 0;
  virtual void WriteSentences(const char* label, int count, const xlt_extract* records,
                              int total) = 0;
  virtual void Error(const char* message) = 0;
  virtual void End() = 0;
  // Null: empty.
  virtual void SetTitle(const char* text) { title_ = text != nullptr ? text : ""; }
  virtual void SetURL(const char* text) { url_ = text != nullptr ? text : ""; }

 protected:
  FILE* Stream() const { return writer_->Out()->Stream(); }

  CString source_name_;
  OutputStrAbstract* writer_;
  CString title_;
  CString url_;
};
