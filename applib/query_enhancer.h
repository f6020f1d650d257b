// The query-enhancer kit: morphological analysis and generation, phrase
// extraction and phrase expansion from a grammar file. AExpandQuery talks to
// the kit only through this interface. The default kit loads without a
// grammar and finds no phrases and no forms, so queries pass through exactly
// as the parser makes them; tests put a scripted kit in its place.
//
// Every operation of a loaded QueryEnhancer may be called from several
// threads at once.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "applib/export.h"

namespace lumora {

struct EnhancerPhrase {
  std::string text;
  int category;  // 1..9, given by the grammar
};

class TIVLIB_EXPORT QueryEnhancer {
 public:
  // The phrase categories a caller asks for, and the most phrases reported.
  static constexpr int kCategories = 9;
  static constexpr size_t kMaxPhrases = 100;

  virtual ~QueryEnhancer() = default;
  // The phrases found in `text`, each with its category.
  virtual std::vector<EnhancerPhrase> ExtractPhrases(std::string_view text) = 0;
  // The expansion of a phrase under a category, "" when there is none.
  virtual std::string ExpandPhrase(std::string_view phrase, int category) = 0;
  // The analyses of a word; the part of each before its first ":" is a base
  // form of the word.
  virtual std::vector<std::string> Analyze(std::string_view word) = 0;
  // The forms generated from "base:tag".
  virtual std::vector<std::string> Generate(std::string_view base_and_tag) = 0;
};

class TIVLIB_EXPORT QueryEnhancerKit {
 public:
  virtual ~QueryEnhancerKit() = default;

  // The enhancer shared by the kit's users: the live one, else one newly
  // loaded from the grammar file; null when loading fails. The enhancer is
  // released when its last holder lets go.
  std::shared_ptr<QueryEnhancer> Acquire(const std::string& grammar_path);
  // How many holders the live enhancer has (0 when none is loaded).
  long Holders();

 protected:
  // Loads the grammar; null on failure.
  virtual std::unique_ptr<QueryEnhancer> Load(const std::string& grammar_path) = 0;

 private:
  std::mutex mu_;
  std::weak_ptr<QueryEnhancer> live_;  // guarded by mu_
};

// The process's default kit, which expands nothing.
TIVLIB_EXPORT std::shared_ptr<QueryEnhancerKit> DefaultQueryEnhancerKit();

}  // namespace lumora
