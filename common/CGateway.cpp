#include "common/CGateway.h"

#include <memory>
#include <string>

#include "common/common_library.h"
#include "common/install_folder.h"
#include "common/loaded_library.h"
#include "common/reg_helpers.h"

using tiv_cmn::LoadedLibrary;

namespace {

using InitGatewayProc = int (*)(const char* keyPath, const char* language, void** table);
using TerminateGatewayProc = int (*)();

}  // namespace

CGateway::CGateway() { LoadAll(false, 0); }

CGateway::CGateway(uint32_t type) { LoadAll(true, type); }

void CGateway::LoadAll(bool by_type, uint32_t type) {
  for (const CString& key : EnumGateways(nullptr)) {
    uint32_t gateway_type;
    CString dll, name;
    if (!by_type) {
      uint32_t enable;
      if (GetRegValue(key, "Enable", &enable) && enable == 0) continue;
    }
    if (!GetGatewayData(key, &gateway_type, dll, name)) continue;
    if (by_type && gateway_type != type) continue;
    std::string error;
    std::unique_ptr<LoadedLibrary> library =
        LoadedLibrary::Open(tiv_cmn::InstallLibraryPath(dll.str()), &error);
    if (library == nullptr) continue;
    auto init = reinterpret_cast<InitGatewayProc>(library->Symbol("initGateway", &error));
    if (init == nullptr) continue;
    CGatewayRecord record;
    init(key, GetLanguage(), reinterpret_cast<void**>(&record.table));
    record.type = gateway_type;
    record.displayName = name;
    record.library = library.release();
    records_.push_back(record);
    if (by_type) break;
  }
}

CGateway::~CGateway() {
  for (CGatewayRecord& record : records_) {
    std::unique_ptr<LoadedLibrary> library(record.library);
    if (record.table != nullptr && record.table[kTerminateSlot] != nullptr)
      reinterpret_cast<TerminateGatewayProc>(record.table[kTerminateSlot])();
  }
}

uint32_t CGateway::GetIndex(uint32_t type) const {
  for (uint32_t i = 0; i < records_.size(); ++i)
    if (records_[i].type == type) return i;
  return GetCount();
}
