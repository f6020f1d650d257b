// The structures of a Maildir's messages (what listing a message's
// attachments needs: its header's properties, its recipients and its
// attachments' rows, no bytes) kept from their last parse, in this process
// and across starts, for as long as the message's file keeps its version:
// the same device and inode, size, modification and change time. A crawl in
// which nothing changed then opens each such file and parses none.
//
// The file (one per store; records appended, several processes may append
// at once; the last record of a path wins; a record whose checksum or
// length fails ends the reading there):
//   file      := kMagic record*
//   record    := fixed32 body_length, fixed32 checksum (FNV-1a of body), body
//   body      := lp path, fixed64 device, fixed64 inode, fixed64 size,
//                fixed64 mtime_ns, fixed64 ctime_ns, message
//   message   := fixed64 file_time, props, varint32 n, props{n} (recipients),
//                varint32 n, props{n} (attachments)
//   props     := varint32 n, prop{n}
//   prop      := fixed32 tag, fixed64 num, fixed64 dbl (its bits),
//                lp bytes, varint32 n, lp{n} (multi)
// lp is a varint32 length and the bytes; integers are little-endian.
// At most kMaxKeptBytes of records are held, in memory and read from the
// file; past them, no more are kept. A file holding more than twice what
// is live is written again, live records only, when it is read.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "agents/mapi/props.h"
#include "platform/files/dir_walk.h"

namespace mapi {

class KeptStructures {
 public:
  // Kept in `path` ("" keeps nothing across starts).
  explicit KeptStructures(std::string path);

  // The structure kept for the message file `file` at `version`; null when
  // none is, or its file changed since.
  std::shared_ptr<const MessageData> Find(const std::string& file,
                                          const lumora::FileVersion& version);
  // Keeps `data`, a structure (ParseRfc822Message without contents) of
  // `file` at `version`, while there is room.
  void Keep(const std::string& file, const lumora::FileVersion& version, const MessageData& data);

  static constexpr size_t kMaxKeptBytes = size_t{16} << 20;

 private:
  struct Entry {
    lumora::FileVersion version;
    std::string record;  // the record's body
  };
  // Reads the file once. REQUIRES: mu_ held.
  void LoadLocked();

  const std::string path_;
  std::mutex mu_;
  bool loaded_ = false;                // guarded by mu_
  bool folder_made_ = false;           // guarded by mu_
  std::map<std::string, Entry> kept_;  // guarded by mu_; by file
  size_t bytes_ = 0;                   // guarded by mu_; of kept_'s records
};

// The one KeptStructures of `path` in this process, while anything holds
// it: stores of one Maildir share what they keep, and its bound.
std::shared_ptr<KeptStructures> SharedKeptStructures(const std::string& path);

// The encoded message of a record body, and back: what the tests check.
std::string EncodeStructure(const MessageData& data);
std::shared_ptr<MessageData> DecodeStructure(std::string_view bytes);

}  // namespace mapi
