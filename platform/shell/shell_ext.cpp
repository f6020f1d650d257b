// The selection's data object; see shell_ext.h.
#include "platform/shell/shell_ext.h"

#include <atomic>
#include <cstring>
#include <new>

struct DropList {
  std::vector<std::string> files;
};

namespace {

class HDropDataObject final : public IDataObject {
 public:
  explicit HDropDataObject(std::vector<std::string> files) : files_(std::move(files)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_POINTER;
    if (format->cfFormat != CF_HDROP || format->dwAspect != DVASPECT_CONTENT ||
        (format->tymed & TYMED_HGLOBAL) == 0) {
      return MakeHresult(0x80040064);  // DV_E_FORMATETC
    }
    DropList* list = new (std::nothrow) DropList{files_};
    if (list == nullptr) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = list;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }

 private:
  ~HDropDataObject() = default;
  std::vector<std::string> files_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

IDataObject* CreateHDropDataObject(const std::vector<std::string>& files) {
  return new (std::nothrow) HDropDataObject(files);
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
  if (drop == nullptr) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->files.size());
  if (index >= drop->files.size()) return 0;
  const std::string& path = drop->files[index];
  if (buffer != nullptr && size > 0) {
    const size_t n = std::min<size_t>(path.size(), size - 1);
    memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<UINT>(path.size());
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (medium == nullptr) return;
  if (medium->tymed == TYMED_HGLOBAL) delete medium->hGlobal;
  if (medium->pUnkForRelease != nullptr) medium->pUnkForRelease->Release();
  *medium = STGMEDIUM{};
}
