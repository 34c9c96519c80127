#include "paperctp/paper_sqlite_handler.h"

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <iostream>
#include <string_view>

#include "core/trace_print_utf8.h"

namespace paperCTP {

namespace {

void reportError(const std::string& line) { std::cerr << line << std::endl; }

bool wholeNumber(std::string_view text, long long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Binds one value of a whole row. An INTEGER column's whole number, and a DOUBLE column's whole
// number below 2^53 written with six zero decimals (not "-0"), are bound as the number SQLite would
// turn the text into; every other text is bound as it stands and converted by SQLite as before.
void bindRowValue(sqlite3_stmt* stmt, int index, const std::string& text, ColumnKind kind) {
  long long v = 0;
  if (kind == ColumnKind::Int && wholeNumber(text, v)) {
    sqlite3_bind_int64(stmt, index, v);
    return;
  }
  constexpr std::string_view kZeroDecimals = ".000000";
  constexpr long long kExactDoubles = 1LL << 53;
  if (kind == ColumnKind::Double && text.size() > kZeroDecimals.size() && text.ends_with(kZeroDecimals) &&
      wholeNumber(std::string_view(text).substr(0, text.size() - kZeroDecimals.size()), v) && v < kExactDoubles &&
      v > -kExactDoubles && !(v == 0 && text[0] == '-')) {
    sqlite3_bind_double(stmt, index, static_cast<double>(v));
    return;
  }
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
const std::string kBegin = "begin";
const std::string kCommit = "commit";

}  // namespace

CPaperSqliteHandler::TransactionGuard::TransactionGuard(TransactionGuard&& other) noexcept
    : handler_(other.handler_), began_(other.began_) {
  other.handler_ = nullptr;
}

CPaperSqliteHandler::TransactionGuard::~TransactionGuard() {
  if (handler_) handler_->endTransaction(began_);
}

CPaperSqliteHandler::CPaperSqliteHandler(std::string dbPath, std::vector<std::string> tableNames, Start start)
    : dbPath_(std::move(dbPath)), journalPath_(dbPath_ + "-redo"), tableNames_(std::move(tableNames)) {
  if (start == Start::Open) open();
}

CPaperSqliteHandler::~CPaperSqliteHandler() { close(); }

void CPaperSqliteHandler::open() {
  std::lock_guard<std::mutex> life(lifeMutex_);
  if (started_.load()) return;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    attempted_.clear();
    loaded_.clear();
    recovered_ = dirty_ = atomicRun_ = journalFailed_ = false;
    generation_ = replayedRecords_ = 0;
    sqlite3* file = nullptr;
    if (sqlite3_open_v2(dbPath_.c_str(), &file, kOpenFlags, nullptr) != SQLITE_OK) {
      reportError("Open file database failed! dbPath:" + dbPath_);
      if (file) sqlite3_close(file);
    } else {
      sqlite3_close(file);
      if (sqlite3_open_v2(":memory:", &memoryDb_, kOpenFlags, nullptr) != SQLITE_OK) {
        reportError("Open memory database failed! It shoule be attached with " + dbPath_);
        if (memoryDb_) sqlite3_close(memoryDb_);
        memoryDb_ = nullptr;
      } else {
        open_.store(true);
        TracePrintUtf8("[PaperCTP] 数据库已打开: %s\n", dbPath_.c_str());
        if (tableNames_.empty()) recover();
      }
    }
  }
  running_.store(true);
  syncThread_ = std::thread([this] { syncLoop(); });
  started_.store(true);
}

void CPaperSqliteHandler::close() {
  std::lock_guard<std::mutex> life(lifeMutex_);
  if (!started_.load()) return;
  running_.store(false);
  {
    std::lock_guard<std::mutex> g(wakeMutex_);
  }
  wake_.notify_all();
  if (syncThread_.joinable()) syncThread_.join();
  // The last copy and the close in one hold of the gate and the lock: no step is half in the copy,
  // and a write that comes later finds the store closed.
  std::unique_lock<StepGate> gate(gate_, std::defer_lock);
  if (!holdsGateExclusive() && !holdsGateShared()) gate.lock();
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (memoryDb_ && dirty_) copyToFile();
  journal_.close();
  clearStatementCache();
  open_.store(false);
  if (memoryDb_) sqlite3_close(memoryDb_);
  memoryDb_ = nullptr;
  started_.store(false);
}

// Runs one statement; without parameters or rows through sqlite3_exec, otherwise prepared, bound as
// texts (a whole row's numbers as numbers) and stepped to the end.
bool CPaperSqliteHandler::runStatement(sqlite3* db, const std::string& sql, const SqlParams& params,
                                       std::vector<SqlRow>* rows, std::string& error, const TableDef* row) {
  if (!db) {
    error = "database not open";
    return false;
  }
  if (params.empty() && !rows) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
      error = msg ? msg : sqlite3_errmsg(db);
      sqlite3_free(msg);
      return false;
    }
    return true;
  }
  const bool cached = db == memoryDb_;
  sqlite3_stmt* stmt = nullptr;
  if (cached) {
    stmt = cachedStatement(sql, error);
    if (!stmt) return error.empty();
  } else if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  if (!stmt) return true;  // an empty or comment-only statement
  // The texts outlive the statement's run (its bindings are cleared or it is finalized below), so
  // SQLite reads them in place instead of copying each one.
  const bool wholeRow = row && row->columns.size() == params.size();
  for (size_t i = 0; i < params.size(); ++i) {
    if (wholeRow) {
      bindRowValue(stmt, static_cast<int>(i + 1), params[i], row->columns[i].kind);
      continue;
    }
    sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                      SQLITE_STATIC);
  }
  int rc;
  const int columns = sqlite3_column_count(stmt);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!rows) continue;
    SqlRow row;
    for (int c = 0; c < columns; ++c) {
      const unsigned char* text = sqlite3_column_text(stmt, c);
      const int bytes = sqlite3_column_bytes(stmt, c);
      row[sqlite3_column_name(stmt, c)] =
          text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)) : std::string();
    }
    rows->push_back(std::move(row));
  }
  bool ok = rc == SQLITE_DONE;
  if (!ok) error = sqlite3_errmsg(db);
  if (cached) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  } else {
    sqlite3_finalize(stmt);
  }
  return ok;
}

sqlite3_stmt* CPaperSqliteHandler::cachedStatement(const std::string& sql, std::string& error) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(memoryDb_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(memoryDb_);
    return nullptr;
  }
  if (!stmt) return nullptr;
  // The cache is bounded: statements built from record texts are few, but a caller could vary them.
  if (statements_.size() >= 256) clearStatementCache();
  statements_.emplace(sql, stmt);
  return stmt;
}

void CPaperSqliteHandler::clearStatementCache() {
  for (auto& [text, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
}

sqlite3* CPaperSqliteHandler::openFile() {
  sqlite3* file = nullptr;
  if (sqlite3_open_v2(dbPath_.c_str(), &file, kOpenFlags, nullptr) != SQLITE_OK) {
    if (file) sqlite3_close(file);
    return nullptr;
  }
  sqlite3_busy_timeout(file, 5000);
  return file;
}

bool CPaperSqliteHandler::AttachMemoryAndFileDatabase() {
  // The path is bound, not spliced, so an odd character in it cannot change the statement.
  std::string error;
  if (!runStatement(memoryDb_, "ATTACH ? AS '" + attachName_ + "';", {dbPath_}, nullptr, error)) {
    reportError("Attach file database failed! dbPath:" + dbPath_ + " errMsg:" + error);
    return false;
  }
  return true;
}

bool CPaperSqliteHandler::DetachMemoryAndFileDatabase() {
  std::string error;
  if (!runStatement(memoryDb_, "DETACH DATABASE '" + attachName_ + "';", {}, nullptr, error)) {
    reportError("Detach file database failed! errMsg:" + error);
    return false;
  }
  return true;
}

bool CPaperSqliteHandler::CreateTable(const std::string& createSql, const std::string& tableName) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!memoryDb_) return false;
  sqlite3* file = openFile();
  if (!file) {
    reportError("Open file database failed! dbPath:" + dbPath_);
    return false;
  }
  std::string error;
  bool fileOk = runStatement(file, createSql, {}, nullptr, error);
  if (!fileOk && error.find("already exists") != std::string::npos) fileOk = true;
  else if (!fileOk) reportError("Create table in file database failed! sql:" + createSql + " errMsg:" + error);
  sqlite3_close(file);
  if (!fileOk) {
    reportError("CreateTable " + tableName + " but sqlite3_exec ret is not OK!");
    noteTableCreated(tableName, false);
    return false;
  }
  if (!runStatement(memoryDb_, createSql, {}, nullptr, error)) {
    reportError("Create table in memory database failed! sql:" + createSql + " errMsg:" + error);
  }
  if (!AttachMemoryAndFileDatabase()) {
    reportError("CreateTable " + tableName + " but AttachMemoryAndFileDatabase fail!");
    noteTableCreated(tableName, false);
    return false;
  }
  const std::string copy =
      "INSERT OR REPLACE INTO '" + tableName + "' SELECT * FROM " + attachName_ + ".'" + tableName + "';";
  bool copyOk = runStatement(memoryDb_, copy, {}, nullptr, error);
  if (!copyOk) {
    reportError("Sync memory and file database on table " + tableName + " failed! sql:" + copy +
                " errMsg:" + error);
  }
  if (!DetachMemoryAndFileDatabase()) {
    reportError("CreateTable " + tableName + " but DetachMemoryAndFileDatabase fail!");
    noteTableCreated(tableName, false);
    return false;
  }
  if (!copyOk) {
    reportError("CreateTable " + tableName + " but sqlite3_exec ret is not OK!");
    noteTableCreated(tableName, false);
    return false;
  }
  noteTableCreated(tableName, true);
  return true;
}

bool CPaperSqliteHandler::change(const std::string& sql, const SqlParams& params, const char* failure,
                                 const TableDef* row) {
  if (!isOpen() || sql.empty()) return false;
  openStep();
  enterGate();
  bool ok = false;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::string error;
    // The store may have closed since the test above: the change is refused.
    if (memoryDb_) {
      ok = runStatement(memoryDb_, sql, params, nullptr, error, row);
      if (!ok) reportError(std::string(failure) + sql + " errMsg:" + error);
      else journal(sql, params);
    }
    // Outside any other step the change is its own record, written before the lock goes.
    closeStep();
  }
  return ok;
}

bool CPaperSqliteHandler::Insert(const std::string& sql, const SqlParams& params) {
  return change(sql, params, "Insert in memory database failed! sql:");
}

bool CPaperSqliteHandler::WriteRow(const TableDef& table, const SqlParams& values) {
  return change(table.replaceSql, values, "Insert in memory database failed! sql:", &table);
}

bool CPaperSqliteHandler::Update(const std::string& sql, const SqlParams& params) {
  if (sql.empty()) return isOpen();
  return change(sql, params, "Update in memory database failed! sql:");
}

bool CPaperSqliteHandler::Delete(const std::string& sql, const SqlParams& params) {
  if (sql.empty()) return isOpen();
  return change(sql, params, "Delete in memory database failed! sql:");
}

bool CPaperSqliteHandler::Select(const std::string& sql, const SqlParams& params, std::vector<SqlRow>& rows) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!memoryDb_ || sql.empty()) return false;
  rows.clear();
  std::string error;
  if (!runStatement(memoryDb_, sql, params, &rows, error)) {
    reportError("Select in memory database failed! sql:" + sql + " errMsg:" + error);
    rows.clear();
    return false;
  }
  return true;
}

bool CPaperSqliteHandler::runKept(const std::string& sql, std::string& error) {
  sqlite3_stmt* stmt = cachedStatement(sql, error);
  if (!stmt) return false;
  const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
  if (!ok) error = sqlite3_errmsg(memoryDb_);
  sqlite3_reset(stmt);
  return ok;
}

CPaperSqliteHandler::TransactionGuard CPaperSqliteHandler::BeginTransaction() {
  if (!isOpen()) return TransactionGuard(nullptr, false);
  openStep();
  enterGate();
  lock_.lock();
  // Closed meanwhile: the guard only ends the step and releases the lock; what runs in it is refused.
  if (!memoryDb_) return TransactionGuard(this, false);
  // A transaction already open on this thread (or RunAtomically's) takes this one in.
  if (!sqlite3_get_autocommit(memoryDb_)) return TransactionGuard(this, false);
  std::string error;
  if (!runKept(kBegin, error)) {
    reportError("Begin transaction in memory database failed! errMsg:" + error);
    return TransactionGuard(this, false);
  }
  return TransactionGuard(this, true);
}

void CPaperSqliteHandler::CommitTransaction(TransactionGuard& guard) {
  if (!guard.handler_) return;
  guard.handler_ = nullptr;
  endTransaction(guard.began_);
}

void CPaperSqliteHandler::endTransaction(bool began) {
  std::string error;
  if (began && !runKept(kCommit, error)) {
    reportError("Commit in memory database failed! errMsg:" + error);
  }
  // The step ends with the lock still held, so its record is in the journal before another
  // thread's change of the same rows.
  closeStep();
  lock_.unlock();
}

void CPaperSqliteHandler::syncLoop() {
  int passes = 0;
  while (running_.load()) {
    if (++passes >= 10) {
      passes = 0;
      syncToFile();
    }
    std::unique_lock<std::mutex> g(wakeMutex_);
    wake_.wait_until(g, std::chrono::steady_clock::now() + std::chrono::seconds(1),
                     [this] { return !running_.load(); });
  }
  syncToFile();
}

}  // namespace paperCTP
