// The folder picker's answerer.
#include "platform/controls/folder_picker.h"

#include <mutex>

namespace lumora {
namespace {

std::mutex g_picker_mu;
FolderPickerAnswerer* g_answerer = new FolderPickerAnswerer;  // guarded by g_picker_mu

}  // namespace

void SetFolderPickerAnswerer(FolderPickerAnswerer answerer) {
  std::lock_guard<std::mutex> l(g_picker_mu);
  *g_answerer = std::move(answerer);
}

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title) {
  FolderPickerAnswerer answerer;
  {
    std::lock_guard<std::mutex> l(g_picker_mu);
    answerer = *g_answerer;
  }
  if (!answerer) return std::nullopt;
  std::optional<std::string> chosen = answerer(FolderPickerRequest{owner, title});
  if (!chosen || chosen->empty() || (*chosen)[0] != '/') return std::nullopt;
  return chosen;
}

}  // namespace lumora
