#include "toolbar/settings/AZBConfigInfoData.h"

#include "common/TIVLog.h"
#include "platform/settings/registry.h"
#include "platform/windows/message.h"

namespace {

// Field order; loading reads them in the reverse order, which does not
// matter for the values.
constexpr const char* kValueNames[10] = {
    "rLocation",      "rManualIndex", "rBrowserBottom", "rResNewWindow", "rSummPercent",
    "eSummSentences", "eSummPercent", "rDesktopBottom", "cAutoHide",     "cStartZentaBar"};

DWORD ReadDword(HKEY key, const char* name) {
  DWORD type = 0;
  BYTE data[4] = {};
  DWORD size = sizeof(data);
  if (RegQueryValueEx(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(data)) {
    return 0;
  }
  return data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24;
}

}  // namespace

AZBConfigInfoData gZBConfigInfoData(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

namespace {
// Loaded with the library: defined after the object in this file, so it is
// initialised after the object is constructed.
const bool kLoadedWithTheLibrary = [] {
  gZBConfigInfoData.Reload();
  return true;
}();
}  // namespace

AZBConfigInfoData::AZBConfigInfoData(int location, int indexing, int attached, int display,
                                     int summarize, int sentences, int percent, int desktop,
                                     int auto_hide, int start_zenta_bar)
    : location_(location),
      indexing_(indexing),
      attached_(attached),
      display_(display),
      summarize_(summarize),
      sentences_(sentences),
      percent_(percent),
      desktop_(desktop),
      auto_hide_(auto_hide),
      start_zenta_bar_(start_zenta_bar) {}

AZBConfigInfoData::~AZBConfigInfoData() = default;

#define ZB_SETTER(Name, field)               \
  void AZBConfigInfoData::Set##Name(int v) { \
    field = v;                               \
    SaveDataToRegistry();                    \
  }
ZB_SETTER(Location, location_)
ZB_SETTER(Indexing, indexing_)
ZB_SETTER(Attached, attached_)
ZB_SETTER(Display, display_)
ZB_SETTER(Summarize, summarize_)
ZB_SETTER(Sentences, sentences_)
ZB_SETTER(Percent, percent_)
ZB_SETTER(Desktop, desktop_)
ZB_SETTER(AutoHide, auto_hide_)
ZB_SETTER(StartZentaBar, start_zenta_bar_)
#undef ZB_SETTER

void AZBConfigInfoData::GetAllConfigData(int& location, int& indexing, int& attached, int& display,
                                         int& summarize, int& sentences, int& percent, int& desktop,
                                         int& auto_hide, int& start_zenta_bar) const {
  location = location_;
  indexing = indexing_;
  attached = attached_;
  display = display_;
  summarize = summarize_;
  sentences = sentences_;
  percent = percent_;
  desktop = desktop_;
  auto_hide = auto_hide_;
  start_zenta_bar = start_zenta_bar_;
}

void AZBConfigInfoData::SetAllConfigData(int location, int indexing, int attached, int display,
                                         int summarize, int sentences, int percent, int desktop,
                                         int auto_hide, int start_zenta_bar) {
  *this = AZBConfigInfoData(location, indexing, attached, display, summarize, sentences, percent,
                            desktop, auto_hide, start_zenta_bar);
  SaveDataToRegistry();
}

void AZBConfigInfoData::Reload() {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kZentabarKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    *this = AZBConfigInfoData(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    return;
  }
  int* fields[10] = {&location_,  &indexing_, &attached_, &display_,   &summarize_,
                     &sentences_, &percent_,  &desktop_,  &auto_hide_, &start_zenta_bar_};
  for (int i = 9; i >= 0; --i) *fields[i] = static_cast<int>(ReadDword(key, kValueNames[i]));
  RegCloseKey(key);
}

bool AZBConfigInfoData::SaveDataToRegistry() const {
  const int values[10] = {location_,  indexing_, attached_, display_,   summarize_,
                          sentences_, percent_,  desktop_,  auto_hide_, start_zenta_bar_};
  DWORD thread_id = 0;
  const LONG rc = RegTransaction([&]() -> LONG {
    HKEY key = nullptr;
    LONG r = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kZentabarKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (r != ERROR_SUCCESS) return r;
    for (int i = 0; i < 10 && r == ERROR_SUCCESS; ++i) {
      const DWORD v = static_cast<DWORD>(values[i]);
      const BYTE data[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8),
                            static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
      r = RegSetValueEx(key, kValueNames[i], 0, REG_DWORD, data, sizeof(data));
    }
    if (r == ERROR_SUCCESS) thread_id = ReadDword(key, kZBThreadIDValue);
    RegCloseKey(key);
    return r;
  });
  if (rc != ERROR_SUCCESS) {
    TIVLog(1, __FILE__, __LINE__, "The bar settings could not be written (%ld)\n",
           static_cast<long>(rc));
    return false;
  }
  if (thread_id != 0) PostThreadMessage(thread_id, kZentaHubReloadSettings, 1, 1);
  return true;
}
