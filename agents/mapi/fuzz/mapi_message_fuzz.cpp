// Fuzz target of the Maildir message reading: any bytes as a message file,
// with every property, table row and stream read, embedded messages too.
// What its header alone gives (its date, whether it has attachments) and
// its structure must agree with the whole message and with the parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "agents/mapi/mapi_objects.h"
#include "agents/mapi/rfc822_message.h"
#include "agents/mime/gmime_owners.h"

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

const mapi::Prop* Find(const mapi::PropList& props, ULONG tag) {
  return mapi::FindProp(props, tag);
}

bool Same(const mapi::Prop* a, const mapi::Prop* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->tag == b->tag && a->num == b->num && a->bytes == b->bytes && a->multi == b->multi;
}

// The header block as a Maildir reads it for a header load: to the end of
// its first empty line.
std::string_view HeaderBlock(std::string_view bytes, bool* ended) {
  const size_t lf = bytes.find("\n\n");
  const size_t crlf = bytes.find("\r\n\r\n");
  *ended = lf != std::string_view::npos || crlf != std::string_view::npos;
  if (!*ended) return bytes;
  if (crlf == std::string_view::npos || (lf != std::string_view::npos && lf < crlf)) {
    return bytes.substr(0, lf + 2);
  }
  return bytes.substr(0, crlf + 4);
}

void CheckHeaderAndStructure(std::string_view bytes, const mapi::MessageData& whole) {
  constexpr int64_t kFileTime = 900000000;
  bool ended = false;
  const std::string_view block = HeaderBlock(bytes, &ended);
  const auto header = mapi::ParseRfc822Header(block, ended, kFileTime);
  // The date the parser reads in the same bytes.
  int64_t parsed = kFileTime;
  mime::GObjectPtr<GMimeMessage> message = mime::ParseMessage(block);
  if (message) {
    if (GDateTime* date = g_mime_message_get_date(message.get())) {
      parsed = g_date_time_to_unix(date);
    }
  }
  const mapi::Prop expected = mapi::TimeProp(PR_MESSAGE_DELIVERY_TIME, parsed);
  if (!Same(Find(header->props, PR_MESSAGE_DELIVERY_TIME), &expected)) std::abort();
  if (const mapi::Prop* has = Find(header->props, PR_HASATTACH)) {
    if (!Same(has, Find(whole.props, PR_HASATTACH))) std::abort();
  }
  const auto structure = mapi::ParseRfc822Message(std::string(bytes), kFileTime, false);
  for (const mapi::Prop& p : whole.props) {
    if (p.tag != PR_BODY && !Same(&p, Find(structure->props, p.tag))) std::abort();
  }
  if (structure->attachments.size() != whole.attachments.size()) std::abort();
  for (size_t i = 0; i < whole.attachments.size(); ++i) {
    for (const mapi::Prop& p : whole.attachments[i].props) {
      if (p.tag == PR_ATTACH_SIZE || p.tag == PR_ATTACH_DATA_BIN) continue;
      if (!Same(&p, Find(structure->attachments[i].props, p.tag))) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = mapi::ParseRfc822Message(std::string(bytes), 900000000);
  if (!parsed) std::abort();
  CheckHeaderAndStructure(bytes, *parsed);
  MapiRef<IMessage> message(new mapi::MessageObject(parsed, {}));
  ReadMessage(message.get(), 0);
  return 0;
}
