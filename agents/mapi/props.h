// Properties as the providers keep them, and their copy into the caller's
// SPropValue records.
//
// A Prop holds one value by its type: num for the integer types, booleans,
// times (FILETIME ticks), currency and errors; dbl for PT_DOUBLE; bytes for
// PT_STRING8 (Windows-1252) and PT_BINARY; multi for the multi-valued types.
// A message is its properties in a fixed order, its recipient rows and its
// attachments; nothing in it changes after it is made, so any thread may
// read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "agents/mapi/mapi_defs.h"

namespace mapi {

struct Prop {
  ULONG tag = 0;
  int64_t num = 0;
  double dbl = 0;
  std::string bytes;
  std::vector<std::string> multi;
};

Prop LongProp(ULONG tag, int32_t value);
Prop BoolProp(ULONG tag, bool value);
Prop TextProp(ULONG tag, std::string_view value);  // PT_STRING8 or PT_BINARY
Prop TimeProp(ULONG tag, int64_t unix_seconds);
Prop MultiProp(ULONG tag, std::vector<std::string> values);
Prop CurrencyProp(ULONG tag, int64_t ten_thousandths);

using PropList = std::vector<Prop>;

// The first property with this tag (or, for a PT_UNSPECIFIED tag, this
// identifier), or null.
const Prop* FindProp(const PropList& props, ULONG tag);

int64_t UnixToFileTime(int64_t unix_seconds);

struct MessageData;

struct AttachmentData {
  // PR_ATTACH_NUM, PR_RECORD_KEY, PR_ATTACH_METHOD, ..., and the data:
  // PR_ATTACH_DATA_BIN (method 1) or PR_ATTACH_DATA_OBJ (method 5).
  PropList props;
  // Method 5: the message itself, or its RFC 822 bytes to parse when opened.
  std::shared_ptr<const MessageData> embedded;
  std::string embedded_rfc822;
};

struct MessageData {
  PropList props;
  std::vector<PropList> recipients;
  std::vector<AttachmentData> attachments;
  std::string rfc822;     // empty when the message has no RFC 822 form
  int64_t file_time = 0;  // unix seconds; embedded messages without Date take it
};

// One property list, or two read as one, the first's before the
// second's: what an object holds of its own before what it shares.
class PropView {
 public:
  PropView(const PropList& props) : first_(&props) {}  // NOLINT: each list is a view
  PropView(const PropList& first, const PropList& second) : first_(&first), second_(&second) {}
  size_t size() const { return first_->size() + (second_ != nullptr ? second_->size() : 0); }
  const Prop& operator[](size_t i) const {
    return i < first_->size() ? (*first_)[i] : (*second_)[i - first_->size()];
  }
  // FindProp over both lists.
  const Prop* Find(ULONG tag) const;

 private:
  const PropList* first_;
  const PropList* second_ = nullptr;
};

// Copies `props` as selected by `tags` (null: all of them) into one buffer
// from MAPIAllocateBuffer. Returns S_OK, or MAPI_W_ERRORS_RETURNED when a
// wanted property is missing (it comes back as PT_ERROR MAPI_E_NOT_FOUND).
HRESULT CopyProps(const PropView& props, const SPropTagArray* tags, ULONG* count, SPropValue** out);
// The tags of `props` in their order.
HRESULT CopyPropList(const PropView& props, SPropTagArray** out);

}  // namespace mapi
