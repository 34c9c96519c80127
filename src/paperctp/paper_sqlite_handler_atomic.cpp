// The store's one way to change the memory database and the file in a single step: the daily
// settlement uses it so that a crash leaves the file either at the day before or at the day after.
// The run ends as a copy does: every created table of the file is the memory's, the file carries the
// next generation and the journal starts again.
#include <sqlite3.h>

#include <exception>
#include <iostream>
#include <mutex>

#include "paperctp/paper_sqlite_handler.h"

namespace paperCTP {

bool CPaperSqliteHandler::RunAtomically(const std::function<bool()>& work, std::string& error) {
  error.clear();
  if (!isOpen()) {
    error = "the store is not open";
    return false;
  }
  if (holdsGateShared()) {
    error = "a step of this thread is open on the store";
    return false;
  }
  std::unique_lock<StepGate> gate(gate_, std::defer_lock);
  if (!holdsGateExclusive()) gate.lock();
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!memoryDb_) {
    error = "the store is not open";
    return false;
  }
  if (!sqlite3_get_autocommit(memoryDb_)) {
    // ATTACH is refused inside a transaction, and a nested run could not roll back on its own.
    error = "a transaction is already open on the store";
    return false;
  }
  if (!AttachMemoryAndFileDatabase()) {
    error = "the file database could not be attached";
    return false;
  }
  std::string sqlError;
  if (!runStatement(memoryDb_, "begin", {}, nullptr, sqlError)) {
    error = "begin failed: " + sqlError;
    DetachMemoryAndFileDatabase();
    return false;
  }
  bool ok = false;
  const bool wasDirty = dirty_;
  atomicRun_ = true;
  try {
    ok = work();
  } catch (const std::exception& e) {
    error = e.what();
    ok = false;
  } catch (...) {
    error = "unknown exception";
    ok = false;
  }
  atomicRun_ = false;
  if (ok && !mirrorIntoFile(sqlError)) {
    error = "copy failed: " + sqlError;
    ok = false;
  }
  if (ok && !runStatement(memoryDb_, "commit", {}, nullptr, sqlError)) {
    error = "commit failed: " + sqlError;
    ok = false;
  }
  if (!ok) {
    if (!sqlite3_get_autocommit(memoryDb_) && !runStatement(memoryDb_, "rollback", {}, nullptr, sqlError)) {
      std::cerr << "Rollback in memory database failed! errMsg:" << sqlError << std::endl;
    }
    if (error.empty()) error = "rolled back";
    dirty_ = wasDirty;
  }
  DetachMemoryAndFileDatabase();
  if (ok) copied();
  return ok;
}

}  // namespace paperCTP
