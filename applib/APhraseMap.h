// APhraseMap: the phrases that the query enhancer found in a query, ordered
// by their text (unsigned byte order), each with the set of categories under
// which it was found.
#pragma once

#include <map>
#include <set>
#include <string>

#include "applib/export.h"

class TIVLIB_EXPORT APhraseMap {
 public:
  using Categories = std::set<int>;

  virtual ~APhraseMap() = default;

  // Adds the category to the phrase's set, making the set on first use.
  void Insert(const std::string& phrase, int category) { map_[phrase].insert(category); }

  bool empty() const { return map_.empty(); }
  size_t size() const { return map_.size(); }
  std::map<std::string, Categories>::const_iterator begin() const { return map_.begin(); }
  std::map<std::string, Categories>::const_iterator end() const { return map_.end(); }

 private:
  // std::char_traits<char> orders bytes as unsigned char.
  std::map<std::string, Categories> map_;
};
