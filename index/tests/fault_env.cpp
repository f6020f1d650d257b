#include "index/tests/fault_env.h"

#include <cerrno>
#include <filesystem>

#include "index/tests/test_util.h"

namespace lumora::idx::testing {

namespace {

class LostWriteFile : public WritableFile {
 public:
  LostWriteFile(LostWriteEnv* env, std::string path, std::unique_ptr<WritableFile> f)
      : env_(env), path_(std::move(path)), f_(std::move(f)) {}
  bool Append(const char* d, size_t n) override {
    if (!env_->Step() || !f_->Append(d, n)) return false;
    size_ += n;
    env_->Written(path_, size_);
    return true;
  }
  bool AppendFileContents(const std::string& s, uint64_t n) override {
    if (!env_->Step() || !f_->AppendFileContents(s, n)) return false;
    size_ += n;
    env_->Written(path_, size_);
    return true;
  }
  bool Sync() override {
    if (!env_->Step() || !f_->Sync()) return false;
    env_->Synced(path_, size_);
    return true;
  }
  // Closing makes nothing durable; a stopped machine cannot close.
  bool Close() override { return f_->Close() && env_->Step(); }

 private:
  LostWriteEnv* env_;
  std::string path_;
  std::unique_ptr<WritableFile> f_;
  uint64_t size_ = 0;
};

class ReadFaultFile : public RandomAccessFile {
 public:
  ReadFaultFile(ReadFaultEnv* env, std::unique_ptr<RandomAccessFile> f)
      : env_(env), f_(std::move(f)) {}
  ~ReadFaultFile() override {
    // A failed close is not reported: the file is released all the same.
    env_->Hit(ReadFaultEnv::kClose);
    env_->Closed();
  }
  bool Read(uint64_t offset, size_t n, char* dst, size_t* got) const override {
    if (env_->Hit(ReadFaultEnv::kRead)) {
      *got = 0;
      errno = EIO;
      return false;
    }
    return f_->Read(offset, n, dst, got);
  }
  const char* Map(uint64_t size) override {
    if (!env_->maps() || env_->Hit(ReadFaultEnv::kMap)) return nullptr;
    return f_->Map(size);
  }

 private:
  ReadFaultEnv* env_;
  std::unique_ptr<RandomAccessFile> f_;
};

}  // namespace

bool ReadFaultEnv::Hit(Kind kind) {
  if (kind != kind_ || at_ == 0) return false;
  const int n = ++count_;
  if (n != at_ && !(sticky_ && n > at_)) return false;
  hit_ = true;
  return true;
}

std::unique_ptr<RandomAccessFile> ReadFaultEnv::NewRandomAccessFile(const std::string& path,
                                                                    FileId* id) {
  if (Hit(kOpen)) {
    errno = EIO;
    return nullptr;
  }
  auto f = Env::Posix()->NewRandomAccessFile(path, id);
  if (!f) return nullptr;
  ++open_;
  return std::make_unique<ReadFaultFile>(this, std::move(f));
}

bool LostWriteEnv::Step() {
  if (stopped_) {
    errno = EIO;
    return false;
  }
  if (++count_ != at_) return true;
  stopped_ = true;
  errno = EIO;
  return false;
}

void LostWriteEnv::Written(const std::string& path, uint64_t size) { files_[path].size = size; }

void LostWriteEnv::Synced(const std::string& path, uint64_t size) { files_[path].synced = size; }

std::unique_ptr<WritableFile> LostWriteEnv::NewWritableFile(const std::string& path) {
  if (!Step()) return nullptr;
  // Truncating an existing file is itself a change that a sync must cover.
  Pending p{false, "", path, std::nullopt};
  if (std::filesystem::exists(path)) p.former = ReadBytes(path);
  auto f = Env::Posix()->NewWritableFile(path);
  if (!f) return nullptr;
  files_[path] = FileState{};
  pending_.push_back(std::move(p));
  return std::make_unique<LostWriteFile>(this, path, std::move(f));
}

bool LostWriteEnv::RenameFile(const std::string& from, const std::string& to) {
  if (!Step()) return false;
  Pending p{true, from, to, std::nullopt};
  if (std::filesystem::exists(to)) p.former = ReadBytes(to);
  if (!Env::Posix()->RenameFile(from, to)) return false;
  auto it = files_.find(from);
  if (it != files_.end()) {
    files_[to] = it->second;
    files_.erase(it);
  } else {
    files_.erase(to);
  }
  pending_.push_back(std::move(p));
  return true;
}

bool LostWriteEnv::RemoveFile(const std::string& path) {
  if (stopped_) return false;
  if (!Env::Posix()->RemoveFile(path)) return false;
  files_.erase(path);
  return true;
}

bool LostWriteEnv::SyncDir(const std::string& dir) {
  if (!Step() || !Env::Posix()->SyncDir(dir)) return false;
  std::erase_if(pending_, [&](const Pending& p) {
    return DirName(p.to) == dir && (!p.rename || DirName(p.from) == dir);
  });
  return true;
}

void LostWriteEnv::Crash() {
  namespace fs = std::filesystem;
  for (const auto& [path, st] : files_) {
    std::error_code ec;
    if (fs::exists(path, ec) && st.synced < fs::file_size(path, ec))
      fs::resize_file(path, st.synced);
  }
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    std::error_code ec;
    if (!it->rename) {
      if (it->former)
        WriteBytes(it->to, *it->former);
      else
        fs::remove(it->to, ec);
      continue;
    }
    if (fs::exists(it->to, ec)) fs::rename(it->to, it->from, ec);
    if (it->former) WriteBytes(it->to, *it->former);
  }
  files_.clear();
  pending_.clear();
  stopped_ = false;
  at_ = 0;
}

}  // namespace lumora::idx::testing
