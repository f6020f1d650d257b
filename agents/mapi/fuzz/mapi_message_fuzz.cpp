// Fuzz target of the Maildir message reading: any bytes as a message file,
// with every property, table row and stream read, embedded messages too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "agents/mapi/mapi_objects.h"
#include "agents/mapi/rfc822_message.h"

namespace {

// Embedded messages nest; a few levels reach every reading path.
constexpr int kMaxDepth = 3;

void ReadTable(IMAPITable* table) {
  SRowSet* rows = nullptr;
  while (table->QueryRows(2, 0, &rows) == S_OK && rows->cRows > 0) FreeProws(rows);
  FreeProws(rows);
}

void ReadStream(IMAPIProp* object, ULONG tag) {
  MapiRef<IStream> stream;
  if (object->OpenProperty(tag, &IID_IStream, 0, 0, stream.put_unknown()) != S_OK) return;
  char buffer[512];
  ULONG read = 0;
  while (stream->Read(buffer, sizeof(buffer), &read) == S_OK && read > 0) {
  }
  STATSTG stat;
  if (stream->Stat(&stat, STATFLAG_NONAME) != S_OK || stat.pwcsName != nullptr) std::abort();
}

void ReadProps(IMAPIProp* object) {
  ULONG count = 0;
  SPropValue* props = nullptr;
  if (FAILED(object->GetProps(nullptr, 0, &count, &props))) std::abort();
  MAPIFreeBuffer(props);
  SPropTagArray* tags = nullptr;
  if (object->GetPropList(0, &tags) != S_OK) std::abort();
  MAPIFreeBuffer(tags);
}

void ReadMessage(IMessage* message, int depth) {
  ReadProps(message);
  ReadStream(message, PR_BODY);
  MapiRef<IMAPITable> table;
  if (message->GetRecipientTable(0, table.put()) == S_OK) ReadTable(table.get());
  if (message->GetAttachmentTable(0, table.put()) != S_OK) std::abort();
  ULONG count = 0;
  table->GetRowCount(0, &count);
  ReadTable(table.get());
  for (ULONG i = 0; i < count; ++i) {
    MapiRef<IAttach> attach;
    if (message->OpenAttach(i, nullptr, 0, attach.put()) != S_OK) std::abort();
    ReadProps(attach.get());
    ReadStream(attach.get(), PR_ATTACH_DATA_BIN);
    MapiRef<IMessage> inner;
    if (depth < kMaxDepth && attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0,
                                                  inner.put_unknown()) == S_OK) {
      ReadMessage(inner.get(), depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = mapi::ParseRfc822Message(std::string(bytes), 900000000);
  if (!parsed) std::abort();
  MapiRef<IMessage> message(new mapi::MessageObject(parsed, {}));
  ReadMessage(message.get(), 0);
  return 0;
}
