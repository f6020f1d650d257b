// The summarizer kit: tokenizer, stemmer, client dictionary and summarizer
// behind the xlt_* calls the summary engine makes, in that order.
//
// Sentences are found over the page's raw bytes, which the summarizer pulls
// through the caller's read function. Markup counts as blank; script, style
// and comments hold no text. A sentence ends at ".", "!" or "?" followed by
// a blank, a tag or the end (unless the word before is an abbreviation of
// the client dictionary), and at the block tags of the tokenizer file. The
// title's text is sentence 0. Extracted records are (offset, length, score)
// in source bytes; a record's bytes may hold inline tags.
//
// A sentence's score is the mean document count of its words' stems (the
// stemmer's suffix rules), stop words left out. Key phrases are runs of two
// or three words without stop words, ranked by count, then by length, then
// by first position.
//
// Data files, text with "#" comment lines, each opening with its header
// line; a missing file or a wrong header fails the step that reads it:
//   <lang>.is    "lumora-kit stemmer 1", then lines "suffix [replacement]"
//   <lang>.tok   "lumora-kit tokenizer 1", then block tag names
//   <lang>.sum   "lumora-kit summary 1", then stop words
//   <lang>.drp   "lumora-kit phrases 1", then words kept out of key phrases
//   <name>.dct   "lumora-kit dictionary 1", then abbreviations ("e.g.")
// Every failure is a code with a text (xlt_error_message).
#pragma once

#include <cstdint>

enum XltError : int {
  XLT_OK = 0,
  XLT_ERR_FILE_OPEN = 1,
  XLT_ERR_FILE_FORMAT = 2,
  XLT_ERR_ARGUMENT = 3,
  XLT_ERR_READ = 4,
  XLT_ERR_TOO_LARGE = 5,
  XLT_ERR_NOT_SUMMARIZED = 6,
};

struct xlt_fsm;
struct xlt_client_dict;
struct xlt_tokenizer;
struct xlt_summarizer;

// One extracted sentence or key phrase.
struct xlt_extract {
  uint32_t offset;
  uint32_t length;
  uint32_t score;
};

// Reads up to `count` bytes of `source` into `buffer`; the number read, 0
// at the end, negative on failure.
using xlt_read_function = int (*)(void* source, char* buffer, int count);
// The stem of `word` into `out` (`out_size` bytes with its zero); the
// stem's length, or negative.
using xlt_stem_lookup = int (*)(xlt_fsm* stemmer, const char* word, char* out, int out_size);

// Largest page the summarizer takes.
inline constexpr int kXltMaxDocument = 32 << 20;

int xlt_init_library();
void xlt_free_library();

// Never null; a failure is in xlt_object_error_code.
xlt_fsm* xlt_make_fsm(const char* path);
// The error code an object was made with (null: an argument error).
int xlt_object_error_code(const xlt_fsm* object);
int xlt_object_error_code(const xlt_client_dict* object);
int xlt_object_error_code(const xlt_tokenizer* object);
xlt_client_dict* xlt_make_client_dict(int reserved1, int reserved2);
// The number of entries loaded, or a negative code.
int xlt_load_entries(const char* path, int flags, xlt_client_dict* dictionary);
xlt_tokenizer* xlt_make_tokenizer(xlt_fsm* machine, int flags, xlt_client_dict* dictionary);
// Null on failure, with *error set.
xlt_summarizer* xlt_make_summarizer(xlt_stem_lookup lookup, xlt_fsm* stemmer,
                                    const char* summary_file, const char* phrase_file, int option,
                                    int* error);
// The stem of `word` (up to max_length bytes of it) under the stemmer's
// suffix rules; `mode` 7 is the only one known.
int xlt_lookup_with_transduction(xlt_fsm* stemmer, int max_length, const char* word, char* out,
                                 int mode, int out_size, int reserved1, int reserved2);

// Reads the whole source and finds its sentences and phrases; 0 or a code.
int xlt_summarize(xlt_summarizer* summarizer, xlt_tokenizer* tokenizer, xlt_read_function read,
                  void* source, int flags, int reserved);
// Sentences of the last summarized document (the title's included), or a
// negative code.
int xlt_summary_document_sents(xlt_summarizer* summarizer);
// Up to n sentences: the title sentence first when there is one, then the
// best scored, in document order (equal scores: the earlier). The number
// written, or a negative code.
int xlt_extract_sents(xlt_summarizer* summarizer, xlt_extract* records, int n);
// Up to n key phrases written one after another into `buffer` (no zeros,
// never past `size` bytes); records give each one's offset in the buffer
// and its length. The number written, or a negative code.
int xlt_extract_keyphrases(xlt_summarizer* summarizer, char* buffer, int size, xlt_extract* records,
                           int n);
// The text of `code` into `buffer` (cut to size - 1 bytes, zero-ended);
// returns buffer.
char* xlt_error_message(int code, char* buffer, int size);

void xlt_free_summarizer(xlt_summarizer* summarizer);
void xlt_free_tokenizer(xlt_tokenizer* tokenizer);
void xlt_free_fsm(xlt_fsm* machine);
void xlt_free_client_dict(xlt_client_dict* dictionary);
