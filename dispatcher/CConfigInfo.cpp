// The dispatcher's settings; see CConfigInfo.h.
#include "dispatcher/CConfigInfo.h"

#include "common/reg_helpers.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/CLog.h"
#include "dispatcher/http_request.h"
#include "platform/coding.h"
#include "platform/controls/message_box.h"
#include "platform/files/paths.h"
#include "platform/text_case.h"
#include "platform/windows/desktop.h"

namespace {

uint32_t ReadDword(const char* name, uint32_t fallback) {
  uint32_t v = 0;
  return GetRegValue(kDispatcherKey, name, &v) ? v : fallback;
}

bool ReadString(const char* name, CString& out) { return GetRegValue(kDispatcherKey, name, out); }

// A binary value of exactly `n` bytes or more; shorter counts as missing.
bool ReadBinary(const char* name, unsigned char* out, uint32_t n) {
  unsigned char buf[64];
  uint32_t size = 0;
  if (!GetRegValue(kDispatcherKey, name, buf, sizeof buf, &size) || size < n) return false;
  for (uint32_t i = 0; i < n; ++i) out[i] = buf[i];
  return true;
}

constexpr char kTreeLoadFailed[] =
    "There was an error during loading, and searches will not be possible.\nPlease exit Lumora "
    "Trovix and run ScopeTree.exe in your installation directory.\nIf this fails to fix the "
    "problem, please contact Lumora support.";
constexpr char kTreeLoadCaption[] = "Lumora Trovix";

// What engines see after the browser's agent: " via ", the product and its
// version, run together.
constexpr char kVia[] = " via ";
constexpr char kProductVersion[] = "1.0";

}  // namespace

CConfigInfo::CConfigInfo(CLog& log, AInternetSession& session)
    : dispatcher_log_(log), session_(session) {
  Load();
  LoadTree(AFolderTree::kValueName, true);
}

void CConfigInfo::Load() {
  std::lock_guard<std::mutex> lock(mu_);
  port_ = static_cast<uint16_t>(ReadDword("Port", 7654));
  web_proxy_url_.Empty();
  web_no_proxy_.Empty();
  // The browsers' settings are read again on first use after a load.
  current_browser_ = 3;
  netscape_.reset();
  ie_.reset();
  CString app;
  if (GetRegValue(kProductRoot, "AppPath", app) && !app.IsEmpty())
    app_path_ = app.str();
  else
    app_path_ = lumora::DefaultAppDir();
  if (app_path_.empty() || app_path_.back() != '/') app_path_ += '/';

  unsigned char formats[3];
  if (ReadBinary("ResultFormat", formats, 3)) {
    for (int i = 0; i < 3; ++i) formats_[i] = static_cast<char>(formats[i]);
  } else {
    formats_[0] = 'd', formats_[1] = 'd', formats_[2] = 'c';
  }
  unsigned char targets[12];
  if (ReadBinary("TargetWindow", targets, 12)) {
    for (int i = 0; i < 3; ++i)
      targets_[i] = lumora::DecodeFixed32(reinterpret_cast<const char*>(targets) + 4 * i);
  } else {
    targets_[0] = 0, targets_[1] = 1, targets_[2] = 0;
  }
  highlight_ = ReadDword("HitHighlight", 1) != 0;
  if (!ReadString("BackgroundColour", background_)) background_ = "#ffff00";
  if (!ReadString("ForegroundColour", foreground_)) foreground_ = "#000000";
  manual_use_proxy_ = ReadDword("ManualUseProxy", 0) != 0;
  if (!ReadString("ManualProxyURL", manual_proxy_url_)) {
    manual_proxy_url_.Empty();
    manual_use_proxy_ = false;
  }
  if (!ReadString("ManualNoProxyList", manual_no_proxy_)) manual_no_proxy_.Empty();
  use_proxy_ = ReadDword("UseProxy", 0) != 0;
  if (!ReadString("ProxyURL", proxy_url_)) {
    proxy_url_.Empty();
    use_proxy_ = false;
  }
  if (!ReadString("NoProxyList", no_proxy_)) no_proxy_.Empty();
  manual_proxy_ = ReadDword("ManualProxy", 0) != 0;
  num_results_ = ReadDword("NumResults", 10);
  max_results_ = ReadDword("MaxResults", 200);
  expand_queries_ = ReadDword("ExpandQueries", 1) != 0;
  log_ = ReadDword("Log", 0);
  // A short total deadline: a client that trickles its head would otherwise
  // keep a connection open for as long as it likes.
  head_timeout_ms_ = ReadDword("RequestHeadTimeout", 5000);

  const CString ads = CString(kDispatcherKey) + "\\Ads";
  if (!GetRegValue(ads, "BannerHost", banner_host_)) banner_host_.Empty();
  if (!GetRegValue(ads, "BannerPort", &banner_port_)) banner_port_ = 80;
  if (!GetRegValue(ads, "BannerFile", banner_file_)) banner_file_.Empty();
  if (!GetRegValue(ads, "JumpURL", jump_url_)) jump_url_.Empty();
  if (!GetRegValue(ads, "Text", banner_text_)) banner_text_.Empty();
}

int CConfigInfo::Save(bool all, bool may_write) {
  if (!may_write) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  return SaveLocked(all);
}

int CConfigInfo::Save(bool all) {
  std::lock_guard<std::mutex> lock(mu_);
  return may_write_ ? SaveLocked(all) : 0;
}

int CConfigInfo::SavePort() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!may_write_) return 0;
  return SetRegValue(kDispatcherKey, "Port", static_cast<uint32_t>(port_)) == 1 ? 1 : 0;
}

void CConfigInfo::SetMayWrite(bool may_write) {
  std::lock_guard<std::mutex> lock(mu_);
  may_write_ = may_write;
}

int CConfigInfo::SaveLocked(bool all) {
  SetRegValue(kDispatcherKey, "UseProxy", static_cast<uint32_t>(use_proxy_));
  SetRegValue(kDispatcherKey, "ProxyURL", proxy_url_);
  SetRegValue(kDispatcherKey, "NoProxyList", no_proxy_);
  SetRegValue(kDispatcherKey, "ManualProxy", static_cast<uint32_t>(manual_proxy_));
  if (all) {
    SetRegValue(kDispatcherKey, "ManualUseProxy", static_cast<uint32_t>(manual_use_proxy_));
    SetRegValue(kDispatcherKey, "ManualProxyURL", manual_proxy_url_);
    SetRegValue(kDispatcherKey, "ManualNoProxyList", manual_no_proxy_);
    SetRegValue(kDispatcherKey, "NumResults", num_results_);
    SetRegValue(kDispatcherKey, "ExpandQueries", static_cast<uint32_t>(expand_queries_));
    SetRegValue(kDispatcherKey, "HitHighlight", static_cast<uint32_t>(highlight_));
    SetRegValue(kDispatcherKey, "BackgroundColour", background_);
    SetRegValue(kDispatcherKey, "ForegroundColour", foreground_);
    SetRegValue(kDispatcherKey, "ResultFormat", reinterpret_cast<const unsigned char*>(formats_),
                3);
    unsigned char targets[12];
    for (int i = 0; i < 3; ++i)
      for (int b = 0; b < 4; ++b)
        targets[4 * i + b] = static_cast<unsigned char>(targets_[i] >> (8 * b));
    SetRegValue(kDispatcherKey, "TargetWindow", targets, 12);
    SetRegValue(kDispatcherKey, "Port", static_cast<uint32_t>(port_));
  }
  return 1;
}

uint16_t CConfigInfo::Port() const {
  std::lock_guard<std::mutex> lock(mu_);
  return port_;
}

void CConfigInfo::SetPort(uint16_t port) {
  std::lock_guard<std::mutex> lock(mu_);
  port_ = port;
}

std::string CConfigInfo::AppPath() const {
  std::lock_guard<std::mutex> lock(mu_);
  return app_path_;
}

CString CConfigInfo::ResultFormat(int kind) const {
  std::lock_guard<std::mutex> lock(mu_);
  return CString(formats_[kind < 0 || kind > 2 ? 0 : kind]);
}

void CConfigInfo::SetResultFormat(int kind, char letter) {
  if (kind < 0 || kind > 2) return;
  std::lock_guard<std::mutex> lock(mu_);
  formats_[kind] = lumora::AsciiLower(letter);
}

CString CConfigInfo::TargetAttribute(int kind) const {
  std::lock_guard<std::mutex> lock(mu_);
  uint32_t target = targets_[kind < 0 || kind > 2 ? 0 : kind];
  return CString("TARGET=\"") + (target == 0 ? "_top" : "_tivTarget") + "\"";
}

bool CConfigInfo::HitHighlight() const {
  std::lock_guard<std::mutex> lock(mu_);
  return highlight_;
}
CString CConfigInfo::BackgroundColour() const {
  std::lock_guard<std::mutex> lock(mu_);
  return background_;
}
CString CConfigInfo::ForegroundColour() const {
  std::lock_guard<std::mutex> lock(mu_);
  return foreground_;
}
uint32_t CConfigInfo::NumResults() const {
  std::lock_guard<std::mutex> lock(mu_);
  return num_results_;
}
uint32_t CConfigInfo::MaxResults() const {
  std::lock_guard<std::mutex> lock(mu_);
  return max_results_;
}
bool CConfigInfo::ExpandQueries() const {
  std::lock_guard<std::mutex> lock(mu_);
  return expand_queries_;
}
uint32_t CConfigInfo::RequestHeadTimeout() const {
  std::lock_guard<std::mutex> lock(mu_);
  return head_timeout_ms_;
}
int CConfigInfo::CurrentBrowser() const {
  std::lock_guard<std::mutex> lock(mu_);
  return current_browser_;
}
bool CConfigInfo::ManualProxy() const {
  std::lock_guard<std::mutex> lock(mu_);
  return manual_proxy_;
}

void CConfigInfo::SetUserAgent(const CString& user_agent) {
  int kind = 0;
  if (ManualProxy()) {
    kind = 3;
  } else {
    CString lower = user_agent;
    lower.MakeLower();
    // Every browser of today says "Mozilla"; those built on WebKit or Blink
    // (Chromium and its kin) also say "AppleWebKit", and are neither the
    // Navigator kind, whose settings are Firefox's here, nor Internet
    // Explorer: they leave the proxy settings as they are.
    if (lower.Find("applewebkit") >= 0) return;
    if (lower.Find("mozilla") >= 0 && lower.Find("compatible") < 0)
      kind = 1;
    else if (lower.Find("msie") >= 0 || lower.Find("internet explorer") >= 0)
      kind = 2;
    else
      return;
  }
  SetCurrentBrowser(kind, user_agent);
}

CString CConfigInfo::ViaUserAgent(const CString& user_agent) {
  // The browser's own part only, should an agent that went through a
  // server of ours come again: one "via", however often it is passed on.
  std::string browser = user_agent.str();
  const size_t via = browser.find(std::string(kVia) + kOwnAgent);
  if (via != std::string::npos) browser.resize(via);
  return CString(browser + kVia + kOwnAgent + kProductVersion);
}

void CConfigInfo::SetCurrentBrowser(int kind, const CString& user_agent) {
  if (kind == 0) return;
  std::lock_guard<std::mutex> lock(mu_);
  try {
    if (manual_proxy_) kind = 3;
    if (kind == current_browser_) return;
    bool use = false;
    CString address, list;
    if (kind == 1 || kind == 2) {
      CBrowser* browser = nullptr;
      if (kind == 1) {
        if (!netscape_) {
          netscape_ = std::make_unique<CNetscapeBrowser>();
          if (!netscape_->Initialize())
            dispatcher_log_.LogError(__FILE__, __LINE__, netscape_->GetLastError());
        }
        browser = netscape_.get();
      } else {
        if (!ie_) {
          ie_ = std::make_unique<CIEBrowser>();
          if (!ie_->Initialize()) dispatcher_log_.LogError(__FILE__, __LINE__, ie_->GetLastError());
        }
        browser = ie_.get();
      }
      use = browser->GetUseProxy() != 0;
      address = browser->GetProxyURL();
      list = browser->GetNoProxyList();
      dispatcher_log_.LogMessagef(__FILE__, __LINE__, "SetCurrentBrowser(%i): %i, %s, %s", kind,
                                  use ? 1 : 0, static_cast<const char*>(address),
                                  static_cast<const char*>(list));
    } else if (kind == 3) {
      use = manual_use_proxy_;
      address = manual_proxy_url_;
      list = manual_no_proxy_;
    } else {
      return;
    }
    if (use != use_proxy_ || address != proxy_url_ || list != no_proxy_) {
      if (!manual_proxy_) {
        use_proxy_ = use;
        proxy_url_ = address;
        no_proxy_ = list;
        // Stored only when they change: a browser's request is no reason
        // to write the same values again.
        if (may_write_) SaveLocked(false);
      }
      HandToSession(use, address, list);
    }
    current_browser_ = kind;
    session_.UpdateUserAgent(ViaUserAgent(user_agent));
  } catch (const std::exception&) {
    dispatcher_log_.LogError(__FILE__, __LINE__, "Exception setting new current browser");
  }
}

BOOL CConfigInfo::HandToSession(bool use, const CString& address, const CString& list) {
  if (use) {
    web_proxy_url_ = address;
    web_no_proxy_ = list;
  } else {
    web_proxy_url_.Empty();
    web_no_proxy_.Empty();
  }
  // An empty name is direct access.
  BOOL ok = session_.SetProxy(web_proxy_url_, web_no_proxy_);
  if (!ok) dispatcher_log_.LogError(__FILE__, __LINE__, "The proxy could not be set");
  return ok;
}

int CConfigInfo::UseProxyFor(int kind) {
  if (kind != CurrentBrowser()) SetCurrentBrowser(kind, CString());
  std::lock_guard<std::mutex> lock(mu_);
  return manual_proxy_ ? manual_use_proxy_ : use_proxy_;
}

CString CConfigInfo::ProxyURLFor(int kind) {
  if (kind != CurrentBrowser()) SetCurrentBrowser(kind, CString());
  std::lock_guard<std::mutex> lock(mu_);
  if (manual_proxy_) return manual_use_proxy_ ? manual_proxy_url_ : CString();
  return use_proxy_ ? proxy_url_ : CString();
}

int CConfigInfo::UpdateProxySettings(bool manual, bool use, const CString& address,
                                     const CString& list) {
  dispatcher_log_.LogMessagef(__FILE__, __LINE__, "UpdateProxySettings: %i, %i, %s, %s",
                              manual ? 1 : 0, use ? 1 : 0, static_cast<const char*>(address),
                              static_cast<const char*>(list));
  std::lock_guard<std::mutex> lock(mu_);
  int result = 1;
  if (manual) {
    manual_use_proxy_ = use;
    manual_proxy_url_ = use ? address : CString();
    manual_no_proxy_ = use ? list : CString();
    result = HandToSession(use, manual_proxy_url_, manual_no_proxy_) ? 1 : 0;
  } else if (manual_proxy_) {
    HandToSession(use_proxy_, proxy_url_, no_proxy_);
  }
  manual_proxy_ = manual;
  if (may_write_) SaveLocked(true);
  return result;
}

CConfigInfo::ProxyPage CConfigInfo::ProxyPageData() const {
  std::lock_guard<std::mutex> lock(mu_);
  ProxyPage p;
  p.manual_proxy = manual_proxy_;
  p.manual_use = manual_use_proxy_;
  p.manual_url = manual_proxy_url_;
  p.manual_list = manual_no_proxy_;
  p.use_proxy = use_proxy_;
  p.proxy_url = proxy_url_;
  p.no_proxy = no_proxy_;
  return p;
}

void CConfigInfo::SetHitHighlight(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  highlight_ = on;
}

void CConfigInfo::SetColours(const CString& foreground, const CString& background) {
  std::lock_guard<std::mutex> lock(mu_);
  foreground_ = foreground;
  background_ = background;
}

void CConfigInfo::SetNumResults(uint32_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  num_results_ = n;
}

void CConfigInfo::SetExpandQueries(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  expand_queries_ = on;
}

CString CConfigInfo::BannerHost() const {
  std::lock_guard<std::mutex> lock(mu_);
  return banner_host_;
}

uint32_t CConfigInfo::BannerPort() const {
  std::lock_guard<std::mutex> lock(mu_);
  return banner_port_;
}

CString CConfigInfo::BannerFile() const {
  std::lock_guard<std::mutex> lock(mu_);
  return banner_file_;
}

void CConfigInfo::HandOverProxy() {
  std::lock_guard<std::mutex> lock(mu_);
  if (manual_proxy_)
    HandToSession(manual_use_proxy_, manual_proxy_url_, manual_no_proxy_);
  else
    HandToSession(use_proxy_, proxy_url_, no_proxy_);
}

CString CConfigInfo::WebProxyURL() const {
  std::lock_guard<std::mutex> lock(mu_);
  return web_proxy_url_;
}

CString CConfigInfo::WebNoProxyList() const {
  std::lock_guard<std::mutex> lock(mu_);
  return web_no_proxy_;
}

std::unique_ptr<ASearchService> CConfigInfo::FindService(uint32_t index, bool select) {
  if (index == 0) return nullptr;
  if (select) {
    std::unique_lock<std::shared_mutex> lock(tree_mu_);
    auto* service = dynamic_cast<ASearchService*>(tree_.FindIndex(index));
    if (!service) return nullptr;
    tree_.NodeSelect(service);
    return std::make_unique<ASearchService>(*service);
  }
  std::shared_lock<std::shared_mutex> lock(tree_mu_);
  auto* service = dynamic_cast<ASearchService*>(tree_.FindIndex(index));
  return service ? std::make_unique<ASearchService>(*service) : nullptr;
}

bool CConfigInfo::LoadTree(const char* value_name, bool tell_person) {
  {
    std::unique_lock<std::shared_mutex> lock(tree_mu_);
    try {
      return tree_.Load(value_name) != 0;
    } catch (const std::exception& e) {
      dispatcher_log_.LogError(__FILE__, __LINE__, e.what());
    }
  }
  // Outside the lock: the box may wait for the person.
  if (tell_person) {
    MessageBox(GetForegroundWindow(), kTreeLoadFailed, kTreeLoadCaption,
               MB_OK | MB_ICONEXCLAMATION);
  }
  return false;
}

int CConfigInfo::SaveTree(const char* value_name) {
  std::unique_lock<std::shared_mutex> lock(tree_mu_);
  return tree_.Save(value_name);
}

int CConfigInfo::SaveTreeFrom(AFolderTree& from, const char* value_name) {
  std::unique_lock<std::shared_mutex> lock(tree_mu_);
  if (!from.Save(value_name)) return 0;
  try {
    tree_.Load(value_name);
  } catch (const std::exception& e) {
    dispatcher_log_.LogError(__FILE__, __LINE__, e.what());
  }
  return 1;
}
