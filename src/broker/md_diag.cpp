/*
 * Passes UTF-8 diagnostics to the debugger output in the system code page; formatted texts are cut
 * at 2047 bytes.
 */
#include "broker/md_diag.h"

#include <cstdarg>
#include <cstdio>

#include "core/code_page.h"
#include "platform/os/debug_output.h"

void mdDebugOutput(const char* utf8Text) {
  if (!utf8Text) return;
  platform::os::debugOutput(utf8ToAcp(utf8Text));
}

void mdDebugPrintf(const char* format, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  mdDebugOutput(buf);
}
