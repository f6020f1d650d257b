// Test support: the real converter with the folder agent of
// converters/quill/tests/folder_agent.cpp serving the files of a folder;
// files named "hang*" hang on opening and "crash*" abort.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "indexer/converter_client.h"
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
    const CString key = CString(kAgentsKey) + "\\Folder";
    SetRegValue(key, "DLL", CString("TIV_QUILLTESTAGENT.so"));
    SetRegValue(key, "Type", kFolderAgent);
    SetRegValue(key, "Enable", 1u);
    SetRegValue(key, "SafeMode", 1u);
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

}  // namespace indexer
