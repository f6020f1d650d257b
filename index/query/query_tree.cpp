// Query tree nodes: making them with the flattening and NOT rules, the
// evaluation flags, and the printed form.
#include "index/query/query_tree.h"

#include <ctime>

namespace lumora::idx {

namespace {

void Adopt(QNode* parent, std::unique_ptr<QNode> child) {
  child->parent = parent;
  parent->children.push_back(std::move(child));
}

std::string DateText(int32_t t) {
  time_t tt = t;
  struct tm tm_value {};
  if (localtime_r(&tt, &tm_value) == nullptr) return std::to_string(t);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d", &tm_value);
  return buf;
}

// Walk from the root through root and field nodes only.
void SetFlags(QNode* n) {
  for (; n != nullptr;) {
    if (n->kind == kQRoot) {
      n->flag = 1;
    } else if (n->kind == kQOr) {
      n->flag = 1;
      for (const auto& c : n->children) {
        int k = c->kind;
        bool simple = k == kQKeyword || k == kQAny || k == kQDate ||
                      (k == kQNot && !c->children.empty() &&
                       (c->children[0]->kind == kQKeyword || c->children[0]->kind == kQDate));
        if (simple) n->flag = 0;
      }
      return;
    } else if (n->kind != kQField) {
      return;
    }
    // Root and field nodes have one child.
    n = n->children.empty() ? nullptr : n->children[0].get();
  }
}

}  // namespace

std::unique_ptr<QNode> MakeLeaf(int32_t kind) {
  auto n = std::make_unique<QNode>();
  n->kind = kind;
  return n;
}

std::unique_ptr<QNode> MakeKeyword(std::string text) {
  auto n = MakeLeaf(kQKeyword);
  n->has_text = true;
  n->text = std::move(text);
  return n;
}

std::unique_ptr<QNode> MakeBinary(int32_t kind, std::unique_ptr<QNode> left,
                                  std::unique_ptr<QNode> right) {
  bool flattens = kind == kQAnd || kind == kQOr || kind == kQPhrase;
  if (flattens && left->kind == kind) {
    if (right->kind == kind) {
      for (auto& c : right->children) Adopt(left.get(), std::move(c));
    } else {
      Adopt(left.get(), std::move(right));
    }
    return left;
  }
  if (flattens && right->kind == kind) {
    left->parent = right.get();
    right->children.insert(right->children.begin(), std::move(left));
    return right;
  }
  auto n = MakeLeaf(kind);
  Adopt(n.get(), std::move(left));
  Adopt(n.get(), std::move(right));
  return n;
}

std::unique_ptr<QNode> MakeNot(std::unique_ptr<QNode> child) {
  if (child->kind == kQNot) {
    auto inner = std::move(child->children[0]);
    inner->parent = nullptr;
    return inner;
  }
  if (child->kind == kQOr) {
    auto n = MakeLeaf(kQAnd);
    for (auto& c : child->children) Adopt(n.get(), MakeNot(std::move(c)));
    return n;
  }
  auto n = MakeLeaf(kQNot);
  Adopt(n.get(), std::move(child));
  return n;
}

std::unique_ptr<QNode> MakeRoot(std::unique_ptr<QNode> child) {
  auto n = MakeLeaf(kQRoot);
  Adopt(n.get(), std::move(child));
  SetFlags(n.get());
  return n;
}

std::string QNode::Description() const {
  auto list = [&](const std::string& head) {
    std::string s = head + "(";
    for (size_t i = 0; i < children.size(); ++i) {
      if (i > 0) s += ", ";
      s += children[i]->Description();
    }
    return s + ")";
  };
  switch (kind) {
    case kQKeyword:
      return has_text ? text : "<none>";
    case kQAny:
      return "*";
    case kQGap:
      return "_";
    case kQDate:
      return "DATE(" + DateText(date) + ")";
    case kQDateRange:
      return list("RANGE");
    case kQPhrase:
      return list("PHRASE");
    case kQNot:
      return list("NOT");
    case kQAnd:
      return list("AND");
    case kQOr:
      return list("OR");
    case kQNear:
      return list("NEAR/" + std::to_string(distance));
    case kQBefore:
      return list(distance < 0 ? std::string("BEFORE") : "BEFORE/" + std::to_string(distance));
    case kQField:
      return text + ":" + list("");
    case kQRoot:
      return children.empty() ? "" : children[0]->Description();
  }
  return "?";
}

}  // namespace lumora::idx
