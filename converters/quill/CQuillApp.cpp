// The text converter process.
#include "converters/quill/CQuillApp.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "common/TIVLog.h"
#include "common/common_library.h"
#include "common/redirected_io.h"
#include "converters/quill/attribute_fit.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/windows/message.h"
#include "platform/windows/window_endpoint.h"

#define QUILL_LOG(...)                                                     \
  do {                                                                     \
    if (CommonGetDebug()) TIVLog(0, __FILE_NAME__, __LINE__, __VA_ARGS__); \
  } while (0)

using namespace quill;

namespace {
// How often the command wait looks at the message queue. A wait on the one
// event sleeps in the kernel; a wait on several objects would poll them.
constexpr DWORD kQueueLookMs = 50;
}  // namespace

bool CQuillApp::InitChannel() { return objects_.Open(); }

void CQuillApp::LoadAgents() {
  DAInit();
  agents_.Load(nullptr, TIVClientConverter);
}

int CQuillApp::Run() {
  // A crawl must never compete with the person's own work; the agents'
  // threads, started later, inherit this.
  if (!lumora::LowerOwnPriority()) QUILL_LOG("cannot lower the converter's priority");
  if (!InitChannel()) {
    QUILL_LOG("cannot open the converter channel");
    return 1;
  }
  // The thread is reachable from the indexer's process for WM_QUIT.
  lumora::PublishThread();
  try {
    LoadAgents();
    for (;;) {
      if (!WaitCommand()) std::exit(0);  // WM_QUIT: at once, nothing released
      switch (Perform(GetWord(block(), kCommandOffset))) {
        case Served::kAnswered:
          SetEvent(objects_.rsp());
          break;
        case Served::kQuit:
          return 0;
        case Served::kUnknown:
          Idle();
          return 0;
      }
    }
  } catch (const std::exception& e) {
    QUILL_LOG("CatchAll exception handler called");
    QUILL_LOG("%s", e.what());
  } catch (...) {
    // Anything an agent throws ends the process, as a crash would.
    QUILL_LOG("CatchAll exception handler called");
  }
  std::exit(0);
}

bool CQuillApp::WaitCommand() {
  // The wait sleeps at once: the next command comes 5-35 us after an
  // answer (the indexer looks the document up, or finds its next object),
  // and spinning that long costs more than the sleep and wake it saves.
  for (;;) {
    const DWORD r = WaitForSingleObject(objects_.cmd(), kQueueLookMs);
    // A converter whose indexer has gone serves nobody: the channel may
    // already belong to the next indexer and its own converter, to which
    // a command taken here is handed on. The next indexer names itself in
    // the owner word before it starts its converter, so a command is
    // checked against that word, without a system call; a wait that runs
    // out asks whether the starter still lives, so that a converter whose
    // indexer left no successor ends too.
    if (r == WAIT_OBJECT_0 ? ServesAnother() : lumora::StarterGone()) {
      QUILL_LOG("the indexer has gone");
      if (r == WAIT_OBJECT_0) SetEvent(objects_.cmd());
      return false;
    }
    if (!Pump()) return false;
    if (r == WAIT_OBJECT_0) return true;
    if (r == WAIT_FAILED) return false;
  }
}

bool CQuillApp::ServesAnother() const {
  const uint32_t owner = GetWord(objects_.owner(), kOwnerOffset);
  const pid_t starter = lumora::StarterProcessId();
  return owner != 0 && starter != 0 && owner != static_cast<uint32_t>(starter);
}

bool CQuillApp::Pump() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return false;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

CQuillApp::Served CQuillApp::Perform(uint32_t command) {
  switch (command) {
    case kQuillOpen:
      DoOpen();
      return Served::kAnswered;
    case kQuillGetAttr:
      DoGetAttr();
      return Served::kAnswered;
    case kQuillRead:
      DoRead();
      return Served::kAnswered;
    case kQuillClose:
      DoClose();
      return Served::kAnswered;
    case kQuillQuit:
      DoQuit();
      return Served::kQuit;
    default:
      QUILL_LOG("Unexpected command!!");
      return Served::kUnknown;
  }
}

void CQuillApp::Idle() {
  // No more commands are served; the indexer's wait runs out and it ends
  // this process.
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
}

void CQuillApp::CloseDocument() {
  if (text_ != 0) TACloseText(text_);
  if (document_ != 0) DACloseDocument(document_);  // closes reading_ too
  reading_ = nullptr;
  document_ = 0;
  text_ = 0;
  handle_.clear();
}

void CQuillApp::DoOpen() {
  uint8_t* b = block();
  // An OPEN that follows an OPEN without CLOSE replaces its document.
  CloseDocument();
  uint32_t index = 0;
  const uint32_t type = GetWord(b, kWord1Offset);
  if (!agents_.GetIndexEnabled(type, &index) || agents_[index].vectors == nullptr) {
    PutWord(b, kWord2Offset, kOpenNoAgent);
    return;
  }
  const uint32_t size = GetWord(b, kDataOffset);
  if (size > kMaxHandleData) {
    QUILL_LOG("object handle of %u bytes refused", size);
    PutWord(b, kWord2Offset, kOpenNoAgent);
    return;
  }
  handle_.assign(1 + (size + 3) / 4, 0);
  auto* handle = reinterpret_cast<OBJECT_HANDLE*>(handle_.data());
  handle->size = size;
  std::memcpy(handle->data, b + kDataOffset + 4, size);

  uint32_t doc_time = GetWord(b, kWord3Offset);
  void* reading = rIoConnect(handle, &agents_[index].vectors->read, &doc_time);
  PutWord(b, kWord3Offset, doc_time);
  if (reading == RIO_CONNECT_FAILED) {
    QUILL_LOG("rIoConnect failed!");
    handle_.clear();
    PutWord(b, kWord2Offset, kOpenNoAgent);
    return;
  }
  int32_t status = DAOpenDocument(&document_, kDaSpecRedirected, reading, 0);
  if (status != 0) {
    QUILL_LOG("DAOpenDocument failed: %d, 0x%x", status, status);
    rIoCloseObject(reading);
    document_ = 0;
    handle_.clear();
    PutWord(b, kWord2Offset, static_cast<uint32_t>(status));
    return;
  }
  reading_ = reading;
  const uint16_t fallback = kFallbackNoText;
  status = DASetOption(document_, kDaOptFallbackFormat, &fallback, sizeof fallback);
  if (status != 0) {
    QUILL_LOG("could set fallback option, code = %x\n", status);
    CloseDocument();
    PutWord(b, kWord2Offset, static_cast<uint32_t>(status));
    return;
  }
  status = TAOpenText(document_, &text_);
  if (status != 0) {
    QUILL_LOG("TAOpenText failed: 0x%x", status);
    text_ = 0;
    CloseDocument();
    PutWord(b, kWord2Offset, static_cast<uint32_t>(status));
    return;
  }
  first_read_ = true;
  PutWord(b, kWord2Offset, kStatusOk);
}

void CQuillApp::DoGetAttr() {
  uint8_t* b = block();
  uint32_t used = 0;
  uint32_t count = 0;
  // A closed or never opened handle answers -4 without calling an agent.
  int32_t status = rIoReadObjectAttributes(reading_, b + kDataOffset, kDataSize, &used, &count);
  // A record past the block (a message of a huge subject) is asked for
  // whole and answered with its longest values cut to fit. Agents say "too
  // small" in codes of their own, each with the size they need.
  if (status != 0 && used > kDataSize && used <= kMaxAttributeRecord) {
    std::string whole(used, '\0');
    uint32_t whole_used = 0;
    const int32_t again =
        rIoReadObjectAttributes(reading_, reinterpret_cast<uint8_t*>(whole.data()),
                                static_cast<uint32_t>(whole.size()), &whole_used, &count);
    std::string fitted;
    if (again == 0 && whole_used <= whole.size()) {
      whole.resize(whole_used);
      if (FitAttributeRecord(whole, count, kDataSize, &fitted)) {
        std::memcpy(b + kDataOffset, fitted.data(), fitted.size());
        QUILL_LOG("attribute record of %u bytes cut to %zu", whole_used, fitted.size());
        status = 0;
        used = static_cast<uint32_t>(fitted.size());
      }
    }
  }
  PutWord(b, kWord1Offset, static_cast<uint32_t>(status));
  PutWord(b, kWord2Offset, count);
  PutWord(b, kWord3Offset, used);
}

void CQuillApp::DoRead() {
  uint8_t* b = block();
  const uint32_t offset = GetWord(b, kWord1Offset);
  PutWord(b, kWord3Offset, 0);
  if (offset > kDataSize) {
    QUILL_LOG("read offset %u refused", offset);
    PutWord(b, kWord2Offset, kReadBadOffset);
    return;
  }
  if (text_ == 0) {
    PutWord(b, kWord2Offset, kNoDocument);
    return;
  }
  uint32_t count = 0;
  uint8_t* out = b + kDataOffset + offset;
  const uint32_t room = kDataSize - offset;
  const int32_t status =
      first_read_ ? TAReadFirst(text_, out, room, &count) : TAReadNext(text_, out, room, &count);
  first_read_ = false;
  PutWord(b, kWord2Offset, static_cast<uint32_t>(status));
  PutWord(b, kWord3Offset, count);
}

void CQuillApp::DoClose() { CloseDocument(); }

void CQuillApp::DoQuit() {
  // An open document is not closed first; its agent goes with the loader.
  agents_.Unload();
  DADeInit();
  reading_ = nullptr;
  document_ = 0;
  text_ = 0;
  lumora::UnpublishThread();
  objects_.Close();
}
