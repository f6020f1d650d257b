// The file browser's extension interfaces: IShellExtInit and IContextMenu,
// and the selection handed to an extension as a data object that answers
// the dropped-file format (CF_HDROP) in global memory.
//
// An HDROP is the platform's own list of paths; DragQueryFile reads it and
// ReleaseStgMedium frees it. Objects follow com.h: lifetime through Release.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/export.h"

constexpr IID IID_IShellExtInit = GuidFromText("000214E8-0000-0000-C000-000000000046");
constexpr IID IID_IContextMenu = GuidFromText("000214E4-0000-0000-C000-000000000046");
constexpr IID IID_IDataObject = GuidFromText("0000010E-0000-0000-C000-000000000046");

using CLIPFORMAT = uint16_t;
constexpr CLIPFORMAT CF_HDROP = 15;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr UINT GCS_VERBA = 0;
constexpr UINT GCS_HELPTEXTA = 1;

struct DropList;
using HDROP = DropList*;
using HMENU_EXT = uint32_t;

struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  void* ptd = nullptr;
  DWORD dwAspect = 0;
  LONG lindex = 0;
  DWORD tymed = 0;
};

struct STGMEDIUM {
  DWORD tymed = 0;
  HDROP hGlobal = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};

class IDataObject : public IUnknown {
 public:
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;

 protected:
  ~IDataObject() = default;
};

struct ITEMIDLIST;
struct HKEY__;

class IShellExtInit : public IUnknown {
 public:
  virtual HRESULT Initialize(const ITEMIDLIST* folder, IDataObject* data, HKEY__* key) = 0;

 protected:
  ~IShellExtInit() = default;
};

struct CMINVOKECOMMANDINFO {
  DWORD cbSize = sizeof(CMINVOKECOMMANDINFO);
  DWORD fMask = 0;
  HWND hwnd = 0;
  const char* lpVerb = nullptr;
  const char* lpParameters = nullptr;
  const char* lpDirectory = nullptr;
  int nShow = 1;
};

class IContextMenu : public IUnknown {
 public:
  virtual HRESULT QueryContextMenu(HMENU_EXT menu, UINT index, UINT first, UINT last,
                                   UINT flags) = 0;
  virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
  virtual HRESULT GetCommandString(uintptr_t command, UINT flags, UINT* reserved, char* name,
                                   UINT size) = 0;

 protected:
  ~IContextMenu() = default;
};

// A data object whose CF_HDROP medium lists `files` (count 1 reference).
PLATFORM_EXPORT IDataObject* CreateHDropDataObject(const std::vector<std::string>& files);

// With index 0xFFFFFFFF: the number of files. Otherwise copies at most
// size - 1 bytes of the file's path and a NUL; the path's length.
PLATFORM_EXPORT UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
PLATFORM_EXPORT void ReleaseStgMedium(STGMEDIUM* medium);
