// The manager's locked maps: browser kind -> application (CPCCSAppMapMT) and
// window -> controller (CPCCSCtlrMapMT), each an ordered map of IUnknown
// pointers behind a timed mutex held only for one map operation.
//
// A map that owns its values releases every value still in it when it is
// destroyed; SetAt and RemoveKey never release (callers own what they take
// out). A lock not obtained within the time-out throws CPCException with the
// operation's text; kInfinite waits for good.
//
// Walking: GetStartPosition gives a position before the first key and
// GetNextAssoc moves past the next key at or after it, so a walk survives
// entries added or removed between two steps (each step sees the map as
// it is then).
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

#include "hub/dde/CPCException.h"
#include "platform/com/com.h"

template <typename Key>
class CPCCSLockedMap {
 public:
  static constexpr DWORD kInfinite = 0xFFFFFFFF;
  using POSITION = std::optional<Key>;

  struct Texts {
    const char* lookup;
    const char* set_at;
    const char* remove_key;
    const char* start;
    const char* next;
  };

  CPCCSLockedMap(bool owns_values, DWORD timeout_ms, const Texts& texts)
      : owns_values_(owns_values), timeout_ms_(timeout_ms), texts_(texts) {}
  CPCCSLockedMap(const CPCCSLockedMap&) = delete;
  CPCCSLockedMap& operator=(const CPCCSLockedMap&) = delete;
  ~CPCCSLockedMap() {
    if (!owns_values_) return;
    for (auto& [key, value] : map_) {
      if (value != nullptr) value->Release();
    }
  }

  BOOL Lookup(Key key, IUnknown*& value) {
    Guard g(this, texts_.lookup);
    auto it = map_.find(key);
    if (it == map_.end()) return FALSE;
    value = it->second;
    return TRUE;
  }
  void SetAt(Key key, IUnknown* value) {
    Guard g(this, texts_.set_at);
    map_[key] = value;
  }
  BOOL RemoveKey(Key key) {
    Guard g(this, texts_.remove_key);
    return map_.erase(key) != 0 ? TRUE : FALSE;
  }
  POSITION GetStartPosition() {
    Guard g(this, texts_.start);
    if (map_.empty()) return std::nullopt;
    return map_.begin()->first;
  }
  // REQUIRES: pos holds a position. Leaves pos empty after the last entry.
  void GetNextAssoc(POSITION& pos, Key& key, IUnknown*& value) {
    Guard g(this, texts_.next);
    auto it = map_.lower_bound(*pos);
    if (it == map_.end()) {
      pos.reset();
      value = nullptr;
      return;
    }
    key = it->first;
    value = it->second;
    ++it;
    pos = it == map_.end() ? POSITION() : POSITION(it->first);
  }
  size_t GetCount() {
    Guard g(this, texts_.lookup);
    return map_.size();
  }
  // The lock itself, for tests that hold it.
  std::timed_mutex& mutex() { return mu_; }

 private:
  class Guard {
   public:
    Guard(CPCCSLockedMap* map, const char* text) : mu_(map->mu_) {
      if (map->timeout_ms_ == kInfinite) {
        mu_.lock();
      } else if (!mu_.try_lock_for(std::chrono::milliseconds(map->timeout_ms_))) {
        throw CPCException(text);
      }
    }
    ~Guard() { mu_.unlock(); }

   private:
    std::timed_mutex& mu_;
  };

  const bool owns_values_;
  const DWORD timeout_ms_;
  const Texts texts_;
  std::timed_mutex mu_;
  std::map<Key, IUnknown*> map_;  // guarded by mu_
};

class CPCCSAppMapMT : public CPCCSLockedMap<LONG> {
 public:
  CPCCSAppMapMT(bool owns_values, DWORD timeout_ms)
      : CPCCSLockedMap(owns_values, timeout_ms,
                       {"Lookup on CSAppMapMT map timed out.", "SetAt on CSAppMapMT map timed out.",
                        "RemoveKey on CSAppMapMT map timed out.",
                        "GetStartPosition on CSAppMapMT map timed out.",
                        "GetNextAssoc on CSAppMapMT map timed out."}) {}
};

class CPCCSCtlrMapMT : public CPCCSLockedMap<HWND> {
 public:
  CPCCSCtlrMapMT(bool owns_values, DWORD timeout_ms)
      : CPCCSLockedMap(owns_values, timeout_ms,
                       {"Lookup on CSCtlr map timed out.", "SetAt on CSCtlr map timed out.",
                        "RemoveKey on CSCtlr map timed out.", "Lookup on CSCtlr map timed out.",
                        "Lookup on CSCtlr map timed out."}) {}
};
