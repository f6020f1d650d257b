#include "applib/ARegEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "applib/ARegEnum.h"
#include "applib/reg_exports.h"

namespace {

constexpr char kKey[] = "SOFTWARE\\ApplibTest";

void SetRaw(const char* name, DWORD type, const std::string& bytes) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, kKey, &key));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size())));
  RegCloseKey(key);
}

std::string GetRaw(const char* name, DWORD* type) {
  HKEY key;
  if (RegOpenKey(HKEY_LOCAL_MACHINE, kKey, &key) != ERROR_SUCCESS) return "<no key>";
  BYTE data[256];
  DWORD size = sizeof data;
  const LONG rc = RegQueryValueEx(key, name, nullptr, type, data, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "<missing>";
  return std::string(reinterpret_cast<char*>(data), size);
}

bool KeyExists(const char* path) {
  HKEY key;
  if (RegOpenKey(HKEY_LOCAL_MACHINE, path, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(ARegEditTest, ReadsValuesByTypeAndSize) {
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
    const char* text;
    uint32_t number;
    bool binary;
  } cases[] = {
      {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4), "", 0x12345678, false},
      {"dword8", REG_DWORD, std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8), "", 1, false},
      {"word", REG_DWORD, std::string("\x34\x12", 2), "", 0x1234, false},
      {"byte", REG_DWORD, std::string("\xFF", 1), "", 0xFF, false},
      {"three", REG_DWORD, std::string("\x01\x02\x03", 3), "", 0, false},
      {"nodata", REG_DWORD, std::string(), "", 0, false},
      {"text", REG_SZ, std::string("abc\0", 4), "abc", 0, false},
      // The store terminates a string that it is given without its NUL.
      {"unterminated", REG_SZ, "abc", "abc", 0, false},
      {"expand", REG_EXPAND_SZ, std::string("x\0", 2), "", 0, false},
      {"bin", REG_BINARY, std::string("\x01\x02\x03", 3), "", 0, true},
  };
  for (const Case& c : cases) SetRaw(c.name, c.type, c.bytes);
  const ARegEdit reg(kKey, HKEY_LOCAL_MACHINE, 0);
  ASSERT_TRUE(reg.IsOpen());
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, reg.state);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(reg[c.name].IsDefined());
    EXPECT_EQ(std::string(c.text), reg[c.name].GetString().str());
    EXPECT_EQ(c.number, reg[c.name].GetDword());
    std::unique_ptr<BYTE[]> data(static_cast<BYTE*>(reg[c.name]));
    EXPECT_EQ(c.binary, data != nullptr);
    if (data) {
      EXPECT_EQ(0, std::memcmp(data.get(), c.bytes.data(), c.bytes.size()));
    }
  }
  EXPECT_FALSE(reg["missing"].IsDefined());
  EXPECT_EQ(0u, reg["missing"].GetDword());
  EXPECT_EQ(nullptr, static_cast<BYTE*>(reg["missing"]));
}

TEST(ARegEditTest, WritesAndWriteIfMissingDefaults) {
  ARegEdit reg(kKey, HKEY_LOCAL_MACHINE, 1);
  ASSERT_EQ(REG_CREATED_NEW_KEY, reg.state);
  reg["s"] = CString("0123456789");
  reg["d"] = 7u;
  const BYTE bytes[] = {9, 8};
  reg["b"].Set(bytes, 2);
  DWORD type;
  EXPECT_EQ(std::string("0123456789\0", 11), GetRaw("s", &type));
  EXPECT_EQ(REG_SZ, type);
  EXPECT_EQ(std::string("\x07\0\0\0", 4), GetRaw("d", &type));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(std::string("\x09\x08", 2), GetRaw("b", &type));
  EXPECT_EQ(REG_BINARY, type);

  // The read-with-default idiom creates a missing value and reads it back.
  const uint32_t n = reg["n"](5u);
  EXPECT_EQ(5u, n);
  const CString t = reg["t"](CString("dflt"));
  EXPECT_EQ("dflt", t.str());
  // A default never replaces an existing value, whatever its type.
  EXPECT_EQ(0u, reg["s"](3u).GetDword());
  EXPECT_EQ("0123456789", reg["s"].GetString().str());
  reg["d"](CString("x"));
  EXPECT_EQ(7u, reg["d"].GetDword());
  reg["b"](bytes, 1);
  EXPECT_EQ(std::string("\x09\x08", 2), GetRaw("b", &type));

  reg.DeleteValue("d");
  EXPECT_FALSE(reg["d"].IsDefined());
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, ARegEdit(kKey, HKEY_LOCAL_MACHINE, 1).state);
}

TEST(ARegEditTest, ClosedKeyIsInert) {
  ARegEdit reg("SOFTWARE\\Missing\\Key", HKEY_LOCAL_MACHINE, 0);
  EXPECT_FALSE(reg.IsOpen());
  EXPECT_EQ(0u, reg.state);
  EXPECT_EQ("", reg.path.str());
  reg["v"] = 3u;
  reg["v"](CString("x"));
  reg.DeleteValue("v");
  EXPECT_FALSE(reg["v"].IsDefined());
  EXPECT_EQ("", reg["v"].GetString().str());
  EXPECT_FALSE(KeyExists("SOFTWARE\\Missing"));
}

TEST(ARegEditTest, CopiesOwnTheirHandles) {
  SetRaw("v", REG_DWORD, std::string("\x2A\0\0\0", 4));
  auto original = std::make_unique<ARegEdit>(kKey, HKEY_LOCAL_MACHINE, 0);
  ARegEdit copy(*original);
  ASSERT_TRUE(copy.IsOpen());
  EXPECT_NE(original->key, copy.key);
  original.reset();
  EXPECT_EQ(42u, copy["v"].GetDword());

  ARegEdit other("SOFTWARE", HKEY_LOCAL_MACHINE, 0);
  other = copy;
  EXPECT_EQ(42u, other["v"].GetDword());
  // Reopening elsewhere.
  other("SOFTWARE\\Nowhere", HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(other.IsOpen());
  EXPECT_FALSE(KeyExists("SOFTWARE\\Nowhere"));
}

TEST(ARegEditTest, EnumeratesSubkeysAndValues) {
  for (const char* sub : {"b", "A", "c"}) {
    ARegEdit(CString(kKey) + "\\" + sub, HKEY_LOCAL_MACHINE, 1);
  }
  SetRaw("second", REG_DWORD, std::string("\x02\0\0\0", 4));
  SetRaw("first", REG_DWORD, std::string("\x01\0\0\0", 4));

  const ARegEnum keys(kKey, HKEY_LOCAL_MACHINE);
  ASSERT_EQ(3, keys.Count());
  EXPECT_EQ("A", keys[0].str());
  EXPECT_EQ("c", keys[2].str());
  EXPECT_EQ("", keys[3].str());
  EXPECT_FALSE(keys(3, nullptr, true).IsOpen());
  ARegEdit below = keys(1, "deeper", true);
  ASSERT_TRUE(below.IsOpen());
  below["x"] = 1u;
  EXPECT_TRUE(KeyExists("SOFTWARE\\ApplibTest\\b\\deeper"));
  EXPECT_TRUE(keys(2, nullptr, false).IsOpen());

  const ARegEnumValues values(kKey, HKEY_LOCAL_MACHINE);
  ASSERT_EQ(2, values.Count());
  EXPECT_EQ("second", values[0].str());
  EXPECT_EQ(1u, values(1).GetDword());
  EXPECT_EQ("", values[2].str());
  EXPECT_FALSE(values(2).IsDefined());

  EXPECT_EQ(0, ARegEnum("SOFTWARE\\Missing", HKEY_LOCAL_MACHINE).Count());
  EXPECT_EQ(0, ARegEnumValues("SOFTWARE\\Missing", HKEY_LOCAL_MACHINE).Count());
}

TEST(ARegEditTest, ExportsNeverCreateKeys) {
  EXPECT_EQ(nullptr, EnumSubkeys(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nope\\Deeper"));
  ARegValueMap values;
  EXPECT_EQ(0, EnumValues(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nope\\Deeper", values));
  BYTE buffer[8];
  DWORD size = 99;
  EXPECT_EQ(0, GetRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nope\\Deeper", "v", buffer, 8, &size));
  EXPECT_FALSE(KeyExists("SOFTWARE\\Nope"));

  ARegEdit(CString(kKey) + "\\sub", HKEY_LOCAL_MACHINE, 1);
  std::unique_ptr<CStringArray> names(EnumSubkeys(HKEY_LOCAL_MACHINE, kKey));
  ASSERT_NE(nullptr, names);
  ASSERT_EQ(1, names->GetSize());
  EXPECT_EQ("sub", names->GetAt(0).str());
}

TEST(ARegEditTest, EnumValuesCopiesDataAndStopsAtAnOversizedValue) {
  SetRaw("text", REG_SZ, std::string("abc\0", 4));
  SetRaw("num", REG_DWORD, std::string("\x05\0\0\0", 4));
  SetRaw("huge", REG_BINARY, std::string(2097, 'x'));
  SetRaw("after", REG_DWORD, std::string("\x06\0\0\0", 4));
  ARegValueMap values;
  EXPECT_EQ(0, EnumValues(HKEY_LOCAL_MACHINE, kKey, values));
  ASSERT_EQ(2u, values.size());
  const ARegValue* text = values.at("text");
  EXPECT_EQ(REG_SZ, text->type());
  // The stored data with its NUL, and one NUL added.
  EXPECT_EQ(std::vector<BYTE>({'a', 'b', 'c', 0, 0}), text->data());
  EXPECT_EQ(4u, values.at("num")->data().size());
  for (auto& [name, value] : values) delete value;
  values.clear();

  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKey(HKEY_LOCAL_MACHINE, kKey, &key));
  RegDeleteValue(key, "huge");
  RegCloseKey(key);
  EXPECT_EQ(1, EnumValues(HKEY_LOCAL_MACHINE, kKey, values));
  EXPECT_EQ(3u, values.size());
  for (auto& [name, value] : values) delete value;
}

TEST(ARegEditTest, GetRegValueReadsOnlyWhatFits) {
  SetRaw("v", REG_BINARY, "12345");
  BYTE buffer[8] = {0};
  DWORD size = 0;
  EXPECT_EQ(0, GetRegValue(HKEY_LOCAL_MACHINE, kKey, "v", buffer, 4, &size));
  EXPECT_EQ(5u, size);
  EXPECT_EQ(0, buffer[0]);
  EXPECT_EQ(1, GetRegValue(HKEY_LOCAL_MACHINE, kKey, "v", buffer, 5, &size));
  EXPECT_EQ(5u, size);
  EXPECT_EQ(0, std::memcmp(buffer, "12345", 5));
  EXPECT_EQ(0, GetRegValue(HKEY_LOCAL_MACHINE, kKey, "missing", buffer, 8, &size));
}

}  // namespace
