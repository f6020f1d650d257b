// zb_fake_hub: the toolbar program's side of the page hand-over, for the
// tests. It serves ZentaHubIndexCallback as the toolbar program does (a
// list of pages keyed by URL, each read from its own position, dropped on
// ObjectIndexStatus) and announces pages with IndexZBDocument. A page may
// be told to misbehave.
//
// Commands on stdin, one answer line each on stdout:
//   page URL TEXTFILE TITLE TIME ANNOUNCED MODE LINKS -> "ok"
//       TITLE with '+' for blanks; ANNOUNCED "-" for the text's length;
//       MODE honest | early:N (the text ends after N bytes) | oversize
//       (blocks one byte longer than asked) | die (killed at its second
//       read); LINKS: link URLs to list in the attribute record
//   hand URL   -> "result N" or "exception CODE"
//   stats URL  -> "reads R statuses S,S, listed 0|1"
//   flag       -> "flag N" (the last SetHubLogFlag)
//   quit
// "ready" is printed once the server is up.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/ACDR.h"
#include "common/zb_stubs.h"
#include "common/zb_wire.h"
#include "foundry/ARpcClient.h"
#include "foundry/ARpcServer.h"
#include "platform/coding.h"

namespace {

struct Page {
  std::string url;
  std::vector<uint32_t> key;  // the key record, word-aligned
  std::string text;
  std::string attributes;
  int32_t time = 0;
  int32_t announced = 0;
  std::string mode = "honest";
  uint32_t early = 0;
  uint32_t pos = 0;
  const OBJECT_HANDLE* handle() const { return reinterpret_cast<const OBJECT_HANDLE*>(key.data()); }
};

struct Stats {
  int reads = 0;
  std::string statuses;
};

std::mutex g_mu;
std::vector<Page> g_pages;              // guarded by g_mu; the listed pages
std::map<std::string, Page> g_defined;  // guarded by g_mu
std::map<std::string, Stats> g_stats;   // guarded by g_mu
int32_t g_flag = -1;                    // guarded by g_mu

// Keys are equal when their length words and all their bytes are.
bool SameKey(const OBJECT_HANDLE* a, const OBJECT_HANDLE* b) {
  return a->size == b->size && std::equal(a->data, a->data + a->size, b->data);
}

Page* Listed(const OBJECT_HANDLE* key) {
  for (Page& p : g_pages) {
    if (SameKey(p.handle(), key)) return &p;
  }
  return nullptr;
}

int32_t ReadDocument(const OBJECT_HANDLE* key, uint8_t* block, uint32_t maximum,
                     int32_t* delivered) {
  std::lock_guard<std::mutex> l(g_mu);
  *delivered = 0;
  Page* p = Listed(key);
  if (p == nullptr) return lumora::zb::kTextEnded;
  Stats& stats = g_stats[p->url];
  if (++stats.reads == 2 && p->mode == "die") raise(SIGKILL);
  const uint32_t length =
      p->mode == "early" ? std::min<uint32_t>(p->early, p->text.size()) : p->text.size();
  const uint32_t n = std::min(maximum, length - std::min(p->pos, length));
  std::copy(p->text.begin() + p->pos, p->text.begin() + p->pos + n, block);
  p->pos += n;
  *delivered = static_cast<int32_t>(n);
  return p->pos >= length ? lumora::zb::kTextEnded : lumora::zb::kMoreText;
}

int32_t ObjectIndexStatus(const OBJECT_HANDLE* key, int32_t status) {
  std::lock_guard<std::mutex> l(g_mu);
  for (auto it = g_pages.begin(); it != g_pages.end(); ++it) {
    if (SameKey(it->handle(), key)) {
      g_stats[it->url].statuses += std::to_string(status) + ",";
      g_pages.erase(it);
      break;
    }
  }
  return 0;
}

void SetHubLogFlag(int32_t flag) {
  std::lock_guard<std::mutex> l(g_mu);
  g_flag = flag;
}

const lumora::zb::HubCallbackManager kManager = {ReadDocument, ObjectIndexStatus, SetHubLogFlag};
RpcInterface g_iface;
RpcProcedure g_procedures[lumora::zb::kHubCallbackProcedureCount];

// ReadDocument as a toolbar program that sends more than was asked: the
// honest reply with one byte more in its block.
RPC_STATUS OversizeReadDocument(const RpcCallInfo& call, lumora::RpcReader& in,
                                lumora::RpcWriter& out) {
  lumora::RpcReader peek = in;
  std::string_view array;
  int32_t size = 0;
  uint32_t maximum = 0;
  bool oversize = false;
  if (peek.GetBytes(&array) && peek.GetInt32(&size) && peek.GetUInt32(&maximum) &&
      array.size() >= 4) {
    std::vector<uint32_t> key((array.size() + 3) / 4);
    std::copy(array.begin(), array.end(), reinterpret_cast<char*>(key.data()));
    std::lock_guard<std::mutex> l(g_mu);
    Page* p = Listed(reinterpret_cast<const OBJECT_HANDLE*>(key.data()));
    oversize = p != nullptr && p->mode == "oversize";
  }
  if (!oversize) return lumora::zb::HubCallbackServerIf(&kManager).procedures[0](call, in, out);
  std::lock_guard<std::mutex> l(g_mu);
  out.PutBytes(std::string(maximum + 1, 'x'));
  out.PutInt32(static_cast<int32_t>(maximum + 1));
  out.PutInt32(0);
  return RPC_S_OK;
}

std::string AttributeRecord(const Page& p, const std::string& title, int links) {
  std::string host, domain;
  const size_t scheme = p.url.find("://");
  if (scheme != std::string::npos) {
    const size_t start = scheme + 3;
    host = p.url.substr(start, p.url.find('/', start) - start);
    // The host without its first label when it has three or more.
    const size_t first = host.find('.');
    domain = first != std::string::npos && host.find('.', first + 1) != std::string::npos
                 ? host.substr(first + 1)
                 : host;
  }
  std::string link_list;
  for (int i = 0; i < links; ++i) link_list += p.url + "link" + std::to_string(i) + " ";
  const struct {
    const char* name;
    std::string value;
    int32_t type;
  } entries[] = {{"title", title, 2},    {"subject", title, 2}, {"url", p.url, 1},
                 {"location", p.url, 2}, {"image", "", 1},      {"link", link_list, 1},
                 {"host", host, 1},      {"domain", domain, 1}};
  ACDR record;
  record.writeLong(8);
  for (const auto& e : entries) {
    record << CString(e.name) << CString(e.value.c_str());
    record.writeLong(e.type);
  }
  const auto* bytes = static_cast<const unsigned char*>(record);
  return std::string(reinterpret_cast<const char*>(bytes), record.getUsed());
}

// A page the agent did not take leaves the list, as in the toolbar program.
void Forget(const std::string& url) {
  std::lock_guard<std::mutex> l(g_mu);
  for (auto it = g_pages.begin(); it != g_pages.end(); ++it) {
    if (it->url == url) {
      g_pages.erase(it);
      return;
    }
  }
}

void Say(const std::string& line) { std::cout << line << std::endl; }

}  // namespace

int main() {
  ARpcServer::SetDefaultRetryDelay(0);
  g_iface = lumora::zb::HubCallbackServerIf(&kManager);
  for (uint32_t i = 0; i < lumora::zb::kHubCallbackProcedureCount; ++i)
    g_procedures[i] = g_iface.procedures[i];
  g_procedures[lumora::zb::kReadDocument] = OversizeReadDocument;
  g_iface.procedures = g_procedures;

  const auto* protseq = reinterpret_cast<const unsigned char*>("ncalrpc");
  ARpcServer server(protseq, &g_iface, 0, 0, nullptr, 1, lumora::zb::kMaxCalls, nullptr);
  if (server.start() != 0) {
    std::cerr << "zb_fake_hub: " << server.getStatusString() << "\n";
    return 1;
  }
  RPC_BINDING_HANDLE binding = nullptr;
  ARpcClient client(protseq, &binding, 0, nullptr, nullptr, nullptr, nullptr);
  if (client.start() != 0) return 1;
  Say("ready");

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, url;
    in >> command;
    if (command == "quit") break;
    if (command == "page") {
      Page p;
      std::string file, title, announced, mode;
      int links = 0;
      in >> p.url >> file >> title >> p.time >> announced >> mode >> links;
      std::ifstream text(file, std::ios::binary);
      p.text.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
      for (char& c : title) c = c == '+' ? ' ' : c;
      p.announced = announced == "-" ? static_cast<int32_t>(p.text.size()) : std::stoi(announced);
      p.mode = mode.substr(0, mode.find(':'));
      if (p.mode == "early") p.early = static_cast<uint32_t>(std::stoul(mode.substr(6)));
      const uint32_t n = static_cast<uint32_t>(p.url.size() + 1);
      p.key.assign((n + 4 + 3) / 4, 0);
      p.key[0] = n;
      std::copy(p.url.c_str(), p.url.c_str() + n, reinterpret_cast<char*>(p.key.data()) + 4);
      p.attributes = AttributeRecord(p, title, links);
      std::lock_guard<std::mutex> l(g_mu);
      g_defined[p.url] = p;
      Say("ok");
    } else if (command == "hand") {
      in >> url;
      Page p;
      {
        std::lock_guard<std::mutex> l(g_mu);
        p = g_defined[url];
        // Listed before the announcement, as the toolbar program does.
        g_pages.push_back(p);
      }
      try {
        const int32_t rc = lumora::zb::IndexZBDocument(
            binding, p.handle(), reinterpret_cast<const uint8_t*>(p.attributes.data()),
            static_cast<int32_t>(p.attributes.size()), p.time, p.announced);
        if (rc != 0) Forget(url);
        Say("result " + std::to_string(rc));
      } catch (const RpcException& e) {
        Forget(url);
        Say("exception " + std::to_string(e.code()));
      }
    } else if (command == "stats") {
      in >> url;
      std::lock_guard<std::mutex> l(g_mu);
      const Stats& s = g_stats[url];
      bool listed = false;
      for (const Page& p : g_pages) listed = listed || p.url == url;
      Say("reads " + std::to_string(s.reads) + " statuses " + s.statuses + " listed " +
          (listed ? "1" : "0"));
    } else if (command == "flag") {
      std::lock_guard<std::mutex> l(g_mu);
      Say("flag " + std::to_string(g_flag));
    } else {
      Say("unknown");
    }
  }
  return 0;
}
