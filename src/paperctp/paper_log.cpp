/*
 * Formats into a fixed buffer, cutting the line after 4095 bytes, and prints it through "%s" so
 * that its percent signs stay plain text.
 */
#include "paperctp/paper_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/trace_print.h"
#include "platform/os/code_page.h"

namespace paperCTP {

void paperTrace(const char* utf8Format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, utf8Format);
  std::vsnprintf(buffer, sizeof buffer, utf8Format, args);
  va_end(args);
  const std::string gbk = platform::os::utf8ToGbk(buffer);
  TracePrint("%s", gbk.c_str());
}

}  // namespace paperCTP
