#pragma once
// SharedPages: a block of memory written once and then mapped any number of times as private,
// writable views whose pages stay shared until written (copy on write). A view reads what the block
// held when it was made; its first write to a page gives that view its own copy of that page alone,
// so many views of one block cost the block once plus the pages each view has changed.
//
// Threading: create() and the views are independent; a view is owned by whoever mapped it and is
// freed with unmapView(). The block lives as long as its SharedPages object (views keep their pages
// after the object is gone, the system keeps the block alive for them).

#include <cstddef>
#include <functional>
#include <memory>

namespace platform::os {

class SharedPages {
 public:
  // A block holding a copy of bytes [data, data+size); null when the system gives no such block.
  // The block's length is size rounded up to whole pages; the rest reads as zero.
  static std::unique_ptr<SharedPages> create(const void* data, std::size_t size) noexcept;
  // The same, the block's bytes written by fill(block) (it must not throw), so the caller needs no
  // copy of its own first.
  static std::unique_ptr<SharedPages> create(std::size_t size, const std::function<void(void* block)>& fill) noexcept;
  ~SharedPages();
  SharedPages(const SharedPages&) = delete;
  SharedPages& operator=(const SharedPages&) = delete;

  std::size_t size() const noexcept { return size_; }
  // The block itself, read only.
  const void* data() const noexcept { return data_; }
  // A private, writable view of `length` bytes (at least size(); anything past the block reads as
  // zero and is the view's own once written); null on failure. Free it with unmapView(view, length).
  void* mapView(std::size_t length) const noexcept;
  static void unmapView(void* view, std::size_t length) noexcept;

 private:
  SharedPages(int fd, const void* data, std::size_t size) noexcept : fd_(fd), data_(data), size_(size) {}
  int fd_;
  const void* data_;
  std::size_t size_;
};

}  // namespace platform::os
