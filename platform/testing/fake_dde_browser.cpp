#include "platform/testing/fake_dde_browser.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/text_case.h"

namespace lumora::testing {
namespace {

// The live fakes by service name, and the conversations they accepted.
std::mutex g_mu;
std::map<std::string, FakeDdeBrowser*> g_fakes;
std::map<HCONV, FakeDdeBrowser*> g_convs;

std::string Text(DWORD inst, HSZ hsz) {
  char buf[70000];
  DdeQueryString(inst, hsz, buf, sizeof(buf), CP_WINANSI);
  return buf;
}

// Splits an argument text at the commas outside quotes.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && quoted && i + 1 < text.size()) {
      out.back() += text.substr(i, 2);
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      out.back() += c;
    } else if (c == ',' && !quoted) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

std::string Unquote(const std::string& arg) {
  if (arg.size() < 2 || arg.front() != '"') return arg;
  std::string out;
  for (size_t i = 1; i + 1 < arg.size(); ++i) {
    if (arg[i] == '\\' && arg[i + 1] == '"') ++i;
    out += arg[i];
  }
  return out;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

}  // namespace

const char* FakeDdeBrowser::ServiceName(FakeBrowserKind kind) {
  switch (kind) {
    case FakeBrowserKind::kNavigator:
      return "NETSCAPE";
    case FakeBrowserKind::kExplorer:
      return "iexplore";
    default:
      return "";
  }
}

FakeDdeBrowser::FakeDdeBrowser(FakeBrowserKind kind) : kind_(kind) {
  if (DdeInitialize(&inst_, &FakeDdeBrowser::Callback, 0, 0) != DMLERR_NO_ERROR) return;
  name_ = DdeCreateStringHandle(inst_, ServiceName(kind), CP_WINANSI);
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_fakes[lumora::AsciiLower(ServiceName(kind))] = this;
  }
  ok_ = DdeNameService(inst_, name_, nullptr, DNS_REGISTER) != nullptr;
}

FakeDdeBrowser::~FakeDdeBrowser() {
  if (inst_ != 0) DdeUninitialize(inst_);
  DdeFreeStringHandle(inst_, name_);
  std::lock_guard<std::mutex> lock(g_mu);
  g_fakes.erase(lumora::AsciiLower(ServiceName(kind_)));
  for (auto it = g_convs.begin(); it != g_convs.end();) {
    it = it->second == this ? g_convs.erase(it) : std::next(it);
  }
}

void FakeDdeBrowser::AddWindow(uint32_t id, const std::string& url, const std::string& title) {
  windows_.push_back({id, url, title});
}

int FakeDdeBrowser::ShowPage(uint32_t id, const std::string& url, const std::string& mime_type) {
  for (auto& w : windows_) {
    if (w.id == id) w.url = url;
  }
  int acked = 0;
  HSZ topic = DdeCreateStringHandle(inst_, "WWW_URLEcho", CP_WINANSI);
  const std::string text = Quote(url) + "," + Quote(mime_type) + "," + std::to_string(id) + ",";
  HSZ item = DdeCreateStringHandle(inst_, text.c_str(), CP_WINANSI);
  for (const std::string& name : std::vector<std::string>(echo_names_)) {
    HSZ service = DdeCreateStringHandle(inst_, name.c_str(), CP_WINANSI);
    HCONV conv = DdeConnect(inst_, service, topic, nullptr);
    if (conv != nullptr) {
      if (DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_POKE, 5000, nullptr)) ++acked;
      DdeDisconnect(conv);
    }
    DdeFreeStringHandle(inst_, service);
  }
  DdeFreeStringHandle(inst_, item);
  DdeFreeStringHandle(inst_, topic);
  return acked;
}

HDDEDATA FakeDdeBrowser::Callback(UINT type, UINT, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA,
                                  uintptr_t, uintptr_t) {
  FakeDdeBrowser* fake = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (type == XTYP_CONNECT || type == XTYP_CONNECT_CONFIRM) {
      char name[256];
      DdeQueryString(0, hsz2, name, sizeof(name), CP_WINANSI);
      auto it = g_fakes.find(lumora::AsciiLower(name));
      if (it != g_fakes.end()) fake = it->second;
      if (fake != nullptr && type == XTYP_CONNECT_CONFIRM) g_convs[conv] = fake;
    } else {
      auto it = g_convs.find(conv);
      if (it != g_convs.end()) fake = it->second;
      if (type == XTYP_DISCONNECT && it != g_convs.end()) g_convs.erase(it);
    }
  }
  if (fake == nullptr) return nullptr;
  if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(1);
  if (type != XTYP_POKE && type != XTYP_REQUEST) return nullptr;
  return fake->Answer(type, Text(fake->inst_, hsz1), Text(fake->inst_, hsz2));
}

HDDEDATA FakeDdeBrowser::Answer(UINT type, const std::string& topic, const std::string& item) {
  const FakeBrowserCall call{topic, type, item};
  calls_.push_back(call);
  if (on_call) on_call(call);
  const auto args = Split(item);
  std::string reply;
  if (topic == "WWW_ListWindows") {
    if (!list_reply_.empty()) {
      reply = list_reply_;
    } else {
      for (const auto& w : windows_) reply += Le32(w.id);
      reply += Le32(0);
    }
  } else if (topic == "WWW_GetWindowInfo") {
    const uint32_t id = static_cast<uint32_t>(std::strtoul(args[0].c_str(), nullptr, 0));
    if (!info_reply_.empty()) {
      reply = info_reply_;
    } else {
      for (const auto& w : windows_) {
        if (w.id == id || (id == 0xFFFFFFFF && &w == &windows_.back())) {
          reply = Quote(w.url) + "," + Quote(w.title) + std::string(1, '\0');
        }
      }
    }
  } else if (topic == "WWW_OpenURL") {
    const std::string url = Unquote(args[0]);
    uint32_t id =
        args.size() > 2 ? static_cast<uint32_t>(std::strtoul(args[2].c_str(), nullptr, 0)) : 0;
    if (id == 0 || id == 0xFFFFFFFF) id = windows_.empty() ? 1 : windows_.back().id;
    if (windows_.empty()) windows_.push_back({id, "", ""});
    ShowPage(id, url, "text/html");
    reply = Le32(id);
  } else if (topic == "WWW_RegisterURLEcho" || topic == "WWW_UnRegisterURLEcho") {
    const std::string name = Unquote(args[0]);
    echo_names_.erase(std::remove(echo_names_.begin(), echo_names_.end(), name), echo_names_.end());
    if (topic == "WWW_RegisterURLEcho") echo_names_.push_back(name);
    if (type == XTYP_POKE) return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
    reply = Le32(1);
  } else {
    return nullptr;
  }
  if (type == XTYP_POKE) return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
  return DdeCreateDataHandle(inst_, reply.data(), static_cast<DWORD>(reply.size()), 0, nullptr,
                             CF_TEXT, 0);
}

}  // namespace lumora::testing
