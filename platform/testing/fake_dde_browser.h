// A browser's remote-control side for tests: it registers the browser's
// DDE service name on the bus ("NETSCAPE", "iexplore", or the empty name of
// the test kind), keeps windows (id, URL, title), answers WWW_ListWindows,
// WWW_GetWindowInfo and WWW_OpenURL, keeps the names registered for URL
// echoes (by poke or request, as each browser takes them) and pokes
// WWW_URLEcho to each of them whenever it shows a page.
//
// Its argument texts are read and written here on their own, not with the
// program's codec, so that tests compare two readings of the format. Its
// callbacks run on the thread that made it, inside that thread's messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/windows/dde.h"

namespace lumora::testing {

enum class FakeBrowserKind { kNavigator, kExplorer, kTest };

struct FakeBrowserWindow {
  uint32_t id;
  std::string url;
  std::string title;
};

// One transaction the fake answered.
struct FakeBrowserCall {
  std::string topic;
  UINT type;
  std::string item;
};

class FakeDdeBrowser {
 public:
  explicit FakeDdeBrowser(FakeBrowserKind kind);
  ~FakeDdeBrowser();
  FakeDdeBrowser(const FakeDdeBrowser&) = delete;
  FakeDdeBrowser& operator=(const FakeDdeBrowser&) = delete;

  // True when its service name is registered.
  bool ok() const { return ok_; }
  static const char* ServiceName(FakeBrowserKind kind);

  void AddWindow(uint32_t id, const std::string& url, const std::string& title);
  // Shows `url` in window `id` and echoes it to every registered name; the
  // number of echoes acknowledged.
  int ShowPage(uint32_t id, const std::string& url, const std::string& mime_type);

  const std::vector<std::string>& echo_names() const { return echo_names_; }
  const std::vector<FakeBrowserCall>& calls() const { return calls_; }
  // Replaces the reply to WWW_GetWindowInfo by these raw bytes.
  void set_info_reply(std::string bytes) { info_reply_ = std::move(bytes); }
  // Replaces the reply to WWW_ListWindows by these raw bytes.
  void set_list_reply(std::string bytes) { list_reply_ = std::move(bytes); }
  // Runs inside every transaction the fake answers, before it answers.
  std::function<void(const FakeBrowserCall&)> on_call;

 private:
  static HDDEDATA Callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                           uintptr_t, uintptr_t);
  HDDEDATA Answer(UINT type, const std::string& topic, const std::string& item);

  FakeBrowserKind kind_;
  DWORD inst_ = 0;
  HSZ name_ = nullptr;
  bool ok_ = false;
  std::vector<FakeBrowserWindow> windows_;
  std::vector<std::string> echo_names_;
  std::vector<FakeBrowserCall> calls_;
  std::string info_reply_;
  std::string list_reply_;
};

}  // namespace lumora::testing
