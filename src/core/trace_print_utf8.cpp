#include "core/trace_print_utf8.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/trace_print.h"
#include "platform/os/code_page.h"

void TracePrintUtf8(const char* utf8Format, ...) {
    char line[kTracePrintBufferBytes];
    va_list args;
    va_start(args, utf8Format);
    std::vsnprintf(line, sizeof line, utf8Format, args);
    va_end(args);
    const std::string gbk = platform::os::utf8ToGbk(line);
    TracePrint("%s", gbk.c_str());
}
