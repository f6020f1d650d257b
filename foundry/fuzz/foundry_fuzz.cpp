// libFuzzer target over the core class library's readers of outside input:
// archive values (strings, counts, bit fields) and the date reader. The
// first byte picks the reader; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundry/ABitField.h"
#include "foundry/ADate.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/mfc/CStringArray.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      CMemFile file(input);
      CArchive ar(&file, CArchive::load, 16);
      try {
        ABitField bits;
        bits.archive_read(ar);
        CStringArray strings;
        strings.Serialize(ar);
        CString line;
        while (ar.ReadString(line, 64)) {
        }
      } catch (const CException&) {
        // Corrupt input ends the read; that is the expected outcome.
      }
      break;
    }
    case 1: {
      std::istringstream in(input);
      ADate d;
      in >> d;
      break;
    }
    default: {
      CMemFile file(input);
      CArchive ar(&file, CArchive::load);
      try {
        for (;;) {
          DWORD n = ar.ReadCount();
          double f;
          ar >> f;
          CString s;
          ar >> s;
          if (n == 0) break;
        }
      } catch (const CException&) {
        // As above.
      }
      break;
    }
  }
  return 0;
}
