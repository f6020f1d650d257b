// The shell's system image lists and the file information call that hands
// out their indexes. A process has one pair of lists, large (32x32) and
// small (16x16), that grow together: one image per content type, at the
// same index in both, given when the type is first asked for and kept for
// the life of the process. Index 0 is the generic document, the image of
// every type the shared MIME database does not know.
//
// A file's type comes from its name alone (the database's globs, through
// GIO), as the shell decides by extension; a folder's is "inode/directory".
// Nothing is drawn and no icon handle is made: only indexes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/win_types.h"

using DWORD_PTR = uintptr_t;
// 1 names the large list, 2 the small one; 0 is no list.
using HIMAGELIST = uintptr_t;

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

constexpr UINT SHGFI_LARGEICON = 0x0000;
constexpr UINT SHGFI_SMALLICON = 0x0001;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x0010;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

struct SHFILEINFO {
  HANDLE hIcon;  // always null: no icon handles here
  INT iIcon;
  DWORD dwAttributes;
};

// With SHGFI_SYSICONINDEX: info->iIcon = the index of `path`'s type, and
// the result is the large or small list (SHGFI_SMALLICON). `path` must
// name something that exists, unless SHGFI_USEFILEATTRIBUTES is given: then
// only its name counts, and `attributes` tells a folder. 0 (info
// untouched) when the path does not exist, `info` is null or smaller than
// SHFILEINFO, or the flags ask for anything else.
PLATFORM_EXPORT DWORD_PTR SHGetFileInfo(const char* path, DWORD attributes, SHFILEINFO* info,
                                        UINT info_size, UINT flags);

// The number of images of a system list; -1 for what is not one.
PLATFORM_EXPORT INT ImageList_GetImageCount(HIMAGELIST list);
// The image size of a system list; FALSE for what is not one.
PLATFORM_EXPORT BOOL ImageList_GetIconSize(HIMAGELIST list, INT* cx, INT* cy);

namespace lumora {

// The content type that has image `index`; "" when it has none.
PLATFORM_EXPORT std::string SystemImageType(INT index);

// The description the database gives the type of a file called `name`
// (by its globs alone); "" for a type it does not know.
PLATFORM_EXPORT std::string FileTypeDescription(const std::string& name);

}  // namespace lumora
