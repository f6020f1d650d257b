// Entry ids of the layer's stores, folders and messages.
//
// These bytes are stored in the index and come back from it and from object
// strings, so the grammar never changes (little-endian, platform/coding.h):
//
//   fixed32   flags      always 0
//   16 bytes  store uid  the store's "Uid" setting
//   fixed8    kind       kEntryStore, kEntryRoot, kEntryTop, kEntryFolder,
//                        kEntryMessage
//   fixed16   n, then n bytes: the folder's directory below the store
//             ("" for the store's own Maildir; components joined by "/")
//   fixed16   m, then m bytes: the message's unique name, its ":2,"
//             flags left off (empty unless kind is kEntryMessage)
//
// Nothing follows. A message's id survives a flag change and a move from
// "new" to "cur", since neither is in it.
//
// Decoding checks every length against what remains and refuses an unknown
// kind, flags other than 0, trailing bytes and any component that is not a
// plain name ("", ".", "..", a "/" inside a name, a NUL): no id from outside
// names anything above its store's folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mapi {

constexpr size_t kUidSize = 16;
constexpr uint8_t kEntryStore = 1;
constexpr uint8_t kEntryRoot = 2;
constexpr uint8_t kEntryTop = 3;
constexpr uint8_t kEntryFolder = 4;
constexpr uint8_t kEntryMessage = 5;
// Longest directory or unique name an id carries.
constexpr size_t kMaxComponent = 0xFFFF;

struct EntryId {
  std::string uid;  // kUidSize bytes
  uint8_t kind = 0;
  std::string folder;   // directory below the store, "/"-separated
  std::string message;  // unique name, kind kEntryMessage only
};

// REQUIRES: uid has kUidSize bytes, folder and message pass IsPlainPath /
// IsPlainName (or are empty) and fit kMaxComponent.
std::string EncodeEntryId(const EntryId& id);
std::optional<EntryId> DecodeEntryId(std::string_view bytes);

// A single directory entry name: not empty, not "." or "..", no "/" or NUL.
bool IsPlainName(std::string_view name);
// "" or plain names joined by single "/".
bool IsPlainPath(std::string_view path);

}  // namespace mapi
