/*
 * Formats a printf-style message into a stack buffer and passes it to the debug output. A message
 * that cannot be formatted is dropped without notice.
 */
#include "backend/base/worker_trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/os/debug_output.h"

void workerTrace(const char* format, ...) {
  char line[2048];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(line, sizeof line - 2, format, ap);
  va_end(ap);
  if (n < 0) return;
  std::size_t len = static_cast<std::size_t>(n) < sizeof line - 2 ? static_cast<std::size_t>(n) : sizeof line - 2;
  if (len == 0 || line[len - 1] != '\n') line[len++] = '\n';
  line[len] = '\0';
  platform::os::debugOutput(line);
}
