// ASearchService: a selectable node of the search tree that stands for a
// search service, a local search over some agents (by their service number,
// AServiceFieldListMap) or a web search engine.
//
// Archive, after the class reference "ALinkSelect" and its fields:
// DefaultPage, HostServer, HostScript, QuerySnippet, CgiSnippet (strings, in
// this order), Options (bit field), AgentServices (bit field), MaxResult
// (u16), MaxResultPage (u16), Type (u32), HostPort (u16), the current
// language (u32), the language bits (bit field), Refine (u32). Loading
// requires the bit fields to have their own widths (32, 128, 27 bits).
#pragma once

#include <cstdint>

#include "applib/ALink.h"
#include "applib/ASrchSrvLanguage.h"
#include "applib/export.h"
#include "foundry/ABitField.h"

// Service types, given by the tree's builders.
enum SERVICE_TYPES : uint32_t { kServiceLocal = 0, kServiceWeb = 1, kServiceNews = 2 };

// The local space of the default tree that searches all of this
// computer's documents and mail: its searches are restricted to no agent,
// and a web space without an engine sends its searches there.
inline constexpr LINK_IDENT kThisComputerSpace = 1015;

class TIVLIB_EXPORT ASearchService : public ALinkSelect {
 public:
  static const CRuntimeClass classASearchService;
  static constexpr unsigned kOptionBits = 32;
  static constexpr unsigned kAgentServiceBits = 128;

  // Type is local (0) from both constructors; the archive's factory leaves
  // the counts for the archive to fill.
  ASearchService();
  ASearchService(const CString& name, LINK_IDENT ident);

  const CRuntimeClass* GetRuntimeClass() const override { return &classASearchService; }
  void Serialize(CArchive& ar) override;

  const CString& Name() const { return LINKName(); }
  const CString& HostServer() const { return host_server_; }
  const CString& HostScript() const { return host_script_; }
  const CString& CgiSnippet() const { return cgi_snippet_; }
  const CString& QuerySnippet() const { return query_snippet_; }
  const CString& DefaultPage() const { return default_page_; }
  // Bit i of the options; 0 outside the set.
  int Option(int i) const { return options_[i]; }
  const ABitField& AgentServices() const { return agent_services_; }
  uint16_t MaxResult() const { return max_result_; }
  uint16_t MaxResultPage() const { return max_result_page_; }
  SERVICE_TYPES Type() const { return type_; }
  uint16_t HostPort() const { return host_port_; }
  int32_t Refine() const { return refine_; }
  const ASrchSrvLanguage& Languages() const { return languages_; }

  // For the tree's builders.
  CString& HostServer() { return host_server_; }
  CString& HostScript() { return host_script_; }
  CString& CgiSnippet() { return cgi_snippet_; }
  CString& QuerySnippet() { return query_snippet_; }
  CString& DefaultPage() { return default_page_; }
  ABitField& Options() { return options_; }
  ABitField& AgentServices() { return agent_services_; }
  ASrchSrvLanguage& Languages() { return languages_; }
  // Set and return the new value.
  uint16_t MaxResultPage(uint16_t n) { return max_result_page_ = n; }
  int32_t Refine(int32_t r) { return refine_ = r; }
  // Set and return the old value.
  SERVICE_TYPES Type(SERVICE_TYPES t);
  uint16_t HostPort(uint16_t port);

 private:
  CString host_server_, host_script_, cgi_snippet_, query_snippet_, default_page_;
  ABitField options_{kOptionBits};
  ABitField agent_services_{kAgentServiceBits};
  ASrchSrvLanguage languages_;
  uint16_t max_result_ = 0;
  uint16_t max_result_page_ = 0;
  SERVICE_TYPES type_ = kServiceLocal;
  uint16_t host_port_ = 0;
  int32_t refine_ = 0;
};
