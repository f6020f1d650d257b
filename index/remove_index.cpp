// The index removal export; see remove_index.h.
#include "index/remove_index.h"

#include <exception>
#include <memory>
#include <string>

#include "index/AIdxException.h"
#include "index/dataset.h"

extern "C" int RemoveIndexFiles(const char* dir) {
  if (dir == nullptr || *dir == 0) return -1;
  try {
    int create = 0;
    const std::string folder = dir;
    std::unique_ptr<lumora::idx::Dataset> ds =
        lumora::idx::ReadDatasetFile(lumora::idx::ComponentPath(folder, "dataset"), &create, 0, 0);
    if (!ds) return -1;
    return lumora::idx::RemoveIndexFiles(*ds, folder);
  } catch (const AIdxException*) {
    return -1;
  } catch (const std::exception&) {
    return -1;
  }
}
