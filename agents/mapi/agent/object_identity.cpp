#include "agents/mapi/agent/object_identity.h"

#include <algorithm>
#include <cstring>

#include "platform/coding.h"

namespace mapi_agent {

namespace {

constexpr size_t kFixed = 16;
constexpr size_t kExtensionBytes = 4;

std::string OneText(IMAPIProp* object, ULONG tag, bool* found) {
  SPropValue* value = nullptr;
  *found = false;
  if (FAILED(HrGetOneProp(object, tag, &value))) return "";
  std::string out;
  if (PROP_TYPE(value->ulPropTag) == PT_STRING8 && value->Value.lpszA != nullptr) {
    out = value->Value.lpszA;
    *found = true;
  }
  MAPIFreeBuffer(value);
  return out;
}

}  // namespace

std::string HandleData(const ObjectIdentity& identity) {
  std::string out;
  const bool attachment = identity.kind == kKindAttachment;
  lumora::PutFixed32(&out, static_cast<uint32_t>(identity.name.size() + 1));
  lumora::PutFixed32(&out, static_cast<uint32_t>(identity.entryId.size()));
  lumora::PutFixed32(&out, identity.kind);
  lumora::PutFixed32(&out, static_cast<uint32_t>(identity.extra.size()));
  out += identity.name;
  out.push_back('\0');
  out += identity.entryId;
  out += identity.extra;
  if (attachment) {
    char extension[kExtensionBytes] = {};
    std::memcpy(extension, identity.extension.data(),
                std::min(identity.extension.size(), kExtensionBytes - 1));
    out.append(extension, kExtensionBytes);
  }
  return out;
}

int32_t WriteHandle(const ObjectIdentity& identity, OBJECT_HANDLE* buffer) {
  const std::string data = HandleData(identity);
  const uint32_t size = static_cast<uint32_t>(data.size());
  if (size > buffer->size) {
    buffer->size = size;
    return 122;
  }
  buffer->size = size;
  std::memcpy(buffer->data, data.data(), size);
  return 0;
}

std::optional<ObjectIdentity> ParseHandle(const OBJECT_HANDLE* handle) {
  if (handle == nullptr || handle->size < kFixed) return std::nullopt;
  const char* p = reinterpret_cast<const char*>(handle->data);
  const uint64_t name_size = lumora::DecodeFixed32(p);
  const uint64_t id_size = lumora::DecodeFixed32(p + 4);
  const uint32_t kind = lumora::DecodeFixed32(p + 8);
  const uint64_t extra_size = lumora::DecodeFixed32(p + 12);
  if (kind != kKindMessage && kind != kKindAttachment) return std::nullopt;
  const uint64_t tail = kind == kKindAttachment ? kExtensionBytes : 0;
  if (name_size == 0 || kFixed + name_size + id_size + extra_size + tail != handle->size) {
    return std::nullopt;
  }
  const char* name = p + kFixed;
  if (std::memchr(name, '\0', name_size) != name + name_size - 1) return std::nullopt;
  ObjectIdentity identity;
  identity.kind = kind;
  identity.name.assign(name, name_size - 1);
  const char* id = name + name_size;
  identity.entryId.assign(id, id_size);
  identity.extra.assign(id + id_size, extra_size);
  if (kind == kKindAttachment) {
    const char* extension = id + id_size + extra_size;
    identity.extension.assign(extension, strnlen(extension, kExtensionBytes));
  }
  return identity;
}

std::string GetExtensionName(IAttach* attach) {
  SPropValue* method = nullptr;
  if (FAILED(HrGetOneProp(attach, PR_ATTACH_METHOD, &method))) {
    return "";
  }
  const LONG value = method->Value.l;
  MAPIFreeBuffer(method);
  if (value == ATTACH_EMBEDDED_MSG) return "msg";
  if (value != ATTACH_BY_VALUE) return "";
  bool found = false;
  std::string extension = OneText(attach, PR_ATTACH_EXTENSION, &found);
  if (!found) {
    std::string name = OneText(attach, PR_ATTACH_LONG_FILENAME, &found);
    if (!found) name = OneText(attach, PR_ATTACH_FILENAME, &found);
    const size_t dot = name.find('.');
    extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  }
  const size_t start = extension.find_first_not_of('.');
  return start == std::string::npos ? "" : extension.substr(start);
}

ObjectIdentity AttachmentIdentity(const std::string& profile, const std::string& entry_id,
                                  const std::string& record_key, IAttach* attach) {
  ObjectIdentity identity;
  identity.name = profile;
  identity.kind = kKindAttachment;
  identity.entryId = entry_id;
  identity.extra = record_key;
  identity.extension = GetExtensionName(attach);
  SPropValue* method = nullptr;
  if (SUCCEEDED(HrGetOneProp(attach, PR_ATTACH_METHOD, &method))) {
    identity.attachMethod = static_cast<uint32_t>(method->Value.l);
    MAPIFreeBuffer(method);
  }
  return identity;
}

}  // namespace mapi_agent
