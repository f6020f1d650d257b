// Set-up shared by the dispatcher's fuzz targets: a private per-user root
// (made once per process with mkdtemp, removed at exit) holding the
// settings, an install folder and a search tree with a local and a web
// search space. The targets never touch the user's own root.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "applib/AFolderTree.h"
#include "applib/ASearchService.h"
#include "common/reg_helpers.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/server_context.h"
#include "platform/testing/fuzz_root.h"

namespace dispatcher_fuzz {

// The library's one server state, as its entry points reach it.
inline ServerContext& Server() { return DispatcherApp().Server(); }

struct Spaces {
  uint32_t local = 0;  // agent services 1 and 2
  uint32_t web = 0;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// REQUIRES: called once, from LLVMFuzzerInitialize. An empty template
// leaves the install folder without one.
inline Spaces SetUpDispatcher(const std::string& template_bytes) {
  const std::string root = lumora::testing::UseFuzzRoot("disp");

  const std::string app = root + "/app", data = root + "/data";
  std::filesystem::create_directories(app);
  std::filesystem::create_directories(data + "/other");
  if (!template_bytes.empty())
    std::ofstream(app + "/Template.htm", std::ios::binary) << template_bytes;
  SetRegValue(kProductRoot, "AppPath", CString(app.c_str()));
  SetRegValue(kProductRoot, "BasePath", CString(data.c_str()));
  SetRegValue(kProductRoot, "Language", CString("EN"));
  SetRegValue(kDispatcherKey, "ExpandQueries", 0u);
  Server().Config().Load();
  return Server().Config().WithTree([](AFolderTree& tree) {
    tree.Flush(1);
    auto* local = new ASearchService("Documents", 1001);
    local->AgentServices().BSET(1);
    local->AgentServices().BSET(2);
    auto* web = new ASearchService("Web", 1002);
    web->Type(kServiceWeb);
    tree.Add(local, 0);
    tree.Add(web, 0);
    tree.AutoActivate();
    return Spaces{local->LINKIndex(), web->LINKIndex()};
  });
}

}  // namespace dispatcher_fuzz
