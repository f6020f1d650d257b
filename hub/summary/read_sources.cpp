// The sources the summarizer kit reads a page through; see read_sources.h.
#include "hub/summary/read_sources.h"

bool ReadFunctionSourceSimpleStdio::Open(const char* name) {
  Close();
  if (name == nullptr) return false;
  stream_ = lumora::OpenFile(name, "rb");
  return static_cast<bool>(stream_);
}

void ReadFunctionSourceSimpleStdio::Close() { stream_.Close(); }

int ReadFunctionSourceSimpleStdio::Read(char* buffer, int count) {
  if (!stream_ || buffer == nullptr || count < 1) return 0;
  return static_cast<int>(fread(buffer, 1, static_cast<size_t>(count), stream_.get()));
}

bool ReadFunctionSourceSimpleStdio::Seek(long offset) {
  return stream_ && offset >= 0 && fseek(stream_.get(), offset, SEEK_SET) == 0;
}

bool ReadFunctionSourceSimpleStdio::GetChar(char& c) {
  if (!stream_) return false;
  const int byte = fgetc(stream_.get());
  if (byte == EOF) return false;
  c = static_cast<char>(byte);
  return true;
}

bool ReadFunctionSourceSimpleStream::Open(const char* name) {
  Close();
  if (name == nullptr) return false;
  stream_.open(name, std::ios::in | std::ios::binary);
  return stream_.is_open();
}

void ReadFunctionSourceSimpleStream::Close() {
  if (stream_.is_open()) stream_.close();
  stream_.clear();
}

int ReadFunctionSourceSimpleStream::Read(char* buffer, int count) {
  if (!stream_.is_open() || buffer == nullptr || count < 1) return 0;
  stream_.read(buffer, count);
  return static_cast<int>(stream_.gcount());
}

bool ReadFunctionSourceSimpleStream::Seek(long offset) {
  if (!stream_.is_open() || offset < 0) return false;
  stream_.clear();
  stream_.seekg(offset, std::ios::beg);
  return static_cast<bool>(stream_);
}

bool ReadFunctionSourceSimpleStream::GetChar(char& c) {
  return stream_.is_open() && static_cast<bool>(stream_.get(c));
}

bool ReadFunctionSourceComplex::Open(const char* name, bool use_stream) {
  Close();
  if (use_stream) {
    simple_ = std::make_unique<ReadFunctionSourceSimpleStream>();
  } else {
    simple_ = std::make_unique<ReadFunctionSourceSimpleStdio>();
  }
  return simple_->Open(name);
}

void ReadFunctionSourceComplex::Close() {
  if (simple_ != nullptr) simple_->Close();
  simple_.reset();
}

int ReadFunctionSourceComplex::Read(char* buffer, int count) {
  return simple_ != nullptr ? simple_->Read(buffer, count) : 0;
}

bool ReadFunctionSourceComplex::Seek(long offset) {
  return simple_ != nullptr && simple_->Seek(offset);
}

bool ReadFunctionSourceComplex::GetChar(char& c) {
  return simple_ != nullptr && simple_->GetChar(c);
}

int ReadFunction(void* source, char* buffer, int count) {
  return static_cast<ReadFunctionSourceAbstract*>(source)->Read(buffer, count);
}
