// Fuzz target of entry ids: any bytes as an id from the index. An id that
// decodes encodes to the same bytes, names only plain components, and opens
// nothing outside the store's Maildir.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "agents/mapi/entry_id.h"
#include "agents/mapi/maildir_store.h"
#include "platform/testing/fuzz_root.h"

namespace {

mapi::MaildirStore* store = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string root = lumora::testing::UseFuzzRoot("mapi_entry_id");
  // A Maildir with one folder, and a message beside it that no id may open.
  for (const char* dir : {"/store/cur", "/store/new", "/store/.A/cur", "/cur"}) {
    std::filesystem::create_directories(root + dir);
  }
  for (const char* file : {"/store/cur/m:2,S", "/store/.A/cur/m", "/cur/outside"}) {
    std::FILE* f = std::fopen((root + file).c_str(), "w");
    std::fputs("Subject: s\n\nbody\n", f);
    std::fclose(f);
  }
  store = new mapi::MaildirStore(root + "/store");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto id = mapi::DecodeEntryId(bytes);
  if (!id) return 0;
  if (mapi::EncodeEntryId(*id) != bytes || !mapi::IsPlainPath(id->folder)) std::abort();
  if (id->message.find('/') != std::string::npos) std::abort();
  store->FolderName(id->folder);
  store->SubFolders(id->folder);
  store->Messages(id->folder);
  if (id->kind == mapi::kEntryMessage && id->message == "outside" &&
      store->LoadMessage(id->folder, id->message) != nullptr) {
    std::abort();
  }
  return 0;
}
