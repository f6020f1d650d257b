#include "applib/query_enhancer.h"

namespace lumora {

std::shared_ptr<QueryEnhancer> QueryEnhancerKit::Acquire(const std::string& grammar_path) {
  // Held across the load, which reads the grammar file, so that concurrent
  // first users share one enhancer instead of loading two.
  std::lock_guard<std::mutex> lock(mu_);
  if (std::shared_ptr<QueryEnhancer> live = live_.lock()) return live;
  std::shared_ptr<QueryEnhancer> loaded(Load(grammar_path));
  live_ = loaded;
  return loaded;
}

long QueryEnhancerKit::Holders() {
  std::lock_guard<std::mutex> lock(mu_);
  return live_.use_count();
}

namespace {

class NullEnhancer : public QueryEnhancer {
 public:
  std::vector<EnhancerPhrase> ExtractPhrases(std::string_view) override { return {}; }
  std::string ExpandPhrase(std::string_view, int) override { return {}; }
  std::vector<std::string> Analyze(std::string_view) override { return {}; }
  std::vector<std::string> Generate(std::string_view) override { return {}; }
};

class NullKit : public QueryEnhancerKit {
 protected:
  std::unique_ptr<QueryEnhancer> Load(const std::string&) override {
    return std::make_unique<NullEnhancer>();
  }
};

}  // namespace

std::shared_ptr<QueryEnhancerKit> DefaultQueryEnhancerKit() {
  static const std::shared_ptr<QueryEnhancerKit> kit = std::make_shared<NullKit>();
  return kit;
}

}  // namespace lumora
