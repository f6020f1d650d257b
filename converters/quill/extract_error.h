// The text-extraction layer's own failure: a document that cannot be read
// for a reason other than memory or its own corruption (a library it reads
// through cannot start), carrying that library's code. Running out of
// memory stays std::bad_alloc; a corrupt document is no failure, only a
// document without text. The read that makes the text answers it as
// kDaErrExtract, so the document is skipped as an unreadable one is.
#pragma once

#include <stdexcept>
#include <string>

namespace quill {

class ExtractError : public std::runtime_error {
 public:
  ExtractError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace quill
