// The single-object run: one object that an agent named through
// indexObject, read through the converter (agents in safe mode) or
// directly through the agent's read slots, and reported back to the agent
// in every case (slot 11: 0 indexed, 1 already in the index, 2 failed).
//
// A document is begun in the index only after its attributes and first
// text block were read, so a failed read keeps the stored copy. The run
// commits what it added: a handle closed without a commit drops it.
#include <string>
#include <vector>

#include "common/CAgent.h"
#include "common/TIVLog.h"
#include "index/idx_api.h"
#include "indexer/CIndex.h"
#include "indexer/doc_data.h"
#include "indexer/idx_document_index.h"
#include "indexer/object_indexer.h"

namespace {

constexpr uint32_t kReadBlock = 4096;
// An agent asking for more than this for one attribute record is refused.
constexpr uint32_t kMaxAttributeRecord = 16u << 20;

}  // namespace

CActiveIndex::CActiveIndex(uint32_t agent_type, const OBJECT_HANDLE* handle, HWND owner,
                           const CString& folder)
    : CIndex(owner, folder) {
  agent_type_ = agent_type;
  if (handle != nullptr) {
    std::vector<uint8_t> bytes(ObjectHandleBytes(handle));
    const auto* raw = reinterpret_cast<const uint8_t*>(handle);
    std::copy(raw, raw + bytes.size(), bytes.begin());
    SetHandleBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "CActiveIndex - about to start thread\n");
  StartThread();
  if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "CActiveIndex - winthread is %X \n", id());
}

CActiveIndex::~CActiveIndex() { Join(); }

void CActiveIndex::Run() {
  if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Active Thread - thread starting \n");
  EnterRun();
  {
    std::lock_guard<std::mutex> agents_lock(AgentsLock());
    RunAgents* agents = Agents();
    uint32_t index = 0;
    if (agents != nullptr && agents->FindEnabled(agent_type_, &index)) {
      agent_ = &agents->Record(index);
      const std::unique_lock<std::mutex> converter_lock = TakeConverterLock();
      OpenSharedIndex();
      if (agent_->safeMode == 1) {
        IndexObject();
      } else {
        IndexObjectDirect();
      }
      agent_ = nullptr;
    }
  }
  LeaveRun();
  if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Active Thread - thread exiting \n");
}

void CActiveIndex::Report(uint32_t status) {
  if (agent_ != nullptr && agent_->vectors != nullptr &&
      agent_->vectors->objectIndexStatus != nullptr) {
    agent_->vectors->objectIndexStatus(handle(), status);
  }
}

void CActiveIndex::IndexObject() {
  const ObjectOutcome out = IndexThroughConverter(false);
  IdxHandle index = SharedIndex();
  if (index != nullptr && (out.begun || out.converter_died)) IdxCommit(index);
  Report(out.report);
}

void CActiveIndex::IndexObjectDirect() {
  IdxHandle index = SharedIndex();
  const READ_VECTORS* read = agent_->vectors != nullptr ? &agent_->vectors->read : nullptr;
  if (index == nullptr || read == nullptr || read->openObject == nullptr) {
    Report(indexer::kReportFailed);
    return;
  }
  indexer::IdxDocumentIndex doc_index(index);
  void* obj = nullptr;
  uint32_t doc_time = 0;
  if (read->openObject(&obj, handle(), &doc_time) != 0) {
    TIVLog(0, __FILE__, __LINE__, "Could not open object");
    Report(indexer::kReportFailed);
    return;
  }
  auto close = [&]() {
    if (read->closeObject != nullptr) read->closeObject(obj);
  };
  const auto* name = reinterpret_cast<const uint8_t*>(handle());
  const uint32_t name_length = ObjectHandleBytes(handle());
  if (doc_index.StoredWithTime(name, name_length, doc_time)) {
    close();
    Report(indexer::kReportAlreadyIndexed);
    return;
  }

  // Attributes, then the first block, before the document is begun.
  std::vector<uint8_t> attr(1024);
  uint32_t used = 0, count = 0;
  int32_t rc = read->readObjectAttributes(obj, attr.data(), static_cast<uint32_t>(attr.size()),
                                          &used, &count);
  // Any refusal with a larger size asks again with that size: agents say
  // "too small" in their own codes (122, or the bar agent's -11).
  if (rc != 0 && used > attr.size() && used <= kMaxAttributeRecord) {
    attr.assign(used, 0);
    rc = read->readObjectAttributes(obj, attr.data(), used, &used, &count);
  }
  std::vector<indexer::Attribute> attributes;
  if (rc != 0 || used > attr.size() ||
      !indexer::ReadAttributesChecked(std::string(reinterpret_cast<const char*>(attr.data()), used),
                                      count, &attributes)) {
    close();
    Report(indexer::kReportFailed);
    return;
  }
  std::vector<char> text(kReadBlock);
  uint32_t bytes = 0;
  rc = read->readObject(obj, reinterpret_cast<uint8_t*>(text.data()), kReadBlock, &bytes);
  if ((rc != 0 && rc != kRioEndOfData) || bytes > kReadBlock) {
    close();
    Report(indexer::kReportFailed);
    return;
  }

  const uint32_t added = doc_index.AddDoc(name, name_length, doc_time);
  if (added != 0) {
    close();
    Report(added == indexer::kIdxDocUnchanged ? indexer::kReportAlreadyIndexed
                                              : indexer::kReportFailed);
    return;
  }
  const std::string location = indexer::AttributeValue(attributes, indexer::kAttrLocation, Blank());
  SetTitle(location);
  CountDocument();
  if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Brindo indexing %s\n", location.c_str());
  const std::string data = indexer::BuildDocData(
      agent_type_, 0, indexer::DocSummary(text.data(), bytes, Words()), attributes, Blank(),
      indexer::DocDataRoom(name_length));
  doc_index.SetDocData(reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<uint32_t>(data.size()));
  uint32_t words = indexer::AddAttributes(attributes, agent_type_, &doc_index);
  if (bytes > 0) words += doc_index.AddWords(text.data(), bytes);
  AddWords(words);

  while (rc == 0 && !StopRequested()) {
    bytes = 0;
    rc = read->readObject(obj, reinterpret_cast<uint8_t*>(text.data()), kReadBlock, &bytes);
    if ((rc != 0 && rc != kRioEndOfData) || bytes > kReadBlock) {
      close();
      doc_index.AddDocEnd();
      doc_index.DiscardDoc(name, name_length);
      IdxCommit(index);
      Report(indexer::kReportFailed);
      return;
    }
    if (bytes > 0) AddWords(doc_index.AddWords(text.data(), bytes));
  }
  close();
  AddWords(doc_index.AddDocEnd());
  IdxCommit(index);
  Report(indexer::kReportIndexed);
}
