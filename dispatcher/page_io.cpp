// In-memory line source; see page_io.h.
#include "dispatcher/page_io.h"

bool StringLineSource::ReadString(CString& line) {
  line.Empty();
  if (pos_ >= text_.size()) return false;
  size_t nl = text_.find('\n', pos_);
  size_t end = nl == std::string::npos ? text_.size() : nl;
  size_t stop = end > pos_ && text_[end - 1] == '\r' ? end - 1 : end;
  line = CString(text_.substr(pos_, stop - pos_));
  pos_ = nl == std::string::npos ? text_.size() : nl + 1;
  return true;
}
