// The reference side: an SQLite FTS5 table with its defaults (unicode61
// tokenizer, full detail, no prefix index) on the same documents, filled in
// one transaction. The table is contentless: like the other sides it keeps
// each document's name (in a table of its own, by rowid) but no copy of its
// text, so the folder's size is the full-text index's. A query reads its
// matches in rank (bm25) order: the names of the first ones and the count
// of all of them.
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/bench_side.h"

namespace {

class Fts5Engine : public bench::Engine {
 public:
  ~Fts5Engine() override {
    sqlite3_finalize(insert_name_);
    sqlite3_finalize(insert_);
    sqlite3_finalize(select_);
    sqlite3_close(db_);
  }

  void BeginIndex(const std::string& folder) override {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Open(folder, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Exec("CREATE TABLE names(id INTEGER PRIMARY KEY, name TEXT)");
    Exec("CREATE VIRTUAL TABLE docs USING fts5(body, content='')");
    Exec("BEGIN");
    Check(sqlite3_prepare_v2(db_, "INSERT INTO names(id, name) VALUES(?1, ?2)", -1, &insert_name_,
                             nullptr));
    Check(sqlite3_prepare_v2(db_, "INSERT INTO docs(rowid, body) VALUES(?1, ?2)", -1, &insert_,
                             nullptr));
    next_id_ = 1;
  }

  void Prepare(bench::CorpusDoc* doc) override {
    bench::Cp1252ToUtf8(doc->text, &utf8_);
    doc->text.swap(utf8_);
  }

  void AddDocument(const bench::CorpusDoc& doc) override {
    const sqlite3_int64 id = next_id_++;
    sqlite3_bind_int64(insert_name_, 1, id);
    sqlite3_bind_text(insert_name_, 2, doc.name.data(), static_cast<int>(doc.name.size()),
                      SQLITE_STATIC);
    if (sqlite3_step(insert_name_) != SQLITE_DONE) Fail("insert name");
    sqlite3_reset(insert_name_);
    sqlite3_bind_int64(insert_, 1, id);
    sqlite3_bind_text(insert_, 2, doc.text.data(), static_cast<int>(doc.text.size()),
                      SQLITE_STATIC);
    if (sqlite3_step(insert_) != SQLITE_DONE) Fail("insert");
    sqlite3_reset(insert_);
  }

  void EndIndex() override {
    sqlite3_finalize(insert_);
    sqlite3_finalize(insert_name_);
    insert_ = nullptr;
    insert_name_ = nullptr;
    Exec("COMMIT");
    Check(sqlite3_close(db_));
    db_ = nullptr;
  }

  void OpenForQueries(const std::string& folder) override {
    Open(folder, SQLITE_OPEN_READONLY);
    Check(sqlite3_prepare_v2(db_,
                             "SELECT names.name FROM docs JOIN names ON names.id = docs.rowid "
                             "WHERE docs MATCH ?1 ORDER BY docs.rank",
                             -1, &select_, nullptr));
  }

  uint64_t RunQuery(const bench::Query& q) override {
    const std::string text = Text(q);
    sqlite3_reset(select_);
    sqlite3_bind_text(select_, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    uint64_t count = 0;
    size_t name_bytes = 0;
    int rc;
    while ((rc = sqlite3_step(select_)) == SQLITE_ROW) {
      if (count++ < bench::kResultsRead)
        name_bytes += static_cast<size_t>(sqlite3_column_bytes(select_, 0));
    }
    if (rc != SQLITE_DONE) Fail("query");
    if (count > 0 && name_bytes == 0) throw std::runtime_error("results without names");
    return count;
  }

 private:
  // NEAR(a b, 9): at most 9 words between them, i.e. at most 10 apart, as
  // our NEAR's default distance.
  static std::string Text(const bench::Query& q) {
    if (q.cls == "and") return bench::Join(q.words, " AND ");
    if (q.cls == "or") return bench::Join(q.words, " OR ");
    if (q.cls == "phrase") return "\"" + bench::Join(q.words, " ") + "\"";
    if (q.cls == "near") return "NEAR(" + bench::Join(q.words, " ") + ", 9)";
    if (q.cls == "wildcard") return q.words[0] + "*";
    return q.words[0];
  }

  void Open(const std::string& folder, int flags) {
    Check(sqlite3_open_v2((folder + "/fts5.db").c_str(), &db_, flags, nullptr));
  }
  void Exec(const char* sql) { Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail("sqlite");
  }
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " +
                             (db_ != nullptr ? sqlite3_errmsg(db_) : "no database"));
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_name_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_int64 next_id_ = 1;
  std::string utf8_;
};

}  // namespace

int main(int argc, char** argv) {
  Fts5Engine engine;
  return bench::BenchMain(argc, argv, &engine);
}
