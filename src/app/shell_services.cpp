/*
 * Holds one process-wide table of functions; callers receive a copy and so can invoke them without
 * the mutex held.
 */
#include "app/shell_services.h"

#include <mutex>

namespace {
std::mutex g_mutex;
ShellServices g_services;  // guarded by g_mutex
}  // namespace

void installShellServices(ShellServices services) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_services = std::move(services);
}

ShellServices shellServices() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_services;
}
