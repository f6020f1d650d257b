// The indexer's side of the converter channel.
#include "converters/quill/QuillChannel.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/sync.h"

namespace quill {

namespace {
// The converter's end is looked for between slices of the answer wait.
constexpr DWORD kSliceMs = 20;
}  // namespace

QuillChannel::QuillChannel(Options options) : options_(std::move(options)) { objects_.Open(); }

QuillChannel::~QuillChannel() { Stop(); }

std::optional<pid_t> QuillChannel::pid() const {
  if (!process_) return std::nullopt;
  return process_->pid();
}

bool QuillChannel::Start() {
  if (process_) return true;
  if (!ok()) return false;
  ResetEvent(objects_.cmd());
  ResetEvent(objects_.rsp());
  process_ = lumora::Process::Start({options_.program});
  return process_.has_value();
}

void QuillChannel::Stop() {
  if (!process_) return;
  PutWord(block(), kCommandOffset, kQuillQuit);
  SetEvent(objects_.cmd());
  last_exit_code_.reset();
  if (process_->Wait(options_.wait_ms) == WAIT_OBJECT_0) {
    last_exit_code_ = process_->ExitCode();
  } else {
    Kill();
  }
  process_.reset();
}

void QuillChannel::Kill() {
  if (!process_) return;
  if (process_->Running()) {
    lumora::EndProcess(process_->pid());
    process_->Wait(options_.wait_ms);
  }
  process_.reset();
}

QuillChannel::Wait QuillChannel::AwaitAnswer() {
  const uint64_t deadline = lumora::DeadlineAfter(options_.wait_ms);
  for (;;) {
    const uint64_t now = lumora::GetClock()->NowMs();
    const DWORD slice =
        static_cast<DWORD>(std::min<uint64_t>(kSliceMs, deadline > now ? deadline - now : 0));
    if (WaitForSingleObject(objects_.rsp(), slice) == WAIT_OBJECT_0) return Wait::kAnswered;
    if (!process_->Running()) return Wait::kEnded;
    if (lumora::GetClock()->NowMs() >= deadline) return Wait::kTimedOut;
    if (options_.pump) options_.pump();
  }
}

bool QuillChannel::Exchange(uint32_t command) {
  if (!process_ || !ok()) return false;
  PutWord(block(), kCommandOffset, command);
  SetEvent(objects_.cmd());
  last_wait_ = AwaitAnswer();
  if (last_wait_ == Wait::kAnswered) return true;
  Kill();
  return false;
}

bool QuillChannel::Open(uint32_t type, const OBJECT_HANDLE* handle, uint32_t* status,
                        uint32_t* doc_time) {
  if (handle->size > kMaxHandleData) {
    // Does not fit the block: refused as the converter would refuse it.
    *status = kOpenNoAgent;
    return true;
  }
  uint8_t* b = block();
  PutWord(b, kWord1Offset, type);
  PutWord(b, kDataOffset, handle->size);
  std::memcpy(b + kDataOffset + 4, handle->data, handle->size);
  if (!Exchange(kQuillOpen)) return false;
  *status = GetWord(b, kWord2Offset);
  *doc_time = GetWord(b, kWord3Offset);
  return true;
}

bool QuillChannel::GetAttr(uint32_t* status, uint32_t* count, std::string* record) {
  if (!Exchange(kQuillGetAttr)) return false;
  const uint8_t* b = block();
  *status = GetWord(b, kWord1Offset);
  *count = GetWord(b, kWord2Offset);
  const uint32_t used = GetWord(b, kWord3Offset);
  record->clear();
  if (*status == 0) {
    if (used > kDataSize) {
      Kill();
      return false;
    }
    record->assign(reinterpret_cast<const char*>(b + kDataOffset), used);
  }
  return true;
}

bool QuillChannel::Read(uint32_t* status, std::string* text) {
  uint8_t* b = block();
  PutWord(b, kWord1Offset, 0);
  if (!Exchange(kQuillRead)) return false;
  *status = GetWord(b, kWord2Offset);
  const uint32_t bytes = GetWord(b, kWord3Offset);
  if (*status == kStatusOk || *status == kReadLastBlock) {
    if (bytes > kDataSize) {
      Kill();
      return false;
    }
    text->append(reinterpret_cast<const char*>(b + kDataOffset), bytes);
  }
  return true;
}

bool QuillChannel::Close() { return Exchange(kQuillClose); }

QuillChannel::Outcome QuillChannel::Convert(uint32_t type, const OBJECT_HANDLE* handle,
                                            Document* doc) {
  *doc = Document{};
  if (!Start()) return Outcome::kFailed;
  if (!Open(type, handle, &doc->open_status, &doc->doc_time)) return Outcome::kFailed;
  if (doc->open_status != kStatusOk) return Outcome::kOpenFailed;
  if (!GetAttr(&doc->attr_status, &doc->attr_count, &doc->attributes)) return Outcome::kFailed;
  doc->read_status = kStatusOk;
  for (uint32_t i = 0; i < kMaxReads && doc->read_status == kStatusOk; ++i) {
    std::string block_text;
    if (!Read(&doc->read_status, &block_text)) return Outcome::kFailed;
    if (doc->read_status != kStatusOk && doc->read_status != kReadLastBlock) break;
    if (block_text.empty()) break;
    doc->blocks.push_back(std::move(block_text));
  }
  if (!Close()) return Outcome::kFailed;
  return Outcome::kConverted;
}

}  // namespace quill
