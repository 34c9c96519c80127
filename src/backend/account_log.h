#pragma once
// Per-account logs: logs/account_<account id>.log under the back end's log root, one AsyncLogFile per
// logged-in account, written by the account's worker and its ledger. Account ids become part of a file
// name only when they consist of letters, digits, '_', '-' and '.', so an id from the database or a
// peer can never point the log elsewhere.

#include <memory>
#include <string>

class AsyncLogFile;

// True for a non-empty id of at most 32 characters drawn from [A-Za-z0-9_.-].
bool isSafeAccountLogId(const char* accountId) noexcept;
// "<root>/logs/account_<id>.log" ("." for an empty root); empty for an unsafe id.
std::string accountLogPath(const std::string& root, const char* accountId);
// Creates <root>/logs and opens the account's log; null (with the reason) for an unsafe id or a file
// that cannot be opened. Its lines are given in the system code page and written as UTF-8.
std::unique_ptr<AsyncLogFile> openAccountLog(const std::string& root, const char* accountId, std::string* error);
// One operation-log line: China time, level (0..3) and text separated by tabs, cut to 767 bytes, handed
// to the log; a refused line is counted as dropped. Nothing for a null or closed log.
void writeAccountLogLine(AsyncLogFile* log, int level, const char* text) noexcept;
