// The converter path of a run.
#include "indexer/object_indexer.h"

#include <vector>

#include "common/ACDR.h"
#include "common/TIVLog.h"

namespace indexer {

namespace {

void AddWordsToProgress(RunProgress* progress, uint32_t n) {
  std::lock_guard<std::mutex> lock(progress->mu);
  progress->words += n;
}

}  // namespace

ObjectResult IndexObjectThroughConverter(const ObjectJob& job, ConverterClient* client,
                                         DocumentIndex* index, RunProgress* progress) {
  ObjectResult result;
  client->EnsureRunning();

  uint32_t status = 0, doc_time = 0;
  if (!client->Open(job.agent_type, job.handle, &status, &doc_time) || status != 0) {
    return result;
  }

  // The document's name in the index is the whole handle, size word first.
  std::vector<uint8_t> name(4 + job.handle->size);
  name[0] = static_cast<uint8_t>(job.handle->size);
  name[1] = static_cast<uint8_t>(job.handle->size >> 8);
  name[2] = static_cast<uint8_t>(job.handle->size >> 16);
  name[3] = static_cast<uint8_t>(job.handle->size >> 24);
  std::copy(job.handle->data, job.handle->data + job.handle->size, name.begin() + 4);
  const uint32_t added = index->AddDoc(name.data(), static_cast<uint32_t>(name.size()), doc_time);
  if (added == kIdxDocUnchanged) {
    if (job.log) TIVLog(0, __FILE__, __LINE__, "Issuing close command - document exists in index.");
    const bool closed = client->Close();
    if (job.crawl) {
      std::lock_guard<std::mutex> lock(progress->mu);
      progress->title = "searching";
    }
    result.report = closed ? kReportAlreadyIndexed : kReportFailed;
    return result;
  }
  if (added != 0) {
    // Not taken by the index: no document to end.
    client->Close();
    return result;
  }

  uint32_t count = 0;
  std::string record;
  if (!client->GetAttr(&status, &count, &record)) {
    index->AddDocEnd();
    return result;
  }
  std::vector<Attribute> attributes;
  if (status != 0 || !ReadAttributesChecked(record, count, &attributes)) {
    if (status != 0 && job.log) {
      TIVLog(0, __FILE__, __LINE__, "Could not get attributes, iRc = 0x%X\n", status);
    }
    client->Close();
    index->AddDocEnd();
    return result;
  }

  std::string text;
  result.reads = 1;
  if (!client->Read(&status, &text)) {
    index->AddDocEnd();
    return result;
  }
  if ((status != 0 && status != 31) || text.empty()) {
    client->Close();
    index->AddDocEnd();
    return result;
  }
  result.text_bytes += text.size();

  const std::string location = AttributeValue(attributes, kAttrLocation, job.blank);
  {
    std::lock_guard<std::mutex> lock(progress->mu);
    progress->title = location;
    ++progress->documents;
  }
  if (job.log) TIVLog(0, __FILE__, __LINE__, "Brindo indexing %s\n", location.c_str());

  ACDR data;
  BuildDocData(data, job.agent_type, 0,
               DocSummary(text.data(), static_cast<uint32_t>(text.size()), job.words), attributes,
               job.blank);
  index->SetDocData(static_cast<const unsigned char*>(data), data.getUsed());
  uint32_t words = AddAttributes(attributes, job.agent_type, index);
  words += index->AddWords(text.data(), static_cast<uint32_t>(text.size()));
  AddWordsToProgress(progress, words);

  while (status == 0 && !(job.stop != nullptr && job.stop->load())) {
    if (!client->Read(&status, &text)) {
      index->AddDocEnd();
      return result;
    }
    ++result.reads;
    if ((status != 0 && status != 31) || text.empty() || result.reads > kMaxReads) break;
    result.text_bytes += text.size();
    AddWordsToProgress(progress, index->AddWords(text.data(), static_cast<uint32_t>(text.size())));
  }

  if (!client->Close()) {
    index->AddDocEnd();
    return result;
  }
  AddWordsToProgress(progress, index->AddDocEnd());
  result.report = kReportIndexed;
  return result;
}

}  // namespace indexer
