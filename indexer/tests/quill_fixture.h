// Test support: the real converter with the folder agent of
// converters/quill/tests/folder_agent.cpp serving the files of a folder;
// files named "hang*" hang on opening and "crash*" abort.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/reg_helpers.h"
#include "indexer/converter_client.h"
#include "platform/kernel/clock.h"
#include "platform/testing/scoped_clock.h"
#include "platform/testing/test_root.h"

namespace indexer {

constexpr uint32_t kFolderAgent = 7;

class QuillFixture : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef LUMORA_HAVE_QUILL
    GTEST_SKIP() << "the converter is not part of this build";
#endif
    folder_ = lumora::testing::TestRoot() + "/docs";
    std::filesystem::create_directories(folder_);
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir().c_str()));
    SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot().c_str()));
    RegisterAgent("Folder", kFolderAgent, 1);
  }

  // The folder agent under `name`, serving folder_ as agent `type`.
  void RegisterAgent(const char* name, uint32_t type, uint32_t safe_mode) {
    const CString key = CString(kAgentsKey) + "\\" + name;
    SetRegValue(key, "DLL", CString("TIV_QUILLTESTAGENT.so"));
    SetRegValue(key, "Type", type);
    SetRegValue(key, "Enable", 1u);
    SetRegValue(key, "SafeMode", safe_mode);
    SetRegValue(key, "Folder", CString(folder_.c_str()));
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
  }

  static ConverterClient::Options Options(DWORD wait_ms) {
    ConverterClient::Options o;
    o.program = lumora::testing::BinDir() + "/TIV_QUILL";
    o.wait_ms = wait_ms;
    return o;
  }

  // An OBJECT_HANDLE holding the file name with its NUL.
  static std::vector<uint32_t> Handle(const std::string& name) {
    std::vector<uint32_t> words(2 + name.size() / 4 + 1, 0);
    auto* h = reinterpret_cast<OBJECT_HANDLE*>(words.data());
    h->size = static_cast<uint32_t>(name.size() + 1);
    std::memcpy(h->data, name.c_str(), name.size() + 1);
    return words;
  }

  std::string folder_;
};

// The process's clock while a test runs the real converter: it stands
// still, so that no command times out because the machine is slow,
// and moves on, in steps far smaller than a command's wait, only while the
// converter in use is one seen hung. A step in flight as that converter
// is replaced is the most a good document's wait can lose.
class HungConverterClock {
 public:
  static constexpr uint64_t kStepMs = 100;

  explicit HungConverterClock(std::function<bool()> hung)
      : scoped_(&clock_), thread_([this, hung = std::move(hung)] {
          std::unique_lock<std::mutex> lock(mu_);
          while (!stop_) {
            if (hung()) clock_.Advance(kStepMs);
            cv_.wait_for(lock, std::chrono::milliseconds(5));
          }
        }) {}
  ~HungConverterClock() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  lumora::ManualClock clock_;
  lumora::testing::ScopedClock scoped_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;  // guarded by mu_
  std::thread thread_;
};

}  // namespace indexer
