// Kept message structures; the file's grammar is atop the header.
#include "agents/mapi/kept_structures.h"

#include <cstring>
#include <random>
#include <vector>

#include "platform/coding.h"
#include "platform/files/fs.h"
#include "platform/files/locked_append.h"
#include "platform/files/mapped_file.h"
#include "platform/files/paths.h"

namespace mapi {

namespace {

// Starts every record: a record is found again after nothing but its own
// bytes.
constexpr uint32_t kRecordMagic = 0x5453'4B4C;  // "LKST"
constexpr size_t kRecordHead = 12;              // magic, length, checksum
// A value of a record longer than this is no value we wrote.
constexpr size_t kMaxValueBytes = size_t{1} << 20;
constexpr uint32_t kMaxCount = 1u << 20;

uint32_t Checksum(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

void PutProps(std::string* out, const PropList& props) {
  lumora::PutVarint32(out, static_cast<uint32_t>(props.size()));
  for (const Prop& p : props) {
    lumora::PutFixed32(out, p.tag);
    lumora::PutFixed64(out, static_cast<uint64_t>(p.num));
    uint64_t bits = 0;
    std::memcpy(&bits, &p.dbl, sizeof bits);
    lumora::PutFixed64(out, bits);
    lumora::PutLengthPrefixed(out, p.bytes);
    lumora::PutVarint32(out, static_cast<uint32_t>(p.multi.size()));
    for (const std::string& m : p.multi) lumora::PutLengthPrefixed(out, m);
  }
}

bool GetProps(lumora::Decoder* in, PropList* props) {
  uint32_t n = 0;
  if (!in->GetVarint32(&n) || n > kMaxCount) return false;
  for (uint32_t i = 0; i < n; ++i) {
    Prop p;
    uint64_t num = 0;
    uint64_t bits = 0;
    std::string_view bytes;
    uint32_t multi = 0;
    if (!in->GetFixed32(&p.tag) || !in->GetFixed64(&num) || !in->GetFixed64(&bits) ||
        !in->GetLengthPrefixed(&bytes, kMaxValueBytes) || !in->GetVarint32(&multi) ||
        multi > kMaxCount) {
      return false;
    }
    p.num = static_cast<int64_t>(num);
    std::memcpy(&p.dbl, &bits, sizeof bits);
    p.bytes.assign(bytes);
    for (uint32_t j = 0; j < multi; ++j) {
      std::string_view value;
      if (!in->GetLengthPrefixed(&value, kMaxValueBytes)) return false;
      p.multi.emplace_back(value);
    }
    props->push_back(std::move(p));
  }
  return true;
}

void PutVersion(std::string* out, const lumora::FileVersion& v) {
  for (uint64_t value : {v.device, v.inode, v.size, static_cast<uint64_t>(v.mtime_ns),
                         static_cast<uint64_t>(v.ctime_ns)}) {
    lumora::PutFixed64(out, value);
  }
}

bool GetVersion(lumora::Decoder* in, lumora::FileVersion* v) {
  uint64_t mtime = 0;
  uint64_t ctime = 0;
  if (!in->GetFixed64(&v->device) || !in->GetFixed64(&v->inode) || !in->GetFixed64(&v->size) ||
      !in->GetFixed64(&mtime) || !in->GetFixed64(&ctime)) {
    return false;
  }
  v->mtime_ns = static_cast<int64_t>(mtime);
  v->ctime_ns = static_cast<int64_t>(ctime);
  return true;
}

std::string Record(std::string_view body) {
  std::string out;
  lumora::PutFixed32(&out, kRecordMagic);
  lumora::PutFixed32(&out, static_cast<uint32_t>(body.size()));
  lumora::PutFixed32(&out, Checksum(body));
  out.append(body);
  return out;
}

}  // namespace

std::string EncodeStructure(const MessageData& data) {
  std::string out;
  lumora::PutFixed64(&out, static_cast<uint64_t>(data.file_time));
  PutProps(&out, data.props);
  lumora::PutVarint32(&out, static_cast<uint32_t>(data.recipients.size()));
  for (const PropList& r : data.recipients) PutProps(&out, r);
  lumora::PutVarint32(&out, static_cast<uint32_t>(data.attachments.size()));
  for (const AttachmentData& a : data.attachments) PutProps(&out, a.props);
  return out;
}

std::shared_ptr<MessageData> DecodeStructure(std::string_view bytes) {
  auto data = std::make_shared<MessageData>();
  lumora::Decoder in(bytes);
  uint64_t file_time = 0;
  uint32_t n = 0;
  if (!in.GetFixed64(&file_time) || !GetProps(&in, &data->props) || !in.GetVarint32(&n) ||
      n > kMaxCount) {
    return nullptr;
  }
  data->file_time = static_cast<int64_t>(file_time);
  for (uint32_t i = 0; i < n; ++i) {
    if (!GetProps(&in, &data->recipients.emplace_back())) return nullptr;
  }
  if (!in.GetVarint32(&n) || n > kMaxCount) return nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    if (!GetProps(&in, &data->attachments.emplace_back().props)) return nullptr;
  }
  return in.empty() ? data : nullptr;
}

KeptStructures::KeptStructures(std::string path) : path_(std::move(path)) {}

std::shared_ptr<KeptStructures> SharedKeptStructures(const std::string& path) {
  static std::mutex mu;
  static std::map<std::string, std::weak_ptr<KeptStructures>> shared;  // guarded by mu
  std::lock_guard<std::mutex> lock(mu);
  std::weak_ptr<KeptStructures>& slot = shared[path];
  std::shared_ptr<KeptStructures> kept = slot.lock();
  if (!kept) {
    kept = std::make_shared<KeptStructures>(path);
    slot = kept;
  }
  return kept;
}

// The file is read under mu_: the first Find or Keep waits for it, and
// each later one needs what it holds.
void KeptStructures::LoadLocked() {
  if (loaded_) return;
  loaded_ = true;
  if (path_.empty()) return;
  std::optional<lumora::FileReader> reader = lumora::FileReader::Open(path_);
  if (!reader) return;
  const std::optional<uint64_t> size = reader->Size();
  // A file past twice the bound is read to it: the rest is dropped below.
  if (!size || *size == 0) return;
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(*size, 2 * kMaxKeptBytes)), '\0');
  const ssize_t got = reader->Read(0, bytes.size(), bytes.data());
  if (got <= 0) return;
  bytes.resize(static_cast<size_t>(got));
  lumora::Decoder in(bytes);
  while (!in.empty()) {
    uint32_t magic = 0;
    uint32_t length = 0;
    uint32_t checksum = 0;
    std::string_view body;
    if (!in.GetFixed32(&magic) || magic != kRecordMagic || !in.GetFixed32(&length) ||
        !in.GetFixed32(&checksum) || !in.GetBytes(length, &body) || Checksum(body) != checksum) {
      break;
    }
    lumora::Decoder fields(body);
    std::string_view file;
    Entry entry;
    if (!fields.GetLengthPrefixed(&file, kMaxValueBytes) || !GetVersion(&fields, &entry.version)) {
      continue;
    }
    auto it = kept_.find(std::string(file));
    if (it != kept_.end()) {
      bytes_ -= it->second.record.size();
      kept_.erase(it);
    }
    if (bytes_ + body.size() > kMaxKeptBytes) continue;
    entry.record.assign(body);
    bytes_ += body.size();
    kept_.emplace(std::string(file), std::move(entry));
  }
  // Records replaced or past the bound take room, and records appended
  // after a broken one would never be read: the live ones are written
  // again alone.
  if (bytes.size() <= 2 * (bytes_ + kept_.size() * kRecordHead) && in.empty()) return;
  std::string live;
  live.reserve(bytes_ + kept_.size() * kRecordHead);
  for (const auto& [file, entry] : kept_) live += Record(entry.record);
  std::random_device random;
  const std::string temp = path_ + ".tmp" + std::to_string(random());
  lumora::WriteThenRename(temp, live, path_);
}

std::shared_ptr<const MessageData> KeptStructures::Find(const std::string& file,
                                                        const lumora::FileVersion& version) {
  std::string record;
  {
    std::lock_guard<std::mutex> lock(mu_);
    LoadLocked();
    auto it = kept_.find(file);
    if (it == kept_.end() || !(it->second.version == version)) return nullptr;
    record = it->second.record;
  }
  lumora::Decoder in(record);
  std::string_view path;
  lumora::FileVersion kept;
  if (!in.GetLengthPrefixed(&path, kMaxValueBytes) || !GetVersion(&in, &kept)) return nullptr;
  return DecodeStructure(std::string_view(in.position(), in.remaining()));
}

void KeptStructures::Keep(const std::string& file, const lumora::FileVersion& version,
                          const MessageData& data) {
  std::string body;
  lumora::PutLengthPrefixed(&body, file);
  PutVersion(&body, version);
  body += EncodeStructure(data);
  std::lock_guard<std::mutex> lock(mu_);
  LoadLocked();
  auto it = kept_.find(file);
  const size_t replaced = it == kept_.end() ? 0 : it->second.record.size();
  if (bytes_ - replaced + body.size() > kMaxKeptBytes) return;
  bytes_ = bytes_ - replaced + body.size();
  if (!path_.empty()) {
    if (!folder_made_) folder_made_ = lumora::MakeDirs(lumora::FolderOf(path_));
    std::string error;
    // Kept in memory all the same: the next start parses it again.
    lumora::AppendLocked(path_, Record(body), &error);
  }
  kept_[file] = Entry{version, std::move(body)};
}

}  // namespace mapi
