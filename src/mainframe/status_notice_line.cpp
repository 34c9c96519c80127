#include "mainframe/status_notice_line.h"

#include <cstdio>
#include <cstring>

#include "core/china_time.h"
#include "ui/controls/control_text.h"

namespace tillerbay {
namespace {

constexpr size_t kShownTextBytes = 60;

const char* levelName(int level) {
  switch (level) {
    case 0: return "\xB5\xF7\xCA\xD4";  // 调试
    case 1: return "\xD0\xC5\xCF\xA2";  // 信息
    case 2: return "\xBE\xAF\xB8\xE6";  // 警告
    case 3: return "\xB4\xED\xCE\xF3";  // 错误
    default: return "";
  }
}

}  // namespace

std::string statusNoticeLine(const UiNotice& notice) {
  const std::string whole(notice.text, strnlen(notice.text, sizeof notice.text));
  const std::string text = ui::controls::cutGbk(whole, kShownTextBytes);
  char line[160];
  std::snprintf(line, sizeof line, "%s %s: %s", formatTimeOfDay(notice.time), levelName(notice.level), text.c_str());
  return line;
}

}  // namespace tillerbay
