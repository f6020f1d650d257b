// The system image lists (see system_image_list.h). The lists and the
// type-to-index map are one per process, behind one mutex; GIO is asked
// outside it.
#include "platform/shell/system_image_list.h"

#include <gio/gio.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/files/dir_walk.h"
#include "platform/windows/gdi.h"

namespace {

constexpr HIMAGELIST kLargeList = 1;
constexpr HIMAGELIST kSmallList = 2;
constexpr LONG kLargeSize = 32;
constexpr LONG kSmallSize = 16;
constexpr char kGenericType[] = "application/octet-stream";
constexpr char kFolderType[] = "inode/directory";

class SystemImages {
 public:
  SystemImages() {
    large_.Create(kLargeSize, kLargeSize, ILC_COLOR | ILC_MASK);
    small_.Create(kSmallSize, kSmallSize, ILC_COLOR | ILC_MASK);
    IndexOf(kGenericType);
  }

  // The index of `type`, added to both lists when new.
  INT IndexOf(const std::string& type) {
    std::lock_guard<std::mutex> lock(mu_);
    const auto found = index_.find(type);
    if (found != index_.end()) return found->second;
    const INT index = large_.Add(lumora::BitmapInfo{kLargeSize, kLargeSize, 1, 32}, 0);
    small_.Add(lumora::BitmapInfo{kSmallSize, kSmallSize, 1, 32}, 0);
    index_.emplace(type, index);
    types_.push_back(type);
    return index;
  }

  std::string TypeOf(INT index) {
    std::lock_guard<std::mutex> lock(mu_);
    return index >= 0 && static_cast<size_t>(index) < types_.size() ? types_[index] : std::string();
  }

  // REQUIRES: `list` names a system list.
  INT Count(HIMAGELIST list) {
    std::lock_guard<std::mutex> lock(mu_);
    return (list == kLargeList ? large_ : small_).GetImageCount();
  }

 private:
  std::mutex mu_;
  lumora::ImageList large_;           // guarded by mu_
  lumora::ImageList small_;           // guarded by mu_
  std::map<std::string, INT> index_;  // guarded by mu_
  std::vector<std::string> types_;    // guarded by mu_; by index
};

SystemImages& Images() {
  static SystemImages images;
  return images;
}

bool IsSystemList(HIMAGELIST list) { return list == kLargeList || list == kSmallList; }

// The type of a file called `name`, by the database's globs alone.
std::string TypeOfName(const std::string& name) {
  gboolean uncertain = FALSE;
  gchar* guessed = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
  std::string type = kGenericType;
  if (guessed != nullptr && !g_content_type_is_unknown(guessed)) type = guessed;
  g_free(guessed);
  return type;
}

}  // namespace

DWORD_PTR SHGetFileInfo(const char* path, DWORD attributes, SHFILEINFO* info, UINT info_size,
                        UINT flags) {
  const UINT known = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
  if (path == nullptr || info == nullptr || info_size < sizeof(SHFILEINFO) ||
      (flags & SHGFI_SYSICONINDEX) == 0 || (flags & ~known) != 0)
    return 0;
  const std::string p(path);
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if ((flags & SHGFI_USEFILEATTRIBUTES) == 0) {
    const auto status = lumora::StatFile(p);
    if (!status || status->kind == lumora::EntryKind::kMissing) return 0;
    folder = status->kind == lumora::EntryKind::kDirectory;
  }
  const size_t slash = p.find_last_of('/');
  const std::string type =
      folder ? kFolderType : TypeOfName(slash == std::string::npos ? p : p.substr(slash + 1));
  info->hIcon = nullptr;
  info->iIcon = Images().IndexOf(type);
  info->dwAttributes = 0;
  return (flags & SHGFI_SMALLICON) != 0 ? kSmallList : kLargeList;
}

INT ImageList_GetImageCount(HIMAGELIST list) {
  return IsSystemList(list) ? Images().Count(list) : -1;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, INT* cx, INT* cy) {
  if (!IsSystemList(list) || cx == nullptr || cy == nullptr) return FALSE;
  *cx = *cy = list == kLargeList ? kLargeSize : kSmallSize;
  return TRUE;
}

namespace lumora {

std::string SystemImageType(INT index) { return Images().TypeOf(index); }

std::string FileTypeDescription(const std::string& name) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
  std::string description;
  if (type != nullptr && !g_content_type_is_unknown(type)) {
    gchar* text = g_content_type_get_description(type);
    if (text != nullptr) description = text;
    g_free(text);
  }
  g_free(type);
  return description;
}

}  // namespace lumora
