// AIDoubleListImp<T>: the search tree's list of child links, a doubly linked
// list of object pointers in the manner of the class library's CObList.
// The list never destroys what it holds when it goes: destruction of the
// links is the owner's business (AFolder), through Destroy.
#pragma once

#include <cstddef>
#include <list>

template <typename T>
class AIDoubleListImp {
 public:
  using iterator = typename std::list<T*>::iterator;
  using const_iterator = typename std::list<T*>::const_iterator;

  AIDoubleListImp() = default;
  AIDoubleListImp(const AIDoubleListImp&) = delete;
  AIDoubleListImp& operator=(const AIDoubleListImp&) = delete;
  virtual ~AIDoubleListImp() = default;

  // Appends a non-null item at the tail; 0 for null.
  virtual int Add(T* item) {
    if (item == nullptr) return 0;
    items_.push_back(item);
    return 1;
  }
  // Destroys a non-null item through its virtual destructor.
  virtual void Destroy(T* item) { delete item; }

  // Removes the first entry equal to item; false when absent.
  bool Remove(T* item) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (*it == item) {
        items_.erase(it);
        return true;
      }
    }
    return false;
  }
  void RemoveAll() { items_.clear(); }

  size_t GetCount() const { return items_.size(); }
  bool IsEmpty() const { return items_.empty(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  auto rbegin() const { return items_.rbegin(); }
  auto rend() const { return items_.rend(); }

 private:
  std::list<T*> items_;
};
