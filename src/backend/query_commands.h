#pragma once
// Node commands answered from the program database or queued for an account's worker:
//  - handlePositionImportCommand: 140/141, the account's position-import flag;
//  - handleLoginDbCommand: 130/131 (the maker-service user record), 600/602 (load and store a
//    multi-leg combination) and 601 (does one exist: the answer is result code 1 or 0);
//  - handleBackendQueryCommand: 221, 412-416, 702, 710, 711, queued on the background database thread
//    and answered at once with "query queued"; the data follows as stream events from the worker.

#include <cstdint>
#include <functional>
#include <string>

#include "shared/records/wire_records.h"

class AccountWorker;

// One stored-data query handed to the worker layer (which turns it into its answer events).
struct BackendQueryRequest {
  int code = 0;
  std::string userId;     // the user text of the command
  std::string accountId;
  int64_t id = 0;         // strategy id (412, 414, 416) or auto-trade id (702, 711)
  int64_t from = 0, to = 0;  // 415
  int32_t group = 0;      // 413: status group; 710: auto-trade status
  int64_t token = 0;      // reply token
};
using BackendQueryRunner = std::function<void(AccountWorker& worker, const BackendQueryRequest& request)>;
// Installed by the worker layer; without one an accepted query runs nothing.
void installBackendQueryRunner(BackendQueryRunner runner);

// A decimal text read as a signed 64-bit number; empty or non-numeric reads as 0.
int64_t parseDecimalId(const std::string& text) noexcept;

QKResponse handlePositionImportCommand(const QKCommand& command);
QKResponse handleLoginDbCommand(const QKCommand& command);
QKResponse handleBackendQueryCommand(const QKCommand& command);
void installQueryCommands();
