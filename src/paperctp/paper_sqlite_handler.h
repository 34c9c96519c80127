#pragma once
// The paper CTP's SQLite store. Every read and write goes to an in-memory database; a sync thread
// copies every listed table into the file database about every 10 s and once more when the handler is
// destroyed. Deletions are run on the file as well, so a deleted row never comes back from it.
//
// Values from records or users never enter a statement's text: each statement carries one "?" per
// value and the values are bound in order as text (the column affinity stores numeric texts of
// INTEGER and DOUBLE columns as numbers).
//
// Threading: one recursive mutex guards every operation on either database for its whole run; a
// transaction holds it from BeginTransaction to the end of its guard, so a thread inside a transaction
// may call any operation again while other threads (and the periodic copy) wait. Failures are written
// as one line to standard error and reported as false; nothing throws for a database error.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace paperCTP {

// One result row: column name to the column's value as SQLite's text form (NULL gives "").
using SqlRow = std::map<std::string, std::string>;
using SqlParams = std::vector<std::string>;

class CPaperSqliteHandler {
 public:
  // Ends the transaction begun by BeginTransaction: commits and releases the store's lock. A guard
  // whose Begin found no memory database took no lock and does nothing.
  class TransactionGuard {
   public:
    TransactionGuard(TransactionGuard&& other) noexcept;
    TransactionGuard& operator=(TransactionGuard&&) = delete;
    TransactionGuard(const TransactionGuard&) = delete;
    ~TransactionGuard();

   private:
    friend class CPaperSqliteHandler;
    explicit TransactionGuard(CPaperSqliteHandler* handler) : handler_(handler) {}
    CPaperSqliteHandler* handler_;
  };

  // Creates the file when missing (and proves it opens), opens the memory database and starts the
  // sync thread. Never throws for a database failure: the handler then stays inert.
  CPaperSqliteHandler(std::string dbPath, std::vector<std::string> tableNames);
  ~CPaperSqliteHandler();
  CPaperSqliteHandler(const CPaperSqliteHandler&) = delete;
  CPaperSqliteHandler& operator=(const CPaperSqliteHandler&) = delete;

  bool isOpen() const { return memoryDb_ != nullptr; }
  const std::string& path() const { return dbPath_; }

  // Creates the table in the file (an existing one counts as success) and in memory, then loads the
  // file's rows into memory (rows of equal key replaced).
  bool CreateTable(const std::string& createSql, const std::string& tableName);
  bool Insert(const std::string& sql, const SqlParams& params = {});
  bool Update(const std::string& sql, const SqlParams& params = {});
  // Runs on the file database first and then on memory; the result is the memory run's.
  bool Delete(const std::string& sql, const SqlParams& params = {});
  // Clears rows and fills one entry per result row; an empty statement leaves rows untouched.
  bool Select(const std::string& sql, const SqlParams& params, std::vector<SqlRow>& rows);
  bool Select(const std::string& sql, std::vector<SqlRow>& rows) { return Select(sql, {}, rows); }

  TransactionGuard BeginTransaction();
  void CommitTransaction(TransactionGuard& guard);

  // Copies every listed table from memory into the file (rows of equal key replaced).
  bool syncToFile();

  // Runs work as one transaction of the memory database and the file together. The file is attached
  // under fileSchema() and "begin" opened; work runs on this thread with the store's lock held and may
  // call Insert, Update and Select (not Delete, CreateTable or syncToFile, which open or attach the
  // file themselves), writing the file through statements qualified with fileSchema(). When work
  // returns true both commit at once; when it returns false or throws, or the commit fails, both are
  // rolled back and error says why. A crash at any moment leaves the file as before or as after.
  bool RunAtomically(const std::function<bool()>& work, std::string& error);
  const std::string& fileSchema() const { return attachName_; }

 private:
  enum class Target { Memory, File };
  bool runStatement(sqlite3* db, const std::string& sql, const SqlParams& params,
                    std::vector<SqlRow>* rows, std::string& error);
  bool deleteIn(const std::string& sql, const SqlParams& params, sqlite3* db, Target target);
  bool AttachMemoryAndFileDatabase();
  bool DetachMemoryAndFileDatabase();
  sqlite3* openFile();
  void syncLoop();
  void endTransaction();
  sqlite3_stmt* cachedStatement(const std::string& sql, std::string& error);
  // Steps a statement without parameters or rows from the cache (the transaction's begin and commit).
  bool runKept(const std::string& sql, std::string& error);
  void clearStatementCache();

  const std::string attachName_ = "filedb";
  std::string dbPath_;
  sqlite3* memoryDb_ = nullptr;
  std::vector<std::string> tableNames_;
  std::atomic<bool> running_{true};
  std::recursive_mutex lock_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  // Prepared statements of the memory database by their text (the row statements repeat all day).
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::thread syncThread_;
};

}  // namespace paperCTP
