// Setting up a first run (see brindo_setup.h).
#include "indexer/brindo_setup.h"

#include <filesystem>
#include <system_error>

#include "common/reg_helpers.h"
#include "indexer/indexer_settings.h"
#include "platform/dir_walk.h"
#include "platform/fs.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/tempfile.h"

namespace brindo {

namespace {

const std::string kFileAgentKey = std::string(kAgentsKey) + "\\File";
const std::string kRootsKey = kFileAgentKey + "\\Roots";
const std::string kExtensionsKey = kFileAgentKey + "\\IndexedExtensions";
constexpr char kFileAgentLibrary[] = "TIV_FILE.so";
constexpr char kFileAgentName[] = "Files";
// Agent types 0 to 8 belong to the product's agents (0 the file agent);
// NextType hands out the types after them.
constexpr uint32_t kFileAgentType = 0;
constexpr uint32_t kFirstFreeType = 9;
const char* const kBaseFolders[] = {"logs", "other", "lmbin", "sys", "cd"};
// The converter plug-ins the install folder holds, and where the file
// agent's host loads them from.
const char* const kConverterPlugins[] = {"TIV_PDF.so"};
constexpr char kCustomFolder[] = "/lmbin/Custom";
// No plug-in comes near this; a larger file is not ours.
constexpr size_t kMaxPluginBytes = 256u << 20;

// Copies `from` to `to` through a new file of mode 0600 beside it, synced
// and renamed into place, so that a host loading `to` sees the old file or
// the new one. The temporary name does not end in ".so": no host loads it.
bool CopyIntoPlace(const std::string& from, const std::string& to) {
  std::string bytes;
  try {
    CFile in(from.c_str(), CFile::modeRead | CFile::shareDenyNone);
    const uint64_t length = in.GetLength();
    if (length > kMaxPluginBytes) return false;
    bytes.resize(static_cast<size_t>(length));
    if (in.Read(bytes.data(), static_cast<UINT>(length)) != length) return false;
  } catch (const CException&) {
    return false;
  }
  const std::string folder = std::filesystem::path(to).parent_path().string();
  auto temp = lumora::MakeTempFile(folder, std::filesystem::path(to).filename().string() + ".");
  if (!temp) return false;
  temp->fd.reset();
  bool ok = true;
  try {
    CFile out(temp->path.c_str(), CFile::modeWrite);
    out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    out.Flush();
    out.Close();
  } catch (const CException&) {
    ok = false;
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(temp->path, to, ec);
  if (!ok || ec) {
    lumora::RemoveOwnFile(temp->path);
    return false;
  }
  try {
    CFile(folder.c_str(), CFile::modeRead).Flush();
  } catch (const CException&) {
    return false;
  }
  return true;
}

// Copies the install folder's converter plug-ins into the data folder's
// Custom folder: the folder 0700, each file the user's own (0600), written
// under a temporary name and renamed, since the host loads code only from a
// folder and files that nobody else can write. A plug-in that the install
// lacks is skipped.
bool InstallConverterPlugins(const std::string& app_path, const std::string& base) {
  const std::string custom = base + kCustomFolder;
  if (!lumora::MakeDirs(custom)) return false;
  std::error_code ec;
  std::filesystem::permissions(custom, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  if (ec) return false;
  bool ok = true;
  for (const char* name : kConverterPlugins) {
    const std::string from = app_path + "/" + name;
    if (lumora::StatPath(from) != lumora::PathKind::kFile) continue;
    ok &= CopyIntoPlace(from, custom + "/" + name);
  }
  return ok;
}

}  // namespace

// Plain text, HTML, RTF and office documents: what the converter recognises
// and extracts. With "IndexAll" on, these only preset the agent's list of
// file types.
const std::vector<std::string> kSetupExtensions = {
    "TXT",  "TEXT", "HTM",  "HTML", "RTF", "CSV",  "LOG",  "MD",  "DOC", "DOCX",
    "DOCM", "XLS",  "XLSX", "XLSM", "PPT", "PPTX", "PPTM", "ODT", "ODS", "ODP"};

int Setup(const std::vector<std::string>& folders, const std::string& app_path,
          std::string* error) {
  std::vector<std::string> roots;
  for (const std::string& folder : folders) {
    if (lumora::StatPath(folder) != lumora::PathKind::kDirectory) {
      *error = "not a folder: " + folder;
      return 1;
    }
    roots.push_back(lumora::RealPath(folder));
  }

  bool ok = true;
  const std::string base = lumora::DefaultDataDir();
  for (const char* sub : kBaseFolders) ok &= lumora::MakeDirs(base + "/" + sub);
  ok &= InstallConverterPlugins(app_path, base);
  ok &= SetRegValue(kProductRoot, "AppPath", CString(app_path)) == 1;
  ok &= SetRegValue(kProductRoot, "BasePath", CString(base)) == 1;
  ok &= SetRegValue(kProductRoot, "Language", CString("EN")) == 1;

  std::string index_dir = indexer::GetIndexDirectory();
  if (index_dir.empty()) {
    index_dir = lumora::DefaultIndexDir();
    indexer::SetIndexDirectoryValue(index_dir);
  }
  ok &= lumora::MakeDirs(index_dir);
  // The getters write the defaults of missing speeds and of the question.
  indexer::GetUpdateSpeed();
  indexer::GetRebuildSpeed();
  indexer::GetShowIndexSpeedDialog();

  uint32_t value = 0;
  if (!GetRegValue(kAgentsKey, "NextType", &value)) {
    ok &= SetRegValue(kAgentsKey, "NextType", kFirstFreeType) == 1;
  }
  const std::string key = kFileAgentKey;
  // The file agent's type is the one the search tree's "File" spaces
  // select; an existing one is kept, so the index stays valid.
  if (!GetRegValue(key.c_str(), "Type", &value)) {
    ok &= SetRegValue(key.c_str(), "Type", kFileAgentType) == 1;
  }
  ok &= SetRegValue(key.c_str(), "DLL", CString(kFileAgentLibrary)) == 1;
  ok &= SetRegValue(key.c_str(), "Enable", 1u) == 1;
  ok &= SetRegValue(key.c_str(), "SafeMode", 1u) == 1;
  ok &= SetRegValue(key.c_str(), "Name", CString(kFileAgentName)) == 1;
  // Every file is found by its name, and by its words when it holds text;
  // hidden files stay out.
  ok &= SetRegValue(key.c_str(), "IndexAll", 1u) == 1;

  RegDeleteTree(HKEY_LOCAL_MACHINE, kRootsKey.c_str());
  for (size_t i = 0; i < roots.size(); ++i) {
    const std::string root_key = kRootsKey + "\\r" + std::to_string(i + 1);
    ok &= SetRegValue(root_key.c_str(), "Path", CString(roots[i])) == 1;
  }
  for (const std::string& ext : kSetupExtensions) {
    ok &= SetRegValue(kExtensionsKey.c_str(), ext.c_str(), 1u) == 1;
  }
  if (!ok) {
    *error = "the settings could not be written";
    return 1;
  }
  return 0;
}

}  // namespace brindo
