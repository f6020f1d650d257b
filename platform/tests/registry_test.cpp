#include "platform/settings/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/paths.h"

namespace {

const BYTE* Bytes(const char* s) { return reinterpret_cast<const BYTE*>(s); }

LONG SetString(HKEY key, const char* name, const char* text) {
  return RegSetValueEx(key, name, 0, REG_SZ, Bytes(text), static_cast<DWORD>(strlen(text) + 1));
}

LONG SetDword(HKEY key, const char* name, DWORD v) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
}

DWORD GetDword(HKEY key, const char* name) {
  DWORD v = 0, size = sizeof(v), type = 0;
  EXPECT_EQ(ERROR_SUCCESS,
            RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size));
  return v;
}

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof(name);
    LONG rc = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(ERROR_SUCCESS, rc);
    EXPECT_EQ(strlen(name), size);
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof(name);
    LONG rc = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(ERROR_SUCCESS, rc);
    names.push_back(name);
  }
  return names;
}

TEST(RegistryTest, ValuesRoundTripWithWin32Sizes) {
  HKEY key;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &key, &disposition));
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
  ASSERT_EQ(ERROR_SUCCESS, SetString(key, "Path", "C:\\x"));
  const char multi[] = "a\0bc\0";  // missing final NUL of the list: stored with it
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Multi", 0, REG_MULTI_SZ, Bytes(multi), 5));
  // A string written without its NUL is stored terminated.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Bare", 0, REG_SZ, Bytes("abc"), 3));
  const BYTE bin[] = {0, 1, 2};
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Bin", 0, REG_BINARY, bin, 3));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "Count", 7));

  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  };
  const Case cases[] = {
      {"path", REG_SZ, std::string("C:\\x\0", 5)},
      {"MULTI", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {"Bare", REG_SZ, std::string("abc\0", 4)},
      {"bin", REG_BINARY, std::string("\0\1\2", 3)},
      {"Count", REG_DWORD, std::string("\7\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD type = 0, size = 0;
    // Size query with no buffer.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, c.name, nullptr, &type, nullptr, &size));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.data.size(), size);
    // One byte short: ERROR_MORE_DATA and the size needed.
    std::vector<BYTE> buf(c.data.size() + 4, 0xEE);
    size = static_cast<DWORD>(c.data.size() - 1);
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx(key, c.name, nullptr, &type, buf.data(), &size));
    EXPECT_EQ(c.data.size(), size);
    size = static_cast<DWORD>(buf.size());
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, c.name, nullptr, &type, buf.data(), &size));
    EXPECT_EQ(c.data, std::string(reinterpret_cast<char*>(buf.data()), size));
  }
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegQueryValueEx(key, "Missing", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValue(key, "BIN"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValue(key, "Bin"));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key));
}

TEST(RegistryTest, NamesMatchAnyCaseAndKeepTheirCase) {
  HKEY key, again;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_CURRENT_USER, "Software\\MixedCase\\\xC9t\xE9", &key));
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase\\\xC9T\xC9", 0,
                                          nullptr, 0, 0, nullptr, &again, &disposition));
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
  RegCloseKey(again);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "software", 0, KEY_READ, &again));
  EXPECT_EQ(std::vector<std::string>{"MixedCase"}, SubkeyNames(again));
  RegCloseKey(again);
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "Value", 1));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "VALUE", 2));  // the same value, case kept
  EXPECT_EQ(std::vector<std::string>{"Value"}, ValueNames(key));
  EXPECT_EQ(2u, GetDword(key, "vAlUe"));
  // Hives are apart.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\MixedCase", 0, KEY_READ, &again));
  RegCloseKey(key);
}

TEST(RegistryTest, EnumerationOrderAndEnds) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, "Order", &key));
  for (const char* sub : {"beta", "Alpha", "gamma", "_under", "Delta"}) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(key, sub, &k));
    RegCloseKey(k);
  }
  // Name order without regard to case, compared upper-cased as Win32 does.
  EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "Delta", "gamma", "_under"}),
            SubkeyNames(key));
  for (const char* v : {"zeta", "Eta", "alpha"}) ASSERT_EQ(ERROR_SUCCESS, SetDword(key, v, 1));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "ETA", 5));  // rewriting keeps its place
  EXPECT_EQ((std::vector<std::string>{"zeta", "Eta", "alpha"}), ValueNames(key));

  struct Case {
    const char* what;
    DWORD name_size;
    LONG rc;
    DWORD size_after;
  };
  // Subkey 0 is "Alpha": 5 characters, a buffer of 6 needed.
  const Case cases[] = {
      {"fits", 6, ERROR_SUCCESS, 5},
      {"no room for NUL", 5, ERROR_MORE_DATA, 6},
      {"empty buffer", 0, ERROR_MORE_DATA, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char name[16];
    DWORD size = c.name_size;
    EXPECT_EQ(c.rc, RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(c.size_after, size);
  }
  char name[16];
  DWORD size = sizeof(name);
  EXPECT_EQ(ERROR_NO_MORE_ITEMS,
            RegEnumKeyEx(key, 5, name, &size, nullptr, nullptr, nullptr, nullptr));
  size = sizeof(name);
  EXPECT_EQ(ERROR_NO_MORE_ITEMS,
            RegEnumValue(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr));
  // Value data too small: ERROR_MORE_DATA with the data size needed.
  BYTE data[2];
  DWORD data_size = sizeof(data);
  size = sizeof(name);
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValue(key, 0, name, &size, nullptr, nullptr, data, &data_size));
  EXPECT_EQ(4u, data_size);

  DWORD subkeys = 0, max_sub = 0, values = 0, max_name = 0, max_data = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(key, &subkeys, &max_sub, &values, &max_name, &max_data));
  EXPECT_EQ(5u, subkeys);
  EXPECT_EQ(6u, max_sub);
  EXPECT_EQ(3u, values);
  EXPECT_EQ(5u, max_name);
  EXPECT_EQ(4u, max_data);
  RegCloseKey(key);
}

TEST(RegistryTest, DeleteKeyRefusesSubkeysAndDeleteTreeTakesAll) {
  HKEY key, leaf;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, "Root\\Mid\\Leaf", &leaf));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(leaf, "v", 1));
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKey(HKEY_LOCAL_MACHINE, "Root", &key));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(key, "Mid"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKey(key, "Nope"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTree(key, "MID"));
  HKEY gone;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKey(key, "Mid", &gone));
  // A handle to a deleted key says so rather than acting on nothing.
  EXPECT_EQ(ERROR_KEY_DELETED, SetDword(leaf, "v", 2));
  RegCloseKey(leaf);
  // Without a subkey the key stays, emptied.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(key, "A\\B", &leaf));
  RegCloseKey(leaf);
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "x", 1));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTree(key, nullptr));
  EXPECT_TRUE(SubkeyNames(key).empty());
  EXPECT_TRUE(ValueNames(key).empty());
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_LOCAL_MACHINE, "root"));
  EXPECT_EQ(ERROR_KEY_DELETED, SetDword(key, "x", 1));
  RegCloseKey(key);
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKey(reinterpret_cast<HKEY>(0x1234), "x", &key));
}

TEST(RegistryTest, TransactionRollsBackUnlessBodySucceeds) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, "Txn", &key));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "n", 1));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegTransaction([&] {
              SetDword(key, "n", 2);
              HKEY sub;
              RegCreateKey(key, "Sub", &sub);
              RegCloseKey(sub);
              return ERROR_FILE_NOT_FOUND;
            }));
  EXPECT_EQ(1u, GetDword(key, "n"));
  EXPECT_TRUE(SubkeyNames(key).empty());
  EXPECT_EQ(ERROR_SUCCESS, RegTransaction([&] { return SetDword(key, "n", 3); }));
  EXPECT_EQ(3u, GetDword(key, "n"));
  RegCloseKey(key);
}

TEST(RegistryTest, DatabaseIsPrivate) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, "P", &key));
  RegCloseKey(key);
  struct stat st;
  ASSERT_EQ(0, stat(lumora::SettingsPath().c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

// Two processes increment one counter 200 times each, every step a
// read-modify-write in one transaction: none is lost.
TEST(RegistryTest, ConcurrentTransactionsLoseNothing) {
  constexpr int kSteps = 200;
  auto work = [] {
    HKEY key;
    if (RegCreateKey(HKEY_LOCAL_MACHINE, "Counter", &key) != ERROR_SUCCESS) return 1;
    for (int i = 0; i < kSteps; ++i) {
      LONG rc = RegTransaction([&] {
        DWORD v = 0, size = sizeof(v);
        LONG r = RegQueryValueEx(key, "n", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
        if (r == ERROR_FILE_NOT_FOUND)
          v = 0;
        else if (r != ERROR_SUCCESS)
          return r;
        return SetDword(key, "n", v + 1);
      });
      if (rc != ERROR_SUCCESS) return 2;
    }
    RegCloseKey(key);
    return 0;
  };
  // The parent uses the store first: each child must open its own connection.
  HKEY parent_key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, "Counter", &parent_key));
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(work());
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
  }
  EXPECT_EQ(2u * kSteps, GetDword(parent_key, "n"));
  RegCloseKey(parent_key);
}

// A writer killed inside its transaction leaves neither a lock nor half its
// change behind.
TEST(RegistryTest, WriterKilledMidTransactionLeavesNoTrace) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, "Killed", &key));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "a", 1));
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RegTransaction([&] {
      SetDword(key, "a", 2);
      SetDword(key, "b", 2);
      char c = 'x';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      pause();
      return ERROR_SUCCESS;
    });
    _exit(0);
  }
  char c;
  ASSERT_EQ(1, read(ready[0], &c, 1));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(ERROR_SUCCESS, SetDword(key, "c", 3));
  EXPECT_EQ(1u, GetDword(key, "a"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(key, "b", nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);
  close(ready[0]);
  close(ready[1]);
}

// The same read repeated sees what another process wrote in between, and
// a process that changes its root reads the new root's store.
TEST(RegistryTest, RepeatedReadsSeeOtherWritersAndRootChanges) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, "Seen", &key));
  for (DWORD v = 1; v <= 3; ++v) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(SetDword(key, "v", v) == ERROR_SUCCESS ? 0 : 1);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(v, GetDword(key, "v"));
  }
  RegCloseKey(key);

  const std::string saved = lumora::GivenRoot();
  ASSERT_FALSE(saved.empty());
  const std::string other = saved + "/other";
  ASSERT_EQ(0, mkdir(other.c_str(), 0700));
  lumora::UseRoot(other);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKey(HKEY_LOCAL_MACHINE, "Seen", &key));
  lumora::UseRoot(saved);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKey(HKEY_LOCAL_MACHINE, "Seen", &key));
  EXPECT_EQ(3u, GetDword(key, "v"));
  RegCloseKey(key);
}

}  // namespace
