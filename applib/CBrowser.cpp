#include "applib/CBrowser.h"

#include <cctype>

#include "applib/browser_places.h"

CBrowser::CBrowser(int use_proxy, const CString& proxy, const CString& no_proxy_list)
    : proxy_(proxy), no_proxy_list_(no_proxy_list), use_proxy_(use_proxy) {}

CBrowser::~CBrowser() = default;

void CBrowser::AddCachePath(const CString& folder) {
  if (folder.GetLength() < 2) return;
  CString f = folder;
  const char last = f[f.GetLength() - 1];
  if (last == '\\' || last == '/') f = f.Left(f.GetLength() - 1);
  if (cache_path_.Find(f) >= 0) return;
  AppendCachePath(f);
}

void CBrowser::AppendCachePath(const CString& folder) {
  if (!cache_path_.IsEmpty()) cache_path_ += ";";
  cache_path_ += folder;
}

void CBrowser::WildcardNoProxyList(const CString& list) {
  const std::string& text = list.str();
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    CString part(text.substr(start, comma - start));
    part.TrimLeft();
    part.TrimRight();
    if (!part.IsEmpty()) {
      if (part.CompareNoCase("localhost") == 0) {
        no_proxy_list_ += "<local>;";
      } else if (isdigit(static_cast<unsigned char>(part[0]))) {
        no_proxy_list_ += part + ";";
      } else {
        no_proxy_list_ += "*" + part + ";";
      }
    }
    start = comma + 1;
  }
}

void CBrowser::ProxyFromEnvironment() {
  std::string proxy, no_proxy;
  if (!applib::EnvironmentProxy(&proxy, &no_proxy)) return;
  proxy_ = proxy;
  use_proxy_ = 1;
  if (!no_proxy.empty()) WildcardNoProxyList(no_proxy);
}
