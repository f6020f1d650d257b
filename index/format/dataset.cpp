#include "index/format/dataset.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "index/file/env.h"
#include "index/file/xstdio.h"
#include "platform/files/fd.h"
#include "platform/files/plain_names.h"

namespace lumora::idx {

namespace {

constexpr const char* kHeader =
    "#name:index|data|locmap|param:value:tier(int):bucket(int):locmap\n";
constexpr const char* kKindWords[] = {"", "index", "data", "locmap", "param"};
// Attempts and pause of the dataset lock; bounded so a stuck holder fails
// the operation instead of hanging it.
constexpr int kLockAttempts = 600;
constexpr int kLockRetryMs = 100;

int EnvCount(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr) return fallback;
  int n = std::atoi(v);
  return n < 1 ? fallback : n;
}

bool ReadWhole(const std::string& path, std::string* out) {
  UniqueFd fd = OpenReadOnly(path);
  if (!fd) return false;
  out->clear();
  char buf[8192];
  for (;;) {
    ssize_t n = ReadSome(fd.get(), buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(buf, static_cast<size_t>(n));
  }
}

bool Exists(const std::string& path) {
  FileId id;
  return Env::Current()->GetFileId(path, &id);
}

std::string NewIndexText(int buckets, int tiers, int ndata) {
  std::string s = kHeader;
  char line[64];
  for (int t = 0; t < tiers; ++t) {
    for (int b = 0; b < buckets; ++b) {
      std::snprintf(line, sizeof line, "ind_%c%c:index::%d:%d:\n", 'A' + t, 'a' + b, t,
                    t == 0 ? b - 1 : -1);
      s += line;
    }
  }
  for (int d = 0; d < ndata; ++d) {
    std::snprintf(line, sizeof line, "dat_%c:data::0:-1:\n", 'A' + d);
    s += line;
  }
  s += "locmap:locmap::0:-1:\n";
  return s;
}

bool WriteDurably(const std::string& path, const std::string& text) {
  auto f = WFile::Create(path);
  if (!f) return false;
  f->Write(text);
  return f->Close() && Env::Current()->SyncDir(DirName(path));
}

// Splits one line into its fields (a field ends at ':', CR, LF or the end).
void ParseEntry(const std::string& line, DatasetLine* out, bool* keep) {
  std::vector<std::string> f;
  size_t i = 0;
  while (f.size() < 6) {
    size_t j = i;
    while (j < line.size() && line[j] != ':' && line[j] != '\r' && line[j] != '\n') ++j;
    f.push_back(line.substr(i, j - i));
    if (j >= line.size() || line[j] != ':') {
      i = line.size();
    } else {
      i = j + 1;
    }
  }
  *keep = false;
  for (int k = 1; k <= 4; ++k) {
    if (f[1] == kKindWords[k]) {
      out->kind = static_cast<DatasetKind>(k);
      *keep = true;
    }
  }
  if (!*keep) return;
  out->name = f[0];
  out->value = out->kind == kParam ? f[2] : "";
  out->tier = std::atoi(f[3].c_str());
  out->bucket = std::atoi(f[4].c_str());
  out->locmap = false;
  size_t p = 0;
  const std::string& flags = f[5];
  while (p <= flags.size()) {
    size_t q = flags.find(',', p);
    if (q == std::string::npos) q = flags.size();
    if (flags.compare(p, q - p, "locmap") == 0) out->locmap = true;
    p = q + 1;
  }
}

DatasetLine* FindLine(Dataset* ds, const std::string& name) {
  for (auto& l : ds->lines)
    if (l.kind != kComment && l.name == name) return &l;
  return nullptr;
}

}  // namespace

void ParseDataset(const std::string& text, Dataset* ds) {
  ds->lines.clear();
  int number = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('\n', i);
    size_t end = j == std::string::npos ? text.size() : j + 1;
    std::string line = text.substr(i, end - i);
    i = end;
    ++number;
    size_t k = 0;
    while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k]))) ++k;
    DatasetLine l;
    l.number = number;
    if (k < line.size() && line[k] == '#') {
      l.kind = kComment;
      l.name = line;
      ds->lines.push_back(std::move(l));
      continue;
    }
    bool keep = false;
    ParseEntry(line, &l, &keep);
    if (keep) ds->lines.push_back(std::move(l));
  }
}

std::string FormatDataset(const Dataset& ds) {
  std::string s;
  char nums[48];
  for (const auto& l : ds.lines) {
    if (l.kind == kComment) {
      s += l.name;
      continue;
    }
    s += l.name;
    s += ':';
    s += kKindWords[l.kind];
    s += ':';
    s += l.value;
    std::snprintf(nums, sizeof nums, ":%d:%d:", l.tier, l.bucket);
    s += nums;
    if (l.locmap) s += "locmap";
    s += '\n';
  }
  return s;
}

std::unique_ptr<Dataset> ReadDatasetFile(const std::string& path, int* create, int buckets,
                                         int tiers) {
  int want_create = create != nullptr ? *create : 0;
  if (create != nullptr) *create = 0;
  std::string text;
  bool have = ReadWhole(path, &text);
  if (!have) {
    // Missing: a writer may be between its copy and its rename. Wait for its
    // lock, look again, then fall back to the previous generation.
    auto lock = Env::Current()->LockFile(path + ".lock", kLockAttempts, kLockRetryMs);
    if (!lock) return nullptr;
    have = ReadWhole(path, &text);
    if (!have && Exists(path + ".old")) {
      if (Env::Current()->RenameFile(path + ".old", path)) {
        Env::Current()->SyncDir(DirName(path));
        have = ReadWhole(path, &text);
      }
    }
    if (!have && want_create) {
      qe4_xnotopen(path);
      int t = tiers >= 4 ? tiers : EnvCount("QE4_NTIERS", 6);
      if (t < 4) t = 4;
      int b = buckets > 0 ? buckets : EnvCount("QE4_NBUCKETS", 4);
      int d = EnvCount("QE4_NDATA", 20);
      // Names are one letter each: counts past a byte's range cannot be
      // named.
      if ('A' + t - 1 > 255 || 'a' + b - 1 > 255 || 'A' + d - 1 > 255) return nullptr;
      text = NewIndexText(b, t, d);
      if (!WriteDurably(path, text)) return nullptr;
      have = true;
      if (create != nullptr) *create = 1;
    }
  }
  if (!have) return nullptr;
  auto ds = std::make_unique<Dataset>();
  ds->path = path;
  ParseDataset(text, ds.get());
  return ds;
}

int WriteDatasetFile(const Dataset& ds) {
  qe4_xnotopen(ds.path);
  Env* env = Env::Current();
  const std::string dir = DirName(ds.path);
  // The new generation first, durable under its temporary name.
  auto f = WFile::Create(ds.path + ".tmp", /*atomic=*/false);
  if (!f) return -1;
  f->Write(FormatDataset(ds));
  if (!f->Close()) {
    env->RemoveFile(ds.path + ".tmp");
    return -1;
  }
  auto lock = env->LockFile(ds.path + ".lock", kLockAttempts, kLockRetryMs);
  if (!lock) return -1;
  // Keep the current generation as ".old".
  FileId id;
  if (!env->GetFileId(ds.path, &id)) return -1;
  auto old = WFile::Create(ds.path + ".old");
  if (!old) return -1;
  old->CopyFrom(ds.path, id.size);
  if (!old->Close()) return -1;
  if (!env->RenameFile(ds.path + ".tmp", ds.path)) return -1;
  if (!env->SyncDir(dir)) return -1;
  return 0;
}

const std::string* GetParameter(const Dataset& ds, const std::string& name) {
  for (const auto& l : ds.lines)
    if (l.kind == kParam && l.name == name) return &l.value;
  return nullptr;
}

void SetParameter(Dataset* ds, const std::string& name, const std::string& value) {
  for (auto& l : ds->lines) {
    if (l.kind == kParam && l.name == name) {
      l.value = value;
      return;
    }
  }
  DatasetLine l;
  l.kind = kParam;
  l.name = name;
  l.value = value;
  size_t at = 0;
  while (at < ds->lines.size() && ds->lines[at].kind == kComment) ++at;
  ds->lines.insert(ds->lines.begin() + static_cast<long>(at), std::move(l));
}

void SetTier(Dataset* ds, const std::string& name, int tier) {
  if (auto* l = FindLine(ds, name)) l->tier = tier;
}
void SetBucket(Dataset* ds, const std::string& name, int bucket) {
  if (auto* l = FindLine(ds, name)) l->bucket = bucket;
}
void SetFlag(Dataset* ds, const std::string& name, bool flag) {
  if (auto* l = FindLine(ds, name)) l->locmap = flag;
}

bool IsPlainComponentName(const std::string& name) { return lumora::IsPlainFileName(name); }

std::string ComponentPath(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

int RemoveIndexFiles(const Dataset& ds, const std::string& dir) {
  Env* env = Env::Current();
  for (const auto& l : ds.lines) {
    if (l.kind == kComment || l.kind == kParam || !IsPlainComponentName(l.name)) continue;
    std::string base = ComponentPath(dir, l.name);
    for (const char* ext : {"", ".1", ".2", ".3"}) {
      qe4_xnotopen(base + ext);
      env->RemoveFile(base + ext);
    }
  }
  env->RemoveFile(ds.path + ".old");
  env->RemoveFile(ds.path + ".tmp");
  return env->RemoveFile(ds.path) ? 0 : -1;
}

}  // namespace lumora::idx
