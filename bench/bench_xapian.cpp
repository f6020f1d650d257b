// The reference side: Xapian (glass backend) on the same documents. Terms
// are unstemmed with positions, as the phrase and proximity queries need;
// the document data holds the name, as our stored record does. Wildcards
// expand to the 50 most frequent words, as ours do.
#include <xapian.h>

#include <cstdio>
#include <memory>

#include "bench/bench_side.h"

namespace {

class XapianEngine : public bench::Engine {
 public:
  void BeginIndex(const std::string& folder) override {
    db_ = std::make_unique<Xapian::WritableDatabase>(
        folder, Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_BACKEND_GLASS);
  }

  void Prepare(bench::CorpusDoc* doc) override {
    bench::Cp1252ToUtf8(doc->text, &utf8_);
    doc->text.swap(utf8_);
  }

  void AddDocument(const bench::CorpusDoc& doc) override {
    Xapian::Document xdoc;
    generator_.set_document(xdoc);
    generator_.index_text(doc.text);
    xdoc.set_data(doc.name);
    db_->add_document(xdoc);
  }

  void EndIndex() override {
    db_->commit();
    db_->close();
    db_.reset();
  }

  void OpenForQueries(const std::string& folder) override {
    reader_ = std::make_unique<Xapian::Database>(folder);
    parser_.set_database(*reader_);
    parser_.set_max_expansion(50, Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT);
  }

  uint64_t RunQuery(const bench::Query& q) override {
    const Xapian::Query query = parser_.parse_query(Text(q), kFlags);
    Xapian::Enquire enquire(*reader_);
    enquire.set_query(query);
    const Xapian::MSet mset = enquire.get_mset(0, bench::kResultsRead);
    size_t name_bytes = 0;
    for (auto it = mset.begin(); it != mset.end(); ++it)
      name_bytes += it.get_document().get_data().size();
    if (mset.size() > 0 && name_bytes == 0) throw std::runtime_error("results without names");
    return mset.get_matches_estimated();
  }

 private:
  static constexpr unsigned kFlags = Xapian::QueryParser::FLAG_BOOLEAN |
                                     Xapian::QueryParser::FLAG_PHRASE |
                                     Xapian::QueryParser::FLAG_WILDCARD;

  // NEAR/11: both words inside a window of 11 positions, i.e. at most 10
  // apart, as our NEAR's default distance.
  static std::string Text(const bench::Query& q) {
    if (q.cls == "and") return bench::Join(q.words, " AND ");
    if (q.cls == "or") return bench::Join(q.words, " OR ");
    if (q.cls == "phrase") return "\"" + bench::Join(q.words, " ") + "\"";
    if (q.cls == "near") return bench::Join(q.words, " NEAR/11 ");
    if (q.cls == "wildcard") return q.words[0] + "*";
    return q.words[0];
  }

  std::unique_ptr<Xapian::WritableDatabase> db_;
  std::unique_ptr<Xapian::Database> reader_;
  Xapian::TermGenerator generator_;
  Xapian::QueryParser parser_;
  std::string utf8_;
};

}  // namespace

int main(int argc, char** argv) {
  XapianEngine engine;
  try {
    return bench::BenchMain(argc, argv, &engine);
  } catch (const Xapian::Error& e) {
    std::fprintf(stderr, "xapian: %s\n", e.get_description().c_str());
    return 1;
  }
}
