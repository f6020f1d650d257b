// The quick viewer's temporary copies; see temp_copies.h.
#include "dispatcher/temp_copies.h"

#include "dispatcher/data_folder.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"

std::string TempCopiesFolder() { return DataFolder() + "/other/viewer/"; }

int DeleteTempCopies() {
  const std::string folder = TempCopiesFolder();
  int deleted = 0;
  for (const std::string& name : lumora::ListFolder(folder)) {
    bool match = name.size() >= 7 && name.compare(0, 3, "TIV") == 0 &&
                 name.compare(name.size() - 4, 4, ".tmp") == 0;
    if (match && lumora::RemoveOwnFile(folder + name)) ++deleted;
  }
  return deleted;
}
