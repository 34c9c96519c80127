/*
 * Keeps one process-wide token behind a mutex and hands out copies, so a reader's string survives
 * a later set.
 */
#include "app/service_endpoints.h"

#include <mutex>

namespace {
std::mutex g_tokenMutex;
std::string g_webToken;  // guarded by g_tokenMutex
}  // namespace

std::string webToken() {
  std::lock_guard<std::mutex> lock(g_tokenMutex);
  return g_webToken;
}

void setWebToken(std::string token) {
  std::lock_guard<std::mutex> lock(g_tokenMutex);
  g_webToken = std::move(token);
}
