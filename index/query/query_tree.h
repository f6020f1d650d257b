// The query tree that the query-language parser builds and the evaluator
// compiles. Each node owns its children and texts, so a tree frees itself
// and a failed parse leaves nothing behind. Kind numbers are those of the
// query language and must not change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumora::idx {

enum QNodeKind : int32_t {
  kQKeyword = 0,
  kQAny = 1,
  kQGap = 2,
  kQDate = 3,
  kQDateRange = 4,
  kQPhrase = 5,
  kQNot = 6,
  kQAnd = 7,
  kQOr = 8,
  kQNear = 9,
  kQBefore = 10,
  kQField = 11,
  kQRoot = 12,
};

struct QNode {
  int32_t kind = kQKeyword;
  QNode* parent = nullptr;
  std::vector<std::unique_ptr<QNode>> children;
  // The word (kQKeyword; absent for a wildcard that matched no word) or the
  // field name (kQField).
  bool has_text = false;
  std::string text;
  int32_t date = 0;       // kQDate: a 32-bit time
  int32_t distance = -1;  // kQNear, kQBefore
  int32_t flag = 0;       // evaluation hint (root 1; OR nodes per SetFlags)

  // A readable form that tables of tests compare, e.g.
  // AND(PHRASE(a, b), c), NEAR/5(x, y), title:(cat).
  std::string Description() const;
};

using QTree = std::unique_ptr<QNode>;

std::unique_ptr<QNode> MakeLeaf(int32_t kind);
std::unique_ptr<QNode> MakeKeyword(std::string text);
// Binary node with the flattening rules of AND, OR and PHRASE.
std::unique_ptr<QNode> MakeBinary(int32_t kind, std::unique_ptr<QNode> left,
                                  std::unique_ptr<QNode> right);
// NOT with its simplifications (NOT NOT x is x; NOT OR is AND of NOTs).
std::unique_ptr<QNode> MakeNot(std::unique_ptr<QNode> child);
// Root over `child`, with the evaluation flags set.
std::unique_ptr<QNode> MakeRoot(std::unique_ptr<QNode> child);

}  // namespace lumora::idx
