// The MAPI agent's object handle and its in-memory form.
//
// Handle data, little-endian: u32 nameSize (profile name + NUL), u32 idSize,
// u32 kind (5 message, 7 attachment), u32 extraSize, the profile name with
// its NUL, the entry id (an attachment: its message's), the extra bytes
// (an attachment's record key) and, for an attachment only, four bytes: the
// first three characters of its extension, NUL-padded. These bytes live in
// the index and must not change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "agents/mapi/mapi_interfaces.h"
#include "common/agent_contract.h"

namespace mapi_agent {

constexpr uint32_t kKindMessage = 5;
constexpr uint32_t kKindAttachment = 7;

struct ObjectIdentity {
  std::string name;  // profile
  uint32_t kind = kKindMessage;
  std::string entryId;
  std::string extra;      // record key of an attachment
  std::string extension;  // without a leading dot; at most 3 characters from a handle
  uint32_t attachMethod = 0;
};

// The handle's data bytes.
std::string HandleData(const ObjectIdentity& identity);
// Writes the handle when it fits the buffer's size word (0), else writes
// the size needed and returns 122.
int32_t WriteHandle(const ObjectIdentity& identity, OBJECT_HANDLE* buffer);
// nullopt unless the fields add up to exactly the handle's size, the kind
// is 5 or 7 and the name ends in its only NUL.
std::optional<ObjectIdentity> ParseHandle(const OBJECT_HANDLE* handle);

// An attachment's extension without the leading dot: "msg" for an embedded
// message; else PR_ATTACH_EXTENSION, or what follows the first dot of its
// (long) file name; "" when there is none.
std::string GetExtensionName(IAttach* attach);

// The identity of attachment `record_key` of the message `entry_id`.
ObjectIdentity AttachmentIdentity(const std::string& profile, const std::string& entry_id,
                                  const std::string& record_key, IAttach* attach);

}  // namespace mapi_agent
