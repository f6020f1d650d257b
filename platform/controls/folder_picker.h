// The folder picker without a person: the process's answerer (a test)
// chooses; without one, or when it answers nothing, nothing is chosen. Only
// file-system folders are chosen: an answer that is not an absolute path
// counts as nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/win_types.h"

namespace lumora {

struct FolderPickerRequest {
  HWND owner = 0;
  std::string title;
};

using FolderPickerAnswerer = std::function<std::optional<std::string>(const FolderPickerRequest&)>;
PLATFORM_EXPORT void SetFolderPickerAnswerer(FolderPickerAnswerer answerer);

// The chosen folder, or nullopt.
PLATFORM_EXPORT std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title);

}  // namespace lumora
