// Helpers of the MAPI layer's tests: Maildir copies, profiles in the
// settings, and short ways to read props, tables and streams.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agents/mapi/entry_id.h"
#include "agents/mapi/mapi_interfaces.h"
#include "agents/mapi/profiles.h"
#include "agents/mapi/props.h"
#include "platform/settings/registry.h"
#include "platform/testing/test_root.h"

namespace mapi::testing {

namespace fs = std::filesystem;

// A copy of the committed Maildir at <test root>/<name>.
inline std::string CopyFixture(const std::string& name) {
  const std::string to = lumora::testing::TestRoot() + "/" + name;
  fs::copy(std::string(MAPI_FIXTURES) + "/maildir", to, fs::copy_options::recursive);
  return to;
}

inline void SetText(HKEY key, const char* name, const std::string& value) {
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
}

// A settings profile with stores {key name, Maildir path}.
inline void AddSettingsProfile(const std::string& profile,
                               const std::vector<std::pair<std::string, std::string>>& stores,
                               bool is_default = false) {
  HKEY key = nullptr;
  const std::string path = std::string(kProfilesKey) + "\\" + profile;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  DWORD one = is_default ? 1 : 0;
  RegSetValueEx(key, "Default", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof(one));
  for (const auto& [name, maildir] : stores) {
    HKEY store = nullptr;
    ASSERT_EQ(RegCreateKeyEx(key, ("Stores\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &store, nullptr),
              ERROR_SUCCESS);
    SetText(store, "Path", maildir);
    SetText(store, "DisplayName", "Mailbox - " + name);
    RegCloseKey(store);
  }
  RegCloseKey(key);
}

// Initialises the layer for one test.
class MapiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MAPIInitialize(nullptr), S_OK); }
  void TearDown() override { MAPIUninitialize(); }
};

inline MapiRef<IMAPISession> Logon(const std::string& profile) {
  MapiRef<IMAPISession> session;
  EXPECT_EQ(
      MAPILogonEx(0, profile.c_str(), nullptr, MAPI_NEW_SESSION | MAPI_EXTENDED, session.put()),
      S_OK);
  return session;
}

// A property as bytes: texts and binaries as they are, integers, booleans
// and times (unix seconds) in decimal, errors as "error 0x...".
inline std::string ValueBytes(const SPropValue& v) {
  switch (PROP_TYPE(v.ulPropTag)) {
    case PT_STRING8:
      return v.Value.lpszA;
    case PT_BINARY:
      return std::string(reinterpret_cast<const char*>(v.Value.bin.lpb), v.Value.bin.cb);
    case PT_LONG:
      return std::to_string(v.Value.l);
    case PT_BOOLEAN:
      return std::to_string(v.Value.b);
    case PT_SYSTIME: {
      const uint64_t ticks = (uint64_t{v.Value.ft.dwHighDateTime} << 32) | v.Value.ft.dwLowDateTime;
      return std::to_string(static_cast<int64_t>(ticks / 10000000) - 11644473600LL);
    }
    case PT_ERROR: {
      char text[32];
      snprintf(text, sizeof(text), "error 0x%08X", static_cast<unsigned>(v.Value.err));
      return text;
    }
    default:
      return "?";
  }
}

inline std::string Prop(IMAPIProp* object, ULONG tag) {
  SPropValue* value = nullptr;
  const HRESULT hr = HrGetOneProp(object, tag, &value);
  if (FAILED(hr)) {
    char text[32];
    snprintf(text, sizeof(text), "error 0x%08X", static_cast<unsigned>(hr));
    return text;
  }
  std::string out = ValueBytes(*value);
  MAPIFreeBuffer(value);
  return out;
}

// All rows of a table, read `step` rows at a time.
inline std::vector<std::vector<std::string>> Rows(IMAPITable* table, LONG step = 1000) {
  std::vector<std::vector<std::string>> out;
  while (true) {
    SRowSet* rows = nullptr;
    EXPECT_EQ(table->QueryRows(step, 0, &rows), S_OK);
    if (rows == nullptr) return out;
    const ULONG n = rows->cRows;
    for (ULONG i = 0; i < n; ++i) {
      const SRow& row = (&rows->aRow[0])[i];
      std::vector<std::string> values;
      for (ULONG j = 0; j < row.cValues; ++j) values.push_back(ValueBytes(row.lpProps[j]));
      out.push_back(std::move(values));
    }
    FreeProws(rows);
    if (n == 0) return out;
  }
}

// Whether two property lists hold the same values in the same order.
inline bool SameProps(const PropList& a, const PropList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].tag != b[i].tag || a[i].num != b[i].num || a[i].bytes != b[i].bytes ||
        a[i].multi != b[i].multi) {
      return false;
    }
  }
  return true;
}

inline std::string ReadAll(IStream* stream) {
  std::string out;
  char buffer[7];  // small, so that reads span pieces
  ULONG read = 0;
  while (stream->Read(buffer, sizeof(buffer), &read) == S_OK && read > 0) out.append(buffer, read);
  return out;
}

template <typename T>
MapiRef<T> OpenAs(IMAPISession* session, const std::string& id, HRESULT* result = nullptr) {
  MapiRef<T> out;
  ULONG type = 0;
  IUnknown* object = nullptr;
  const HRESULT hr =
      session->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<const BYTE*>(id.data()),
                         nullptr, 0, &type, &object);
  if (result != nullptr) *result = hr;
  if (SUCCEEDED(hr)) *out.put() = static_cast<T*>(object);
  return out;
}

// The uid of the session's n-th store.
inline std::string StoreUid(IMAPISession* session, size_t n = 0) {
  MapiRef<IMAPITable> table;
  EXPECT_EQ(session->GetMsgStoresTable(0, table.put()), S_OK);
  SizedSPropTagArray<1> columns;
  columns.aulPropTag[0] = PR_ENTRYID;
  table->SetColumns(columns.get(), 0);
  auto rows = Rows(table.get());
  if (rows.size() <= n) return "";
  auto id = DecodeEntryId(rows[n][0]);
  return id ? id->uid : "";
}

inline std::string MessageId(const std::string& uid, const std::string& folder,
                             const std::string& unique) {
  return EncodeEntryId({uid, kEntryMessage, folder, unique});
}

}  // namespace mapi::testing
