// Attachments made again in another message (see attachment_copy.h).
#include "agents/mapi/attachment_copy.h"

#include <string>
#include <vector>

namespace mapi {

namespace {

// One attachment of `from` made again in `to`.
HRESULT CopyAttachment(IAttach* from, IMessage* to) {
  SizedSPropTagArray<5> tags;
  tags.aulPropTag[0] = PR_ATTACH_METHOD;
  tags.aulPropTag[1] = PR_ATTACH_LONG_FILENAME;
  tags.aulPropTag[2] = PR_ATTACH_MIME_TAG;
  tags.aulPropTag[3] = PR_TEXT_ATTACHMENT_CHARSET;
  tags.aulPropTag[4] = PR_ATTACH_DATA_BIN;
  ULONG count = 0;
  SPropValue* values = nullptr;
  HRESULT hr = from->GetProps(tags.get(), 0, &count, &values);
  if (FAILED(hr)) return hr;
  // A missing value came back as an error, one the copy leaves out.
  std::vector<SPropValue> kept;
  for (ULONG i = 0; i < count; ++i) {
    if (PROP_TYPE(values[i].ulPropTag) != PT_ERROR) kept.push_back(values[i]);
  }
  const LONG method = values[0].ulPropTag == PR_ATTACH_METHOD ? values[0].Value.l : NO_ATTACHMENT;
  std::string message;
  if (method == ATTACH_EMBEDDED_MSG) {
    MapiRef<IMessage> embedded;
    hr = from->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, embedded.put_unknown());
    if (SUCCEEDED(hr)) hr = HrGetMessageRfc822(embedded.get(), &message);
    SPropValue data{};
    data.ulPropTag = PR_ATTACH_DATA_BIN;
    data.Value.bin.cb = static_cast<ULONG>(message.size());
    data.Value.bin.lpb = reinterpret_cast<BYTE*>(message.data());
    kept.push_back(data);
  }
  MapiRef<IAttach> copy;
  ULONG number = 0;
  if ((method == ATTACH_BY_VALUE || method == ATTACH_EMBEDDED_MSG) && SUCCEEDED(hr) &&
      SUCCEEDED(hr = to->CreateAttach(nullptr, 0, &number, copy.put())) &&
      SUCCEEDED(hr = copy->SetProps(static_cast<ULONG>(kept.size()), kept.data(), nullptr))) {
    hr = copy->SaveChanges(0);
  }
  MAPIFreeBuffer(values);
  return hr;
}

}  // namespace

HRESULT CopyAttachments(IMessage* from, IMessage* to) {
  MapiRef<IMAPITable> table;
  HRESULT hr = from->GetAttachmentTable(0, table.put());
  if (FAILED(hr)) return hr;
  SizedSPropTagArray<1> columns;
  columns.aulPropTag[0] = PR_ATTACH_NUM;
  SRowSet* rows = nullptr;
  if (FAILED(hr = HrQueryAllRows(table.get(), columns.get(), &rows))) return hr;
  for (ULONG i = 0; i < rows->cRows && SUCCEEDED(hr); ++i) {
    const SRow& row = rows->aRow[i];
    MapiRef<IAttach> attach;
    hr =
        row.cValues == 1 && row.lpProps[0].ulPropTag == PR_ATTACH_NUM
            ? from->OpenAttach(static_cast<ULONG>(row.lpProps[0].Value.l), nullptr, 0, attach.put())
            : MAPI_E_NOT_FOUND;
    if (SUCCEEDED(hr)) hr = CopyAttachment(attach.get(), to);
  }
  FreeProws(rows);
  return hr;
}

}  // namespace mapi
