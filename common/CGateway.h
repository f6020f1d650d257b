// CGateway: the loader of the gateways registered under ROOT\Gateways, of
// the same pattern as CAgent. A gateway library exports
// "initGateway"(const char* keyPath, const char* language, void** table),
// which gives its table of procedures; slot 17 of the table is called (no
// arguments) before the library is freed. A gateway whose library or entry
// point is missing is left out.
#pragma once

#include <cstdint>
#include <vector>

#include "common/export.h"
#include "platform/mfc/CString.h"

namespace tiv_cmn {
class LoadedLibrary;
}

struct TIV_CMN_EXPORT CGatewayRecord {
  tiv_cmn::LoadedLibrary* library = nullptr;  // owned by CGateway
  void** table = nullptr;
  uint32_t type = 0;
  CString displayName;
};

class TIV_CMN_EXPORT CGateway {
 public:
  static constexpr uint32_t kTerminateSlot = 17;

  // Every gateway whose "Enable" is missing or non-zero.
  CGateway();
  // Only the gateway of `type`, whatever its "Enable".
  explicit CGateway(uint32_t type);
  ~CGateway();
  CGateway(const CGateway&) = delete;
  CGateway& operator=(const CGateway&) = delete;

  // The index of the gateway of `type`, or GetCount() when there is none.
  uint32_t GetIndex(uint32_t type) const;
  uint32_t GetCount() const { return static_cast<uint32_t>(records_.size()); }
  const CGatewayRecord& operator[](uint32_t index) const { return records_[index]; }

 private:
  void LoadAll(bool by_type, uint32_t type);

  std::vector<CGatewayRecord> records_;
};
