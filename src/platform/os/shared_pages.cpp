#include "platform/os/shared_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace platform::os {

namespace {

std::size_t pageRounded(std::size_t bytes) noexcept {
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t p = page > 0 ? static_cast<std::size_t>(page) : 4096;
  return (bytes + p - 1) / p * p;
}

}  // namespace

std::unique_ptr<SharedPages> SharedPages::create(const void* data, std::size_t size) noexcept {
  return create(size, [&](void* block) { std::memcpy(block, data, size); });
}

std::unique_ptr<SharedPages> SharedPages::create(std::size_t size, const std::function<void(void* block)>& fill) noexcept {
  if (size == 0) return nullptr;
  const int fd = ::memfd_create("kestrune-shared-pages", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  const std::size_t length = pageRounded(size);
  void* block = MAP_FAILED;
  if (::ftruncate(fd, static_cast<off_t>(length)) == 0)
    block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (block == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  fill(block);
  ::mprotect(block, length, PROT_READ);  // nobody writes the block again: views are private
  return std::unique_ptr<SharedPages>(new SharedPages(fd, block, size));
}

SharedPages::~SharedPages() {
  ::munmap(const_cast<void*>(data_), pageRounded(size_));
  ::close(fd_);
}

void* SharedPages::mapView(std::size_t length) const noexcept {
  if (length < size_) return nullptr;
  const std::size_t rounded = pageRounded(length);
  const std::size_t blockLength = pageRounded(size_);
  // Reserve the whole view as private zeroed pages, then lay the block over its start.
  void* view = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (view == MAP_FAILED) return nullptr;
  void* over = ::mmap(view, blockLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd_, 0);
  if (over == MAP_FAILED) {
    ::munmap(view, rounded);
    return nullptr;
  }
  return view;
}

void SharedPages::unmapView(void* view, std::size_t length) noexcept {
  if (view != nullptr && length > 0) ::munmap(view, pageRounded(length));
}

}  // namespace platform::os
