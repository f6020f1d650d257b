// The converter path of a run.
#include "indexer/object_indexer.h"

#include <vector>

#include "common/ACDR.h"
#include "common/TIVLog.h"
#include "indexer/progress.h"

namespace indexer {

namespace {

void AddWordsToProgress(RunProgress* progress, uint32_t n) {
  std::lock_guard<std::mutex> lock(progress->mu);
  progress->words += n;
}

std::vector<uint8_t> DocumentName(const OBJECT_HANDLE* handle) {
  std::vector<uint8_t> name(4 + handle->size);
  name[0] = static_cast<uint8_t>(handle->size);
  name[1] = static_cast<uint8_t>(handle->size >> 8);
  name[2] = static_cast<uint8_t>(handle->size >> 16);
  name[3] = static_cast<uint8_t>(handle->size >> 24);
  std::copy(handle->data, handle->data + handle->size, name.begin() + 4);
  return name;
}

// The document's first block: progress title and count, the data record,
// the attribute words and the block's words.
// Without `add_text` the block's words are left to the caller.
void AddFirstBlock(const ObjectJob& job, const std::vector<Attribute>& attributes,
                   const std::string& text, bool add_text, DocumentIndex* index,
                   RunProgress* progress) {
  const std::string location = AttributeValue(attributes, kAttrLocation, job.blank);
  {
    std::lock_guard<std::mutex> lock(progress->mu);
    progress->title = location;
    ++progress->documents;
  }
  if (job.log) TIVLog(0, __FILE__, __LINE__, "Brindo indexing %s\n", location.c_str());

  const std::string data = BuildDocData(
      job.agent_type, 0, DocSummary(text.data(), static_cast<uint32_t>(text.size()), job.words),
      attributes, job.blank, DocDataRoom(4 + size_t{job.handle->size}));
  index->SetDocData(reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<uint32_t>(data.size()));
  uint32_t words = AddAttributes(attributes, job.agent_type, index);
  if (add_text && !text.empty()) {
    words += index->AddWords(text.data(), static_cast<uint32_t>(text.size()));
  }
  AddWordsToProgress(progress, words);
}

void ShowSearching(const ObjectJob& job, RunProgress* progress) {
  if (!job.crawl) return;
  std::lock_guard<std::mutex> lock(progress->mu);
  progress->title = kSearchingText;
}

// Work done while a command is with the converter. Should it throw, the
// answer still on its way would be taken for the next command's: the
// converter is marked dead, so that its next use starts a new one.
template <class F>
void WhileBusy(ConverterClient* client, F work) {
  try {
    work();
  } catch (...) {
    client->MarkDead();
    throw;
  }
}

bool Stopped(const ObjectJob& job) { return job.stop != nullptr && job.stop->load(); }

// The order of begin_after_first_block: OPEN; unchanged (stored with the
// OPEN time): CLOSE; GET_ATTR; READ #1; only then AddDoc, data record,
// attributes, words; further READs; CLOSE; AddDocEnd. Until AddDoc a
// failure leaves the stored copy as it was.
ObjectResult IndexObjectBeginLate(const ObjectJob& job, ConverterClient* client,
                                  DocumentIndex* index, RunProgress* progress) {
  ObjectResult result;
  uint32_t status = 0, doc_time = 0;
  client->SendOpen(job.agent_type, job.handle);
  if (job.hold != nullptr && job.hold->held) {
    WhileBusy(client, [&] { EndHeldDocument(index, progress, job.hold); });
  }
  if (!client->AwaitOpen(&status, &doc_time)) {
    result.converter_died = true;
    return result;
  }
  if (status != 0) {
    if (job.log) TIVLog(0, __FILE__, __LINE__, "Open failed: %d", status);
    return result;
  }
  const std::vector<uint8_t> name = DocumentName(job.handle);
  const uint32_t name_length = static_cast<uint32_t>(name.size());
  auto unchanged = [&]() {
    if (job.log) TIVLog(0, __FILE__, __LINE__, "Issuing close command - document exists in index.");
    if (job.hold != nullptr) {
      // The crawl finds its next object while the converter closes this
      // one; the answer is awaited before the next command.
      client->CloseLater();
      ShowSearching(job, progress);
      result.report = kReportAlreadyIndexed;
      return result;
    }
    const bool closed = client->Close();
    result.converter_died = !closed;
    ShowSearching(job, progress);
    result.report = closed ? kReportAlreadyIndexed : kReportFailed;
    return result;
  };
  if (index->StoredWithTime(name.data(), name_length, doc_time)) return unchanged();

  uint32_t count = 0;
  std::string record;
  if (!client->GetAttr(&status, &count, &record)) {
    result.converter_died = true;
    return result;
  }
  std::vector<Attribute> attributes;
  if (status != 0 || !ReadAttributesChecked(record, count, &attributes)) {
    if (status != 0 && job.log) {
      TIVLog(0, __FILE__, __LINE__, "Could not get attributes, iRc = 0x%X\n", status);
    }
    result.no_attributes = true;
    result.converter_died = !client->Close();
    return result;
  }

  std::string text;
  result.reads = 1;
  if (!client->Read(&status, &text)) {
    result.converter_died = true;
    return result;
  }
  if (status != 0 && status != 31) {
    // Nothing is begun: a copy stored before stays as it was, and no copy
    // is stored with this time, so a later crawl reads the document.
    result.unreadable = status == kReadNotReadable;
    result.converter_died = !client->Close();
    return result;
  }
  // An empty first block is the whole text: the document is stored with
  // its record and attributes, so that it is not read again every crawl.
  if (text.empty()) status = 31;

  const uint32_t added = index->AddDoc(name.data(), name_length, doc_time);
  if (added == kIdxDocUnchanged) return unchanged();
  if (added != 0) {
    result.refused = true;
    result.converter_died = !client->Close();
    return result;
  }
  result.text_bytes += text.size();

  // From here each block's words are added while the converter answers
  // the command that follows it: the next READ, or the CLOSE. With a hold
  // the last block's words wait for the next object's OPEN instead.
  HeldDocument local;
  HeldDocument* hold = job.hold != nullptr ? job.hold : &local;
  bool more = status == 0 && !Stopped(job);
  if (more) {
    client->SendRead();
  } else {
    client->SendClose();
  }
  const bool hold_first = !more && job.hold != nullptr;
  WhileBusy(client, [&] { AddFirstBlock(job, attributes, text, !hold_first, index, progress); });
  if (hold_first) hold->words = std::move(text);

  std::string next;
  while (more) {
    if (!client->AwaitRead(&status, &next)) {
      // Part of the text is missing: no copy may stay stored with the
      // object's time, or it would count as unchanged from now on.
      result.converter_died = true;
      index->AddDocEnd();
      index->DiscardDoc(name.data(), name_length);
      // A dropped document is not counted: a run that tries it again
      // counts it once, when it is stored.
      {
        std::lock_guard<std::mutex> lock(progress->mu);
        if (progress->documents > 0) --progress->documents;
      }
      return result;
    }
    ++result.reads;
    const bool take = (status == 0 || status == 31) && !next.empty() && result.reads <= kMaxReads;
    more = take && status == 0 && !Stopped(job);
    if (more) {
      client->SendRead();
    } else {
      client->SendClose();
    }
    if (!take) break;
    result.text_bytes += next.size();
    if (!more && job.hold != nullptr) {
      hold->words = std::move(next);
      break;
    }
    text.swap(next);
    WhileBusy(client, [&] {
      AddWordsToProgress(progress,
                         index->AddWords(text.data(), static_cast<uint32_t>(text.size())));
    });
  }

  // The text is complete here: a converter lost on CLOSE keeps the document.
  const bool closed = client->AwaitClose();
  result.converter_died = !closed;
  hold->held = true;
  if (closed && job.hold != nullptr) {
    result.end_held = true;
  } else {
    EndHeldDocument(index, progress, hold);
  }
  result.report = closed ? kReportIndexed : kReportFailed;
  return result;
}

}  // namespace

ObjectResult IndexObjectThroughConverter(const ObjectJob& job, ConverterClient* client,
                                         DocumentIndex* index, RunProgress* progress) {
  client->EnsureRunning();
  if (job.begin_after_first_block) return IndexObjectBeginLate(job, client, index, progress);
  ObjectResult result;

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
    result.refused = true;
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

  AddFirstBlock(job, attributes, text, true, index, progress);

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

void EndHeldDocument(DocumentIndex* index, RunProgress* progress, HeldDocument* held) {
  if (!held->held) return;
  held->held = false;
  const std::string words = std::move(held->words);
  held->words.clear();
  if (!words.empty()) {
    AddWordsToProgress(progress,
                       index->AddWords(words.data(), static_cast<uint32_t>(words.size())));
  }
  AddWordsToProgress(progress, index->AddDocEnd());
}

}  // namespace indexer
