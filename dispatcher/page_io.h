// The two ends of the page rewriters: a source of lines (the fetched page,
// read line by line without line ends, as the web access's files give them)
// and a sink (the browser's connection).
#pragma once

#include <cstddef>
#include <string>

#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

class DISPATCHER_EXPORT LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its end; false (line empty) at the end of the
  // input. May throw CException when the read fails.
  virtual bool ReadString(CString& line) = 0;
};

class DISPATCHER_EXPORT PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void WriteBytes(const char* data, size_t size) = 0;
  virtual void WriteText(const CString& text) = 0;
};

// The lines of a text held in memory: split at "\n", a "\r" before it
// dropped; a last line without "\n" is a line too.
class DISPATCHER_EXPORT StringLineSource : public LineSource {
 public:
  explicit StringLineSource(std::string text) : text_(std::move(text)) {}
  bool ReadString(CString& line) override;

 private:
  std::string text_;
  size_t pos_ = 0;
};

// A sink that keeps what it is given.
class DISPATCHER_EXPORT StringSink : public PageSink {
 public:
  void WriteBytes(const char* data, size_t size) override { text.append(data, size); }
  void WriteText(const CString& t) override { text += t.str(); }

  std::string text;
};
