// libFuzzer target over the converter's reading of the command block: the
// converter (CQuillApp) runs on a thread of this process, on channel objects
// of a private per-user root, with the folder test agent serving a few
// documents. Each input is a series of commands that this side writes into
// the block as a client, however broken, one at a time:
//
//   input := step*            (at most kMaxSteps)
//   step  := u8 op, then by op % 4:
//     0 OPEN      u8 type (odd: the folder agent's type, else the byte)
//                 u8 k (k < document count: that document's name and NUL;
//                       else u16 n and min(n, 65,516) bytes, the size word
//                       being their count, or with k & 0x40 a u32 that
//                       follows them; a name the test agent fails on
//                       purpose, "hang*", "crash*" or "throw*", is changed
//                       in its first byte)
//                 u32 doc time in
//     1 GET_ATTR
//     2 READ      u8 m (0: offset 0; else a u32 offset follows)
//     3 CLOSE
// Missing bytes read as 0. After every answer the words the converter wrote
// must be those a client accepts: an attribute record and a text block end
// inside the block. Each input ends with a CLOSE, so inputs do not depend on
// each other. QUIT and unknown commands end or idle the converter and are
// left out; QUIT ends it at exit.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/reg_helpers.h"
#include "converters/quill/CQuillApp.h"
#include "converters/quill/QuillBlock.h"
#include "platform/coding.h"
#include "platform/kernel/sync.h"
#include "platform/testing/fuzz_root.h"

using namespace quill;

namespace {

constexpr uint32_t kFolderAgent = 7;
constexpr size_t kMaxSteps = 64;
// A converter that does not answer this long is hung.
constexpr DWORD kAnswerWaitMs = 20000;

const char* const kDocuments[] = {"small.txt", "page.htm",  "big.txt",
                                  "doc.rtf",   "image.bin", "empty.txt"};

QuillObjects* g_objects = nullptr;
std::thread* g_converter = nullptr;
std::atomic<bool> g_quitting{false};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool done() const { return p_ >= end_; }
  uint8_t U8() { return p_ < end_ ? *p_++ : 0; }
  uint32_t U16() { return U8() | (uint32_t{U8()} << 8); }
  uint32_t U32() { return U16() | (U16() << 16); }
  // Up to n bytes (fewer at the end).
  size_t Take(uint8_t* dst, size_t n) {
    size_t k = std::min(n, static_cast<size_t>(end_ - p_));
    std::memcpy(dst, p_, k);
    p_ += k;
    return k;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

void WriteDocuments(const std::string& folder) {
  std::filesystem::create_directories(folder);
  auto put = [&](const char* name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
  };
  std::string big;
  for (int i = 0; big.size() < 100000; ++i) big += "word" + std::to_string(i) + " ";
  put("small.txt", "caf\xC3\xA9 society");
  put("page.htm", "<html><body><b>bold</b> move &amp; stay</body></html>");
  put("big.txt", big);
  put("doc.rtf", "{\\rtf1\\ansi hello {\\b bold} caf\\'e9\\par}");
  put("image.bin", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  put("empty.txt", "");
}

// Sends the command written in the block and waits for the answer.
void Exchange(uint32_t command) {
  uint8_t* b = g_objects->block();
  PutWord(b, kCommandOffset, command);
  SetEvent(g_objects->cmd());
  if (WaitForSingleObject(g_objects->rsp(), kAnswerWaitMs) != WAIT_OBJECT_0) std::abort();
}

void Open(Input* in) {
  uint8_t* b = g_objects->block();
  const uint8_t type = in->U8();
  PutWord(b, kWord1Offset, (type & 1) != 0 ? kFolderAgent : type);
  const uint8_t k = in->U8();
  constexpr size_t kCount = sizeof kDocuments / sizeof kDocuments[0];
  if (k < kCount) {
    const size_t n = std::strlen(kDocuments[k]) + 1;
    PutWord(b, kDataOffset, static_cast<uint32_t>(n));
    std::memcpy(b + kDataOffset + 4, kDocuments[k], n);
  } else {
    const uint32_t n = std::min<uint32_t>(in->U16(), kMaxHandleData);
    uint8_t* name = b + kDataOffset + 4;
    const size_t got = in->Take(name, n);
    // The test agent hangs, ends or throws on these names on purpose.
    for (const char* fault : {"hang", "crash", "throw"}) {
      const size_t length = std::strlen(fault);
      if (got >= length && std::memcmp(name, fault, length) == 0) name[0] = '_';
    }
    PutWord(b, kDataOffset, (k & 0x40) != 0 ? in->U32() : static_cast<uint32_t>(got));
  }
  PutWord(b, kWord3Offset, in->U32());
  Exchange(kQuillOpen);
}

void GetAttr() {
  Exchange(kQuillGetAttr);
  const uint8_t* b = g_objects->block();
  if (GetWord(b, kWord1Offset) == kStatusOk && GetWord(b, kWord3Offset) > kDataSize) std::abort();
}

void Read(Input* in) {
  uint8_t* b = g_objects->block();
  const uint32_t offset = in->U8() == 0 ? 0 : in->U32();
  PutWord(b, kWord1Offset, offset);
  Exchange(kQuillRead);
  const uint32_t status = GetWord(b, kWord2Offset);
  const uint64_t end = uint64_t{offset} + GetWord(b, kWord3Offset);
  if ((status == kStatusOk || status == kReadLastBlock) && end > kDataSize) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A private root: the channel objects and settings of this process only.
  const std::string root = lumora::testing::UseFuzzRoot("quill");

  const std::string folder = root + "/docs";
  WriteDocuments(folder);
  const std::string bin = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  SetRegValue(kProductRoot, "AppPath", CString(bin.c_str()));
  SetRegValue(kProductRoot, "BasePath", CString(root.c_str()));
  const CString key = CString(kAgentsKey) + "\\Folder";
  SetRegValue(key, "DLL", CString("TIV_QUILLFUZZAGENT.so"));
  SetRegValue(key, "Type", kFolderAgent);
  SetRegValue(key, "Enable", 1u);
  SetRegValue(key, "SafeMode", 1u);
  SetRegValue(key, "Folder", CString(folder.c_str()));

  g_objects = new QuillObjects;
  if (!g_objects->Open()) std::abort();
  // The converter serves until the process ends; then it is sent QUIT and
  // joined before the platform's objects go away.
  g_converter = new std::thread([] {
    CQuillApp app;
    app.Run();
    if (!g_quitting) std::abort();  // only QUIT ends it, and only at exit
  });
  std::atexit([] {
    g_quitting = true;
    PutWord(g_objects->block(), kCommandOffset, kQuillQuit);
    SetEvent(g_objects->cmd());
    g_converter->join();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  for (size_t step = 0; step < kMaxSteps && !in.done(); ++step) {
    switch (in.U8() % 4) {
      case 0:
        Open(&in);
        break;
      case 1:
        GetAttr();
        break;
      case 2:
        Read(&in);
        break;
      case 3:
        Exchange(kQuillClose);
        break;
    }
  }
  Exchange(kQuillClose);
  return 0;
}
