// The summarizer kit set up for one language; see ASummaryEngine.h.
#include "hub/summary/ASummaryEngine.h"

#include <climits>

namespace {

int StemLookup(xlt_fsm* a, const char* b, char* c, int d) {
  return xlt_lookup_with_transduction(a, INT_MAX, b, c, 7, d, 0, 0);
}

}  // namespace

ASummaryEngine::ASummaryEngine(const char* stemmer_file, const char* dictionary_file,
                               const char* tokenizer_file, const char* summary_file,
                               const char* phrase_file, int last_option) {
  Setup(stemmer_file, dictionary_file, tokenizer_file, summary_file, phrase_file, last_option);
}

ASummaryEngine::~ASummaryEngine() {
  if (summarizer_ != nullptr) xlt_free_summarizer(summarizer_);
  if (tokenizer_ != nullptr) xlt_free_tokenizer(tokenizer_);
  if (tokenizer_machine_ != nullptr) xlt_free_fsm(tokenizer_machine_);
  if (dictionary_ != nullptr) xlt_free_client_dict(dictionary_);
  if (stemmer_ != nullptr) xlt_free_fsm(stemmer_);
  if (library_) xlt_free_library();
}

void ASummaryEngine::Fail(const char* step, const char* argument, int code) {
  failed_step_ = step;
  failed_argument_ = argument != nullptr ? argument : "";
  error_code_ = code;
}

void ASummaryEngine::Setup(const char* stemmer_file, const char* dictionary_file,
                           const char* tokenizer_file, const char* summary_file,
                           const char* phrase_file, int last_option) {
  ready_ = false;
  if (xlt_init_library() != 0) return;
  library_ = true;
  stemmer_ = xlt_make_fsm(stemmer_file);
  if (int code = xlt_object_error_code(stemmer_); code != 0) {
    return Fail("xlt_make_fsm (stemmer)", stemmer_file, code);
  }
  if (dictionary_file != nullptr && *dictionary_file != '\0') {
    dictionary_ = xlt_make_client_dict(0, 0);
    if (int code = xlt_object_error_code(dictionary_); code != 0) {
      return Fail("xlt_make_client_dict (tokenizer client dictionary)", "", code);
    }
    if (int loaded = xlt_load_entries(dictionary_file, 0, dictionary_); loaded < 0) {
      return Fail("xlt_load_entries", dictionary_file, loaded);
    }
  }
  tokenizer_machine_ = xlt_make_fsm(tokenizer_file);
  if (int code = xlt_object_error_code(tokenizer_machine_); code != 0) {
    return Fail("xlt_make_fsm (tokenizer)", tokenizer_file, code);
  }
  tokenizer_ = xlt_make_tokenizer(tokenizer_machine_, 0, dictionary_);
  if (int code = xlt_object_error_code(tokenizer_); code != 0) {
    return Fail("xlt_make_tokenizer", "", code);
  }
  int error = 0;
  summarizer_ =
      xlt_make_summarizer(StemLookup, stemmer_, summary_file, phrase_file, last_option, &error);
  if (error != 0 || summarizer_ == nullptr) {
    return Fail("xlt_make_summarizer", summary_file, error != 0 ? error : XLT_ERR_ARGUMENT);
  }
  ready_ = true;
}

CString ASummaryEngine::ErrorText(int code) {
  return CString(xlt_error_message(code, error_text_, sizeof error_text_));
}

int ASummaryEngine::Summarize(xlt_read_function read, void* source, int flags) {
  if (!ready_) return XLT_ERR_ARGUMENT;
  return xlt_summarize(summarizer_, tokenizer_, read, source, flags, 0);
}

int ASummaryEngine::SentenceCount() {
  if (!ready_) return -XLT_ERR_ARGUMENT;
  return xlt_summary_document_sents(summarizer_);
}

int ASummaryEngine::ExtractSentences(xlt_extract* records, int n) {
  if (!ready_) return -XLT_ERR_ARGUMENT;
  return xlt_extract_sents(summarizer_, records, n);
}

int ASummaryEngine::ExtractKeyPhrases(int n, CStringArray& out) {
  if (!ready_) return -XLT_ERR_ARGUMENT;
  if (n < 0) return -XLT_ERR_ARGUMENT;
  if (n > kMaxKeyPhrases) n = kMaxKeyPhrases;
  std::vector<char> buffer(static_cast<size_t>(n) * kPhraseBytes + 1);
  std::vector<xlt_extract> records(static_cast<size_t>(n) + 1);
  const int count =
      xlt_extract_keyphrases(summarizer_, buffer.data(), n * kPhraseBytes, records.data(), n);
  if (count < 0) return count;
  if (out.GetSize() < count) out.SetSize(count);
  for (int i = 0; i < count; ++i) {
    uint32_t length = records[i].length;
    if (length > 255) length = 255;
    out[i] = CString(buffer.data() + records[i].offset, static_cast<int>(length));
  }
  return count;
}
