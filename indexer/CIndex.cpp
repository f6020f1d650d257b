// The run state shared by every run of the process, the run threads, and
// the agents' callback indexObject with its table of pending handles.
#include "indexer/CIndex.h"

#include <map>
#include <new>

#include "common/ACDR.h"
#include "common/CAgent.h"
#include "common/TIVLog.h"
#include "common/reg_helpers.h"
#include "index/AIdxException.h"
#include "index/idx_api.h"
#include "indexer/converter_client.h"
#include "indexer/disk_full.h"
#include "indexer/idx_document_index.h"
#include "indexer/object_indexer.h"
#include "platform/windows/message.h"

namespace {

// Handles longer than this do not fit the converter's block.
constexpr uint32_t kMaxHandleBytes = 65516;
constexpr uint32_t kInitialHandleCapacity = 512;

class CAgentTable : public RunAgents {
 public:
  explicit CAgentTable(CAgent* agents) : agents_(agents) {}
  uint32_t Count() override { return agents_->GetCountTotal(); }
  CAgentRecord& Record(uint32_t index) override { return (*agents_)[index]; }
  bool FindEnabled(uint32_t type, uint32_t* index) override {
    return agents_->GetIndexEnabled(type, index) == 1;
  }
  std::vector<CString> Roots(uint32_t type) override { return EnumRoots(type); }

 private:
  CAgent* agents_;
};

struct RunState {
  std::mutex run_mu;        // the run lock
  std::mutex converter_mu;  // the converter lock
  // Single-object runs waiting for the converter lock; a crawl that keeps
  // the lock from one object to the next lets them in first.
  std::atomic<uint32_t> converter_waiting{0};
  std::mutex agents_mu;  // the agent-table lock

  // Guarded by run_mu.
  IdxHandle index = nullptr;
  uint32_t threads = 0;
  uint32_t index_size = 0;
  std::optional<uint32_t> index_documents;
  uint32_t next_id = 0;
  std::map<uint32_t, CIndex*> live;

  std::atomic<bool> stop{false};  // written under run_mu
  indexer::RunProgress progress;  // title, documents, words

  // Set up by the program before runs exist.
  RunAgents* agents = nullptr;
  std::unique_ptr<CAgentTable> agent_table;
  indexer::ConverterClient* converter = nullptr;
  WORDENUM_VECTORS words = EnglishWordProcs();
  std::string blank = indexer::kBlank;
  std::atomic<HWND> callback_window{0};
  std::atomic<bool> log{false};
  std::mutex fatal_mu;
  CIndex::FatalHandler fatal;  // guarded by fatal_mu

  std::mutex pending_mu;
  std::map<uint32_t, std::vector<uint8_t>> pending;  // guarded by pending_mu
  uint32_t next_token = 0;                           // guarded by pending_mu
};

RunState& State() {
  static RunState* state = new RunState;
  return *state;
}

void Fatal(const std::string& text, bool disk_full) {
  CIndex::FatalHandler handler;
  {
    std::lock_guard<std::mutex> lock(State().fatal_mu);
    handler = State().fatal;
  }
  TIVLog(0, __FILE__, __LINE__, "Run ended by an index fault: %s", text.c_str());
  if (handler) handler(text, disk_full);
}

BrindoIFVectors g_callbacks = {&CIndex::indexObject};

}  // namespace

CIndex::CIndex(HWND owner, const CString& folder)
    : owner_(owner), folder_(folder), held_(std::make_unique<indexer::HeldDocument>()) {
  RunState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.run_mu);
    id_ = ++s.next_id;
    if (id_ == 0) id_ = ++s.next_id;
    s.live[id_] = this;
    s.stop = false;
  }
  handle_capacity_ = kInitialHandleCapacity;
  handle_buf_.assign(1 + handle_capacity_ / 4, 0);
  handle()->size = 0;
}

CIndex::~CIndex() {
  Join();
  RunState& s = State();
  std::lock_guard<std::mutex> lock(s.run_mu);
  s.live.erase(id_);
  if (s.threads == 0) {
    std::lock_guard<std::mutex> plock(s.progress.mu);
    s.progress.title.clear();
    s.progress.documents = 0;
    s.progress.words = 0;
    s.progress.checked = 0;
    s.index_size = 0;
    s.index_documents.reset();
  }
}

void CIndex::Join() {
  std::lock_guard<std::mutex> lock(join_mu_);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CIndex::StartThread() {
  thread_ = std::thread([this] { ThreadBody(); });
}

void CIndex::ThreadBody() {
  try {
    Run();
  } catch (AIdxException* e) {
    Fatal(indexer::FaultText(*e, indexer::IndexFolderOrDefault(folder_.str())),
          indexer::IsDiskFullFault(*e));
  } catch (const std::bad_alloc&) {
    Fatal("out of memory", false);
  } catch (const ACDR& rec) {
    TIVLog(0, __FILE__, __LINE__, "Caught exception reading attribute list: 0x%x", rec.flags());
  } catch (...) {
    TIVLog(0, __FILE__, __LINE__, "Caught unknown exception");
  }
  // A run ended by a fault still gives back its share of the run state.
  {
    RunState& s = State();
    bool entered;
    {
      std::lock_guard<std::mutex> lock(s.run_mu);
      entered = entered_;
    }
    if (entered) {
      try {
        LeaveRun();
      } catch (...) {
        TIVLog(0, __FILE__, __LINE__, "Caught exception closing the index");
      }
    }
  }
  finished_ = true;
  PostMessage(owner_, kBrindoIndexEnded, id_, kIndexEndedCheck);
}

void CIndex::EnterRun() {
  RunState& s = State();
  std::lock_guard<std::mutex> lock(s.run_mu);
  ++s.threads;
  entered_ = true;
}

void CIndex::LeaveRun() {
  RunState& s = State();
  std::lock_guard<std::mutex> lock(s.run_mu);
  if (!entered_) return;
  entered_ = false;
  if (--s.threads != 0) return;
  if (s.index != nullptr) {
    uint32_t size = 0;
    IdxHandle h = s.index;
    s.index = nullptr;
    if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Calling IdxClose");
    IdxClose(h, &size);
    s.index_size = size;
    s.index_documents = CountDocuments(folder_.str());
  }
  if (s.converter != nullptr) s.converter->StopQuill();
}

std::optional<uint32_t> CIndex::CountDocuments(const std::string& dir) {
  IdxHandle h = nullptr;
  if (IdxOpen(kIdxOpenExisting, dir.empty() ? nullptr : dir.c_str(), &h) != IDX_OK) {
    return std::nullopt;
  }
  IdxFindHandle find = nullptr;
  uint32_t total = 0;
  const bool counted = IdxFindFirstDoc(h, "*", &find, &total) == IDX_OK;
  if (counted) IdxFindCloseDoc(find);
  IdxClose(h, nullptr);
  if (!counted) return std::nullopt;
  return total;
}

void CIndex::OpenSharedIndex(bool create) {
  RunState& s = State();
  std::lock_guard<std::mutex> lock(s.run_mu);
  if (s.index != nullptr) {
    if (!create) {
      if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Index already open.");
      return;
    }
    // A rebuild is never turned into an update of the open index.
    uint32_t size = 0;
    IdxClose(s.index, &size);
    s.index = nullptr;
  }
  if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Calling IdxOpen");
  IdxHandle h = nullptr;
  const IDXSTATUS rc = IdxOpen(create ? kIdxOpenCreate : kIdxOpenOrCreate,
                               folder_.IsEmpty() ? nullptr : folder_.str().c_str(), &h);
  if (rc == IDX_OK) {
    s.index = h;
  } else {
    TIVLog(0, __FILE__, __LINE__, "IdxOpen failed: 0x%x", rc);
  }
}

bool CIndex::StopRequested() { return State().stop.load(); }

void CIndex::SetTitle(const std::string& title) {
  RunState& s = State();
  std::lock_guard<std::mutex> lock(s.progress.mu);
  s.progress.title = title;
}

void CIndex::CountDocument() {
  std::lock_guard<std::mutex> lock(State().progress.mu);
  ++State().progress.documents;
}

void CIndex::CountChecked() {
  std::lock_guard<std::mutex> lock(State().progress.mu);
  ++State().progress.checked;
}

void CIndex::AddWords(uint32_t n) {
  std::lock_guard<std::mutex> lock(State().progress.mu);
  State().progress.words += n;
}

uint32_t CIndex::DocumentsBegun() {
  std::lock_guard<std::mutex> lock(State().progress.mu);
  return State().progress.documents;
}

const WORDENUM_VECTORS& CIndex::Words() { return State().words; }
const std::string& CIndex::Blank() { return State().blank; }

void CIndex::SetIndexSize(uint32_t size) {
  std::lock_guard<std::mutex> lock(State().run_mu);
  State().index_size = size;
}

void CIndex::GrowHandle(uint32_t n) {
  const uint32_t capacity = handle_capacity_ + n;
  std::vector<uint32_t> grown(1 + (capacity + 3) / 4, 0);
  std::copy(handle_buf_.begin(), handle_buf_.end(), grown.begin());
  handle_buf_.swap(grown);
  handle_capacity_ = capacity;
  handle()->size = capacity;
}

void CIndex::SetHandleBytes(const uint8_t* bytes, uint32_t length) {
  const uint32_t data = length >= 4 ? length - 4 : 0;
  if (data > handle_capacity_) GrowHandle(data - handle_capacity_);
  handle()->size = data;
  std::copy(bytes + 4, bytes + 4 + data, handle()->data);
}

// --- Set-up ------------------------------------------------------------------

void CIndex::SetAgents(CAgent* agents) {
  RunState& s = State();
  if (agents == nullptr) {
    s.agents = nullptr;
    s.agent_table.reset();
    return;
  }
  s.agent_table = std::make_unique<CAgentTable>(agents);
  s.agents = s.agent_table.get();
}

void CIndex::SetAgentTable(RunAgents* agents) {
  State().agent_table.reset();
  State().agents = agents;
}

void CIndex::SetConverter(indexer::ConverterClient* converter) { State().converter = converter; }
void CIndex::SetWordVectors(const WORDENUM_VECTORS& words) { State().words = words; }
void CIndex::SetBlank(const std::string& blank) { State().blank = blank; }
void CIndex::SetCallbackWindow(HWND window) { State().callback_window = window; }
void CIndex::SetIndexLog(bool on) { State().log = on; }
bool CIndex::IndexLog() { return State().log.load(); }

void CIndex::SetFatalHandler(FatalHandler handler) {
  std::lock_guard<std::mutex> lock(State().fatal_mu);
  State().fatal = std::move(handler);
}

RunAgents* CIndex::Agents() { return State().agents; }
indexer::ConverterClient* CIndex::Converter() { return State().converter; }
std::mutex& CIndex::ConverterLock() { return State().converter_mu; }

std::unique_lock<std::mutex> CIndex::TakeConverterLock() {
  RunState& s = State();
  ++s.converter_waiting;
  std::unique_lock<std::mutex> lock(s.converter_mu);
  --s.converter_waiting;
  return lock;
}

bool CIndex::ConverterWanted() { return State().converter_waiting.load() != 0; }
std::mutex& CIndex::AgentsLock() { return State().agents_mu; }

IdxIndex* CIndex::SharedIndex() {
  std::lock_guard<std::mutex> lock(State().run_mu);
  return State().index;
}

// --- Callback ------------------------------------------------------------------

uint32_t CIndex::indexObject(uint32_t agentType, OBJECT_HANDLE* handle) {
  RunState& s = State();
  if (IndexLog()) {
    TIVLog(0, __FILE__, __LINE__, "indexObject called. dwId: %d\tpObjectHandle: 0x%x\n",
           static_cast<int>(agentType), static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)));
  }
  if (handle == nullptr || handle->size > kMaxHandleBytes) return 0;
  std::vector<uint8_t> bytes(4 + handle->size);
  bytes[0] = static_cast<uint8_t>(handle->size);
  bytes[1] = static_cast<uint8_t>(handle->size >> 8);
  bytes[2] = static_cast<uint8_t>(handle->size >> 16);
  bytes[3] = static_cast<uint8_t>(handle->size >> 24);
  std::copy(handle->data, handle->data + handle->size, bytes.begin() + 4);
  uint32_t token;
  {
    std::lock_guard<std::mutex> lock(s.pending_mu);
    // Tokens stay positive as LPARAMs.
    do {
      s.next_token = (s.next_token + 1) & 0x7FFFFFFF;
    } while (s.next_token == 0 || s.pending.count(s.next_token) != 0);
    token = s.next_token;
    s.pending[token] = std::move(bytes);
  }
  if (!PostMessage(s.callback_window.load(), kBrindoActiveIndex, agentType,
                   static_cast<LPARAM>(token))) {
    std::lock_guard<std::mutex> lock(s.pending_mu);
    s.pending.erase(token);
  }
  return 0;
}

BrindoIFVectors* CIndex::Callbacks() { return &g_callbacks; }

std::vector<uint8_t> CIndex::TakeObjectHandle(uint32_t token) {
  RunState& s = State();
  std::lock_guard<std::mutex> lock(s.pending_mu);
  auto it = s.pending.find(token);
  if (it == s.pending.end()) return {};
  std::vector<uint8_t> bytes = std::move(it->second);
  s.pending.erase(it);
  return bytes;
}

// --- Control -----------------------------------------------------------------

void CIndex::IndexStopReq(CIndex* run) {
  RunState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.run_mu);
    if (s.threads == 0 || run == nullptr) return;
    // By address: a run already destroyed is not dereferenced.
    bool live = false;
    for (const auto& [id, r] : s.live) live = live || r == run;
    if (!live) return;
    if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "IndexStopReq - tell thread to stop \n");
    s.stop = true;
  }
  if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "IndexStopReq - waiting for thread to stop");
  run->Join();
  if (IndexLog()) {
    TIVLog(0, __FILE__, __LINE__, "IndexStopReq - finished waiting for thread to stop");
  }
  std::lock_guard<std::mutex> lock(s.run_mu);
  if (s.threads == 0) s.stop = false;
  if (IndexLog()) {
    TIVLog(0, __FILE__, __LINE__, "IndexStopReq - m_dwNumIndexingThreads: %d",
           static_cast<int>(s.threads));
  }
}

CIndex* CIndex::FromId(uint32_t id) {
  RunState& s = State();
  std::lock_guard<std::mutex> lock(s.run_mu);
  auto it = s.live.find(id);
  return it == s.live.end() ? nullptr : it->second;
}

CIndex::Progress CIndex::ReadProgress() {
  RunState& s = State();
  Progress p;
  std::lock_guard<std::mutex> lock(s.run_mu);
  {
    std::lock_guard<std::mutex> plock(s.progress.mu);
    p.title = s.progress.title;
    p.documents = s.progress.documents;
    p.words = s.progress.words;
    p.checked = s.progress.checked;
  }
  p.index_size = s.index_size;
  p.index_documents = s.index_documents;
  return p;
}

uint32_t CIndex::RunningThreads() {
  std::lock_guard<std::mutex> lock(State().run_mu);
  return State().threads;
}

// --- The converter path ------------------------------------------------------------

void CIndex::EndHeldDocument() {
  if (!held_->held) return;
  IdxHandle index = SharedIndex();
  if (index == nullptr) {
    *held_ = indexer::HeldDocument{};
    return;
  }
  indexer::IdxDocumentIndex doc_index(index);
  indexer::EndHeldDocument(&doc_index, &State().progress, held_.get());
}

CIndex::ObjectOutcome CIndex::IndexThroughConverter(bool crawl, bool hold_end) {
  RunState& s = State();
  ObjectOutcome out;
  IdxHandle index = SharedIndex();
  if (s.converter == nullptr || index == nullptr) {
    EndHeldDocument();
    return out;
  }
  indexer::ObjectJob job;
  job.agent_type = agent_type_;
  job.handle = handle();
  job.crawl = crawl;
  job.stop = &s.stop;
  job.words = s.words;
  job.blank = s.blank;
  job.log = IndexLog();
  job.begin_after_first_block = true;
  if (hold_end) job.hold = held_.get();
  uint32_t before;
  {
    std::lock_guard<std::mutex> lock(s.progress.mu);
    before = s.progress.documents;
  }
  indexer::IdxDocumentIndex doc_index(index);
  const indexer::ObjectResult r =
      indexer::IndexObjectThroughConverter(job, s.converter, &doc_index, &s.progress);
  out.report = r.report;
  out.text_bytes = r.text_bytes;
  out.converter_died = r.converter_died;
  out.unreadable = r.unreadable;
  out.no_attributes = r.no_attributes;
  out.refused = r.refused;
  {
    std::lock_guard<std::mutex> lock(s.progress.mu);
    out.begun = s.progress.documents != before;
  }
  if (r.converter_died) {
    TIVLog(0, __FILE__, __LINE__, "Document failed: the converter did not answer");
  }
  return out;
}
