// ASummaryEngine: the summarizer kit set up for one language. Set-up makes
// the stemmer, the client dictionary (when a file is named), the tokenizer
// and the summarizer, in that order; the first failing step leaves the
// engine not ready and names itself, its argument and the kit's code.
#pragma once

#include <vector>

#include "hub/summary/summary_kit.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"

class ASummaryEngine {
 public:
  // Most key phrases asked for at once: the phrase buffer is 50 bytes a
  // phrase and the number comes from the settings.
  static constexpr int kMaxKeyPhrases = 1000;
  static constexpr int kPhraseBytes = 50;

  ASummaryEngine(const char* stemmer_file, const char* dictionary_file, const char* tokenizer_file,
                 const char* summary_file, const char* phrase_file, int last_option);
  ASummaryEngine(const ASummaryEngine&) = delete;
  ASummaryEngine& operator=(const ASummaryEngine&) = delete;
  ~ASummaryEngine();

  bool IsReady() const { return ready_; }
  const CString& FailedStep() const { return failed_step_; }
  const CString& FailedArgument() const { return failed_argument_; }
  int ErrorCode() const { return error_code_; }
  // The kit's text for `code`.
  CString ErrorText(int code);

  // 0 on success, else the kit's code.
  int Summarize(xlt_read_function read, void* source, int flags);
  int SentenceCount();
  // The number of records written; negative on failure.
  int ExtractSentences(xlt_extract* records, int n);
  // Phrases into `out` (grown to their number); negative on failure.
  int ExtractKeyPhrases(int n, CStringArray& out);

 private:
  void Setup(const char* stemmer_file, const char* dictionary_file, const char* tokenizer_file,
             const char* summary_file, const char* phrase_file, int last_option);
  void Fail(const char* step, const char* argument, int code);

  bool ready_ = false;
  bool library_ = false;
  xlt_fsm* stemmer_ = nullptr;
  xlt_client_dict* dictionary_ = nullptr;
  xlt_fsm* tokenizer_machine_ = nullptr;
  xlt_tokenizer* tokenizer_ = nullptr;
  xlt_summarizer* summarizer_ = nullptr;
  CString failed_step_;
  CString failed_argument_;
  int error_code_ = 0;
  char error_text_[200] = {};
};
