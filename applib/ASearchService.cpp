#include "applib/ASearchService.h"

#include <string>

#include "platform/mfc/CException.h"

namespace {

CObject* CreateService() { return new ASearchService(); }

// Reads a bit field that must have `bits` bits into `field`.
void ReadBits(CArchive& ar, ABitField& field, unsigned bits) {
  WORD count;
  ar >> count;
  if (count != bits) throw CArchiveException(CArchiveException::badIndex);
  std::string bytes((bits + 7) / 8, '\0');
  if (ar.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
    throw CArchiveException(CArchiveException::endOfFile);
  for (unsigned i = 0; i < bits; ++i) {
    if (static_cast<uint8_t>(bytes[i / 8]) & (0x80u >> (i % 8))) {
      field.BSET(i);
    } else {
      field.BRESET(i);
    }
  }
}

}  // namespace

const CRuntimeClass ASearchService::classASearchService = {
    "ASearchService", kLinkSchema, &CreateService, &ALinkSelect::classALinkSelect};

ASearchService::ASearchService() = default;

ASearchService::ASearchService(const CString& name, LINK_IDENT ident)
    : ALinkSelect(name, ident), max_result_(200), max_result_page_(10), host_port_(80) {}

SERVICE_TYPES ASearchService::Type(SERVICE_TYPES t) {
  SERVICE_TYPES old = type_;
  type_ = t;
  return old;
}

uint16_t ASearchService::HostPort(uint16_t port) {
  uint16_t old = host_port_;
  host_port_ = port;
  return old;
}

void ASearchService::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteClass(&ALinkSelect::classALinkSelect);
  } else {
    ar.ReadClass(&ALinkSelect::classALinkSelect);
  }
  ALinkSelect::Serialize(ar);
  if (ar.IsStoring()) {
    ar << default_page_ << host_server_ << host_script_ << query_snippet_ << cgi_snippet_;
    options_.archive_write(ar);
    agent_services_.archive_write(ar);
    ar << static_cast<WORD>(max_result_) << static_cast<WORD>(max_result_page_)
       << static_cast<DWORD>(type_) << static_cast<WORD>(host_port_)
       << static_cast<DWORD>(languages_.CurrentLanguage());
    languages_.archive_write(ar);
    ar << static_cast<DWORD>(refine_);
    return;
  }
  ar >> default_page_ >> host_server_ >> host_script_ >> query_snippet_ >> cgi_snippet_;
  ReadBits(ar, options_, kOptionBits);
  ReadBits(ar, agent_services_, kAgentServiceBits);
  WORD max_result, max_result_page, host_port;
  DWORD type, current, refine;
  ar >> max_result >> max_result_page >> type >> host_port >> current;
  ReadBits(ar, languages_, ASrchSrvLanguage::kCount);
  ar >> refine;
  if (current >= static_cast<DWORD>(ASrchSrvLanguage::kCount))
    throw CArchiveException(CArchiveException::badIndex);
  max_result_ = max_result;
  max_result_page_ = max_result_page;
  type_ = static_cast<SERVICE_TYPES>(type);
  host_port_ = host_port;
  languages_.SetCurrentRaw(static_cast<ASrchSrvLanguage::LANGUAGES>(current));
  refine_ = static_cast<int32_t>(refine);
}
