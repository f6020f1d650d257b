// The server's shared state; see server_context.h.
#include "dispatcher/server_context.h"

#include <ctime>
#include <exception>

#include "common/agent_contract.h"
#include "dispatcher/service_fields.h"
#include "platform/coding.h"

namespace {

// The result buffer's size for a new searcher; it grows to what the
// searcher asks for.
constexpr size_t kFirstBufferSize = 4096;

}  // namespace

ServerContext::ServerContext()
    : session_(log_),
      usage_(log_),
      buffer_(kFirstBufferSize),
      tip_random_(static_cast<unsigned>(std::time(nullptr))) {}

ServerContext::~ServerContext() = default;

CConfigInfo& ServerContext::Config() {
  std::call_once(config_once_, [this] { config_ = std::make_unique<CConfigInfo>(log_, session_); });
  return *config_;
}

void ServerContext::SetLocalSearchBackend(LocalSearcher* searcher, AgentFieldLists* fields) {
  std::lock_guard<std::mutex> lock(search_mu_);
  // A new searcher starts from the first size again.
  if (searcher != searcher_) buffer_.assign(kFirstBufferSize, '\0');
  searcher_ = searcher;
  fields_ = fields;
}

void ServerContext::InstallDefaultFieldLists(AgentFieldLists* fields) {
  std::lock_guard<std::mutex> lock(search_mu_);
  if (!fields_) fields_ = fields;
}

void ServerContext::InstallDefaultSearcher(LocalSearcher* searcher) {
  std::lock_guard<std::mutex> lock(search_mu_);
  if (!searcher_) searcher_ = searcher;
}

void ServerContext::InstallIndexSearcher() { InstallDefaultSearcher(&index_searcher_); }

bool ServerContext::InitialiseFieldLists(CAgent& agents) {
  return InitialiseFieldListsWith([this, &agents] { return map_fields_.Initialise(agents); });
}

bool ServerContext::InitialiseFieldListsWith(const std::function<bool()>& initialise) {
  bool ok = false;
  try {
    ok = initialise();
  } catch (const std::exception& e) {
    log_.LogError(__FILE__, __LINE__, e.what());
  }
  // A map that failed to fill is not used: Refresh is refused and local
  // searches say that they cannot run.
  map_fields_ready_ = ok;
  if (!ok) {
    log_.LogError(__FILE__, __LINE__, "AServiceFieldListMap.Initialise( gAgents ) failed");
    RemoveFieldLists(&map_fields_);
    return false;
  }
  InstallDefaultFieldLists(&map_fields_);
  return true;
}

bool ServerContext::RefreshFieldLists(CAgent& agents) {
  if (!map_fields_ready_) return false;
  return map_fields_.Refresh(agents);
}

void ServerContext::RemoveFieldLists(AgentFieldLists* fields) {
  std::lock_guard<std::mutex> lock(search_mu_);
  if (fields_ == fields) fields_ = nullptr;
}

AgentFieldLists* ServerContext::FieldLists() {
  std::lock_guard<std::mutex> lock(search_mu_);
  return fields_;
}

bool ServerContext::SearchReady() {
  std::lock_guard<std::mutex> lock(search_mu_);
  return searcher_ && fields_;
}

bool ServerContext::IndexHoldsObject(const OBJECT_HANDLE* handle) {
  if (!handle) return false;
  LocalSearcher* searcher;
  {
    std::lock_guard<std::mutex> lock(search_mu_);
    searcher = searcher_;
  }
  // The searcher outlives the server; the look-up needs no search lock.
  if (!searcher) return false;
  std::string name;
  lumora::PutFixed32(&name, handle->size);
  name.append(reinterpret_cast<const char*>(handle->data), handle->size);
  return searcher->HasDocument(name.data(), static_cast<uint32_t>(name.size()));
}

std::unique_ptr<AFieldLookup> ServerContext::SearchSpaceFields(int service) {
  AgentFieldLists* lists = FieldLists();
  auto space = Config().FindService(static_cast<uint32_t>(service), false);
  if (!space) return std::make_unique<ANoFields>();
  return std::make_unique<ServiceFields>(space->AgentServices(), lists);
}

std::string ServerContext::HelpPath() const {
  std::lock_guard<std::mutex> lock(help_mu_);
  return help_path_;
}

void ServerContext::SetHelpPath(std::string path) {
  std::lock_guard<std::mutex> lock(help_mu_);
  help_path_ = std::move(path);
}

unsigned ServerContext::PickTip(unsigned count) {
  std::lock_guard<std::mutex> lock(tip_mu_);
  return static_cast<unsigned>(tip_random_() % count);
}

bool ServerContext::NoteRecordedProxy(const CString& proxy) {
  std::lock_guard<std::mutex> lock(proxy_mu_);
  if (proxy == proxy_recorded_) return false;
  proxy_recorded_ = proxy;
  return true;
}
