#include "platform/rpc/rpc_wire.h"

#include "platform/coding.h"
#include "platform/text_case.h"

namespace lumora {

namespace {
constexpr size_t kUuidLength = 36;
}  // namespace

bool IsUuidText(std::string_view text) {
  if (text.size() != kUuidLength) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

bool SameUuid(std::string_view a, std::string_view b) { return AsciiEqualNoCase(a, b); }

std::string RpcEndpointName(std::string_view uuid, uint16_t major, uint16_t minor) {
  std::string name = "rpc-";
  for (char c : uuid) name += AsciiLower(c);
  name += '-';
  name += std::to_string(major);
  name += '.';
  name += std::to_string(minor);
  return name;
}

std::string EncodeRpcRequest(std::string_view uuid, uint16_t major, uint16_t minor,
                             uint32_t procnum, std::string_view args) {
  std::string out;
  out.reserve(4 + 1 + uuid.size() + 8 + args.size());
  PutFixed32(&out, kRpcRequestMagic);
  PutLengthPrefixed(&out, uuid);
  PutFixed16(&out, major);
  PutFixed16(&out, minor);
  PutFixed32(&out, procnum);
  out.append(args);
  return out;
}

bool DecodeRpcRequest(std::string_view payload, RpcRequestHeader* header, std::string_view* args) {
  Decoder d(payload);
  uint32_t magic;
  std::string_view uuid;
  RpcRequestHeader h;
  if (!d.GetFixed32(&magic) || magic != kRpcRequestMagic ||
      !d.GetLengthPrefixed(&uuid, kUuidLength) || !d.GetFixed16(&h.major) ||
      !d.GetFixed16(&h.minor) || !d.GetFixed32(&h.procnum))
    return false;
  h.uuid.assign(uuid);
  *header = std::move(h);
  *args = std::string_view(d.position(), d.remaining());
  return true;
}

std::string EncodeRpcReply(uint32_t status, std::string_view out) {
  std::string reply;
  reply.reserve(8 + out.size());
  PutFixed32(&reply, kRpcReplyMagic);
  PutFixed32(&reply, status);
  if (status == 0) reply.append(out);
  return reply;
}

bool DecodeRpcReply(std::string_view payload, uint32_t* status, std::string_view* out) {
  Decoder d(payload);
  uint32_t magic, s;
  if (!d.GetFixed32(&magic) || magic != kRpcReplyMagic || !d.GetFixed32(&s)) return false;
  *status = s;
  *out = std::string_view(d.position(), d.remaining());
  return true;
}

}  // namespace lumora
