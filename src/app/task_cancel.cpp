/*
 * Keeps a cancellation token per thread; scopes nest by saving the outer token, so they must end
 * in reverse order on the thread that opened them.
 */
#include "app/task_cancel.h"

namespace qk_task_cancel {

namespace {
thread_local std::shared_ptr<Token> t_current;
}

std::shared_ptr<Token> currentToken() noexcept { return t_current; }

bool isCancelled() noexcept { return t_current && t_current->isCancelled(); }

ScopedToken::ScopedToken(std::shared_ptr<Token> token) noexcept : previous_(std::move(t_current)) {
  t_current = std::move(token);
}

ScopedToken::~ScopedToken() { t_current = std::move(previous_); }

}  // namespace qk_task_cancel
