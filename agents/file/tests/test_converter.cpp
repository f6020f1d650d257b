// A converter plug-in for the file agent's tests. It claims "tcv" and "tcx";
// its text version is "converted:" followed by the source's bytes, except
// for sources that begin with "fail", which it declines. While a file
// ".engine-missing" lies beside the source it cannot convert at all, as a
// plug-in whose engine is missing.
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/fd.h"

#define TEST_CONVERTER_EXPORT extern "C" __attribute__((visibility("default")))

TEST_CONVERTER_EXPORT const char* ExtensionsSupported() { return "tcv;tcx"; }

TEST_CONVERTER_EXPORT int ConvertToText(const char* source, int fd) {
  const std::string path = source;
  if (std::ifstream(path.substr(0, path.rfind('/') + 1) + ".engine-missing")) return -1;
  std::ifstream in(source, std::ios::binary);
  if (!in) return 0;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.compare(0, 4, "fail") == 0) return 0;
  const std::string text = "converted:" + bytes;
  return lumora::WriteFull(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}
