#pragma once
// Cooperative cancellation of front-end work. Each job runs with its token installed as the thread's
// current token; long-running code (HTTP transfers, bar parsing) polls qk_task_cancel::isCancelled.
// A thread's current token is a thread-local shared reference, released when the thread ends.

#include <atomic>
#include <cstdint>
#include <memory>

namespace qk_task_cancel {

struct Token {
  std::atomic<uint8_t> cancelled{0};
  void cancel() noexcept { cancelled.exchange(1, std::memory_order_acq_rel); }
  bool isCancelled() const noexcept { return cancelled.load(std::memory_order_acquire) != 0; }
};

// The calling thread's current token, or null.
std::shared_ptr<Token> currentToken() noexcept;
// True when the calling thread has a current token and it is cancelled.
bool isCancelled() noexcept;

// Installs a token as the calling thread's current one for the scope, then reinstates the previous.
class ScopedToken {
 public:
  explicit ScopedToken(std::shared_ptr<Token> token) noexcept;
  ~ScopedToken();
  ScopedToken(const ScopedToken&) = delete;
  ScopedToken& operator=(const ScopedToken&) = delete;

 private:
  std::shared_ptr<Token> previous_;
};

}  // namespace qk_task_cancel
