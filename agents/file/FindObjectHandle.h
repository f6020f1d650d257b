// FindObjectHandle: one file opened by the file agent (slot 4) and read
// through slots 5 to 10: the file's own bytes, or the text version that a
// converter plug-in made of it.
//
// The open only looks at the file (a stat): the file is opened and its
// text version made at the first Read or Seek, so an object the indexer
// finds unchanged and closes costs no read.
//
// What is read is the file that was opened, and only when it lies within
// the folders the object was opened with (lumora::OpenFileWithin): a file
// swapped for a link, or a folder on its way swapped for one, after the
// walk listed it is never read through the link. Its name is never opened
// again; a converter plug-in reads the same open file.
//
// Files up to kMapLimit bytes are read whole with their first read; larger
// files through pread on the open descriptor (descriptor mode). An empty
// file has position -1: nothing to read. Positions stay within 0..size: a
// seek outside the file is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/CCustomExtension.h"
#include "common/agent_contract.h"
#include "platform/files/fd.h"

namespace file_agent {

using ::CCustomExtension;

class FindObjectHandle {
 public:
  static constexpr uint32_t kTag = 0xBADC0DE;
  static constexpr uint64_t kMapLimit = 0x200000;

  // Opens `path`, to be read as its text version when `host` converts its
  // extension, and only while it lies within `folders` (canonical, as
  // lumora::RootFolders gives them). 0 with *doc_time = the source's
  // last-write time; kRioObjectGone when it is gone or not a regular file.
  int OpenObject(const std::string& path, std::vector<std::string> folders, uint32_t* doc_time,
                 std::shared_ptr<CCustomExtension> host);
  // 0 with *read bytes; kRioEndOfData at the end; kRioCannotRead when the
  // file no longer opens for reading, lies outside the folders, or its
  // converter cannot convert now.
  int Read(uint8_t* buffer, uint32_t length, uint32_t* read);
  // origin 0 start, 1 current, 2 end; 0 or kRioBadObject.
  int Seek(uint16_t origin, int32_t offset);
  uint32_t Tell() const;
  // The attribute record; kRioBufferTooSmall with *used = the size needed
  // when it does not fit in length. Reads the open file, opening it when
  // not yet open.
  int ReadAttributes(uint8_t* buffer, uint32_t length, uint32_t* used, uint32_t* count);
  // Whether compound files are described by their summary information
  // (the "EnableOLE" setting, which the agent reads once a second); on
  // unless set.
  void set_read_summaries(bool on) { read_summaries_ = on; }

  uint32_t tag() const { return tag_; }
  void clear_tag() { tag_ = 0; }
  bool descriptor_mode() const { return descriptor_mode_ == 1; }
  bool converted() const { return converted_ == 1; }
  // Whether the bytes were opened (or the opening failed).
  bool loaded() const { return loaded_; }

 private:
  // Opens the file, makes the text version and reads or opens the bytes,
  // once: 0 or kRioCannotRead.
  int Load();
  // Opens the source file within the folders, unless open: false when it
  // is refused or gone.
  bool OpenSource();

  std::string path_;  // the source file, also when a text version is read
  std::vector<std::string> folders_;
  std::string extension_;
  std::shared_ptr<CCustomExtension> host_;  // null once loaded
  bool loaded_ = false;
  int load_result_ = 0;
  lumora::UniqueFd source_;  // the source, from its first look until loaded
  lumora::UniqueFd reader_;  // descriptor mode
  std::string bytes_;        // the whole file, up to kMapLimit
  int64_t position_ = -1;
  uint64_t size_ = 0;
  uint32_t tag_ = kTag;
  int descriptor_mode_ = 0;
  int converted_ = 0;
  bool read_summaries_ = true;
};

// The time a 32-bit record holds: seconds since 1970 clamped to
// 0..INT32_MAX.
uint32_t ClampTime(int64_t seconds);

}  // namespace file_agent
