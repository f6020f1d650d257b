// CDDEObject: one per remote-control driver. It registers the program's own
// service name "NSTEST" + n (n counts every object made in the process),
// holds the browser's service name for its kind and the conversations, runs
// the client verbs (each one whole conversation) and hands the URL echoes
// its server conversations receive to its host.
//
// A failed operation leaves the last DDE error set and gives its empty
// result; the drivers turn the error into an exception.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hub/dde/DdeHost.h"
#include "hub/dde/conversation_owner.h"
#include "hub/dde/dde_args.h"
#include "platform/mfc/CString.h"
#include "platform/windows/dde.h"

class CDDEConversation;

// Message to the bar from the hosts that make echoed pages into contents:
// wParam 0, lParam a pointer token of an IContent whose reference passes to
// the receiver.
constexpr UINT WM_DDE_URL_ECHO = 0x0400 + 17490;

struct DdeWindowInfo {
  CString url;
  CString title;
  CString extra;
};

class CDDEObject : public ConversationOwner {
 public:
  // `host` may be null: items in decimal, echoes dropped.
  CDDEObject(DdeHost* host, LONG browser_kind);
  CDDEObject(const CDDEObject&) = delete;
  CDDEObject& operator=(const CDDEObject&) = delete;
  virtual ~CDDEObject();
  virtual void Serialize() {}

  CString GetServiceName() const { return CString(service_name_.c_str()); }
  UINT last_error() const { return last_error_; }
  void set_last_error(UINT e) override { last_error_ = e; }
  // Whether item arguments are written in hex.
  bool HexItems() const override { return host_ != nullptr && host_->HexItems(); }
  LONG browser_kind() const { return kind_; }

  // Client verbs.
  std::vector<uint32_t> ListWindows();
  void GetWindowInfo(uint32_t window, DdeWindowInfo* info);
  uint32_t OpenURL(const char* url, const char* file, uint32_t window, uint32_t flags,
                   const char* form_data, const char* mime_type, const char* progress_server);
  void RegisterURLEcho(const char* name);
  void UnRegisterURLEcho(const char* name);

  // Ends every conversation; `release` also drops each one's reference.
  void DisconnectAll(BOOL release);

  // Hands an echoed URL to the host.
  void DeliverURLEcho(const std::string& url, const std::string& mime_type) override;

  void AddConversation(CDDEConversation* c) override { conversations_.push_back(c); }
  void RemoveConversation(CDDEConversation* c) override;

  // The object whose own service name equals (case included) the text of
  // `name`; null when none.
  static CDDEObject* FindByServiceName(HSZ name);

 private:
  CDDEConversation* Connect(int topic);
  HSZ MakeItem(const char* format, const std::vector<DdeArg>& values);
  void Echo(int topic, const char* name);

  UINT last_error_ = 0;
  std::string service_name_;
  HSZ service_hsz_ = nullptr;
  DdeHost* host_;
  std::vector<CDDEConversation*> conversations_;
  HSZ browser_hsz_ = nullptr;
  LONG kind_;
};
