// The converter channel client: process control, command round trips and
// the pumping wait.
#include "indexer/converter_client.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/TIVLog.h"
#include "converters/quill/QuillBlock.h"
#include "platform/files/paths.h"
#include "platform/kernel/sync.h"
#include "platform/windows/message_wait.h"

namespace indexer {

namespace {

std::string PidListPath() { return lumora::RuntimeDir() + "/" + ConverterClient::kPidListName; }

std::vector<pid_t> ReadPidList() {
  std::vector<pid_t> pids;
  std::ifstream in(PidListPath());
  long long pid = 0;
  while (in >> pid) {
    if (pid > 0 && pid < (1LL << 31)) pids.push_back(static_cast<pid_t>(pid));
  }
  return pids;
}

void WritePidList(const std::vector<pid_t>& pids) {
  std::ofstream out(PidListPath(), std::ios::trunc);
  for (pid_t p : pids) out << p << "\n";
}

}  // namespace

ConverterClient::ConverterClient(Options options)
    : options_(std::move(options)), log_(options_.log) {}

ConverterClient::~ConverterClient() {
  StopQuill();
  TearDown();
}

bool ConverterClient::SetUp() { return channel_.Open(); }

void ConverterClient::TearDown() { channel_.Close(); }

void ConverterClient::Log(const char* text) const {
  if (log_) TIVLog(0, __FILE__, __LINE__, "%s", text);
}

bool ConverterClient::StartQuill() {
  std::lock_guard<std::mutex> lock(state_mu_);
  ++start_count_;
  if (log_) {
    TIVLog(0, __FILE__, __LINE__, "Starting quill for the %dth time\n",
           static_cast<int>(start_count_));
  }
  // The channel is ours before our converter starts: a converter of an
  // indexer that has gone hands on every command from here.
  if (channel_.owner() != nullptr) {
    quill::PutWord(channel_.owner(), quill::kOwnerOffset,
                   static_cast<uint32_t>(lumora::OwnProcessId()));
  }
  process_ = lumora::Process::Start({options_.program});
  started_ = process_.has_value();
  if (process_) RecordPid(process_->pid());
  return started_;
}

void ConverterClient::RecordPid(pid_t pid) {
  std::vector<pid_t> pids = ReadPidList();
  pids.push_back(pid);
  WritePidList(pids);
}

void ConverterClient::ForgetPid(pid_t pid) {
  std::vector<pid_t> pids = ReadPidList();
  const auto end = std::remove(pids.begin(), pids.end(), pid);
  if (end == pids.end()) return;
  pids.erase(end, pids.end());
  WritePidList(pids);
}

void ConverterClient::StopQuill() {
  // The answer is taken before QUIT goes into the block.
  SettleClose();
  // The wait for the child's end is made under state_mu_ on purpose: no
  // other thread may start or use a converter until this one is gone.
  std::lock_guard<std::mutex> lock(state_mu_);
  if (process_) {
    if (channel_.block() != nullptr) {
      quill::PutWord(channel_.block(), quill::kCommandOffset, quill::kQuillQuit);
      SetEvent(channel_.cmd());
    }
    if (process_->Wait(options_.wait_ms) == WAIT_OBJECT_0) {
      last_exit_code_ = process_->ExitCode();
    } else {
      lumora::EndProcess(process_->pid());
      process_->Wait(options_.wait_ms);
      last_exit_code_.reset();
    }
    // Ours and ended: its id may name another process from now on.
    if (!process_->Running()) ForgetPid(process_->pid());
    process_.reset();
  }
  EndLeftovers();
  started_ = false;
}

void ConverterClient::EndLeftovers() {
  const std::vector<pid_t> recorded = ReadPidList();
  if (recorded.empty()) return;
  const std::vector<pid_t> named = lumora::FindProcessesByName(kProgramName);
  for (pid_t pid : recorded) {
    if (std::find(named.begin(), named.end(), pid) != named.end()) lumora::EndProcess(pid);
  }
  WritePidList({});
}

void ConverterClient::AbandonChildForTest() {
  std::lock_guard<std::mutex> lock(state_mu_);
  process_.reset();
  started_ = false;
}

void ConverterClient::ResetEvents() {
  if (channel_.cmd() != nullptr) ResetEvent(channel_.cmd());
  if (channel_.rsp() != nullptr) ResetEvent(channel_.rsp());
}

void ConverterClient::EnsureRunning() {
  SettleClose();
  if (started()) return;
  StopQuill();
  ResetEvents();
  StartQuill();
}

void ConverterClient::MarkDead() {
  std::lock_guard<std::mutex> lock(state_mu_);
  started_ = false;
}

bool ConverterClient::started() const {
  std::lock_guard<std::mutex> lock(state_mu_);
  return started_;
}

uint32_t ConverterClient::start_count() const {
  std::lock_guard<std::mutex> lock(state_mu_);
  return start_count_;
}

std::optional<int> ConverterClient::last_exit_code() const {
  std::lock_guard<std::mutex> lock(state_mu_);
  return last_exit_code_;
}

std::optional<pid_t> ConverterClient::pid() const {
  std::lock_guard<std::mutex> lock(state_mu_);
  if (!process_) return std::nullopt;
  return process_->pid();
}

ConverterClient::Wait ConverterClient::WaitPumping(DWORD timeout_ms) {
  lumora::Process* child = nullptr;
  {
    std::lock_guard<std::mutex> lock(state_mu_);
    if (process_) child = &*process_;
  }
  if (child == nullptr || channel_.rsp() == nullptr) return Wait::kFailed;
  // Most answers come within a slice: only one that does not costs a look
  // at the child and the message queue, which a slice's sleep on the
  // answer would make as late anyway. The wait sleeps at once: an OPEN's
  // answer comes 10-30 us after the command, longer than a spin that
  // costs less than the sleep and wake it saves.
  const DWORD slice = std::min<DWORD>(timeout_ms, lumora::kObjectSliceMs);
  if (WaitForSingleObject(channel_.rsp(), slice) == WAIT_OBJECT_0) return Wait::kAnswered;
  if (timeout_ms != INFINITE) timeout_ms -= slice;
  // Every message that wakes the wait is served and the wait begins anew.
  lumora::MessageWait wait;
  wait.object = channel_.rsp();
  wait.done = [child] { return !child->Running(); };
  wait.timeout_ms = timeout_ms;
  wait.restart_after_messages = true;
  switch (lumora::WaitRunningMessages(wait)) {
    case lumora::MessageWaitEnd::kSignalled:
      return Wait::kAnswered;
    case lumora::MessageWaitEnd::kDone:
      return Wait::kEnded;
    case lumora::MessageWaitEnd::kTimedOut:
      return Wait::kTimedOut;
    case lumora::MessageWaitEnd::kQuit:
    case lumora::MessageWaitEnd::kFailed:
      break;
  }
  return Wait::kFailed;
}

void ConverterClient::Send(uint32_t command) {
  SettleClose();
  if (channel_.block() == nullptr) return;
  quill::PutWord(channel_.block(), quill::kCommandOffset, command);
  SetEvent(channel_.cmd());
}

bool ConverterClient::Await() {
  last_wait_ = channel_.block() == nullptr ? Wait::kFailed : WaitPumping(options_.wait_ms);
  if (last_wait_ == Wait::kAnswered) return true;
  MarkDead();
  return false;
}

bool ConverterClient::Exchange(uint32_t command) {
  Send(command);
  return Await();
}

bool ConverterClient::Open(uint32_t agent_type, const OBJECT_HANDLE* handle, uint32_t* status,
                           uint32_t* doc_time) {
  SendOpen(agent_type, handle);
  return AwaitOpen(status, doc_time);
}

void ConverterClient::SendOpen(uint32_t agent_type, const OBJECT_HANDLE* handle) {
  // A handle whose length word would claim more than the block carries is
  // not sent.
  open_refused_ = handle->size > quill::kMaxHandleData;
  if (open_refused_ || channel_.block() == nullptr) return;
  Log("About to issue open");
  quill::PutWord(channel_.block(), quill::kWord1Offset, agent_type);
  quill::PutWord(channel_.block(), quill::kDataOffset, handle->size);
  std::memcpy(channel_.block() + quill::kDataOffset + 4, handle->data, handle->size);
  Send(quill::kQuillOpen);
}

bool ConverterClient::AwaitOpen(uint32_t* status, uint32_t* doc_time) {
  if (open_refused_) {
    open_refused_ = false;
    *status = kOpenRefused;
    *doc_time = 0;
    return true;
  }
  if (!Await()) return false;
  DecodeOpenAnswer(channel_.block(), status, doc_time);
  if (log_) {
    if (*status != 0) {
      TIVLog(0, __FILE__, __LINE__, "Open failed: %d", static_cast<int>(*status));
    } else {
      Log("Open succeeded");
    }
  }
  return true;
}

bool ConverterClient::GetAttr(uint32_t* status, uint32_t* count, std::string* record) {
  if (!Exchange(quill::kQuillGetAttr)) {
    Log("GetAttr - TIV_QUILL.exe is dead");
    return false;
  }
  if (!DecodeAttrAnswer(channel_.block(), status, count, record)) {
    MarkDead();
    return false;
  }
  if (*status == 0) Log("Copying attributes from shared memory");
  return true;
}

bool ConverterClient::Read(uint32_t* status, std::string* text) {
  SendRead();
  return AwaitRead(status, text);
}

void ConverterClient::SendRead() {
  if (channel_.block() != nullptr) quill::PutWord(channel_.block(), quill::kWord1Offset, 0);
  Send(quill::kQuillRead);
}

bool ConverterClient::AwaitRead(uint32_t* status, std::string* text) {
  text->clear();
  if (!Await()) {
    Log("Quill is not responding.");
    return false;
  }
  if (!DecodeReadAnswer(channel_.block(), status, text)) {
    MarkDead();
    return false;
  }
  return true;
}

bool ConverterClient::Close() {
  SendClose();
  return AwaitClose();
}

void ConverterClient::SendClose() {
  Log("Issuing close command");
  Send(quill::kQuillClose);
}

bool ConverterClient::AwaitClose() { return Await(); }

void ConverterClient::CloseLater() {
  SendClose();
  close_pending_ = true;
}

bool ConverterClient::SettleClose() {
  if (!close_pending_) return true;
  close_pending_ = false;
  if (Await()) return true;
  TIVLog(0, __FILE__, __LINE__, "The converter did not answer a CLOSE; it is marked dead");
  return false;
}

void DecodeOpenAnswer(const uint8_t* block, uint32_t* status, uint32_t* doc_time) {
  *status = quill::GetWord(block, quill::kWord2Offset);
  *doc_time = quill::GetWord(block, quill::kWord3Offset);
}

bool DecodeAttrAnswer(const uint8_t* block, uint32_t* status, uint32_t* count,
                      std::string* record) {
  *status = quill::GetWord(block, quill::kWord1Offset);
  *count = quill::GetWord(block, quill::kWord2Offset);
  const uint32_t bytes = quill::GetWord(block, quill::kWord3Offset);
  record->clear();
  if (*status != 0) return true;
  if (bytes > quill::kDataSize) return false;
  record->assign(reinterpret_cast<const char*>(block + quill::kDataOffset), bytes);
  return true;
}

bool DecodeReadAnswer(const uint8_t* block, uint32_t* status, std::string* text) {
  *status = quill::GetWord(block, quill::kWord2Offset);
  const uint32_t bytes = quill::GetWord(block, quill::kWord3Offset);
  text->clear();
  if (*status != quill::kStatusOk && *status != quill::kReadLastBlock) return true;
  if (bytes > quill::kDataSize) return false;
  text->assign(reinterpret_cast<const char*>(block + quill::kDataOffset), bytes);
  return true;
}

}  // namespace indexer
