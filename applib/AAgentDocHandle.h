// AAgentDocHandle: an agent's document handle (agent type and OBJECT_HANDLE
// record) together with its object string, the upper-case hexadecimal text
// that names the document in links and requests:
//   8 digits agent type, 8 digits size word (both least significant byte
//   first), then two digits per data byte.
//
// Parsing is lenient (lower-case digits are read, other characters count as
// 0, a short text leaves the missing bytes at their defaults), but the size
// word is bounded by the data the text really holds: a text from a URL never
// makes a handle claim more bytes than it has, nor a large allocation.
#pragma once

#include <cstdint>
#include <memory>

#include "applib/export.h"
#include "common/agent_contract.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT AAgentDocHandle {
 public:
  static constexpr uint32_t kNoAgent = 0xFFFFFFFF;

  // Empty text, no agent, a record of size 0 with room for 512 data bytes.
  AAgentDocHandle();
  // Parses an object string; the text is kept as given.
  explicit AAgentDocHandle(const CString& object_string);
  AAgentDocHandle(uint32_t agent_id, const void* data, uint32_t count);
  AAgentDocHandle(const AAgentDocHandle& other);
  AAgentDocHandle& operator=(const AAgentDocHandle& other);
  virtual ~AAgentDocHandle() = default;

  // Stores the bytes as the record's data and rebuilds the text. Returns true.
  bool SetDocHandle(uint32_t agent_id, const void* data, uint32_t count);

  uint32_t GetAgentId() const { return agent_id_; }
  operator const CString&() const { return text_; }           // NOLINT
  operator const char*() const { return text_; }              // NOLINT
  operator const OBJECT_HANDLE*() const { return handle(); }  // NOLINT
  const OBJECT_HANDLE* handle() const;

 private:
  // Makes room for `count` data bytes (a record of size 0 when it had to
  // grow).
  void Reserve(uint64_t count);
  OBJECT_HANDLE* mutable_handle();

  CString text_;
  uint32_t agent_id_ = kNoAgent;
  // The record: the size word, then its data; words keep it aligned.
  std::unique_ptr<uint32_t[]> buffer_;
  uint64_t capacity_ = 0;  // bytes
};
