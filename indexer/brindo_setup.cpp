// Setting up a first run (see brindo_setup.h).
#include "indexer/brindo_setup.h"

#include "common/reg_helpers.h"
#include "indexer/indexer_settings.h"
#include "platform/dir_walk.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/registry.h"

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

}  // namespace

// Plain text, HTML, RTF and office documents: what the converter recognises
// and extracts.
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
