// Test support: messages and attachments of the in-memory store, as the
// agent's tests build their profiles from them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "agents/mapi/memory_store.h"
#include "agents/mapi/props.h"

namespace mapi_test {

// A message of `message_class` delivered at a fixed time, body "body".
inline std::shared_ptr<mapi::MessageData> Message(
    const std::string& message_class, std::vector<mapi::AttachmentData> attachments = {}) {
  auto m = std::make_shared<mapi::MessageData>();
  m->props = {mapi::TextProp(PR_MESSAGE_CLASS, message_class),
              mapi::TimeProp(PR_MESSAGE_DELIVERY_TIME, 900000000),
              mapi::BoolProp(PR_HASATTACH, !attachments.empty()), mapi::TextProp(PR_BODY, "body")};
  m->attachments = std::move(attachments);
  return m;
}

// An attachment by value, record key "k<n>"; no name when `file` is empty.
inline mapi::AttachmentData ByValue(int n, const std::string& file) {
  mapi::AttachmentData a;
  a.props = {
      mapi::LongProp(PR_ATTACH_NUM, n), mapi::TextProp(PR_RECORD_KEY, "k" + std::to_string(n)),
      mapi::LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE), mapi::TextProp(PR_ATTACH_DATA_BIN, "x")};
  if (!file.empty()) a.props.push_back(mapi::TextProp(PR_ATTACH_LONG_FILENAME, file));
  return a;
}

// An embedded note, record key "k<n>".
inline mapi::AttachmentData Embedded(int n) {
  mapi::AttachmentData a;
  mapi::Prop object;
  object.tag = PR_ATTACH_DATA_OBJ;
  a.props = {mapi::LongProp(PR_ATTACH_NUM, n),
             mapi::TextProp(PR_RECORD_KEY, "k" + std::to_string(n)),
             mapi::LongProp(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG), object};
  a.embedded = Message("IPM.Note");
  return a;
}

}  // namespace mapi_test
