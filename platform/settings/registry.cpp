// The settings store over SQLite. Schema (one database, SettingsPath()):
//
//   reg_keys(id, parent -> reg_keys.id, name BLOB, fold BLOB)
//     UNIQUE(parent, fold); the three hives are rows 1..3 with no parent.
//   reg_values(id, key -> reg_keys.id, name BLOB, fold BLOB, type, data BLOB)
//     UNIQUE(key, fold); id gives creation order, kept when a value is set again.
//
// Names are stored as their raw Windows-1252 bytes; `fold` is the name with
// letters upper-cased, which is what lookups and the subkey order compare.
// Deleting a key cascades to its subkeys and values.
//
// One connection per process, opened on first use against the root of that
// moment and reopened (the old one abandoned, never closed) in a forked child.
// Every call holds the process's store mutex; RegTransaction holds it across
// its body, so the body's calls join its BEGIN IMMEDIATE and other threads
// wait. Across processes SQLite's locks serialise writers (WAL, busy time-out).
#include "platform/settings/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/fd.h"
#include "platform/files/paths.h"

struct HKEY__ {
  int64_t id;
};

namespace {

constexpr int kBusyTimeoutMs = 30000;
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr int64_t kHiveLocalMachine = 1;
constexpr int64_t kHiveCurrentUser = 2;
constexpr int64_t kHiveClassesRoot = 3;

// A failure inside the store, carrying the Win32 code it becomes at the edge.
struct RegError {
  LONG code;
};

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER REFERENCES reg_keys(id) ON DELETE CASCADE,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " key INTEGER NOT NULL REFERENCES reg_keys(id) ON DELETE CASCADE,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "INSERT OR IGNORE INTO reg_keys(id, parent, name, fold) VALUES"
    " (1, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),"
    " (2, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),"
    " (3, NULL, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT');";

// Upper-cases the letters of Windows-1252.
std::string Fold(std::string_view name) {
  std::string out(name);
  for (char& ch : out) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') {
      c -= 0x20;
    } else if (c == 0x9A || c == 0x9C || c == 0x9E) {
      c -= 0x10;
    } else if (c == 0xFF) {
      c = 0x9F;
    } else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
      c -= 0x20;
    }
    ch = static_cast<char>(c);
  }
  return out;
}

// Prepared statements of the process's connection, idle ones kept by their
// text for reuse: a settings read is a few lookups of the same queries.
// Guarded by the store mutex, as every Statement's life is.
struct StatementCache {
  sqlite3* db = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> idle;  // by their text
};

StatementCache& Cache() {
  static StatementCache* cache = new StatementCache;  // never destroyed, as the store
  return *cache;
}

// Forgets the idle statements of the connection; `finalize` when it is
// still this process's to close.
void DropStatements(bool finalize) {
  StatementCache& c = Cache();
  if (finalize) {
    for (auto& [sql, stmt] : c.idle) sqlite3_finalize(stmt);
  }
  c.idle.clear();
  c.db = nullptr;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : sql_(sql) {
    StatementCache& c = Cache();
    if (c.db != db) DropStatements(false);
    c.db = db;
    auto it = c.idle.find(sql);
    if (it != c.idle.end()) {
      stmt_ = it->second;
      c.idle.erase(it);
      return;
    }
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      throw RegError{ERROR_REGISTRY_IO_FAILED};
    }
  }
  // Reset, so that it holds no read of the database, and kept for reuse.
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    StatementCache& c = Cache();
    if (c.db == sqlite3_db_handle(stmt_) && c.idle.emplace(sql_, stmt_).second) return;
    sqlite3_finalize(stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, std::string_view v) {
    sqlite3_bind_blob(stmt_, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  // True while a row is available.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    if (rc == SQLITE_CONSTRAINT) throw RegError{ERROR_ACCESS_DENIED};
    throw RegError{ERROR_REGISTRY_IO_FAILED};
  }
  int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string Blob(int col) {
    const void* p = sqlite3_column_blob(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }

 private:
  const char* sql_;
  sqlite3_stmt* stmt_ = nullptr;
};

// The process's store. Guarded by mu; every member below it is too.
struct Store {
  std::recursive_mutex mu;
  sqlite3* db = nullptr;
  pid_t pid = 0;
  uint64_t root_generation = 0;  // RootGeneration when db was opened
  int txn_depth = 0;
  std::set<HKEY> handles;  // open handles, so that a stale one is refused
};

Store& TheStore() {
  static Store* store = new Store;  // never destroyed: handles may outlive statics
  return *store;
}

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw RegError{ERROR_REGISTRY_IO_FAILED};
}

// Makes the database file ours and private before SQLite sees it; SQLite
// gives its -wal and -shm files the same mode.
void PrepareFile(const std::string& path) {
  lumora::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    throw RegError{ERROR_ACCESS_DENIED};
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0) throw RegError{ERROR_ACCESS_DENIED};
}

// REQUIRES: store.mu held.
sqlite3* Db(Store& store) {
  const uint64_t generation = lumora::RootGeneration();
  if (store.db != nullptr && store.pid == ::getpid() &&
      (store.root_generation == generation || store.txn_depth != 0))
    return store.db;
  // The store belongs to the root that names it: a process whose root
  // changes (each test of a test program has its own) opens the new one.
  if (store.db != nullptr && store.pid == ::getpid()) {
    DropStatements(true);
    sqlite3_close_v2(store.db);
  }
  // A connection inherited over fork() belongs to the parent: leave it be.
  DropStatements(false);
  store.db = nullptr;
  store.txn_depth = 0;
  std::string path;
  try {
    path = lumora::SettingsPath();
  } catch (const std::exception&) {
    throw RegError{ERROR_REGISTRY_IO_FAILED};
  }
  PrepareFile(path);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw RegError{ERROR_REGISTRY_IO_FAILED};
  }
  try {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
    Exec(db, "BEGIN IMMEDIATE");
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw RegError{ERROR_REGISTRY_IO_FAILED};
    }
    Exec(db, "COMMIT");
  } catch (const RegError&) {
    sqlite3_close(db);
    throw;
  }
  store.db = db;
  store.pid = ::getpid();
  store.root_generation = generation;
  return db;
}

// A write made atomic: a transaction of its own, or a savepoint inside the
// caller's RegTransaction. Rolls back unless Commit() was called.
// REQUIRES: store.mu held.
class WriteScope {
 public:
  explicit WriteScope(Store& store) : store_(store), db_(Db(store)) {
    Exec(db_, store_.txn_depth == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT reg_write");
    outer_ = store_.txn_depth == 0;
    ++store_.txn_depth;
  }
  ~WriteScope() {
    if (done_) return;
    --store_.txn_depth;
    if (outer_) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
      sqlite3_exec(db_, "ROLLBACK TO reg_write; RELEASE reg_write", nullptr, nullptr, nullptr);
    }
  }
  void Commit() {
    Exec(db_, outer_ ? "COMMIT" : "RELEASE reg_write");
    --store_.txn_depth;
    done_ = true;
  }
  sqlite3* db() const { return db_; }

 private:
  Store& store_;
  sqlite3* db_;
  bool outer_ = false;
  bool done_ = false;
};

std::vector<std::string_view> SplitPath(const char* path) {
  std::vector<std::string_view> parts;
  if (path == nullptr) return parts;
  std::string_view rest(path);
  while (!rest.empty()) {
    size_t cut = rest.find('\\');
    std::string_view part = rest.substr(0, cut);
    if (!part.empty()) {
      if (part.size() > kMaxKeyNameLength) throw RegError{ERROR_INVALID_PARAMETER};
      parts.push_back(part);
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return parts;
}

bool KeyExists(sqlite3* db, int64_t id) {
  Statement s(db, "SELECT 1 FROM reg_keys WHERE id = ?");
  return s.Bind(1, id).Step();
}

// The key id behind a handle. REQUIRES: store.mu held.
int64_t KeyId(Store& store, HKEY key) {
  auto raw = reinterpret_cast<uintptr_t>(key);
  if (raw == 0x80000002u) return kHiveLocalMachine;
  if (raw == 0x80000001u) return kHiveCurrentUser;
  if (raw == 0x80000000u) return kHiveClassesRoot;
  if (key == nullptr || store.handles.count(key) == 0) throw RegError{ERROR_INVALID_HANDLE};
  if (!KeyExists(Db(store), key->id)) throw RegError{ERROR_KEY_DELETED};
  return key->id;
}

// The child of `parent` named `name` (any case), or 0.
int64_t FindChild(sqlite3* db, int64_t parent, std::string_view name) {
  Statement s(db, "SELECT id FROM reg_keys WHERE parent = ? AND fold = ?");
  return s.Bind(1, parent).Bind(2, Fold(name)).Step() ? s.Int(0) : 0;
}

int64_t FindPath(sqlite3* db, int64_t id, const char* path) {
  for (std::string_view part : SplitPath(path)) {
    id = FindChild(db, id, part);
    if (id == 0) throw RegError{ERROR_FILE_NOT_FOUND};
  }
  return id;
}

HKEY NewHandle(Store& store, int64_t id) {
  HKEY h = new HKEY__{id};
  store.handles.insert(h);
  return h;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Strings are stored terminated, so that a reader that trusts the NUL never
// runs past the data even when the writer's size left it out.
std::string NormalizeData(DWORD type, const BYTE* data, DWORD size) {
  std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  if (IsStringType(type) && (bytes.empty() || bytes.back() != '\0')) bytes.push_back('\0');
  if (type == REG_MULTI_SZ) {
    if (bytes.empty() || bytes.back() != '\0') bytes.push_back('\0');
    if (bytes.size() < 2 || bytes[bytes.size() - 2] != '\0') bytes.push_back('\0');
  }
  return bytes;
}

// Copies `src` into an output buffer of *size bytes. Returns ERROR_MORE_DATA
// with *size = the size needed when it does not fit.
LONG CopyOut(const std::string& src, BYTE* data, DWORD* size) {
  if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  DWORD have = *size;
  *size = static_cast<DWORD>(src.size());
  if (data == nullptr) return ERROR_SUCCESS;
  if (have < src.size()) return ERROR_MORE_DATA;
  if (!src.empty()) std::memcpy(data, src.data(), src.size());
  return ERROR_SUCCESS;
}

// Copies a name with its NUL into name[*name_size]. On success *name_size is
// the length without the NUL; when it does not fit, ERROR_MORE_DATA and
// *name_size = the buffer size needed, NUL included.
LONG CopyName(const std::string& src, char* name, DWORD* name_size) {
  if (name == nullptr || name_size == nullptr) return ERROR_INVALID_PARAMETER;
  if (*name_size < src.size() + 1) {
    *name_size = static_cast<DWORD>(src.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, src.data(), src.size());
  name[src.size()] = '\0';
  *name_size = static_cast<DWORD>(src.size());
  return ERROR_SUCCESS;
}

// Runs one registry call under the store mutex, turning failures into codes.
template <typename F>
LONG Guarded(F body) {
  Store& store = TheStore();
  std::lock_guard<std::recursive_mutex> lock(store.mu);
  try {
    return body(store);
  } catch (const RegError& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, const char* sub_key, DWORD, DWORD, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return Guarded([&](Store& store) {
    int64_t id = FindPath(Db(store), KeyId(store, key), sub_key);
    *result = NewHandle(store, id);
    return ERROR_SUCCESS;
  });
}

LONG RegOpenKey(HKEY key, const char* sub_key, HKEY* result) {
  return RegOpenKeyEx(key, sub_key, 0, KEY_ALL_ACCESS, result);
}

LONG RegCreateKeyEx(HKEY key, const char* sub_key, DWORD, char*, DWORD, DWORD, void*, HKEY* result,
                    DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return Guarded([&](Store& store) {
    int64_t id = KeyId(store, key);
    WriteScope scope(store);
    bool created = false;
    for (std::string_view part : SplitPath(sub_key)) {
      int64_t child = FindChild(scope.db(), id, part);
      if (child == 0) {
        Statement s(scope.db(), "INSERT INTO reg_keys(parent, name, fold) VALUES(?, ?, ?)");
        s.Bind(1, id).Bind(2, part).Bind(3, Fold(part)).Step();
        child = sqlite3_last_insert_rowid(scope.db());
        created = true;
      }
      id = child;
    }
    scope.Commit();
    if (disposition != nullptr)
      *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(store, id);
    return ERROR_SUCCESS;
  });
}

LONG RegCreateKey(HKEY key, const char* sub_key, HKEY* result) {
  return RegCreateKeyEx(key, sub_key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  auto raw = reinterpret_cast<uintptr_t>(key);
  if (raw >= 0x80000000u && raw <= 0x80000002u) return ERROR_SUCCESS;
  return Guarded([&](Store& store) {
    if (key == nullptr || store.handles.erase(key) == 0) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
  });
}

LONG RegQueryValueEx(HKEY key, const char* value_name, DWORD*, DWORD* type, BYTE* data,
                     DWORD* size) {
  return Guarded([&](Store& store) {
    int64_t id = KeyId(store, key);
    Statement s(Db(store), "SELECT type, data FROM reg_values WHERE key = ? AND fold = ?");
    if (!s.Bind(1, id).Bind(2, Fold(value_name ? value_name : "")).Step())
      return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = static_cast<DWORD>(s.Int(0));
    return CopyOut(s.Blob(1), data, size);
  });
}

LONG RegSetValueEx(HKEY key, const char* value_name, DWORD, DWORD type, const BYTE* data,
                   DWORD size) {
  std::string_view name = value_name ? value_name : "";
  if (name.size() > kMaxValueNameLength || (data == nullptr && size != 0))
    return ERROR_INVALID_PARAMETER;
  return Guarded([&](Store& store) {
    int64_t id = KeyId(store, key);
    WriteScope scope(store);
    // An update in place keeps the value's place in the creation order.
    Statement s(scope.db(),
                "INSERT INTO reg_values(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"
                " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    s.Bind(1, id).Bind(2, name).Bind(3, Fold(name)).Bind(4, int64_t{type});
    s.Bind(5, NormalizeData(type, data, size)).Step();
    scope.Commit();
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY key, const char* value_name) {
  return Guarded([&](Store& store) {
    int64_t id = KeyId(store, key);
    WriteScope scope(store);
    Statement s(scope.db(), "DELETE FROM reg_values WHERE key = ? AND fold = ?");
    s.Bind(1, id).Bind(2, Fold(value_name ? value_name : "")).Step();
    bool deleted = sqlite3_changes(scope.db()) > 0;
    scope.Commit();
    return deleted ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteKey(HKEY key, const char* sub_key) {
  return Guarded([&](Store& store) {
    WriteScope scope(store);
    int64_t id = FindPath(scope.db(), KeyId(store, key), sub_key);
    if (id <= kHiveClassesRoot) return ERROR_ACCESS_DENIED;
    Statement children(scope.db(), "SELECT 1 FROM reg_keys WHERE parent = ? LIMIT 1");
    if (children.Bind(1, id).Step()) return ERROR_ACCESS_DENIED;
    Statement s(scope.db(), "DELETE FROM reg_keys WHERE id = ?");
    s.Bind(1, id).Step();
    scope.Commit();
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteTree(HKEY key, const char* sub_key) {
  return Guarded([&](Store& store) {
    WriteScope scope(store);
    int64_t id = FindPath(scope.db(), KeyId(store, key), sub_key);
    if (sub_key == nullptr || id <= kHiveClassesRoot) {
      // Without a subkey the key stays and loses its contents.
      Statement keys(scope.db(), "DELETE FROM reg_keys WHERE parent = ?");
      keys.Bind(1, id).Step();
      Statement values(scope.db(), "DELETE FROM reg_values WHERE key = ?");
      values.Bind(1, id).Step();
    } else {
      Statement s(scope.db(), "DELETE FROM reg_keys WHERE id = ?");
      s.Bind(1, id).Step();
    }
    scope.Commit();
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* name_size, DWORD*, char* class_name,
                  DWORD* class_size, FILETIME* last_write) {
  return Guarded([&](Store& store) {
    int64_t id = KeyId(store, key);
    Statement s(Db(store),
                "SELECT name FROM reg_keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
    if (!s.Bind(1, id).Bind(2, int64_t{index}).Step()) return ERROR_NO_MORE_ITEMS;
    LONG rc = CopyName(s.Blob(0), name, name_size);
    if (rc != ERROR_SUCCESS) return rc;
    if (class_name != nullptr && class_size != nullptr && *class_size > 0) class_name[0] = '\0';
    if (class_size != nullptr) *class_size = 0;
    if (last_write != nullptr) *last_write = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD name_size) {
  return RegEnumKeyEx(key, index, name, &name_size, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* name_size, DWORD*, DWORD* type,
                  BYTE* data, DWORD* data_size) {
  return Guarded([&](Store& store) {
    int64_t id = KeyId(store, key);
    Statement s(Db(store),
                "SELECT name, type, data FROM reg_values WHERE key = ? ORDER BY id"
                " LIMIT 1 OFFSET ?");
    if (!s.Bind(1, id).Bind(2, int64_t{index}).Step()) return ERROR_NO_MORE_ITEMS;
    if (type != nullptr) *type = static_cast<DWORD>(s.Int(1));
    LONG name_rc = CopyName(s.Blob(0), name, name_size);
    LONG data_rc = CopyOut(s.Blob(2), data, data_size);
    return name_rc != ERROR_SUCCESS ? name_rc : data_rc;
  });
}

LONG RegQueryInfoKey(HKEY key, DWORD* subkeys, DWORD* max_subkey_len, DWORD* values,
                     DWORD* max_value_name_len, DWORD* max_value_len) {
  return Guarded([&](Store& store) {
    int64_t id = KeyId(store, key);
    sqlite3* db = Db(store);
    Statement k(db,
                "SELECT count(*), coalesce(max(length(name)), 0) FROM reg_keys WHERE parent = ?");
    k.Bind(1, id).Step();
    Statement v(db,
                "SELECT count(*), coalesce(max(length(name)), 0), coalesce(max(length(data)), 0)"
                " FROM reg_values WHERE key = ?");
    v.Bind(1, id).Step();
    if (subkeys != nullptr) *subkeys = static_cast<DWORD>(k.Int(0));
    if (max_subkey_len != nullptr) *max_subkey_len = static_cast<DWORD>(k.Int(1));
    if (values != nullptr) *values = static_cast<DWORD>(v.Int(0));
    if (max_value_name_len != nullptr) *max_value_name_len = static_cast<DWORD>(v.Int(1));
    if (max_value_len != nullptr) *max_value_len = static_cast<DWORD>(v.Int(2));
    return ERROR_SUCCESS;
  });
}

LONG RegTransaction(const std::function<LONG()>& body) {
  return Guarded([&](Store& store) {
    WriteScope scope(store);
    LONG rc = body();
    if (rc == ERROR_SUCCESS) scope.Commit();
    return rc;
  });
}
