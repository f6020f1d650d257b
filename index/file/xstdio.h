// xstdio: the engine's read-only streams. Every index, data and location-map
// file is read through them. All streams of a process on one file (same
// device and inode) share one descriptor: one open file and, for files up
// to the whole-file limit, one read-only shared mapping; larger files, or a
// file whose mapping fails, are streamed with pread through a private 8192
// byte buffer per stream. A file is never rewritten in place (see env.h), so
// a mapping stays valid for as long as its descriptor lives. Files are
// opened, read and mapped through the current Env.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumora::idx {

struct XDesc;

class XFile {
 public:
  static constexpr uint32_t kWholeFileLimit = 500000;
  static constexpr size_t kPrivateBuffer = 8192;

  // qe4_xfopen: mode must be "r" or "rb"; null when the path is empty or the
  // file cannot be opened.
  static XFile* Open(const std::string& path, const char* mode = "rb");
  ~XFile();

  // A new stream on the same descriptor, at the start (qe4_xdup).
  XFile* Dup() const;
  // A new stream on the same descriptor at this stream's position; null
  // when this stream has failed. A streamed file's new stream starts with
  // its own copy of the bytes this one holds unread, so the readers that a
  // walk through the file leaves behind do not read those bytes again.
  XFile* DupHere() const;

  // Copies n bytes at `offset` without touching this stream's position,
  // buffer or flags; false when they are not all there or cannot be read.
  // Safe to call from several threads at once.
  bool ReadAt(uint64_t offset, char* dst, size_t n) const;
  // The n bytes at `offset` in place when the whole file is held in memory
  // (they stay while the descriptor lives); null when it is not, or when
  // they are not all there.
  const char* View(uint64_t offset, size_t n) const;
  // The form `make` decodes from the whole file, made once per descriptor
  // and shared by all its streams: the file never changes while its
  // descriptor lives. A file has one such form; when `make` gives null,
  // the next call asks it again.
  std::shared_ptr<const void> Decoded(
      const std::function<std::shared_ptr<const void>(const XFile&)>& make) const;

  int getc() {
    if (rp_ < ep_) return static_cast<uint8_t>(*rp_++);
    return Fill();
  }
  int Fill();
  // whence 0 start, 1 current, 2 end; 0 or -1.
  int Seek(int64_t offset, int whence);
  int64_t Tell() const;
  // Reads exactly n bytes; false (with the error or end flag) otherwise.
  bool Read(char* dst, size_t n);
  uint32_t Get16();
  uint32_t Get24();
  uint32_t Get32();
  // Eight bytes; the low 32 bits (the high four are read and dropped).
  uint32_t Get64();
  // The bytes available in the buffer without a refill.
  const char* ptr() const { return rp_; }
  size_t avail() const { return static_cast<size_t>(ep_ - rp_); }
  void Consume(size_t n) { rp_ += n; }

  bool eof() const { return eof_; }
  bool error() const { return error_; }
  uint64_t size() const;
  bool mapped() const;
  const std::string& path() const;
  // -1 when the error flag was set, else 0. Deletes the stream.
  int Close();

 private:
  XFile() = default;
  void SetBuffer();

  std::shared_ptr<XDesc> desc_;
  const char* base_ = nullptr;  // buffer base
  const char* rp_ = nullptr;    // read pointer
  const char* ep_ = nullptr;    // end pointer
  uint64_t buf_offset_ = 0;     // file offset of base_
  uint64_t end_pos_ = 0;        // file offset of ep_
  std::unique_ptr<char[]> private_;
  bool eof_ = false, error_ = false, ready_ = false;
};

// Owns a stream; closes it (without throwing) when dropped.
struct XFileCloser {
  void operator()(XFile* f) const {
    if (f != nullptr) f->Close();
  }
};
using XFilePtr = std::unique_ptr<XFile, XFileCloser>;

// qe4_xnotopen: fault 8 naming the path when a stream of this process has it
// open; 0 otherwise.
int qe4_xnotopen(const std::string& path);

// The mapping switch (on by default); off reads small files into buffers.
void qe4_set_mapping(bool on);

// Number of descriptors open in this process (tests).
size_t qe4_xopen_count();

// Work counted (platform/kernel/work_count.h): descriptors opened, shared
// ones once; reads of streamed files into stream buffers; ReadAt calls that
// read a file held in pieces; streams made, opened or duplicated.
inline constexpr char kDescriptorsMade[] = "index descriptors made";
inline constexpr char kStreamRefills[] = "index stream refills";
inline constexpr char kPieceReads[] = "index piece reads";
inline constexpr char kStreamsMade[] = "index streams made";

}  // namespace lumora::idx
