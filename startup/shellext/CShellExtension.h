// CShellExtension: the Find extension's object. Initialize keeps the one
// selected file; InvokeCommand starts the product and shows the bar.
#pragma once

#include <atomic>

#include "platform/com/com.h"
#include "platform/shell/shell_ext.h"

inline constexpr HRESULT kUnknownLocation = MakeHresult(0x80000000);
inline constexpr char kShellmateHelpText[] = "Activate Lumora Trovix toolbar";

class CShellExtension final : public IContextMenu, public IShellExtInit {
 public:
  CShellExtension();

  // IUnknown, shared by both interfaces.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Initialize(const ITEMIDLIST* folder, IDataObject* data, HKEY__* key) override;

  HRESULT QueryContextMenu(HMENU_EXT menu, UINT index, UINT first, UINT last, UINT flags) override;
  HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override;
  HRESULT GetCommandString(uintptr_t command, UINT flags, UINT* reserved, char* name,
                           UINT size) override;

  const char* file() const { return file_; }

 private:
  ~CShellExtension();
  std::atomic<ULONG> refs_{1};
  char file_[260] = {};
};
