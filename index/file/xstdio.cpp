#include "index/file/xstdio.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "index/AIdxException.h"
#include "index/file/env.h"
#include "platform/kernel/work_count.h"

namespace lumora::idx {

// Identity of an open file: device, inode, size and modification time in
// nanoseconds, so that a file changed in place is never served from an
// older descriptor.
using FileKey = std::tuple<uint64_t, uint64_t, uint64_t, int64_t>;

// One open file of the process, shared by its streams. Immutable once made.
// It lives exactly as long as a stream uses it: the last stream to let go
// runs the destructor, which takes it out of the tables and closes the
// file. Dup and Close of a stream whose descriptor stays in use touch no
// table and take no lock.
struct XDesc {
  std::unique_ptr<RandomAccessFile> file;
  uint64_t size = 0;
  const char* map = nullptr;     // the file's mapping when mapped, else null
  std::unique_ptr<char[]> heap;  // whole-file copy when mapping is off
  bool whole = false;            // map or heap holds the whole file
  FileKey id;
  std::string path;
  bool registered = false;  // counted in g_open_paths
  std::mutex decoded_mu;
  std::shared_ptr<const void> decoded;  // guarded by decoded_mu
  ~XDesc();
};

namespace {

std::mutex g_table_mu;
// Guarded by g_table_mu: descriptors by identity, and the number of live
// descriptors per path (a path is open while one of them is).
std::map<FileKey, std::weak_ptr<XDesc>> g_by_id;
std::map<std::string, int> g_open_paths;
std::atomic<bool> g_mapping{true};
const lumora::WorkCounter g_reads(kStreamRefills);
const lumora::WorkCounter g_streams(kStreamsMade);
const lumora::WorkCounter g_descs(kDescriptorsMade);
const lumora::WorkCounter g_reads_at(kPieceReads);

}  // namespace

XDesc::~XDesc() {
  {
    std::lock_guard<std::mutex> l(g_table_mu);
    auto it = registered ? g_open_paths.find(path) : g_open_paths.end();
    if (it != g_open_paths.end() && --it->second <= 0) g_open_paths.erase(it);
    // Open may already have replaced the expired entry with a live one.
    auto id_it = g_by_id.find(id);
    if (id_it != g_by_id.end() && id_it->second.expired()) g_by_id.erase(id_it);
  }
}

void qe4_set_mapping(bool on) { g_mapping = on; }

size_t qe4_xopen_count() {
  std::lock_guard<std::mutex> l(g_table_mu);
  size_t n = 0;
  for (auto& [id, w] : g_by_id)
    if (!w.expired()) ++n;
  return n;
}

int qe4_xnotopen(const std::string& path) {
  std::lock_guard<std::mutex> l(g_table_mu);
  auto it = g_open_paths.find(path);
  if (it != g_open_paths.end() && it->second > 0) QE4_ABORT(kFaultStillOpen, path.c_str());
  return 0;
}

XFile* XFile::Open(const std::string& path, const char* mode) {
  if (mode == nullptr || (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0))
    return nullptr;
  if (path.empty()) return nullptr;
  FileId fid;
  std::unique_ptr<RandomAccessFile> file = Env::Current()->NewRandomAccessFile(path, &fid);
  if (!file) return nullptr;
  FileKey id{fid.device, fid.inode, fid.size, fid.mtime_ns};
  std::shared_ptr<XDesc> desc;
  {
    std::lock_guard<std::mutex> l(g_table_mu);
    auto it = g_by_id.find(id);
    if (it != g_by_id.end()) desc = it->second.lock();
    if (!desc) {
      desc = std::make_shared<XDesc>();
      g_descs.Add();
      desc->file = std::move(file);
      desc->size = fid.size;
      desc->id = id;
      desc->path = path;
      if (desc->size <= kWholeFileLimit) {
        if (desc->size == 0) {
          desc->whole = true;
        } else if (g_mapping) {
          desc->map = desc->file->Map(desc->size);
          desc->whole = desc->map != nullptr;
          // A mapping that fails falls back to streamed reads.
        } else {
          std::unique_ptr<char[]> heap(new (std::nothrow) char[desc->size]);
          size_t got = 0;
          if (heap && desc->file->Read(0, desc->size, heap.get(), &got) && got == desc->size) {
            desc->heap = std::move(heap);
            desc->whole = true;
          }
        }
      }
      g_by_id[id] = desc;
      ++g_open_paths[desc->path];
      desc->registered = true;
    }
  }
  XFile* f = new XFile;
  f->desc_ = std::move(desc);
  g_streams.Add();
  return f;
}

XFile* XFile::Dup() const {
  XFile* f = new XFile;
  f->desc_ = desc_;
  g_streams.Add();
  return f;
}

XFile* XFile::DupHere() const {
  const int64_t at = Tell();
  if (at < 0) return nullptr;
  XFile* f = Dup();
  if (!ready_ || desc_->whole || rp_ == ep_) {
    f->Seek(at, 0);
    return f;
  }
  const size_t n = avail();
  f->private_.reset(new char[kPrivateBuffer]);
  std::memcpy(f->private_.get(), rp_, n);
  f->ready_ = true;
  f->base_ = f->rp_ = f->private_.get();
  f->ep_ = f->base_ + n;
  f->buf_offset_ = static_cast<uint64_t>(at);
  f->end_pos_ = f->buf_offset_ + n;
  return f;
}

XFile::~XFile() = default;

int XFile::Close() {
  int result = error_ ? -1 : 0;
  delete this;  // the last stream of a descriptor closes it
  return result;
}

bool XFile::ReadAt(uint64_t offset, char* dst, size_t n) const {
  const XDesc& d = *desc_;
  if (offset > d.size || n > d.size - offset) return false;
  if (n == 0) return true;
  if (d.whole) {
    std::memcpy(dst, (d.map != nullptr ? d.map : d.heap.get()) + offset, n);
    return true;
  }
  size_t got = 0;
  g_reads_at.Add();
  return d.file->Read(offset, n, dst, &got) && got == n;
}

const char* XFile::View(uint64_t offset, size_t n) const {
  const XDesc& d = *desc_;
  if (!d.whole || offset > d.size || n > d.size - offset) return nullptr;
  return (d.map != nullptr ? d.map : d.heap.get()) + offset;
}

std::shared_ptr<const void> XFile::Decoded(
    const std::function<std::shared_ptr<const void>(const XFile&)>& make) const {
  XDesc& d = *desc_;
  std::lock_guard<std::mutex> l(d.decoded_mu);
  if (d.decoded == nullptr) d.decoded = make(*this);
  return d.decoded;
}

uint64_t XFile::size() const { return desc_->size; }
bool XFile::mapped() const { return desc_->map != nullptr; }
const std::string& XFile::path() const { return desc_->path; }

void XFile::SetBuffer() {
  ready_ = true;
  if (desc_->whole) {
    base_ = desc_->map != nullptr ? desc_->map : desc_->heap.get();
    if (base_ == nullptr) base_ = "";
    buf_offset_ = 0;
    ep_ = base_ + desc_->size;
    rp_ = base_ + std::min(end_pos_, desc_->size);
    end_pos_ = desc_->size;
  } else {
    private_.reset(new char[kPrivateBuffer]);
    base_ = rp_ = ep_ = private_.get();
    buf_offset_ = end_pos_;
  }
}

int XFile::Fill() {
  if (eof_ || error_) return -1;
  if (!ready_) SetBuffer();
  if (rp_ < ep_) return static_cast<uint8_t>(*rp_++);
  if (desc_->whole) {
    eof_ = true;
    return -1;
  }
  size_t got = 0;
  g_reads.Add();
  if (!desc_->file->Read(end_pos_, kPrivateBuffer, private_.get(), &got)) {
    error_ = true;
    return -1;
  }
  if (got == 0) {
    eof_ = true;
    return -1;
  }
  buf_offset_ = end_pos_;
  end_pos_ += got;
  base_ = rp_ = private_.get();
  ep_ = base_ + got;
  return static_cast<uint8_t>(*rp_++);
}

int64_t XFile::Tell() const {
  if (error_) return -1;
  return static_cast<int64_t>(end_pos_) - (ep_ - rp_);
}

int XFile::Seek(int64_t offset, int whence) {
  if (error_) return -1;
  int64_t target;
  if (whence == 0)
    target = offset;
  else if (whence == 1)
    target = Tell() + offset;
  else if (whence == 2)
    target = static_cast<int64_t>(desc_->size) + offset;
  else
    return -1;
  if (target < 0) return -1;
  uint64_t t = static_cast<uint64_t>(target);
  eof_ = t >= desc_->size;
  if (!ready_) {
    end_pos_ = t;  // SetBuffer starts there
    rp_ = ep_ = nullptr;
    return 0;
  }
  if (desc_->whole) {
    if (t > desc_->size) {
      rp_ = ep_;
      end_pos_ = t;  // Tell reports the target; reads see the end
    } else {
      end_pos_ = desc_->size;
      rp_ = base_ + t;
    }
    return 0;
  }
  if (t >= buf_offset_ && t <= end_pos_) {
    rp_ = ep_ - (end_pos_ - t);
    return 0;
  }
  buf_offset_ = end_pos_ = t;
  rp_ = ep_ = base_;
  return 0;
}

bool XFile::Read(char* dst, size_t n) {
  while (n > 0) {
    if (rp_ >= ep_) {
      int c = Fill();
      if (c < 0) return false;
      *dst++ = static_cast<char>(c);
      --n;
      continue;
    }
    size_t k = std::min(n, avail());
    std::memcpy(dst, rp_, k);
    rp_ += k;
    dst += k;
    n -= k;
  }
  return true;
}

uint32_t XFile::Get16() {
  char b[2] = {0, 0};
  Read(b, 2);
  return uint32_t{static_cast<uint8_t>(b[0])} | (uint32_t{static_cast<uint8_t>(b[1])} << 8);
}

uint32_t XFile::Get24() {
  char b[3] = {0, 0, 0};
  Read(b, 3);
  return uint32_t{static_cast<uint8_t>(b[0])} | (uint32_t{static_cast<uint8_t>(b[1])} << 8) |
         (uint32_t{static_cast<uint8_t>(b[2])} << 16);
}

uint32_t XFile::Get32() {
  char b[4] = {0, 0, 0, 0};
  Read(b, 4);
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[i]);
  return v;
}

uint32_t XFile::Get64() {
  uint32_t low = Get32();
  Get32();
  return low;
}

}  // namespace lumora::idx
