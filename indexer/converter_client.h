// ConverterClient: the indexer's side of the converter channel
// (converters/quill/QuillBlock.h holds the block layout and the names).
//
// The client creates the channel objects, starts TIV_QUILL as its own child,
// issues one command at a time and waits for the response event or the
// child's end while dispatching the waiting thread's messages. A command
// without an answer (child ended, time-out, wait failure) marks the
// converter dead; the next EnsureRunning() stops what is left of it and
// starts a new one.
//
// Stopping ends our own child by its id. Converters that an earlier run of
// this indexer left behind (after a crash) are known by the ids recorded in
// kPidListName in the per-user runtime folder; they are ended by id when
// they are still this user's processes named TIV_QUILL. Other processes of
// that name are left alone. A child seen ended leaves the list at once: its
// id may be another's by the next start.
//
// Every count the converter writes into the block is checked against the
// block before it is used; a count past it is a failed answer.
//
// Thread safety: state_mu_ guards the started flag and the child (the run
// lock's share of the channel). Commands are issued by one thread at a time
// (callers hold the converter lock). The log switch is atomic: the dialog's
// thread turns it while a run's thread logs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "common/agent_contract.h"
#include "converters/quill/QuillBlock.h"
#include "platform/kernel/process.h"
#include "platform/win_types.h"

namespace indexer {

class ConverterClient {
 public:
  static constexpr DWORD kDefaultWaitMs = 60000;
  static constexpr char kProgramName[] = "TIV_QUILL";
  static constexpr char kPidListName[] = "TivQuill.pids";

  struct Options {
    std::string program = kProgramName;  // path, or a name found on PATH
    DWORD wait_ms = kDefaultWaitMs;      // per command and for QUIT
    bool log = false;                    // the index log switch at start
  };

  explicit ConverterClient(Options options);
  // Tears the channel down; a running child is stopped, so that it never
  // outlives its owner object.
  ~ConverterClient();
  ConverterClient(const ConverterClient&) = delete;
  ConverterClient& operator=(const ConverterClient&) = delete;

  // Creates the two events, the block and the owner word by name; false
  // when any fails.
  bool SetUp();
  void TearDown();

  // Names this process the channel's owner and starts the converter; on
  // failure no child is kept and the started flag stays clear.
  bool StartQuill();
  // QUIT to our own child and up to wait_ms for its end, then ends it by
  // id; then ends leftover converters of earlier runs by id.
  void StopQuill();
  void ResetEvents();
  // When not started: StopQuill, ResetEvents, StartQuill.
  void EnsureRunning();
  // A command went unanswered.
  void MarkDead();

  // The index log switch, which the debug dialog turns while runs use the
  // converter; the next log line follows it.
  void SetLog(bool on) { log_ = on; }
  bool log() const { return log_; }

  bool started() const;
  uint32_t start_count() const;
  std::optional<pid_t> pid() const;
  // The exit code of the last child that StopQuill found ended, or saw end
  // within the wait; nullopt when it had to be ended by force.
  std::optional<int> last_exit_code() const;

  // How the last command's wait ended.
  enum class Wait { kAnswered, kEnded, kTimedOut, kFailed };
  Wait last_wait() const { return last_wait_; }

  // Each command returns false when the converter did not answer (it is
  // then marked dead) or answered with a count outside the block.
  // A handle too long for the block is not sent: OPEN answers
  // kOpenRefused for it.
  static constexpr uint32_t kOpenRefused = 9;
  bool Open(uint32_t agent_type, const OBJECT_HANDLE* handle, uint32_t* status, uint32_t* doc_time);
  bool GetAttr(uint32_t* status, uint32_t* count, std::string* record);
  // Replaces *text with the block's text (only for status 0 or 31).
  bool Read(uint32_t* status, std::string* text);
  bool Close();

  // The same commands in two halves, so that the caller works while the
  // converter does: Send* hands the command over, Await* waits for its
  // answer and decodes it. Between the halves the block is the
  // converter's: the caller touches neither the block nor another
  // command. Open(...) is SendOpen then AwaitOpen; a refused handle is
  // answered by AwaitOpen without a round trip.
  void SendOpen(uint32_t agent_type, const OBJECT_HANDLE* handle);
  bool AwaitOpen(uint32_t* status, uint32_t* doc_time);
  void SendRead();
  bool AwaitRead(uint32_t* status, std::string* text);
  void SendClose();
  bool AwaitClose();
  // CLOSE whose answer is awaited by the next use of the channel (a
  // command, EnsureRunning or StopQuill), so that the caller goes on at
  // once. An answer that does not come marks the converter dead then, and
  // EnsureRunning starts another.
  void CloseLater();

  // Forgets the child without stopping it, as a crash of this process
  // would. Test support.
  void AbandonChildForTest();

 private:
  bool Exchange(uint32_t command);
  void Send(uint32_t command);
  bool Await();
  // Awaits the answer CloseLater left, if any; false when it did not come.
  bool SettleClose();
  Wait WaitPumping(DWORD timeout_ms);
  void RecordPid(pid_t pid);
  void ForgetPid(pid_t pid);
  // Ends the converters of earlier runs recorded as still running; the
  // processes are listed only when one is recorded.
  void EndLeftovers();
  void Log(const char* text) const;

  Options options_;
  std::atomic<bool> log_;
  quill::QuillObjects channel_;

  mutable std::mutex state_mu_;
  std::optional<lumora::Process> process_;  // guarded by state_mu_
  bool started_ = false;                    // guarded by state_mu_
  uint32_t start_count_ = 0;                // guarded by state_mu_
  std::optional<int> last_exit_code_;       // guarded by state_mu_
  Wait last_wait_ = Wait::kAnswered;
  bool open_refused_ = false;   // the last SendOpen sent nothing
  bool close_pending_ = false;  // CloseLater's answer not yet awaited
};

// Decoders of the converter's answers as they stand in the block
// (quill::kBlockSize bytes, whatever the converter left in it). A count
// past the block makes a failed answer: false, and nothing is copied.
// OPEN: the status and the document time.
void DecodeOpenAnswer(const uint8_t* block, uint32_t* status, uint32_t* doc_time);
// GET_ATTR: the status, the attribute count and, for status 0, the record.
bool DecodeAttrAnswer(const uint8_t* block, uint32_t* status, uint32_t* count, std::string* record);
// READ: the status and, for status 0 or 31, the text.
bool DecodeReadAnswer(const uint8_t* block, uint32_t* status, std::string* text);

}  // namespace indexer
