// getObjectIcon of the three agents that hand out documents: the file
// agent (TIV_FILE.so) and the mail-file agent (TIV_MHMAIL.so) loaded from
// the build, the MAPI agent in this process over an in-memory profile. All
// of them index the one system image list of the process, so an object's
// index names its content type whichever agent found it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agents/mapi/agent/object_identity.h"
#include "agents/mapi/entry_id.h"
#include "agents/mapi/memory_store.h"
#include "agents/mapi/profiles.h"
#include "agents/mapi/tests/memory_messages.h"
#include "common/reg_helpers.h"
#include "platform/coding.h"
#include "platform/kernel/shared_library.h"
#include "platform/shell/system_image_list.h"
#include "platform/testing/test_root.h"

extern "C" int32_t initAgent(AGENT_INIT_IN* in, AGENT_INIT_OUT* out);

namespace mapi_agent {
namespace {

namespace fs = std::filesystem;
using mapi::AttachmentData;
using mapi::MemoryFolder;
using mapi::MessageData;
using mapi_test::ByValue;
using mapi_test::Embedded;
using mapi_test::Message;

constexpr char kProfile[] = "Icons";
const std::string kAgentKey = std::string(kAgentsKey) + "\\MAPI";
const std::string kFileKey = std::string(kAgentsKey) + "\\File";

// A handle's size word and data.
struct Handle {
  explicit Handle(const std::string& data) : bytes(4 + data.size()) {
    lumora::EncodeFixed32(reinterpret_cast<char*>(bytes.data()),
                          static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), bytes.begin() + 4);
  }
  OBJECT_HANDLE* get() { return reinterpret_cast<OBJECT_HANDLE*>(bytes.data()); }
  std::vector<unsigned char> bytes;
};

// A mail-file handle: checksum, offset, length, mailbox time, the mailbox
// path with its NUL and one more byte.
std::string MailFileHandleData(const std::string& mailbox) {
  std::string data(16, '\0');
  lumora::EncodeFixed32(&data[8], 200);
  return data + mailbox + std::string(2, '\0');
}

// One agent plug-in loaded from the build under `key`.
class LoadedAgent {
 public:
  LoadedAgent(const std::string& file, const std::string& key) : key_(key) {
    std::string error;
    library_ = lumora::SharedLibrary::Open(lumora::testing::BinDir() + "/" + file, &error);
    if (!library_) {
      ADD_FAILURE() << error;
      return;
    }
    using Init = int32_t (*)(AGENT_INIT_IN*, AGENT_INIT_OUT*);
    const auto init = library_->Function<Init>("initAgent");
    AGENT_INIT_IN in{key_.c_str(), nullptr, "EN", kAgentInterfaceVersion, 1, nullptr, 0};
    AGENT_INIT_OUT out{};
    if (init == nullptr || init(&in, &out) != 0) {
      ADD_FAILURE() << file << ": initAgent failed";
      return;
    }
    vectors_ = out.vectors;
  }
  ~LoadedAgent() {
    if (vectors_ != nullptr) vectors_->terminateAgent();
  }
  const AGENT_VECTORS* vectors() const { return vectors_; }

 private:
  std::string key_;
  std::optional<lumora::SharedLibrary> library_;
  const AGENT_VECTORS* vectors_ = nullptr;
};

class ObjectIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryFolder top;
    top.folders.push_back(
        {"Inbox",
         {},
         {{"note",
           Message("IPM.Note", {ByValue(0, "report.pdf"), ByValue(1, "notes.txt"), Embedded(2),
                                ByValue(3, "forwarded.msg"), ByValue(4, "")})}}});
    auto store = std::make_shared<mapi::StoreConfig>();
    store->name = store->display_name = "Main";
    store->uid = std::string(mapi::kUidSize, 'i');
    store->backend = std::make_shared<mapi::MemoryStore>(std::move(top));
    mapi::AddMemoryProfile({kProfile, false, {store}});
    // Every attachment is found, whatever its extension.
    SetRegValue(kFileKey.c_str(), "IndexAll", 1u);
    AGENT_INIT_IN in{kAgentKey.c_str(), nullptr, "EN", kAgentInterfaceVersion, 1, nullptr, 0};
    AGENT_INIT_OUT out{};
    ASSERT_EQ(initAgent(&in, &out), 0);
    mapi_ = out.vectors;
  }
  void TearDown() override {
    if (mapi_ != nullptr) mapi_->terminateAgent();
    mapi::RemoveMemoryProfile(kProfile);
  }

  // The MAPI agent's objects by record key ("" for the message).
  std::map<std::string, ObjectIdentity> Found() {
    std::map<std::string, ObjectIdentity> found;
    Handle buffer(std::string(4096, '\0'));
    HANDLE find = nullptr;
    uint32_t time = 0;
    int32_t rc = mapi_->findFirstObjectHandle("", &find, buffer.get(), &time);
    while (rc == 0) {
      auto id = ParseHandle(buffer.get());
      if (id) found.emplace(id->extra, *id);
      buffer.get()->size = 4096;
      rc = mapi_->findNextObjectHandle(find, buffer.get(), &time);
    }
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    mapi_->closeFindObjectHandle(find);
    return found;
  }

  const AGENT_VECTORS* mapi_ = nullptr;
};

TEST_F(ObjectIconTest, EveryAgentGivesTheIndexOfItsObjectsType) {
  const std::string root = lumora::testing::TestRoot();
  for (const char* name :
       {"letter.odt", "notes.txt", "report.PDF", "saved.eml", "Makefile", "README"})
    std::ofstream(root + "/" + name) << "words";
  LoadedAgent file("TIV_FILE.so", kFileKey);
  LoadedAgent mail("TIV_MHMAIL.so", std::string(kAgentsKey) + "\\MHNetscape");
  ASSERT_NE(file.vectors(), nullptr);
  ASSERT_NE(mail.vectors(), nullptr);

  auto found = Found();
  ASSERT_EQ(found.size(), 6u);
  // An attachment handle without its extension: the agent reads it from
  // the attachment.
  auto bare = [&](const std::string& key) {
    ObjectIdentity id = found.at(key);
    id.extension.clear();
    return HandleData(id);
  };

  enum Agent { kFile, kMail, kMapi };
  const struct {
    const char* name;
    Agent agent;
    std::string handle;
    int32_t result;
    const char* type;  // of the index given, in both lists
  } kCases[] = {
      {"file of the gone one's type", kFile, root + "/letter.odt" + '\0', 0,
       "application/vnd.oasis.opendocument.text"},
      {"text file", kFile, root + "/notes.txt" + '\0', 0, "text/plain"},
      {"PDF file", kFile, root + "/report.PDF" + '\0', 0, "application/pdf"},
      {"mail message saved as a file", kFile, root + "/saved.eml" + '\0', 0, "message/rfc822"},
      // Names without an extension each have their own type.
      {"Makefile", kFile, root + "/Makefile" + '\0', 0, "text/x-makefile"},
      {"README", kFile, root + "/README" + '\0', 0, "text/x-readme"},
      {"file handle without a path", kFile, std::string(1, '\0'), ERROR_INVALID_HANDLE,
       "application/octet-stream"},
      {"mailbox message", kMail, MailFileHandleData(root + "/Inbox"), 0, "message/rfc822"},
      {"MAPI message", kMapi, HandleData(found.at("")), 0, "message/rfc822"},
      {"MAPI PDF attachment", kMapi, HandleData(found.at("k0")), 0, "application/pdf"},
      {"MAPI text attachment", kMapi, HandleData(found.at("k1")), 0, "text/plain"},
      {"MAPI embedded message", kMapi, HandleData(found.at("k2")), 0, "message/rfc822"},
      {"MAPI attached .msg file", kMapi, HandleData(found.at("k3")), 0, "message/rfc822"},
      {"MAPI attachment without a name", kMapi, HandleData(found.at("k4")), 0,
       "application/octet-stream"},
      {"MAPI PDF attachment, extension not in its handle", kMapi, bare("k0"), 0, "application/pdf"},
      {"MAPI embedded message, extension not in its handle", kMapi, bare("k2"), 0,
       "message/rfc822"},
      {"MAPI handle that does not parse", kMapi, "abc", ERROR_NOT_ENOUGH_MEMORY,
       "application/octet-stream"},
  };
  // A file that is gone gets 0 and 0, and that answer is not kept for its
  // extension: the rows below find ".odt"'s own.
  Handle gone(root + "/gone.odt" + '\0');
  int32_t gone_large = -5, gone_small = -5;
  EXPECT_EQ(file.vectors()->getObjectIcon(gone.get(), &gone_small, &gone_large), 0);
  EXPECT_EQ(gone_large, 0);
  EXPECT_EQ(gone_small, 0);

  const HIMAGELIST large_list = 1, small_list = 2;
  std::map<std::string, int32_t> index_of_type;
  for (int pass = 0; pass < 2; ++pass) {  // the second from the agents' caches
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (pass == 0 ? "" : ", again"));
      Handle handle(c.handle);
      int32_t large = -5, small = -5;
      switch (c.agent) {
        case kFile:  // (small, large)
          EXPECT_EQ(file.vectors()->getObjectIcon(handle.get(), &small, &large), c.result);
          break;
        case kMail:  // (small, large)
          EXPECT_EQ(mail.vectors()->getObjectIcon(handle.get(), &small, &large), c.result);
          break;
        case kMapi:  // (large, small)
          EXPECT_EQ(mapi_->getObjectIcon(handle.get(), &large, &small), c.result);
          break;
      }
      EXPECT_EQ(lumora::SystemImageType(large), c.type);
      EXPECT_EQ(small, large);
      EXPECT_LT(large, ImageList_GetImageCount(large_list));
      EXPECT_LT(small, ImageList_GetImageCount(small_list));
      const auto [at, added] = index_of_type.emplace(c.type, large);
      EXPECT_EQ(at->second, large) << "another index for " << c.type;
    }
  }
  // Once a file of its extension was seen, the gone one has that type's.
  EXPECT_EQ(file.vectors()->getObjectIcon(gone.get(), &gone_small, &gone_large), 0);
  EXPECT_EQ(gone_large, index_of_type["application/vnd.oasis.opendocument.text"]);

  // No probe file is left behind, and none was made in the current folder.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::current_path(), ec))
    EXPECT_EQ(entry.path().filename().string().rfind("tivtemp", 0), std::string::npos)
        << entry.path();
  for (const auto& entry : fs::recursive_directory_iterator(root, ec))
    EXPECT_EQ(entry.path().filename().string().rfind("tivtemp", 0), std::string::npos)
        << entry.path();
}

}  // namespace
}  // namespace mapi_agent
