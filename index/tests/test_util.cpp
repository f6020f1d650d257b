#include "index/tests/test_util.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "index/core/index_core.h"
#include "platform/testing/test_root.h"

namespace lumora::idx::testing {

std::string NewDir(const std::string& name) {
  std::string dir = lumora::testing::TestRoot() + "/" + name;
  std::filesystem::create_directories(dir);
  return dir;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Hex(const std::string& bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02x", c);
    if (!s.empty()) s += ' ';
    s += b;
  }
  return s;
}

std::vector<uint32_t> Drain(Isr* r) {
  std::vector<uint32_t> v;
  for (; r->current != kNoLocation; r->Advance()) v.push_back(r->current);
  return v;
}

std::vector<uint32_t> LookupIn(Qe4Instance* inst, const std::string& word) {
  Isr* r = qe4_lookup(inst, word);
  auto v = Drain(r);
  EXPECT_EQ(IsrClose(r), 0);
  return v;
}

Qe4BatchRef MakeBatch(const std::map<std::string, std::vector<uint32_t>>& words,
                      uint32_t location_count, const std::vector<Qe4DocRecord>& docs) {
  auto b = std::make_shared<Qe4Batch>();
  b->words = words;
  b->location_count = location_count;
  b->docs = docs;
  return b;
}

namespace {

class FaultFile : public WritableFile {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<WritableFile> f) : env_(env), f_(std::move(f)) {}
  bool Append(const char* d, size_t n) override { return !env_->Hit() && f_->Append(d, n); }
  bool AppendFileContents(const std::string& s, uint64_t n) override {
    return !env_->Hit() && f_->AppendFileContents(s, n);
  }
  bool Sync() override { return !env_->Hit() && f_->Sync(); }
  bool Close() override { return f_->Close() && !env_->Hit(); }

 private:
  FaultEnv* env_;
  std::unique_ptr<WritableFile> f_;
};

}  // namespace

bool FaultEnv::Hit() {
  if (action_ == kNone) return false;
  if (++count_ != at_) return false;
  if (action_ == kKill) raise(SIGKILL);
  errno = EIO;
  return true;
}

std::unique_ptr<WritableFile> FaultEnv::NewWritableFile(const std::string& path) {
  if (Hit()) return nullptr;
  auto f = Env::Posix()->NewWritableFile(path);
  if (!f) return nullptr;
  return std::make_unique<FaultFile>(this, std::move(f));
}

bool FaultEnv::RenameFile(const std::string& from, const std::string& to) {
  return !Hit() && Env::Posix()->RenameFile(from, to);
}

bool FaultEnv::RemoveFile(const std::string& path) { return Env::Posix()->RemoveFile(path); }

bool FaultEnv::SyncDir(const std::string& dir) { return !Hit() && Env::Posix()->SyncDir(dir); }

void PausingEnv::Arm(std::function<bool(const Op&)> at) {
  std::lock_guard<std::mutex> l(mu_);
  at_ = std::move(at);
  held_ = released_ = false;
}

bool PausingEnv::Held() {
  std::lock_guard<std::mutex> l(mu_);
  return held_;
}

bool PausingEnv::WaitHeld() {
  return lumora::testing::Eventually([&] { return Held(); });
}

void PausingEnv::Release() {
  std::lock_guard<std::mutex> l(mu_);
  released_ = true;
  at_ = nullptr;
  cv_.notify_all();
}

void PausingEnv::Step(Kind kind, const std::string& path) {
  std::unique_lock<std::mutex> l(mu_);
  if (!at_ || held_ || !at_(Op{kind, path})) return;
  held_ = true;
  cv_.wait(l, [&] { return released_; });
}

std::unique_ptr<WritableFile> PausingEnv::NewWritableFile(const std::string& path) {
  Step(kCreate, path);
  return Env::Posix()->NewWritableFile(path);
}

bool PausingEnv::RenameFile(const std::string& from, const std::string& to) {
  Step(kRename, to);
  return Env::Posix()->RenameFile(from, to);
}

bool PausingEnv::RemoveFile(const std::string& path) {
  Step(kRemove, path);
  return Env::Posix()->RemoveFile(path);
}

bool PausingEnv::SyncDir(const std::string& dir) {
  Step(kSyncDir, dir);
  return Env::Posix()->SyncDir(dir);
}

bool PausingEnv::GetFileId(const std::string& path, FileId* id) {
  Step(kFileId, path);
  return Env::Posix()->GetFileId(path, id);
}

}  // namespace lumora::idx::testing
