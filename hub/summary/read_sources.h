// Sources the summarizer kit pulls a page through: a C stream opened "rb",
// an input file stream without text translation, and a source holding one
// of them. ReadFunction is the read function handed to the kit; its source
// argument is a ReadFunctionSourceAbstract.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>

#include "platform/files/stdio_file.h"

class ReadFunctionSourceAbstract {
 public:
  virtual ~ReadFunctionSourceAbstract() = default;
  virtual bool Open(const char* name) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // The number of bytes read (0 at the end or when not open).
  virtual int Read(char* buffer, int count) = 0;
  // From the start; false when the offset cannot be reached.
  virtual bool Seek(long offset) = 0;
  // False at the end.
  virtual bool GetChar(char& c) = 0;
};

class ReadFunctionSourceSimpleStdio : public ReadFunctionSourceAbstract {
 public:
  ReadFunctionSourceSimpleStdio() = default;
  ReadFunctionSourceSimpleStdio(const ReadFunctionSourceSimpleStdio&) = delete;
  ReadFunctionSourceSimpleStdio& operator=(const ReadFunctionSourceSimpleStdio&) = delete;
  ~ReadFunctionSourceSimpleStdio() override = default;
  bool Open(const char* name) override;
  bool IsOpen() const override { return static_cast<bool>(stream_); }
  void Close() override;
  int Read(char* buffer, int count) override;
  bool Seek(long offset) override;
  bool GetChar(char& c) override;
  FILE* Stream() const { return stream_.get(); }

 private:
  lumora::UniqueFile stream_;
};

class ReadFunctionSourceSimpleStream : public ReadFunctionSourceAbstract {
 public:
  bool Open(const char* name) override;
  bool IsOpen() const override { return stream_.is_open(); }
  void Close() override;
  int Read(char* buffer, int count) override;
  bool Seek(long offset) override;
  bool GetChar(char& c) override;
  std::ifstream& Stream() { return stream_; }

 private:
  std::ifstream stream_;
};

class ReadFunctionSourceComplex : public ReadFunctionSourceAbstract {
 public:
  // The C stream source.
  bool Open(const char* name) override { return Open(name, false); }
  // The file stream source when `use_stream`, else the C stream one.
  bool Open(const char* name, bool use_stream);
  bool IsOpen() const override { return simple_ != nullptr && simple_->IsOpen(); }
  void Close() override;
  int Read(char* buffer, int count) override;
  bool Seek(long offset) override;
  bool GetChar(char& c) override;

 private:
  std::unique_ptr<ReadFunctionSourceAbstract> simple_;
};

// The kit's read function: Read of the ReadFunctionSourceAbstract `source`.
int ReadFunction(void* source, char* buffer, int count);
