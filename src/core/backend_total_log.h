#pragma once
// The back end's total log, logs/multileg.log: one tab-separated UTF-8 line per event of every layer
// below the back end ("time\tlevel\taccount=<id>[ strategy=..][ leg=..][ autotrade=..]\ttext").

#include <atomic>

class AsyncLogFile;

// Levels of a total-log line.
namespace total_log_level {
inline constexpr int Debug = 0;    // 调试
inline constexpr int Info = 1;     // 信息
inline constexpr int Warning = 2;  // 警告
inline constexpr int Error = 3;    // 错误
}  // namespace total_log_level

// The open total log, null while closed. Set by BackendTotalLog, cleared by closeBackendTotalLog.
extern std::atomic<AsyncLogFile*> totalLog;

// Appends one line (texts in UTF-8). Account null or empty is written as "-"; ids that are 0 are
// left out; a level outside 0..3 is written as 信息. Nothing while the log is closed; never fails.
void writeBackendTotalLog(const char* accountId, long long strategyId, long long legId, long long autotradeId,
                          int level, const char* text) noexcept;

// Formats a shut-down stage message (at most 511 characters) and prints "[SHUTSTAGE] <message>\n"
// through TracePrint: a routine step for the diagnostic log, never a line of the trader's log.
// The account names the stage's account for the caller's reading only.
void logShutStage(const char* accountId, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Opens <logRoot>/logs/multileg.log once (the current directory when logRoot is null or empty),
// creating the folder, and writes the start line. On failure prints a notice through TracePrint and
// leaves the total log off (the back end runs on without it).
void BackendTotalLog(const char* logRoot);

// Writes the closing line, closes the file and frees the log. Nothing when it is not open. Call only
// after every thread that logs has stopped.
void closeBackendTotalLog();
