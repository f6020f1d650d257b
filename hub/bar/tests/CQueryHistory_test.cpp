// Tests of the query history: its stored form, loading, its cap, and the combo box kept in step.

#include "hub/bar/CQueryHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings/registry.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_look.h"

namespace {

std::deque<CString> List(std::initializer_list<const char*> texts) {
  std::deque<CString> out;
  for (const char* t : texts) out.push_back(t);
  return out;
}

std::vector<std::string> Strings(const std::deque<CString>& list) {
  std::vector<std::string> out;
  for (const CString& s : list) out.push_back(s.str());
  return out;
}

void StoreValue(DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, CQueryHistory::kBarKey, &key));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, CQueryHistory::kValueName, 0, type,
                                         reinterpret_cast<const BYTE*>(bytes.data()),
                                         static_cast<DWORD>(bytes.size())));
  RegCloseKey(key);
}

std::string StoredValue() {
  HKEY key = nullptr;
  if (RegOpenKey(HKEY_LOCAL_MACHINE, CQueryHistory::kBarKey, &key) != ERROR_SUCCESS) return "";
  DWORD type = 0, size = 0;
  RegQueryValueEx(key, CQueryHistory::kValueName, nullptr, &type, nullptr, &size);
  std::string bytes(size, '\0');
  RegQueryValueEx(key, CQueryHistory::kValueName, nullptr, &type,
                  reinterpret_cast<BYTE*>(bytes.data()), &size);
  RegCloseKey(key);
  EXPECT_EQ(REG_BINARY, type);
  return bytes;
}

TEST(CQueryHistoryTest, StoresTheArchiveFormOfAStringList) {
  const std::string long_text(300, 'q');
  const std::string bytes = CQueryHistory::Encode(List({"abc", long_text.c_str()}));
  const std::string head(
      "\x02\x00\x03"
      "abc"
      "\xFF\x2C\x01",
      9);
  EXPECT_EQ(head + long_text, bytes);

  CQueryHistory history;
  history.Add(long_text.c_str());
  history.Add("abc");
  history.Save();
  EXPECT_EQ(bytes, StoredValue());
  CQueryHistory again;
  again.Load();
  EXPECT_EQ(Strings(history.entries()), Strings(again.entries()));
}

TEST(CQueryHistoryTest, LoadingKeepsTheFirstDistinctEntriesUpToTheCap) {
  std::deque<CString> stored;
  for (int i = 0; i < 40; ++i) {
    stored.push_back(CString(("q" + std::to_string(i)).c_str()));
    if (i == 3) stored.push_back("q1");
  }
  StoreValue(REG_BINARY, CQueryHistory::Encode(stored));
  CQueryHistory history;
  history.Load();
  ASSERT_EQ(CQueryHistory::kMaxEntries, history.entries().size());
  EXPECT_EQ("q0", history.entries().front().str());
  EXPECT_EQ("q4", history.entries()[4].str());
  EXPECT_EQ("q31", history.entries().back().str());
}

TEST(CQueryHistoryTest, AValueThatIsNotAWholeListLeavesTheHistoryEmpty) {
  const std::string good = CQueryHistory::Encode(List({"abc"}));
  const struct {
    const char* what;
    DWORD type;
    std::string bytes;
  } kCases[] = {
      {"a huge 32-bit count", REG_BINARY,
       std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x01"
                   "a",
                   8)},
      {"a count past the bytes", REG_BINARY,
       std::string("\x09\x00\x01"
                   "a",
                   4)},
      {"a length past the end", REG_BINARY,
       std::string("\x01\x00\x05"
                   "ab",
                   5)},
      {"a huge 32-bit length", REG_BINARY,
       std::string("\x01\x00\xFF\xFF\xFF\xFF\xFF\xFF\x7F"
                   "ab",
                   11)},
      {"a cut count", REG_BINARY, std::string("\x01", 1)},
      {"a wrong type", REG_SZ, good},
      {"an empty value", REG_BINARY, ""},
      {"a megabyte", REG_BINARY, good + std::string(1 << 20, 'x')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    StoreValue(c.type, c.bytes);
    CQueryHistory history;
    history.Add("kept?");
    history.Load();
    EXPECT_TRUE(history.entries().empty());
  }
  // The same value whole loads.
  StoreValue(REG_BINARY, good);
  CQueryHistory history;
  history.Load();
  EXPECT_EQ(std::vector<std::string>{"abc"}, Strings(history.entries()));
}

TEST(CQueryHistoryTest, AddingKeepsTheComboInStepWithTheList) {
  HWND combo = CreateWindowEx(0, "ComboBox", "", 0, 0, 0, 200, 22, 0, 1013);
  CQueryHistory history;
  history.Add("loaded");
  history.Attach(combo);
  EXPECT_EQ(std::vector<std::string>{"loaded"}, lumora::GetListItems(combo));

  EXPECT_FALSE(history.Add(""));
  for (int i = 1; i <= 32; ++i) ASSERT_TRUE(history.Add(("q" + std::to_string(i)).c_str()));
  // The 33rd distinct query pushed out the oldest.
  ASSERT_EQ(32u, history.entries().size());
  EXPECT_EQ("q32", history.entries().front().str());
  EXPECT_EQ("q1", history.entries().back().str());
  EXPECT_FALSE(history.Contains("loaded"));
  EXPECT_EQ(Strings(history.entries()), lumora::GetListItems(combo));

  // A repeat moves to the top instead of being added twice.
  ASSERT_TRUE(history.Add("q5"));
  EXPECT_EQ(32u, history.entries().size());
  EXPECT_EQ("q5", history.entries().front().str());
  EXPECT_EQ("q4", history.entries()[28].str());
  EXPECT_EQ(Strings(history.entries()), lumora::GetListItems(combo));
  EXPECT_EQ(0, lumora::GetListSelection(combo));
  char text[64];
  GetWindowText(combo, text, sizeof text);
  EXPECT_STREQ("q5", text);

  // The drop-down, as wide as the combo at first, widens for a longer
  // entry, up to its cap, and never narrows; the combo's list follows.
  const struct {
    size_t length;
    LONG width;
  } widths[] = {
      {0, 200},
      {30, 30 * 7 + CQueryHistory::kDropExtra},
      {500, CQueryHistory::kMaxTextWidth + CQueryHistory::kDropExtra},
      {1, CQueryHistory::kMaxTextWidth + CQueryHistory::kDropExtra},
  };
  for (const auto& w : widths) {
    SCOPED_TRACE(w.length);
    if (w.length > 0) history.Add(std::string(w.length, 'w').c_str());
    EXPECT_EQ(w.width, history.dropped_width());
    EXPECT_EQ(w.width, SendMessage(combo, CB_GETDROPPEDWIDTH, 0, 0));
  }
  DestroyWindow(combo);
}

}  // namespace
