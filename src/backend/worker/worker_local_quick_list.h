#pragma once
// WORKER_LOCAL_QUICK_LIST<T>: a list of object pointers in insertion order. No lock of its own: it is
// used inside an entry of a lock-guarded map under that map's writer side, or on the run-loop thread.

#include <algorithm>
#include <cstddef>
#include <list>
#include <vector>

template <class T>
class WORKER_LOCAL_QUICK_LIST {
 public:
  static constexpr std::size_t kSnapshotLimit = 100;

  void push(T* item) { items_.push_back(item); }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  const std::vector<T*>& items() const noexcept { return items_; }

  // False when empty (the given list is left as it is); otherwise the list receives the first
  // entries, at most 100, reusing its nodes and dropping its surplus ones.
  bool snapshot(std::list<T*>& out) const {
    if (items_.empty()) return false;
    const std::size_t n = std::min(items_.size(), kSnapshotLimit);
    std::size_t i = 0;
    auto it = out.begin();
    for (; it != out.end() && i < n; ++it, ++i) *it = items_[i];
    for (; i < n; ++i) out.push_back(items_[i]);
    out.erase(it, out.end());
    return true;
  }

  // Removes every entry the predicate accepts, keeping the order of the others.
  template <class Pred>
  void removeIf(Pred pred) {
    items_.erase(std::remove_if(items_.begin(), items_.end(), pred), items_.end());
  }

 private:
  std::vector<T*> items_;
};
