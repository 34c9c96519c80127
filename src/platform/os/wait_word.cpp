#include "platform/os/wait_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform::os {
namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the kernel waits on the word itself");

long futexCall(const std::atomic<uint32_t>& word, int op, uint32_t value, const timespec* timeout) noexcept {
  auto* address = const_cast<uint32_t*>(reinterpret_cast<const volatile uint32_t*>(&word)) ;
  return ::syscall(SYS_futex, address, op | FUTEX_PRIVATE_FLAG, value, timeout, nullptr, 0);
}

}  // namespace

WordWait waitOnWord(const std::atomic<uint32_t>& word, uint32_t expected, int64_t timeoutNs) noexcept {
  if (timeoutNs <= 0) return WordWait::TimedOut;
  timespec timeout;
  timeout.tv_sec = static_cast<time_t>(timeoutNs / 1'000'000'000);
  timeout.tv_nsec = static_cast<long>(timeoutNs % 1'000'000'000);
  if (futexCall(word, FUTEX_WAIT, expected, &timeout) == 0) return WordWait::Woken;
  return errno == ETIMEDOUT ? WordWait::TimedOut : WordWait::Woken;  // EAGAIN: the word had moved on
}

void wakeOneOnWord(const std::atomic<uint32_t>& word) noexcept { futexCall(word, FUTEX_WAKE, 1, nullptr); }

void wakeAllOnWord(const std::atomic<uint32_t>& word) noexcept { futexCall(word, FUTEX_WAKE, INT_MAX, nullptr); }

}  // namespace platform::os
