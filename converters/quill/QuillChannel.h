// QuillChannel: the indexer's side of the converter channel (QuillBlock.h).
// It starts TIV_QUILL as its child, writes one command at a time into the
// block and waits for the answer or for the converter's end, at most
// wait_ms (60,000 ms unless the caller gives less). A converter that does
// not answer in time or has ended is dead: it is ended by its id, and
// Start() must run again before the next object. Convert() drives one
// object as the indexer does: OPEN, GET_ATTR, READ until the last block,
// CLOSE.
//
// Every number the converter writes into the block is checked before it is
// used: a byte count past the block makes the answer a failure.
//
// One thread uses a channel at a time; the objects of one user's runtime
// folder serve one channel at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/agent_contract.h"
#include "converters/quill/QuillBlock.h"
#include "platform/process.h"

namespace quill {

class QuillChannel {
 public:
  static constexpr DWORD kDefaultWaitMs = 60000;
  static constexpr uint32_t kMaxReads = 10000;

  struct Options {
    std::string program;  // path of TIV_QUILL
    DWORD wait_ms = kDefaultWaitMs;
    // Called between the slices of every wait; the indexer dispatches its
    // window messages there.
    std::function<void()> pump;
  };

  // How the last wait ended.
  enum class Wait { kAnswered, kTimedOut, kEnded };

  // What became of one object.
  enum class Outcome {
    kConverted,   // opened, read and closed; the text may be empty
    kOpenFailed,  // OPEN answered a non-zero status; nothing to close
    kFailed,      // the converter could not be started, hung or ended
  };

  struct Document {
    uint32_t open_status = 0;
    uint32_t doc_time = 0;
    uint32_t attr_status = 0;
    uint32_t attr_count = 0;
    std::string attributes;  // the attribute record, when attr_status is 0
    std::vector<std::string> blocks;
    uint32_t read_status = 0;  // the last READ's status
  };

  explicit QuillChannel(Options options);
  // Stops the converter.
  ~QuillChannel();
  QuillChannel(const QuillChannel&) = delete;
  QuillChannel& operator=(const QuillChannel&) = delete;

  // False when the channel objects could not be made.
  bool ok() const { return objects_.block() != nullptr; }
  bool alive() const { return process_.has_value(); }
  std::optional<pid_t> pid() const;
  Wait last_wait() const { return last_wait_; }
  // The exit code of the last converter that ended on Stop() without being
  // ended by force.
  std::optional<int> last_exit_code() const { return last_exit_code_; }

  // Starts the converter when it is dead, after resetting both events.
  bool Start();
  // QUIT, then up to wait_ms for the converter to end; ends it by its id
  // when it does not.
  void Stop();

  // One command round trip on the block as the caller filled it: writes
  // the command word, signals, waits. False when no answer came; the
  // converter is then dead.
  bool Exchange(uint32_t command);

  bool Open(uint32_t type, const OBJECT_HANDLE* handle, uint32_t* status, uint32_t* doc_time);
  bool GetAttr(uint32_t* status, uint32_t* count, std::string* record);
  // Appends the block's text to *text.
  bool Read(uint32_t* status, std::string* text);
  bool Close();

  // One object, starting the converter first when it is dead.
  Outcome Convert(uint32_t type, const OBJECT_HANDLE* handle, Document* doc);

  uint8_t* block() const { return objects_.block(); }

 private:
  Wait AwaitAnswer();
  void Kill();

  Options options_;
  QuillObjects objects_;
  std::optional<lumora::Process> process_;
  Wait last_wait_ = Wait::kAnswered;
  std::optional<int> last_exit_code_;
};

}  // namespace quill
