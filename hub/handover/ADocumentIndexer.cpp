// The pages handed over to the bar agent; see ADocumentIndexer.h.
#include "hub/handover/ADocumentIndexer.h"

#include <cstring>
#include <vector>

#include "hub/handover/AZBAgentIf.h"
#include "hub/handover/hub_log.h"
#include "platform/kernel/clock.h"

#define INDEXER_LOG(...) HubLog("DocIndxr", __LINE__, __VA_ARGS__)

ADocumentIndexer::ADocumentIndexer(lumora::RpcRuntime* runtime)
    : agent_if_(std::make_unique<AZBAgentIf>(this, runtime)) {}

ADocumentIndexer::~ADocumentIndexer() {
  // The link first: no call of the agent may find a page being deleted.
  agent_if_.reset();
  std::lock_guard<std::mutex> l(mu_);
  docs_.clear();
}

std::list<ADocumentIndexer::Listed>::iterator ADocumentIndexer::Find(const OBJECT_HANDLE* key) {
  for (auto it = docs_.begin(); it != docs_.end(); ++it) {
    if (ADocument::SameKey(it->doc->Key(), key)) return it;
  }
  return docs_.end();
}

void ADocumentIndexer::DropIdle() {
  const uint64_t now = lumora::GetClock()->NowMs();
  for (auto it = docs_.begin(); it != docs_.end();) {
    if (now - it->last_call_ms >= kIdleLimitMs) {
      INDEXER_LOG("IndexThis: Dropping a document the agent has not called for.");
      it = docs_.erase(it);
    } else {
      ++it;
    }
  }
}

int ADocumentIndexer::IndexThis(const CString& url, const unsigned char* page, uint32_t* size,
                                uint32_t time) {
  INDEXER_LOG("IndexThis called with %s", static_cast<const char*>(url));
  std::unique_ptr<ADocument> doc;
  try {
    doc = std::make_unique<ADocument>(url, page, size, time);
  } catch (...) {
    INDEXER_LOG("IndexThis: Failed creating ADocument.");
    return 0;
  }
  const OBJECT_HANDLE* key = nullptr;
  const unsigned char* record = nullptr;
  uint32_t record_length = 0;
  doc->GetAttributes(&key, &record, &record_length);
  const uint32_t text_length = doc->TextLength();
  {
    std::lock_guard<std::mutex> l(mu_);
    DropIdle();
    INDEXER_LOG("IndexThis: Looking for document in list.");
    if (Find(key) != docs_.end()) {
      INDEXER_LOG("IndexThis: Document already in list.");
      return 1;
    }
    INDEXER_LOG("IndexThis: Adding document to list.");
    docs_.push_back({std::move(doc), lumora::GetClock()->NowMs()});
  }
  // Listed before the call, as the agent may read it before the call
  // returns. The agent's report may also delete it meanwhile (even between
  // a failed call and its repeat), so the call and the removal below work
  // on copies of the key and the record.
  std::vector<uint32_t> own_key((4 + key->size + 3) / 4);
  std::memcpy(own_key.data(), key, 4 + key->size);
  const std::vector<unsigned char> own_record(record, record + record_length);
  const auto* k = reinterpret_cast<const OBJECT_HANDLE*>(own_key.data());
  const int result =
      agent_if_->IndexDocument(k, own_record.data(), record_length, time, text_length);
  if (result != 0) return result;
  INDEXER_LOG("Failed indexing document.");
  RemoveDocFromList(k);
  return 0;
}

bool ADocumentIndexer::RemoveDocFromList(const OBJECT_HANDLE* key) {
  INDEXER_LOG("RemoveDocFromList called.");
  std::lock_guard<std::mutex> l(mu_);
  auto it = Find(key);
  if (it == docs_.end()) return false;
  docs_.erase(it);
  return true;
}

int ADocumentIndexer::ReadDocumentBlock(const OBJECT_HANDLE* key, unsigned char* block,
                                        uint32_t block_size, uint32_t* bytes_read) {
  INDEXER_LOG("ReadDocumentBlock called.");
  std::lock_guard<std::mutex> l(mu_);
  auto it = Find(key);
  if (it == docs_.end()) {
    *bytes_read = 0;
    return kDocTextEnded;
  }
  it->last_call_ms = lumora::GetClock()->NowMs();
  return it->doc->ReadBlock(block, block_size, bytes_read);
}

bool ADocumentIndexer::IsListed(const CString& url) const {
  std::lock_guard<std::mutex> l(mu_);
  for (const Listed& e : docs_) {
    const OBJECT_HANDLE* k = e.doc->Key();
    if (k->size == static_cast<uint32_t>(url.GetLength()) + 1 &&
        std::memcmp(k->data, static_cast<const char*>(url), k->size) == 0)
      return true;
  }
  return false;
}
