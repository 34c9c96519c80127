/*
 * Keeps a log file per account: the id is checked before it becomes part of a path, the file is
 * opened under the log root, and each line gets its time and level in front.
 */
#include "backend/account_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/file_system.h"

bool isSafeAccountLogId(const char* id) noexcept {
  if (id == nullptr || *id == '\0') return false;
  std::size_t n = 0;
  for (const char* p = id; *p; ++p, ++n) {
    const char c = *p;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    // n is the index of the character at hand, so the 32nd passes with n = 31 and a 33rd is
    // refused.
    if (!ok || n >= 32) return false;
  }
  return true;
}

std::string accountLogPath(const std::string& root, const char* accountId) {
  if (!isSafeAccountLogId(accountId)) return std::string();
  return (root.empty() ? std::string(".") : root) + "/logs/account_" + accountId + ".log";
}

std::unique_ptr<AsyncLogFile> openAccountLog(const std::string& root, const char* accountId, std::string* error) {
  const std::string path = accountLogPath(root, accountId);
  if (path.empty()) {
    if (error) *error = "account id not usable in a file name";
    return nullptr;
  }
  // A directory that could not be made shows up as the open below failing.
  makeDirectories((root.empty() ? std::string(".") : root) + "/logs");
  std::unique_ptr<AsyncLogFile> log = AsyncLogFile::create();
  if (!log->openGbkAsUtf8(path)) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  return log;
}

void writeAccountLogLine(AsyncLogFile* log, int level, const char* text) noexcept {
  if (log == nullptr || !log->isOpen()) return;
  char body[AsyncLogFile::kMaxLineBytes * 2 + 1];
  const int n = std::snprintf(body, sizeof body, "%s\t%d\t%s", nowBeijingText(), level, text ? text : "");
  if (n < 0) return;
  AsyncLogLine line;
  // snprintf returns the length it wanted, so for a cut line the length is capped at what body
  // holds.
  log->setLineText(line, body, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof body - 1));
  if (!log->pushLine(line)) log->countDroppedLine();
}
