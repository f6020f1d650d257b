// The index removal export; see remove_index.h.
#include "index/core/remove_index.h"

#include <exception>
#include <memory>
#include <string>

#include "index/AIdxException.h"
#include "index/file/env.h"
#include "index/format/dataset.h"

extern "C" int RemoveIndexFiles(const char* dir) {
  if (dir == nullptr || *dir == 0) return -1;
  try {
    int create = 0;
    const std::string folder = dir;
    std::unique_ptr<lumora::idx::Dataset> ds =
        lumora::idx::ReadDatasetFile(lumora::idx::ComponentPath(folder, "dataset"), &create, 0, 0);
    if (!ds) return -1;
    const int result = lumora::idx::RemoveIndexFiles(*ds, folder);
    // The engine's lock files, last: nobody holds them once the indexer is
    // stopped.
    lumora::idx::Env* env = lumora::idx::Env::Current();
    for (const char* lock : {"dataset.lock", "writer.lock"}) {
      env->RemoveFile(lumora::idx::ComponentPath(folder, lock));
    }
    return result;
  } catch (const AIdxException*) {
    return -1;
  } catch (const std::exception&) {
    return -1;
  }
}
