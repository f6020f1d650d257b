// libFuzzer target over the search tree archive reader: any bytes, read as a
// tree archive, must load or fail with an archive exception, never crash;
// a tree that loads must store and load again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "applib/AFolderTree.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemFile in(std::string(reinterpret_cast<const char*>(data), size));
  CArchive load(&in, CArchive::load);
  try {
    AFolderTree tree(load);
    CMemFile out;
    CArchive store(&out, CArchive::store);
    store << tree;
    store.Close();
    CMemFile again_in(out.data());
    CArchive again(&again_in, CArchive::load);
    AFolderTree copy(again);
    CMemFile out2;
    CArchive store2(&out2, CArchive::store);
    store2 << copy;
    store2.Close();
    if (out.data() != out2.data()) abort();
  } catch (const CException&) {
  }
  return 0;
}
