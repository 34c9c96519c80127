/*
 * Converts UTF-8 message text to GBK for formula error messages.
 */
#include "formula/formula_exception.h"

#include "platform/os/code_page.h"

namespace zrformula {

std::string gbk(const char* utf8) { return platform::os::utf8ToGbk(utf8); }

}  // namespace zrformula
