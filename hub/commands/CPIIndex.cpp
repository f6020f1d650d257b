// The index command; see CPIIndex.h.
#include "hub/commands/CPIIndex.h"

#include <optional>
#include <string>

#include "hub/commands/CommandHost.h"
#include "hub/contentsource/mime_types.h"
#include "hub/contentsource/url_rules.h"
#include "hub/handover/ADocumentIndexer.h"
#include "hub/handover/hub_log.h"
#include "platform/controls/message_box.h"
#include "platform/files/dir_walk.h"
#include "platform/files/mapped_file.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

#define INDEX_LOG(...) HubLog("PIIndex", __LINE__, __VA_ARGS__)

namespace {

constexpr char kCannotIndex[] = "Cannot index this page.";  // string 550

// The text of a BSTR result, freeing it.
CString Take(BSTR text) {
  CString s = text != nullptr ? CString(text) : CString();
  SysFreeString(text);
  return s;
}

}  // namespace

CIndexContent::~CIndexContent() {
  if (content_ != nullptr) content_->Release();
}

CPIIndex::CPIIndex(lumora::RpcRuntime* runtime)
    : indexer_(std::make_unique<ADocumentIndexer>(runtime)) {}

CPIIndex::~CPIIndex() {
  // The base destructor would reach only the base Detach.
  DetachFromManager();
  KillQueueTimer();
  indexer_.reset();
  for (Entries* list : {&main_, &staging_[0], &staging_[1]}) {
    while (!list->empty()) {
      list->pop_front();
      INDEX_LOG("Did not get indexed.");
    }
  }
}

HWND CPIIndex::BarWindow() {
  const HWND bar = CommandsHost().GetBarWindow();
  return bar != 0 && IsWindow(bar) ? bar : 0;
}

void CPIIndex::SetQueueTimer() {
  if (timer_ != 0) return;
  const HWND bar = BarWindow();
  if (bar == 0) return;
  SetTimer(bar, kQueueTimer, kQueuePeriodMs, nullptr);
  timer_ = 1;
}

void CPIIndex::KillQueueTimer() {
  if (timer_ == 0) return;
  const HWND bar = BarWindow();
  if (bar != 0) KillTimer(bar, kQueueTimer);
  timer_ = 0;
}

size_t CPIIndex::Waiting() const { return main_.size() + staging_[0].size() + staging_[1].size(); }

void CPIIndex::Attach(IContentSourceMgr* manager) {
  manager->Subscribe(1, this);
  manager->Subscribe(2, this);
}

void CPIIndex::Detach(IContentSourceMgr* manager) {
  manager->Unsubscribe(2, this);
  manager->Unsubscribe(1, this);
}

bool CPIIndex::Go(HWND window) {
  INDEX_LOG("Go called.");
  window_ = window;
  int result = kNoFile;
  IContent* content = GetCurrentContent();
  if (content != nullptr) {
    result = IndexThis(content);
    content->Release();
  }
  const bool handed_over = result == kHandedOver;
  if (!handed_over) MessageBox(window, kCannotIndex, nullptr, MB_OK);
  return handed_over;
}

ULONG CPIIndex::OnContent(LONG, IContent* content) {
  if (content == nullptr) return 0;
  if (Waiting() >= kQueueBound) {
    INDEX_LOG("Index queue full: page not queued.");
    return content->Release();
  }
  if (timer_ == 0 && busy_ == 0) SetQueueTimer();
  staging_[current_].push_back(std::make_unique<CIndexContent>(content));
  return 1;
}

bool CPIIndex::ProcessIndexQueue() {
  busy_ = 1;
  KillQueueTimer();
  Entries& moving = staging_[current_];
  if (!moving.empty()) {
    current_ = 1 - current_;
    main_.splice(main_.end(), moving);
    if (main_.size() > kQueueLogAbove) INDEX_LOG("Exceeded MAX_INDEX_CONTENTS in index queue");
  }
  for (auto it = main_.begin(); it != main_.end();) {
    const int result = IndexThis((*it)->content_);
    if (result == kNotIndexable || result == kFailed || result == kHandedOver) {
      if (result == kFailed) INDEX_LOG("Removed from index queue.");
      it = main_.erase(it);
    } else if (++(*it)->tries_ > kMaxTries) {
      INDEX_LOG("Too many tries.  Removed from index queue.");
      it = main_.erase(it);
    } else {
      INDEX_LOG("Left in index queue.");
      ++it;
    }
  }
  busy_ = 0;
  if (!main_.empty() || !staging_[current_].empty()) SetQueueTimer();
  return true;
}

int CPIIndex::IndexThis(IContent* content) {
  INDEX_LOG("IndexThis called.");
  // A kind that cannot be read yet (no cache entry) waits for the next pass.
  LONG kind = 0;
  if (FAILED(content->GetContentType(&kind))) return kNoFileYet;
  if (kind != 1 && kind != 2) {
    if (gHubLogFlag.load() != 0) {
      BSTR url = nullptr;
      content->GetContentURL(&url);
      const char* mime = MimeTypeOfKind(kind);
      INDEX_LOG("%s has non-indexable mime type %s.", static_cast<const char*>(Take(url)),
                mime != nullptr ? mime : "");
    }
    return kNotIndexable;
  }
  BSTR file_text = nullptr;
  if (FAILED(content->GetContentsFile(&file_text))) {
    SysFreeString(file_text);
    INDEX_LOG("IndexThis: Failed in GetContentsFile.");
    return kNoFile;
  }
  const CString file = Take(file_text);
  if (file.IsEmpty()) {
    INDEX_LOG("IndexThis: Empty file name.");
    return kNoFileYet;
  }
  BSTR url_text = nullptr;
  if (FAILED(content->GetContentURL(&url_text))) {
    SysFreeString(url_text);
    INDEX_LOG("IndexThis: Failed in GetContentURL.");
    return kNoURL;
  }
  CString url = Take(url_text);
  if (IsLocalServerURL(url)) {
    CString document;
    if (!GetDocumentURLFromResultURL(url, &document)) return kNotIndexable;
    url = document;
  } else {
    CString lower = url;
    lower.MakeLower();
    if (lower.Left(6) == "ftp://") return kNotIndexable;
    CString temp;
    if (CommandsHost().GetTempDirectory(temp)) {
      temp.MakeLower();
      if (FileURLToPath(lower).Find(temp) >= 0) return kNotIndexable;
    }
  }
  uint32_t size = 0, time = 0;
  const bool have_info = GetFileInfo(file, &size, &time);
  std::vector<unsigned char> page;
  if (!MapFileToMemory(file, &page)) {
    INDEX_LOG("IndexThis: Failed in MapFileToMemory.");
    return kFailed;
  }
  // Only the bytes read are handed over, whatever the file's size is now.
  size = static_cast<uint32_t>(page.size());
  if (!have_info) time = 0;
  return indexer_->IndexThis(url, page.data(), &size, time) == 1 ? kHandedOver : kFailed;
}

bool CPIIndex::GetFileInfo(const CString& path, uint32_t* size, uint32_t* time) {
  const auto status = lumora::StatFile(static_cast<const char*>(path));
  if (!status || status->kind != lumora::EntryKind::kFile) {
    INDEX_LOG("Couldn't get attributes for %s", static_cast<const char*>(path));
    return false;
  }
  *size = static_cast<uint32_t>(status->size);
  *time = static_cast<uint32_t>(status->mtime);
  INDEX_LOG("Time for %s is %d", static_cast<const char*>(path), static_cast<int>(*time));
  return true;
}

bool CPIIndex::MapFileToMemory(const CString& path, std::vector<unsigned char>* bytes) {
  bytes->clear();
  auto mapped = lumora::MappedFile::Open(static_cast<const char*>(path));
  if (!mapped) return false;
  const uint64_t n = mapped->mapped_size();
  if (n == 0 || n > kMaxPageBytes) return false;
  bytes->resize(static_cast<size_t>(n));
  if (!mapped->Read(0, bytes->size(), bytes->data())) {
    bytes->clear();
    return false;
  }
  return true;
}
