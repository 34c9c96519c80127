#pragma once
// Blocks for the intraday tick records: each record comes with its reference count in one 64-byte
// aligned allocation, and the heap's aligned path costs several times its ordinary one. Each thread
// keeps a small stock of such blocks: a record made on a thread takes a block of its stock when it has
// one, a record freed on a thread gives its block back while the stock has room. The ticks arrive on
// one thread and the ring frees the oldest record on that thread, so blocks go round without the
// heap. A stock is the thread's own (no lock); what it holds is freed when the thread ends.

#include <cstddef>
#include <new>

namespace chart::model {

namespace dom_tick_stock {

inline constexpr int kBlocks = 256;

// One thread's stock of blocks of one size and alignment; zero-initialised and trivially destructible,
// so a record freed after the thread's clean-up (a core released at exit) finds it closed.
struct Stock {
  void* blocks[kBlocks];
  int count;
  bool closed;
  bool closing;
};

template <std::size_t Size, std::size_t Align>
Stock& stock() noexcept {
  thread_local Stock s{};
  return s;
}

template <std::size_t Size, std::size_t Align>
struct StockCloser {
  ~StockCloser() {
    Stock& s = stock<Size, Align>();
    s.closed = true;
    while (s.count > 0) ::operator delete(s.blocks[--s.count], std::align_val_t{Align});
  }
};

template <std::size_t Size, std::size_t Align>
void* take() {
  Stock& s = stock<Size, Align>();
  if (s.count > 0) return s.blocks[--s.count];
  if (!s.closing && !s.closed) {
    // The first block a thread takes arranges the clean-up of its stock.
    thread_local StockCloser<Size, Align> closer;
    s.closing = true;
  }
  return ::operator new(Size, std::align_val_t{Align});
}

template <std::size_t Size, std::size_t Align>
void give(void* block) noexcept {
  Stock& s = stock<Size, Align>();
  if (!s.closed && s.closing && s.count < kBlocks) {
    s.blocks[s.count++] = block;
    return;
  }
  ::operator delete(block, std::align_val_t{Align});
}

}  // namespace dom_tick_stock

// The allocator std::allocate_shared makes a record and its reference count with.
template <typename T>
struct DomTickAllocator {
  using value_type = T;
  DomTickAllocator() noexcept = default;
  template <typename U>
  DomTickAllocator(const DomTickAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{alignof(T)}));
    return static_cast<T*>(dom_tick_stock::take<sizeof(T), alignof(T)>());
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n != 1) {
      ::operator delete(p, std::align_val_t{alignof(T)});
      return;
    }
    dom_tick_stock::give<sizeof(T), alignof(T)>(p);
  }
  template <typename U>
  bool operator==(const DomTickAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace chart::model
