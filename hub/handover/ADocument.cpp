// One page handed over to the bar agent; see ADocument.h.
#include "hub/handover/ADocument.h"

#include <algorithm>
#include <cstring>

#include "hub/handover/hub_log.h"
#include "platform/coding.h"
#include "platform/mfc/AfxParseURL.h"
#include "platform/mfc/CException.h"
#include "tagsieve/Tagsieve.h"

#define DOC_LOG(...) HubLog("Document", __LINE__, __VA_ARGS__)

namespace {

CString Copy(const text& t) {
  if (t.IsEmpty() || t.GetLength() == 0) return CString();
  return CString(t.m_pStart, t.GetLength());
}

// Appends every URL of the list, each followed by one blank.
void AppendAll(UrlList* list, CString& out) {
  if (list == nullptr || list->bIsEmpty()) return;
  list->pMoveFirst();
  for (const char* u = list->pGetNext(); u != nullptr && *u != '\0'; u = list->pGetNext()) {
    out += u;
    out += ' ';
  }
}

}  // namespace

ADocument::ADocument(const CString& url, const unsigned char* page, uint32_t* size, uint32_t time)
    : attributes_(nullptr, 0, 0, 1, 0), time_(time) {
  DOC_LOG("Constructing a new document: %s.", static_cast<const char*>(url));
  ParseHTML(url, page, *size);
  *size = text_length_;
}

ADocument::~ADocument() = default;

void ADocument::ParseHTML(const CString& url, const unsigned char* page, uint32_t size) {
  DOC_LOG("ParseHTML called.");
  Tagsieve parser;
  const char* bytes = reinterpret_cast<const char*>(page);
  const text range = size == 0 || page == nullptr ? text() : text(bytes, bytes + size - 1, 0);
  if (parser.Load(range, url, 1) != 0) throw CUserException("The page could not be loaded.");
  char* plain = nullptr;
  if (!parser.bConvertHtmlToPlainText(&plain) || plain == nullptr)
    throw CUserException("The page's text could not be made.");
  text_.reset(plain);
  text_length_ = static_cast<uint32_t>(std::strlen(plain));
  DOC_LOG("Parsed document size: %d", static_cast<int>(text_length_));

  CString title;
  if (char* copy = parser.pMakeTitleCopy()) {
    title = copy;
    ::operator delete(copy);
  }

  CString images, links;
  UrlList* image_list = nullptr;
  UrlList* link_list = nullptr;
  parser.GetUrlLists(&image_list, &link_list);
  AppendAll(image_list, images);
  AppendAll(link_list, links);
  delete image_list;
  delete link_list;

  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  AfxParseURL(url, service, server, object, port);
  DOC_LOG("URL type: %d.", static_cast<int>(service));
  CString host, domain;
  if ((service >= AFX_INET_SERVICE_FTP && service <= AFX_INET_SERVICE_HTTP) ||
      service == AFX_INET_SERVICE_NEWS) {
    const text whole(static_cast<const char*>(url));
    host = Copy(url::tGetHostName(whole));
    DOC_LOG("Host name: %s.", static_cast<const char*>(host));
    domain = Copy(url::tGetDomainName(whole));
    DOC_LOG("Domain name: %s.", static_cast<const char*>(domain));
  }

  const struct {
    const char* name;
    const CString& value;
    int32_t type;
  } entries[] = {{"title", title, 2},  {"subject", title, 2}, {"url", url, 1},
                 {"location", url, 2}, {"image", images, 1},  {"link", links, 1},
                 {"host", host, 1},    {"domain", domain, 1}};
  attributes_.writeLong(8);
  for (const auto& e : entries) {
    attributes_ << e.name << e.value;
    attributes_.writeLong(e.type);
  }

  const uint32_t n = static_cast<uint32_t>(url.GetLength()) + 1;
  key_.assign((4 + n + 3) / 4, 0);
  lumora::EncodeFixed32(reinterpret_cast<char*>(key_.data()), n);
  std::memcpy(reinterpret_cast<char*>(key_.data()) + 4, static_cast<const char*>(url), n);
}

int ADocument::GetAttributes(const OBJECT_HANDLE** key, const unsigned char** record,
                             uint32_t* record_length) const {
  *key = Key();
  *record = static_cast<const unsigned char*>(attributes_);
  *record_length = attributes_.getUsed();
  return 1;
}

int ADocument::ReadBlock(unsigned char* block, uint32_t block_size, uint32_t* bytes_read) {
  DOC_LOG("ReadBlock called.");
  const uint32_t n = std::min(block_size, text_length_ - read_position_);
  if (n > 0) std::memcpy(block, text_.get() + read_position_, n);
  *bytes_read = n;
  read_position_ += n;
  DOC_LOG("0x%lx bytes read.", static_cast<unsigned long>(n));
  return read_position_ >= text_length_ ? kDocTextEnded : kDocMoreText;
}

bool ADocument::SameKey(const OBJECT_HANDLE* a, const OBJECT_HANDLE* b) {
  return a->size == b->size && std::memcmp(a->data, b->data, a->size) == 0;
}
