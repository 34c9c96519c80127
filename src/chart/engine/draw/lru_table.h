#pragma once
// A least-recently-used table of a fixed capacity: every node is allocated when the table is made, the
// recency list runs through the nodes by index, and the index is an open-addressed table of node
// numbers (linear probing, deletion by backward shift). A lookup, a hit's move to the front, an
// insertion and an eviction allocate nothing. The caller computes each key's hash once and passes it
// in; keys compare with operator==. Not thread-safe: the caches that use it hold their own mutex.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chart::engine {

template <class Key, class Value>
class LruTable {
 public:
  explicit LruTable(size_t capacity) : nodes_(capacity) {
    size_t slots = 1;
    while (slots < capacity * 2) slots <<= 1;
    index_.assign(slots, kNone);
    for (size_t i = 0; i < capacity; ++i) nodes_[i].next = i + 1 < capacity ? static_cast<int32_t>(i + 1) : kNone;
    free_ = capacity > 0 ? 0 : kNone;
  }

  size_t size() const { return size_; }
  size_t capacity() const { return nodes_.size(); }

  // On a hit copies the value out and makes the entry the most recent.
  bool find(const Key& key, uint64_t hash, Value* out) {
    const int32_t n = lookup(key, hash);
    if (n == kNone) return false;
    unlink(n);
    pushFront(n);
    if (out != nullptr) *out = nodes_[static_cast<size_t>(n)].value;
    return true;
  }
  bool contains(const Key& key, uint64_t hash) const { return lookup(key, hash) != kNone; }

  // A present key is dropped first; a full table loses its least recently used entry.
  void insert(const Key& key, uint64_t hash, const Value& value) {
    if (nodes_.empty()) return;
    if (const int32_t old = lookup(key, hash); old != kNone) release(old);
    if (free_ == kNone) release(tail_);
    const int32_t n = free_;
    Node& node = nodes_[static_cast<size_t>(n)];
    free_ = node.next;
    node.key = key;
    node.value = value;
    node.hash = hash;
    pushFront(n);
    size_t slot = hash & (index_.size() - 1);
    while (index_[slot] != kNone) slot = (slot + 1) & (index_.size() - 1);
    index_[slot] = n;
    ++size_;
  }

  void clear() {
    while (head_ != kNone) release(head_);
  }

  // Most recent first (tests).
  template <class F>
  void forEach(F&& f) const {
    for (int32_t n = head_; n != kNone; n = nodes_[static_cast<size_t>(n)].next)
      f(nodes_[static_cast<size_t>(n)].key, nodes_[static_cast<size_t>(n)].value);
  }

 private:
  static constexpr int32_t kNone = -1;
  struct Node {
    Key key{};
    Value value{};
    uint64_t hash = 0;
    int32_t prev = kNone, next = kNone;
  };

  int32_t lookup(const Key& key, uint64_t hash) const {
    if (index_.empty()) return kNone;
    for (size_t slot = hash & (index_.size() - 1);; slot = (slot + 1) & (index_.size() - 1)) {
      const int32_t n = index_[slot];
      if (n == kNone) return kNone;
      const Node& node = nodes_[static_cast<size_t>(n)];
      if (node.hash == hash && node.key == key) return n;
    }
  }

  void unlink(int32_t n) {
    Node& node = nodes_[static_cast<size_t>(n)];
    if (node.prev != kNone) nodes_[static_cast<size_t>(node.prev)].next = node.next;
    else head_ = node.next;
    if (node.next != kNone) nodes_[static_cast<size_t>(node.next)].prev = node.prev;
    else tail_ = node.prev;
    node.prev = node.next = kNone;
  }

  void pushFront(int32_t n) {
    Node& node = nodes_[static_cast<size_t>(n)];
    node.prev = kNone;
    node.next = head_;
    if (head_ != kNone) nodes_[static_cast<size_t>(head_)].prev = n;
    head_ = n;
    if (tail_ == kNone) tail_ = n;
  }

  // Takes the node out of the list and the index and puts it on the free list.
  void release(int32_t n) {
    unlink(n);
    const size_t mask = index_.size() - 1;
    size_t slot = nodes_[static_cast<size_t>(n)].hash & mask;
    while (index_[slot] != n) slot = (slot + 1) & mask;
    // Backward shift: later members of the probe run move into the hole when their home allows it.
    for (size_t next = (slot + 1) & mask; index_[next] != kNone; next = (next + 1) & mask) {
      const size_t home = nodes_[static_cast<size_t>(index_[next])].hash & mask;
      const bool movable = slot <= next ? (home <= slot || home > next) : (home <= slot && home > next);
      if (movable) {
        index_[slot] = index_[next];
        slot = next;
      }
    }
    index_[slot] = kNone;
    Node& node = nodes_[static_cast<size_t>(n)];
    node.key = Key{};
    node.next = free_;
    free_ = n;
    --size_;
  }

  std::vector<Node> nodes_;
  std::vector<int32_t> index_;
  int32_t head_ = kNone, tail_ = kNone, free_ = kNone;
  size_t size_ = 0;
};

}  // namespace chart::engine
