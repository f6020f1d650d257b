// Entry id codec; the grammar is atop entry_id.h.
#include "agents/mapi/entry_id.h"

#include "platform/coding.h"
#include "platform/files/plain_names.h"

namespace mapi {

namespace {

bool GetComponent(lumora::Decoder* in, std::string* out) {
  uint16_t n = 0;
  std::string_view bytes;
  if (!in->GetFixed16(&n) || !in->GetBytes(n, &bytes)) return false;
  out->assign(bytes);
  return true;
}

}  // namespace

bool IsPlainName(std::string_view name) { return lumora::IsPlainFileName(name); }

bool IsPlainPath(std::string_view path) {
  return path.empty() || lumora::IsPlainRelativePath(path);
}

std::string EncodeEntryId(const EntryId& id) {
  std::string out;
  lumora::PutFixed32(&out, 0);
  out.append(id.uid);
  out.push_back(static_cast<char>(id.kind));
  lumora::PutFixed16(&out, static_cast<uint16_t>(id.folder.size()));
  out.append(id.folder);
  lumora::PutFixed16(&out, static_cast<uint16_t>(id.message.size()));
  out.append(id.message);
  return out;
}

std::optional<EntryId> DecodeEntryId(std::string_view bytes) {
  lumora::Decoder in(bytes);
  uint32_t flags = 0;
  std::string_view uid;
  EntryId id;
  if (!in.GetFixed32(&flags) || flags != 0 || !in.GetBytes(kUidSize, &uid) ||
      !in.GetFixed8(&id.kind) || !GetComponent(&in, &id.folder) ||
      !GetComponent(&in, &id.message) || !in.empty()) {
    return std::nullopt;
  }
  id.uid.assign(uid);
  if (id.kind < kEntryStore || id.kind > kEntryMessage || !IsPlainPath(id.folder)) {
    return std::nullopt;
  }
  if (id.kind == kEntryMessage ? !IsPlainName(id.message) : !id.message.empty()) {
    return std::nullopt;
  }
  // Only folders and messages live in a directory of their own.
  if ((id.kind == kEntryStore || id.kind == kEntryRoot || id.kind == kEntryTop) &&
      !id.folder.empty()) {
    return std::nullopt;
  }
  return id;
}

}  // namespace mapi
