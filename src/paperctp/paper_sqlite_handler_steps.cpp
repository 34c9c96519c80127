// The store's steps and journal: the writes of one step go to the journal as one record, what the
// step tells waits for it, copies into the file never hold half a step, and a start replays the
// journal that follows the file's copy.
#include <sqlite3.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <utility>

#include "core/trace_print_utf8.h"
#include "paperctp/paper_sqlite_handler.h"

namespace paperCTP {

namespace {

void reportError(const std::string& line) { std::cerr << line << std::endl; }

// The steps the calling thread has open, one entry per store (nearly always one).
struct OpenStep {
  CPaperSqliteHandler* store = nullptr;
  int depth = 0;
  bool gateShared = false;  // the step's first write took the store's gate
  std::string record;       // the step's journal record so far
  std::vector<std::function<void()>> told;
};

struct ThreadSteps {
  std::vector<OpenStep> open;
  const CPaperSqliteHandler* exclusive = nullptr;  // the store whose gate this thread holds alone

  OpenStep* find(const CPaperSqliteHandler* store) {
    for (auto& s : open)
      if (s.store == store) return &s;
    return nullptr;
  }
};

thread_local ThreadSteps threadSteps;
thread_local int marksOnlyDepth = 0;

}  // namespace

CPaperSqliteHandler::MarksOnly::MarksOnly() { ++marksOnlyDepth; }
CPaperSqliteHandler::MarksOnly::~MarksOnly() { --marksOnlyDepth; }

CPaperSqliteHandler::Step::~Step() {
  if (handler_) handler_->closeStep();
}

CPaperSqliteHandler::Quiet::~Quiet() {
  if (!handler_) return;
  threadSteps.exclusive = nullptr;
  handler_->gate_.unlock();
}

CPaperSqliteHandler::Step CPaperSqliteHandler::beginStep() {
  if (!isOpen()) return Step(nullptr);
  openStep();
  return Step(this);
}

CPaperSqliteHandler::Quiet CPaperSqliteHandler::quiet() {
  if (holdsGateExclusive()) return Quiet(nullptr);
  if (holdsGateShared()) {
    // This thread's own step would wait for itself.
    reportError("Quiet the paper store inside a step of the same thread refused");
    return Quiet(nullptr);
  }
  gate_.lock();
  threadSteps.exclusive = this;
  return Quiet(this);
}

void CPaperSqliteHandler::whenDurable(std::function<void()> tell) {
  for (auto it = threadSteps.open.rbegin(); it != threadSteps.open.rend(); ++it) {
    if (it->depth > 0) {
      it->told.push_back(std::move(tell));
      return;
    }
  }
  tell();
}

bool CPaperSqliteHandler::stepOpen() {
  for (const auto& s : threadSteps.open)
    if (s.depth > 0) return true;
  return false;
}

void CPaperSqliteHandler::openStep() {
  OpenStep* s = threadSteps.find(this);
  if (!s) {
    threadSteps.open.push_back(OpenStep{});
    s = &threadSteps.open.back();
    s->store = this;
  }
  if (s->depth++ == 0) PaperStoreJournal::beginRecord(s->record);
}

bool CPaperSqliteHandler::holdsGateShared() const {
  const OpenStep* s = threadSteps.find(this);
  return s && s->gateShared;
}

bool CPaperSqliteHandler::holdsGateExclusive() const { return threadSteps.exclusive == this; }

void CPaperSqliteHandler::enterGate() {
  if (holdsGateExclusive()) return;
  OpenStep* s = threadSteps.find(this);
  if (!s || s->depth == 0 || s->gateShared) return;
  gate_.lock_shared();
  s->gateShared = true;
}

void CPaperSqliteHandler::journal(const std::string& sql, const SqlParams& params) {
  dirty_ = true;
  if (atomicRun_ || marksOnlyDepth > 0 || !journal_.isOpen()) return;
  OpenStep* s = threadSteps.find(this);
  if (s && s->depth > 0) PaperStoreJournal::appendStatement(s->record, sql, params);
}

void CPaperSqliteHandler::writeJournal(std::string& record) {
  if (PaperStoreJournal::isEmptyRecord(record) || !journal_.isOpen()) return;
  if (!journal_.write(record)) {
    if (!journalFailed_) reportError("Write the journal failed! path:" + journalPath_);
    journalFailed_ = true;
  } else {
    journalFailed_ = false;
  }
}

void CPaperSqliteHandler::closeStep() {
  OpenStep* s = threadSteps.find(this);
  if (!s || s->depth == 0) return;
  if (--s->depth > 0) return;
  if (!PaperStoreJournal::isEmptyRecord(s->record)) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    writeJournal(s->record);
  }
  const bool gateShared = s->gateShared;
  std::vector<std::function<void()>> told = std::move(s->told);
  threadSteps.open.erase(threadSteps.open.begin() + (s - threadSteps.open.data()));
  if (gateShared) gate_.unlock_shared();
  for (auto& tell : told) tell();
}

bool CPaperSqliteHandler::mirrorIntoFile(std::string& error) {
  for (const auto& table : tableNames_) {
    if (!loaded_.count(table)) continue;
    const std::string target = attachName_ + ".'" + table + "'";
    if (!runStatement(memoryDb_, "DELETE FROM " + target + ";", {}, nullptr, error) ||
        !runStatement(memoryDb_, "INSERT INTO " + target + " SELECT * FROM main.'" + table + "';", {}, nullptr,
                      error)) {
      error = "table " + table + ": " + error;
      return false;
    }
  }
  if (!runStatement(memoryDb_, "PRAGMA " + attachName_ + ".user_version = " + std::to_string(generation_ + 1) + ";",
                    {}, nullptr, error))
    return false;
  return true;
}

void CPaperSqliteHandler::copied() {
  ++generation_;
  dirty_ = false;
  if (!journal_.reset(journalPath_, generation_)) {
    reportError("Start the journal failed! path:" + journalPath_);
    journalFailed_ = true;
  }
}

bool CPaperSqliteHandler::copyToFile() {
  if (!sqlite3_get_autocommit(memoryDb_)) {
    reportError("Sync memory and file database failed! errMsg:a transaction is open");
    return false;
  }
  if (!AttachMemoryAndFileDatabase()) return false;
  std::string error;
  bool ok = runStatement(memoryDb_, "begin", {}, nullptr, error) && mirrorIntoFile(error) &&
            runStatement(memoryDb_, "commit", {}, nullptr, error);
  if (!ok) {
    reportError("Sync memory and file database failed! errMsg:" + error);
    std::string ignored;
    if (!sqlite3_get_autocommit(memoryDb_)) runStatement(memoryDb_, "rollback", {}, nullptr, ignored);
  }
  DetachMemoryAndFileDatabase();
  if (ok) copied();
  return ok;
}

bool CPaperSqliteHandler::syncToFile() {
  if (!isOpen()) return false;
  if (holdsGateShared()) {
    reportError("Sync memory and file database refused inside a step of the same thread");
    return false;
  }
  std::unique_lock<StepGate> gate(gate_, std::defer_lock);
  if (!holdsGateExclusive()) gate.lock();
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!memoryDb_) return false;
  if (!dirty_) return true;
  return copyToFile();
}

uint64_t CPaperSqliteHandler::fileGeneration() {
  sqlite3* file = openFile();
  if (!file) return 0;
  uint64_t generation = 0;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(file, "PRAGMA user_version;", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    generation = static_cast<uint64_t>(static_cast<uint32_t>(sqlite3_column_int(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(file);
  return generation;
}

void CPaperSqliteHandler::noteTableCreated(const std::string& tableName, bool loaded) {
  if (loaded) loaded_.insert(tableName);
  if (recovered_ || std::find(tableNames_.begin(), tableNames_.end(), tableName) == tableNames_.end()) return;
  attempted_.insert(tableName);
  if (attempted_.size() == std::set<std::string>(tableNames_.begin(), tableNames_.end()).size()) recover();
}

void CPaperSqliteHandler::recover() {
  recovered_ = true;
  generation_ = fileGeneration();
  PaperStoreJournal::Contents contents;
  const bool found = PaperStoreJournal::read(journalPath_, contents);
  if (!found || contents.generation != generation_ || contents.records.empty()) {
    // No journal, an empty one, or one the file's copy already holds.
    if (!journal_.reset(journalPath_, generation_)) reportError("Start the journal failed! path:" + journalPath_);
    return;
  }
  std::string error;
  runStatement(memoryDb_, "begin", {}, nullptr, error);
  for (const auto& record : contents.records) {
    for (const auto& statement : record) {
      if (!runStatement(memoryDb_, statement.sql, statement.params, nullptr, error))
        reportError("Replay the journal failed! sql:" + statement.sql + " errMsg:" + error);
    }
  }
  runStatement(memoryDb_, "commit", {}, nullptr, error);
  replayedRecords_ = contents.records.size();
  TracePrintUtf8("[PaperCTP] 日志重放 %llu 条记录: %s\n", static_cast<unsigned long long>(replayedRecords_),
                 journalPath_.c_str());
  dirty_ = true;
  // The replayed books become the file's at once; should that fail, the journal goes on after its
  // last whole record.
  if (copyToFile()) return;
  if (!journal_.resume(journalPath_, contents.validBytes)) reportError("Open the journal failed! path:" + journalPath_);
}

}  // namespace paperCTP
