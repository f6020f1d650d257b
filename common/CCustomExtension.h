// CCustomExtension: the host of the converter plug-ins inside an agent (the
// file agent and the MAPI agent each keep one).
//
// At the agent's first initialisation it loads every plug-in of
// <BasePath>/lmbin/Custom, in name order, provided the folder and each
// plug-in file belong to this user and are writable by nobody else (others
// are skipped). It learns each plug-in's extensions, enables every new
// extension under IndexedExtensions and, when several plug-ins offer one
// extension, settles which owns it (recorded under the key
// ROOT\Agents\File\CustomExtensions\<EXT>: the owner's name 1, the others
// 0; asked again only when the set of plug-ins changes).
//
// A conversion writes into a temporary file of its own (mkstemp in the
// private folder <BasePath>/other), so two conversions never share a file;
// the caller removes it once it has opened it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/converter_plugin.h"
#include "common/export.h"
#include "platform/kernel/shared_library.h"

struct CustomConverter {
  std::string name;  // the library's file name, upper case
  lumora::SharedLibrary module;
  ExtensionsSupportedProc extensionsSupported;
  ConvertToTextProc convertToText;
  ConvertOpenFileToTextProc convertOpenFileToText;  // null when not exported
};

class TIV_CMN_EXPORT CCustomExtension {
 public:
  // printf-style diagnostics of the agent that hosts the plug-ins; may be
  // null.
  using LogProc = void (*)(const char* file, int line, const char* format, ...);

 public:
  // The choice of owner: given the message and the offering libraries'
  // names (sorted), the chosen name, or "" when none was chosen. Without a
  // chooser the person is asked (CCustomExtDlg), and nobody watching, the
  // first name, the dialog's preselection, is taken.
  using OwnerChooser =
      std::function<std::string(const std::string& message, const std::vector<std::string>& names)>;
  static void SetOwnerChooser(OwnerChooser chooser);

  CCustomExtension() = default;
  CCustomExtension(const CCustomExtension&) = delete;
  CCustomExtension& operator=(const CCustomExtension&) = delete;

  // Loads the plug-ins and settles the conflicts. `agent_key` names the
  // agent (ROOT\Agents\<name>); the owners live under its sibling "File".
  void Initialise(const std::string& agent_key, LogProc log = nullptr);
  // True when the extension (any case) has an entry, also an emptied one.
  bool HasConverter(const std::string& extension) const;
  // The path of a new temporary file holding the text version of `path`, or
  // nullopt when no converter wrote one (the source is then served) or
  // when the converter cannot convert now (*failed set: nothing is to be
  // read). With `source_fd`, the file opened for `path`, the converter
  // reads that file: through the descriptor where it takes one, else by
  // name, its text then kept only while the name still leads to that file.
  std::optional<std::string> CreateTextVersion(const std::string& extension,
                                               const std::string& path, int source_fd = -1,
                                               bool* failed = nullptr);

  // The private folder of the conversions (<BasePath>/other); "" before
  // Initialise found the data folder.
  const std::string& temp_folder() const { return temp_folder_; }

  // Test access.
  const std::map<std::string, std::vector<CustomConverter*>>& extensions() const {
    return extensions_;
  }
  size_t converter_count() const { return converters_.size(); }

 private:
  bool FindConverters();
  bool LoadConverter(lumora::SharedLibrary module, const std::string& name);
  bool ProcessExtension(const std::string& extension, CustomConverter* converter);
  void ResolveConflict(const std::string& extension, std::vector<CustomConverter*>& list);
  void AskOwner(int message, const std::string& extension, std::vector<CustomConverter*>& list);
  void SetOwner(const std::string& owner, const std::string& extension,
                std::vector<CustomConverter*>& list);

  std::map<std::string, std::vector<CustomConverter*>> extensions_;  // key upper case
  std::vector<std::unique_ptr<CustomConverter>> converters_;         // load order
  std::string custom_folder_;
  std::string temp_folder_;
  std::string owners_key_;
  LogProc log_ = nullptr;
};
