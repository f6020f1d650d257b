// The server's shared state; see server_context.h.
#include "dispatcher/server_context.h"

#include "common/agent_contract.h"
#include "dispatcher/service_fields.h"
#include "platform/coding.h"

namespace {

// The result buffer's size for a new searcher; it grows to what the
// searcher asks for.
constexpr size_t kFirstBufferSize = 4096;

}  // namespace

ServerContext::ServerContext() : session_(log_), usage_(log_), buffer_(kFirstBufferSize) {}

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
