#include "shared/runtime/worker_trace.h"

#include <cstdarg>
#include <cstdio>

#include "core/code_page.h"
#include "core/trace_print.h"

// Back-end lines are written in UTF-8 here and handed to the trace print in the system code page.
void workerTrace(const char* format, ...) {
  char line[kTracePrintBufferBytes];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  if (n < 0) return;
  const std::string acp = utf8ToAcpString(line);
  const bool hasNewline = !acp.empty() && acp.back() == '\n';
  TracePrint(hasNewline ? "%s" : "%s\n", acp.c_str());
}
