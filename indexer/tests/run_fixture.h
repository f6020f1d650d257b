// Test support for the runs: an owner window on the test thread that
// records what the runs send it, an agent table of scripted records, and
// look-ups in the index the runs wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/CAgent.h"
#include "index/idx_api.h"
#include "indexer/CIndex.h"
#include "indexer/doc_data.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace indexer::testing {

// Agent records given by the test; roots by agent type.
class FakeAgents : public RunAgents {
 public:
  CAgentRecord& Add(uint32_t type, AGENT_VECTORS* vectors, int safe_mode = 1,
                    std::vector<CString> roots = {"r1"}) {
    CAgentRecord r;
    r.type = type;
    r.enabled = 1;
    r.vectors = vectors;
    r.safeMode = safe_mode;
    r.idText = AgentIdText(type).c_str();
    r.displayName = "fake";
    records_.push_back(r);
    roots_[type] = std::move(roots);
    return records_.back();
  }
  uint32_t Count() override { return static_cast<uint32_t>(records_.size()); }
  CAgentRecord& Record(uint32_t index) override { return records_[index]; }
  bool FindEnabled(uint32_t type, uint32_t* index) override {
    for (uint32_t i = 0; i < records_.size(); ++i) {
      if (records_[i].type == type && records_[i].enabled == 1) {
        *index = i;
        return true;
      }
    }
    return false;
  }
  std::vector<CString> Roots(uint32_t type) override { return roots_[type]; }

  std::vector<CAgentRecord> records_;
  std::map<uint32_t, std::vector<CString>> roots_;
};

// The runs' stop request, as an agent of a test sees it.
struct StopSeen : CIndex {
  using CIndex::StopRequested;
};

// An agent's find calls once it has nothing more to give.
inline int32_t NoNext(HANDLE, OBJECT_HANDLE*, uint32_t*) { return ERROR_NO_MORE_FILES; }
inline int32_t NoClose(HANDLE) { return 0; }

// The main dialog's stand-in: a window of the test thread.
class Owner {
 public:
  Owner() {
    hwnd_ = lumora::CreateWindowWithHandler("TestOwner", "", 0, 0, 0,
                                            [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                              messages.push_back({m, w, l});
                                              return 0;
                                            });
  }
  ~Owner() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }

  // Dispatches the test thread's messages until the run's end message.
  bool WaitEnd(const CIndex& run, int seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      for (const Msg& m : messages) {
        if (m.message == kBrindoIndexEnded && m.wparam == run.id()) {
          EXPECT_EQ(m.lparam, kIndexEndedCheck);
          return true;
        }
      }
      lumora::WaitForQueueInput(50);
    }
    return false;
  }
  int Count(UINT message) const {
    int n = 0;
    for (const Msg& m : messages) n += m.message == message;
    return n;
  }

  struct Msg {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
  };
  std::vector<Msg> messages;

 private:
  HWND hwnd_ = 0;
};

inline std::string IndexFolder() { return lumora::testing::TestRoot() + "/index"; }

// Names (handle data, up to the first NUL) of the stored documents.
inline std::vector<std::string> StoredNames(const std::string& folder = IndexFolder()) {
  std::vector<std::string> names;
  IdxHandle h = nullptr;
  if (IdxOpen(kIdxOpenExisting, folder.c_str(), &h) != IDX_OK) return names;
  IdxFindHandle find = nullptr;
  uint32_t total = 0;
  if (IdxFindFirstDoc(h, "*", &find, &total) == IDX_OK) {
    std::vector<char> name(4096), data(4096);
    for (uint32_t i = 0; i < total; ++i) {
      int32_t time = 0;
      uint32_t nl = 0, dl = 0;
      if (IdxFindNextDoc(find, &time, name.data(), 4096, &nl, data.data(), 4096, &dl) != IDX_OK) {
        break;
      }
      names.emplace_back(name.data() + 4);
    }
    IdxFindCloseDoc(find);
  }
  IdxClose(h, nullptr);
  std::sort(names.begin(), names.end());
  return names;
}

// Matching documents of a query; -1 when the search fails.
inline int32_t Matches(const std::string& query, const std::string& folder = IndexFolder()) {
  int32_t matches = 0, results = 0, terms = 0;
  IdxSearchHandle search = nullptr;
  const IDXSTATUS rc =
      IdxStartSearch(folder.c_str(), query.c_str(), "", &matches, &results, &terms, &search);
  if (search != nullptr) IdxEndSearch(search);
  if (rc == IDX_E_NO_DATASET) return 0;
  return rc == IDX_OK ? matches : -1;
}

// An OBJECT_HANDLE of the text with its NUL.
inline std::vector<uint32_t> TextHandle(const std::string& text) {
  std::vector<uint32_t> words(2 + text.size() / 4 + 1, 0);
  auto* h = reinterpret_cast<OBJECT_HANDLE*>(words.data());
  h->size = static_cast<uint32_t>(text.size() + 1);
  std::memcpy(h->data, text.c_str(), text.size() + 1);
  return words;
}

}  // namespace indexer::testing
