// The Maildir provider; the folder and message rules are atop the header.
#include "agents/mapi/maildir_store.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <set>

#include "agents/mapi/entry_id.h"
#include "agents/mapi/kept_structures.h"
#include "agents/mapi/load_step.h"
#include "agents/mapi/rfc822_message.h"
#include "agents/mime/mime_reader.h"
#include "platform/coding.h"
#include "platform/cp1252.h"
#include "platform/files/dir_walk.h"
#include "platform/files/fs.h"
#include "platform/files/mapped_file.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/kernel/reading_guard.h"
#include "platform/kernel/work_count.h"
#include "platform/kit/made_folders.h"

namespace mapi {

namespace {

const lumora::WorkCounter g_file_looks(kMessageFileLooks);

// Nested folder directories deeper than this are not looked into.
constexpr int kMaxNesting = 16;

bool IsMailSubdir(std::string_view name) { return name == "cur" || name == "new" || name == "tmp"; }

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == ',') return 63;
  return -1;
}

std::string Display(std::string_view raw) {
  return lumora::LooksLikeUtf8(raw) ? lumora::Utf8ToCp1252(raw) : std::string(raw);
}

// The components of a Maildir++ directory ".A.B": "A", "B"; none when a
// component is empty.
std::vector<std::string> DotComponents(std::string_view dir) {
  std::vector<std::string> out;
  if (dir.size() < 2 || dir[0] != '.') return out;
  size_t start = 1;
  while (true) {
    const size_t dot = dir.find('.', start);
    const std::string_view part = dir.substr(start, dot - start);
    if (part.empty()) return {};
    out.emplace_back(part);
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

// Of a message read for its header alone, this many bytes first, which
// hold nearly every header whole...
constexpr uint64_t kHeaderFirstBytes = 8 * 1024;
// ...and at most this many: a header block is parsed to the fields that
// start in its first kMaxHeaderBlockBytes, each cut to kMaxHeaderBytes
// (mail_bounds.h), so that what lies past these bytes is never its header.
constexpr uint64_t kHeaderReadBytes =
    mime::kMaxHeaderBlockBytes + mime::kMaxHeaderBytes + uint64_t{64} * 1024;

// The end of the first empty line (LF LF, or CR LF CR LF), where the
// header ends at the latest; npos when the bytes hold none.
size_t HeaderEnd(std::string_view bytes) {
  const size_t lf = bytes.find("\n\n");
  const size_t crlf = bytes.find("\r\n\r\n");
  if (lf == std::string_view::npos && crlf == std::string_view::npos) return std::string::npos;
  if (crlf == std::string_view::npos || (lf != std::string_view::npos && lf < crlf)) return lf + 2;
  return crlf + 4;
}

// What the header of a file of `size` bytes gives (ParseRfc822Header),
// read from its start to its end or to kHeaderReadBytes; null when the
// file cannot be read.
std::shared_ptr<const MessageData> ReadHeader(const lumora::FileReader& reader, uint64_t size,
                                              int64_t mtime) {
  std::string bytes;
  for (uint64_t want : {kHeaderFirstBytes, kHeaderReadBytes}) {
    want = std::min(size, want);
    if (want <= bytes.size()) break;
    const size_t had = bytes.size();
    bytes.resize(want);
    const ssize_t got = reader.Read(had, want - had, bytes.data() + had);
    if (got < 0) return nullptr;
    bytes.resize(had + static_cast<size_t>(got));
    if (size_t end = HeaderEnd(bytes); end != std::string::npos) {
      return ParseRfc822Header(std::string_view(bytes).substr(0, end), true, mtime);
    }
    if (static_cast<uint64_t>(got) < want - had) break;
  }
  return ParseRfc822Header(bytes, false, mtime);
}

void SortByName(std::vector<FolderRef>* folders) {
  std::sort(folders->begin(), folders->end(), [](const FolderRef& a, const FolderRef& b) {
    return a.name != b.name ? a.name < b.name : a.dir < b.dir;
  });
}

}  // namespace

std::string DecodeModifiedUtf7(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (static_cast<unsigned char>(c) >= 0x80) return Display(name);
    if (c != '&') {
      out.push_back(c);
      continue;
    }
    const size_t end = name.find('-', i + 1);
    if (end == std::string_view::npos) return Display(name);
    if (end == i + 1) {
      out.push_back('&');
      i = end;
      continue;
    }
    std::string utf16;
    uint32_t bits = 0;
    int nbits = 0;
    for (size_t j = i + 1; j < end; ++j) {
      const int v = Base64Value(name[j]);
      if (v < 0) return Display(name);
      bits = (bits << 6) | static_cast<uint32_t>(v);
      nbits += 6;
      if (nbits >= 8) {
        nbits -= 8;
        utf16.push_back(static_cast<char>((bits >> nbits) & 0xFF));
      }
    }
    // Left-over bits must be zero padding, and the bytes whole characters.
    if ((bits & ((1u << nbits) - 1)) != 0 || utf16.size() % 2 != 0) return Display(name);
    out += lumora::Utf16ToCp1252(utf16, /*big_endian=*/true);
    i = end;
  }
  return out;
}

namespace {

// Where the structures of the Maildir at `real_root` are kept: in the data
// folder, one file per Maildir; "" (none kept across starts) when its real
// path is unknown.
std::string KeptStructuresPath(const std::string& real_root) {
  if (real_root.empty()) return std::string();
  uint64_t h = 14695981039346656037u;
  for (char c : real_root) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
  std::string name = "maildir-";
  lumora::AppendHex32(&name, static_cast<uint32_t>(h >> 32));
  lumora::AppendHex32(&name, static_cast<uint32_t>(h));
  return lumora::DefaultDataDir() + "/other/" + name + ".kept";
}

}  // namespace

MaildirStore::MaildirStore(std::string root)
    : root_(std::move(root)),
      real_root_(lumora::RealPath(root_)),
      kept_(SharedKeptStructures(KeptStructuresPath(real_root_))) {}

bool MaildirStore::Inside(const std::string& path) const {
  if (real_root_.empty()) return false;
  const std::string real = lumora::RealPath(path);
  return real == real_root_ ||
         (real.size() > real_root_.size() && real.compare(0, real_root_.size(), real_root_) == 0 &&
          real[real_root_.size()] == '/');
}

bool MaildirStore::IsFolderDir(const std::string& path, int depth) const {
  if (depth > kMaxNesting) return false;
  std::vector<lumora::DirEntry> entries;
  if (lumora::ListDirectory(path, &entries) != 0) return false;
  for (const auto& e : entries) {
    if (e.kind != lumora::EntryKind::kDirectory) continue;
    if (e.name == "cur" || e.name == "new") return true;
  }
  for (const auto& e : entries) {
    if (e.kind == lumora::EntryKind::kDirectory && e.name[0] != '.' && !IsMailSubdir(e.name) &&
        IsFolderDir(path + "/" + e.name, depth + 1)) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> MaildirStore::FolderPath(const std::string& dir) {
  if (!IsPlainPath(dir)) return std::nullopt;
  if (dir.empty()) {
    return InsideDir(root_) ? std::optional<std::string>(root_) : std::nullopt;
  }
  if (dir[0] == '.') {
    if (dir.find('/') != std::string::npos || DotComponents(dir).empty()) return std::nullopt;
  } else {
    int depth = 0;
    size_t start = 0;
    while (true) {
      const size_t slash = dir.find('/', start);
      const std::string_view part = std::string_view(dir).substr(start, slash - start);
      if (part[0] == '.' || IsMailSubdir(part) || ++depth > kMaxNesting) return std::nullopt;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  const std::string path = root_ + "/" + dir;
  // A Maildir++ parent may have no directory of its own. A directory known
  // inside since the last listing needs no second look.
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto known = inside_dirs_.find(path);
    if (known != inside_dirs_.end() && known->second) return path;
  }
  if (lumora::StatFile(path).has_value() && !InsideDir(path)) return std::nullopt;
  return path;
}

std::vector<FolderRef> MaildirStore::DotFolders(const std::string& prefix) {
  // prefix: "." for the top, ".A." below ".A".
  std::vector<lumora::DirEntry> entries;
  lumora::ListDirectory(root_, &entries);
  std::set<std::string> dirs;
  for (const auto& e : entries) {
    if (e.kind != lumora::EntryKind::kDirectory || e.name.size() <= prefix.size() ||
        e.name.compare(0, prefix.size(), prefix) != 0 || DotComponents(e.name).empty()) {
      continue;
    }
    const size_t dot = e.name.find('.', prefix.size());
    dirs.insert(e.name.substr(0, dot));
  }
  std::vector<FolderRef> out;
  for (const std::string& d : dirs) {
    if (!FolderPath(d)) continue;
    out.push_back({d, DecodeModifiedUtf7(DotComponents(d).back())});
  }
  return out;
}

std::vector<FolderRef> MaildirStore::PlainFolders(const std::string& dir) {
  std::vector<FolderRef> out;
  const std::string base = dir.empty() ? root_ : root_ + "/" + dir;
  std::vector<lumora::DirEntry> entries;
  if (lumora::ListDirectory(base, &entries) != 0) return out;
  for (const auto& e : entries) {
    if (e.kind != lumora::EntryKind::kDirectory || e.name[0] == '.' || IsMailSubdir(e.name)) {
      continue;
    }
    const std::string child = dir.empty() ? e.name : dir + "/" + e.name;
    std::optional<std::string> path = FolderPath(child);
    if (path && IsFolderDir(*path, 0)) out.push_back({child, Display(e.name)});
  }
  return out;
}

void MaildirStore::ForgetRealPaths() {
  std::lock_guard<std::mutex> lock(mu_);
  inside_dirs_.clear();
}

std::vector<FolderRef> MaildirStore::TopFolders() {
  ForgetRealPaths();
  std::vector<FolderRef> out = DotFolders(".");
  std::vector<FolderRef> plain = PlainFolders("");
  out.insert(out.end(), plain.begin(), plain.end());
  SortByName(&out);
  if (FolderPath("")) out.insert(out.begin(), FolderRef{"", "Inbox"});
  return out;
}

std::vector<FolderRef> MaildirStore::SubFolders(const std::string& dir) {
  if (dir.empty() || !FolderName(dir)) return {};
  std::vector<FolderRef> out = dir[0] == '.' ? DotFolders(dir + ".") : PlainFolders(dir);
  SortByName(&out);
  return out;
}

std::optional<std::string> MaildirStore::FolderName(const std::string& dir) {
  std::optional<std::string> path = FolderPath(dir);
  if (!path) return std::nullopt;
  if (dir.empty()) return std::string("Inbox");
  if (dir[0] == '.') {
    const std::string name = DecodeModifiedUtf7(DotComponents(dir).back());
    if (lumora::StatFile(*path).has_value()) return name;
    // A parent that only its children's names make.
    for (const FolderRef& child : DotFolders(dir + ".")) {
      if (!child.dir.empty()) return name;
    }
    return std::nullopt;
  }
  if (!IsFolderDir(*path, 0)) return std::nullopt;
  return Display(dir.substr(dir.rfind('/') + 1));
}

std::optional<std::string> MaildirStore::ParentDir(const std::string& dir) {
  const char separator = !dir.empty() && dir[0] == '.' ? '.' : '/';
  const size_t at = dir.rfind(separator);
  if (dir.empty() || at == std::string::npos || at == 0) return std::nullopt;
  return dir.substr(0, at);
}

std::map<std::string, MaildirStore::Listed> MaildirStore::List(const std::string& folder_path) {
  std::map<std::string, Listed> out;
  for (const char* sub : {"cur", "new"}) {
    std::vector<lumora::DirEntry> entries;
    if (lumora::ListDirectory(folder_path + "/" + sub, &entries) != 0) continue;
    for (const auto& e : entries) {
      if (e.kind != lumora::EntryKind::kFile || e.name[0] == '.') continue;
      const std::string unique = e.name.substr(0, e.name.find(':'));
      if (IsPlainName(unique)) out.emplace(unique, Listed{std::string(sub) + "/" + e.name, e.link});
    }
  }
  return out;
}

bool MaildirStore::InsideDir(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto known = inside_dirs_.find(path);
    if (known != inside_dirs_.end()) return known->second;
  }
  const bool inside = Inside(path);
  std::lock_guard<std::mutex> lock(mu_);
  inside_dirs_[path] = inside;
  return inside;
}

bool MaildirStore::ListedInside(const std::string& folder_path, const Listed& file) {
  if (file.link) return Inside(folder_path + "/" + file.file);
  const std::string dir = folder_path + "/" + file.file.substr(0, file.file.find('/'));
  auto known = inside_dirs_.find(dir);
  if (known == inside_dirs_.end()) known = inside_dirs_.emplace(dir, Inside(dir)).first;
  return known->second;
}

std::vector<std::string> MaildirStore::Messages(const std::string& dir) {
  ForgetRealPaths();
  std::optional<std::string> path = FolderPath(dir);
  if (!path) return {};
  std::map<std::string, Listed> listing = List(*path);
  std::vector<std::string> out;
  for (const auto& [unique, file] : listing) out.push_back(unique);
  std::lock_guard<std::mutex> lock(mu_);
  listings_[dir] = std::move(listing);
  return out;
}

std::shared_ptr<const MessageData> MaildirStore::LoadMessage(const std::string& dir,
                                                             const std::string& unique) {
  return Load(dir, unique, Depth::kWhole);
}

std::shared_ptr<const MessageData> MaildirStore::LoadMessageHeader(const std::string& dir,
                                                                   const std::string& unique) {
  return Load(dir, unique, Depth::kHeader);
}

std::shared_ptr<const MessageData> MaildirStore::LoadMessageStructure(const std::string& dir,
                                                                      const std::string& unique) {
  return Load(dir, unique, Depth::kStructure);
}

std::shared_ptr<const MessageData> MaildirStore::LoadMessageTimes(const std::string& dir,
                                                                  const std::string& unique) {
  return Load(dir, unique, Depth::kTimes);
}

std::shared_ptr<const MessageData> MaildirStore::LoadMessageRow(const std::string& dir,
                                                                const std::string& unique) {
  std::shared_ptr<const MessageData> data = Load(dir, unique, Depth::kHeader, /*row=*/true);
  if (data && FindProp(data->props, PR_HASATTACH) == nullptr) {
    data = Load(dir, unique, Depth::kStructure);
  }
  return data;
}

std::shared_ptr<const MessageData> MaildirStore::Load(const std::string& dir,
                                                      const std::string& unique, Depth depth,
                                                      bool row) {
  // One object is loaded several times in a row (its row, its opening, its
  // date): the message parsed last is given again without looking at the
  // folders, in the same step of a walk as it is (load_step.h), in another
  // while its file keeps its size and time, which costs a stat. A load is
  // also given the header or structure read last, when that is all it asks
  // for.
  const auto same = [&](const Parsed& p) { return p.data && p.dir == dir && p.unique == unique; };
  const size_t wanted = static_cast<size_t>(depth);
  const uint64_t step = LoadStep::Current();
  {
    Parsed last;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (size_t d = std::size(last_); d-- > wanted && !last.data;) {
        if (same(last_[d])) last = last_[d];
      }
    }
    if (last.data && step != 0 && last.step == step) return last.data;
    if (last.data) {
      g_file_looks.Add();
      std::optional<lumora::FileStatus> status = lumora::StatFile(last.file);
      if (status && status->size == last.size && status->mtime == last.mtime) {
        std::lock_guard<std::mutex> lock(mu_);
        for (Parsed& p : last_) {
          if (p.data == last.data) p.step = step;
        }
        return last.data;
      }
    }
  }
  std::optional<std::string> folder = FolderPath(dir);
  if (!folder || !IsPlainName(unique)) return nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string file;
    bool listed_link = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (attempt == 1) {
        listings_[dir] = List(*folder);
        inside_dirs_.clear();
      }
      auto listing = listings_.find(dir);
      if (listing != listings_.end()) {
        auto it = listing->second.find(unique);
        if (it != listing->second.end() && ListedInside(*folder, it->second)) {
          file = *folder + "/" + it->second.file;
          listed_link = it->second.link;
        }
      }
    }
    if (file.empty()) continue;
    // Read, not mapped: the bytes are copied once either way, and a
    // mapping made and unmade per message costs the crawl more than a read.
    // A file listed as no link is known inside by its folder alone; one
    // made a link since is not followed, and the next attempt lists it anew.
    // Its size and time are those of what was opened.
    g_file_looks.Add();
    std::optional<lumora::FileReader> reader =
        lumora::FileReader::Open(file, nullptr, listed_link ? 0 : lumora::kOpenNoFollow);
    if (!reader) continue;
    std::optional<lumora::FileStatus> status = lumora::StatOpenFile(reader->fd());
    if (!status) continue;
    // A crash while the message is read is pinned on its file alone.
    lumora::ReadingPlace reading(file);
    if (reading.pass_over()) return nullptr;
    {
      const auto unchanged = [&](const Parsed& p) {
        return p.data && p.file == file && p.size == status->size && p.mtime == status->mtime;
      };
      std::lock_guard<std::mutex> lock(mu_);
      for (size_t d = std::size(last_); d-- > wanted;) {
        if (unchanged(last_[d])) return last_[d].data;
      }
    }
    // A structure kept from an earlier parse of this very file serves, with
    // nothing of the file read.
    std::optional<lumora::FileVersion> version;
    if (depth == Depth::kStructure || row) {
      version = lumora::VersionOfOpenFile(reader->fd());
      if (std::shared_ptr<const MessageData> kept =
              version ? kept_->Find(file, *version) : nullptr) {
        std::lock_guard<std::mutex> lock(mu_);
        last_[static_cast<size_t>(Depth::kStructure)] =
            Parsed{dir, unique, file, status->size, status->mtime, step, kept};
        return kept;
      }
    }
    if (depth == Depth::kTimes) {
      std::shared_ptr<const MessageData> data = MessageFileTimes(status->mtime);
      std::lock_guard<std::mutex> lock(mu_);
      last_[wanted] = Parsed{dir, unique, file, status->size, status->mtime, step, data};
      return data;
    }
    if (depth == Depth::kHeader) {
      std::shared_ptr<const MessageData> data = ReadHeader(*reader, status->size, status->mtime);
      if (!data) continue;
      {
        std::lock_guard<std::mutex> lock(mu_);
        last_[wanted] = Parsed{dir, unique, file, status->size, status->mtime, step, data};
      }
      if (!row || FindProp(data->props, PR_HASATTACH) != nullptr) return data;
    }
    const Depth read = depth == Depth::kWhole ? Depth::kWhole : Depth::kStructure;
    {
      // What was parsed last at this depth is let go before this parse
      // takes its room: two huge messages are not held at once for it.
      Parsed last;
      std::lock_guard<std::mutex> lock(mu_);
      std::swap(last, last_[static_cast<size_t>(read)]);
    }
    const uint64_t size = std::min<uint64_t>(status->size, mime::MessageByteBound());
    std::string bytes(size, '\0');
    const ssize_t got = size > 0 ? reader->Read(0, size, bytes.data()) : 0;
    if (got < 0) continue;
    bytes.resize(static_cast<size_t>(got));
    std::shared_ptr<const MessageData> data =
        ParseRfc822Message(std::move(bytes), status->mtime, read == Depth::kWhole);
    if (read == Depth::kStructure && version) kept_->Keep(file, *version, *data);
    std::lock_guard<std::mutex> lock(mu_);
    last_[static_cast<size_t>(read)] =
        Parsed{dir, unique, file, status->size, status->mtime, step, data};
    return data;
  }
  return nullptr;
}

std::optional<std::string> MaildirStore::SpecialFolder(const std::string& name) {
  if (!IsPlainName(name) || name.find('.') != std::string::npos) return std::nullopt;
  const std::string dir = "." + name;
  if (!FolderPath("")) return std::nullopt;
  const std::string path = root_ + "/" + dir;
  for (const char* sub : {"", "/cur", "/new", "/tmp"}) {
    const bool missing = lumora::StatPath(path + sub) == lumora::PathKind::kMissing;
    if (!lumora::MakeTempFolder(path + sub)) return std::nullopt;
    // The product's removal takes what it made, once empty.
    if (missing) lumora::NoteMadeFolder(path + sub);
  }
  if (!FolderPath(dir)) return std::nullopt;
  return dir;
}

std::string MaildirStore::FileOf(const std::string& folder_path, const std::string& unique) {
  const std::map<std::string, Listed> listing = List(folder_path);
  auto it = listing.find(unique);
  return it == listing.end() ? std::string() : it->second.file;
}

namespace {

std::string NewUniqueName() {
  std::random_device random;
  char name[64];
  std::snprintf(name, sizeof name, "%lld.R%08x%08x.lumora",
                static_cast<long long>(std::time(nullptr)), random(), random());
  return name;
}

// The flags a message's file carries in the folder `dir`.
std::string FlagsIn(const std::string& dir) {
  if (dir == ".Drafts") return ":2,D";
  if (dir == ".Sent") return ":2,S";
  return ":2,";
}

}  // namespace

std::optional<std::string> MaildirStore::WriteMessage(const std::string& dir,
                                                      const std::string& unique,
                                                      const std::string& rfc822) {
  std::optional<std::string> folder = FolderPath(dir);
  if (!folder || (!unique.empty() && !IsPlainName(unique))) return std::nullopt;
  const std::string name = unique.empty() ? NewUniqueName() : unique;
  const std::string old_file = unique.empty() ? std::string() : FileOf(*folder, unique);
  const std::string file = "cur/" + name + FlagsIn(dir);
  if (!lumora::WriteThenRename(*folder + "/tmp/" + name, rfc822, *folder + "/" + file)) {
    return std::nullopt;
  }
  if (!old_file.empty() && old_file != file) lumora::RemoveOwnFile(*folder + "/" + old_file);
  std::lock_guard<std::mutex> lock(mu_);
  listings_.erase(dir);
  for (Parsed& last : last_) last = Parsed{};
  return name;
}

bool MaildirStore::MoveMessage(const std::string& from, const std::string& unique,
                               const std::string& to) {
  std::optional<std::string> from_path = FolderPath(from);
  std::optional<std::string> to_path = FolderPath(to);
  if (!from_path || !to_path || !IsPlainName(unique)) return false;
  const std::string file = FileOf(*from_path, unique);
  if (file.empty() || !Inside(*from_path + "/" + file)) return false;
  if (!lumora::RenameNoReplace(*from_path + "/" + file,
                               *to_path + "/cur/" + unique + FlagsIn(to))) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mu_);
  listings_.erase(from);
  listings_.erase(to);
  for (Parsed& last : last_) last = Parsed{};
  return true;
}

}  // namespace mapi
