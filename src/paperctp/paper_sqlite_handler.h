#pragma once
// The paper CTP's SQLite store. Every read and write goes to an in-memory database. Every change is
// also appended to the store's journal ("<path>-redo", PaperStoreJournal) before the change is
// told to anybody: the writes of one step (Step, or a transaction) form one record, written when
// the outermost step ends, and what the step tells its clients (whenDurable) waits until then. A
// sync thread copies the listed tables into the file database about every 10 s (when something
// changed) and once more when the store is closed; each copy is one transaction of the file
// that makes every table the memory's (rows gone from memory go from the file) and stamps the
// file with the copy's generation, after which the journal starts again empty. When the last listed
// table has been created at start, a journal that follows the file's generation is replayed onto
// the loaded rows and copied at once, so a killed process loses nothing it had told.
//
// Values from records or users never enter a statement's text: each statement carries one "?" per
// value and the values are bound in order as text (the column affinity stores numeric texts of
// INTEGER and DOUBLE columns as numbers; WriteRow binds the plain ones as those numbers).
//
// Threading: one recursive mutex guards every operation on either database for its whole run; a
// transaction holds it from BeginTransaction to the end of its guard, so a thread inside a transaction
// may call any operation again while other threads wait. A transaction begun inside another one of
// the same thread joins it. A copy (and RunAtomically) waits for the steps that have written and
// holds back the first write of any other step until it is done, so a copy never holds half a step:
// lock order is steps' gate, then the paper CTP's own locks (the trading day's among them), then the
// store's mutex. Failures are written as one line to standard error and reported as false; nothing
// throws for a database error.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "paperctp/paper_step_gate.h"
#include "paperctp/paper_store_journal.h"
#include "paperctp/paper_tables.h"

struct sqlite3;
struct sqlite3_stmt;

namespace paperCTP {

// One result row: column name to the column's value as SQLite's text form (NULL gives "").
using SqlRow = std::map<std::string, std::string>;
using SqlParams = std::vector<std::string>;

class CPaperSqliteHandler {
 public:
  // Ends the transaction begun by BeginTransaction: commits (when it began the transaction), ends its
  // step and releases the store's lock. A guard whose Begin found no memory database took no lock and
  // does nothing.
  class TransactionGuard {
   public:
    TransactionGuard(TransactionGuard&& other) noexcept;
    TransactionGuard& operator=(TransactionGuard&&) = delete;
    TransactionGuard(const TransactionGuard&) = delete;
    ~TransactionGuard();

   private:
    friend class CPaperSqliteHandler;
    TransactionGuard(CPaperSqliteHandler* handler, bool began) : handler_(handler), began_(began) {}
    CPaperSqliteHandler* handler_;
    bool began_;
  };

  // One step of the books on the calling thread (steps nest; the outermost one counts): its writes
  // reach the journal as one record when it ends, and what it tells meanwhile waits for that.
  class Step {
   public:
    Step(Step&& other) noexcept : handler_(other.handler_) { other.handler_ = nullptr; }
    Step& operator=(Step&&) = delete;
    Step(const Step&) = delete;
    ~Step();

   private:
    friend class CPaperSqliteHandler;
    explicit Step(CPaperSqliteHandler* handler) : handler_(handler) {}
    CPaperSqliteHandler* handler_;
  };

  // Holds back every step's first write and every copy of other threads while it lives; the daily
  // settlement takes it before the trading day's lock and then runs RunAtomically.
  class Quiet {
   public:
    Quiet(Quiet&& other) noexcept : handler_(other.handler_) { other.handler_ = nullptr; }
    Quiet& operator=(Quiet&&) = delete;
    Quiet(const Quiet&) = delete;
    ~Quiet();

   private:
    friend class CPaperSqliteHandler;
    explicit Quiet(CPaperSqliteHandler* handler) : handler_(handler) {}
    CPaperSqliteHandler* handler_;
  };

  // Whether the constructor opens the store or leaves it closed for a later open().
  enum class Start { Open, Closed };
  // Opens the store (open()) unless told to leave it closed. Never throws for a database failure: the
  // handler then stays inert.
  CPaperSqliteHandler(std::string dbPath, std::vector<std::string> tableNames, Start start = Start::Open);
  // Closes the store (close()).
  ~CPaperSqliteHandler();
  CPaperSqliteHandler(const CPaperSqliteHandler&) = delete;
  CPaperSqliteHandler& operator=(const CPaperSqliteHandler&) = delete;

  // Creates the file when missing (and proves it opens), opens the memory database and starts the
  // sync thread; nothing when the store is started already (an inert one included). Every table is
  // created and loaded again, as in a new handler.
  void open();
  // Ends the sync thread, copies what changed into the file and closes the journal and the memory
  // database, with the steps' gate and the store's lock held: a write told it succeeded is in that
  // copy, and any later call is refused (false, no rows) until open() starts the store again. The
  // handler itself stays, so a thread that reached it before the close never touches freed memory.
  void close();
  // Whether open() ran since the last close() (the databases may have failed to open).
  bool started() const { return started_.load(); }
  bool isOpen() const { return open_.load(); }
  const std::string& path() const { return dbPath_; }

  // Creates the table in the file (an existing one counts as success) and in memory, then loads the
  // file's rows into memory (rows of equal key replaced).
  bool CreateTable(const std::string& createSql, const std::string& tableName);
  bool Insert(const std::string& sql, const SqlParams& params = {});
  bool Update(const std::string& sql, const SqlParams& params = {});
  // Writes one whole row of the table through its REPLACE, the values in the columns' order. The
  // texts of INTEGER columns, and of DOUBLE columns that hold whole numbers, are bound as the numbers
  // the columns would store them as, which spares SQLite the conversion; the row is the same.
  bool WriteRow(const TableDef& table, const SqlParams& values);
  // Runs on the memory database; the file loses the rows with the next copy.
  bool Delete(const std::string& sql, const SqlParams& params = {});
  // Clears rows and fills one entry per result row; an empty statement leaves rows untouched.
  bool Select(const std::string& sql, const SqlParams& params, std::vector<SqlRow>& rows);
  bool Select(const std::string& sql, std::vector<SqlRow>& rows) { return Select(sql, {}, rows); }

  TransactionGuard BeginTransaction();
  void CommitTransaction(TransactionGuard& guard);

  // While one lives, the calling thread's changes reach the file with the next copy but not the
  // journal: for the marks of ticks, which may lag after a kill (every change of volume, funds or
  // freeze is journaled by the steps that make it).
  class MarksOnly {
   public:
    MarksOnly();
    ~MarksOnly();
    MarksOnly(const MarksOnly&) = delete;
    MarksOnly& operator=(const MarksOnly&) = delete;
  };

  Step beginStep();
  Quiet quiet();
  // Runs `tell` when the calling thread's open step has reached the journal, or at once when no step
  // is open.
  static void whenDurable(std::function<void()> tell);
  // Whether the calling thread has a step open on any store.
  static bool stepOpen();

  // Copies every listed table that was created from memory into the file, in one transaction of the
  // file, and starts the journal again; nothing to do when nothing changed since the last copy.
  bool syncToFile();
  const std::string& journalPath() const { return journalPath_; }
  // Records the last start replayed from the journal.
  uint64_t replayedRecords() const { return replayedRecords_; }

  // Runs work as one transaction of the memory database and the file together; at its end every
  // created table of the file is made the memory's, as a copy does. The file is attached under
  // fileSchema() and "begin" opened; work runs on this thread with the store's lock held and may
  // call Insert, Update and Select (not Delete, CreateTable or syncToFile, which open or attach the
  // file themselves), writing the file through statements qualified with fileSchema(). When work
  // returns true both commit at once; when it returns false or throws, or the commit fails, both are
  // rolled back and error says why. A crash at any moment leaves the file as before or as after.
  bool RunAtomically(const std::function<bool()>& work, std::string& error);
  const std::string& fileSchema() const { return attachName_; }

 private:
  // With a table, the params are a whole row of it (WriteRow).
  bool runStatement(sqlite3* db, const std::string& sql, const SqlParams& params,
                    std::vector<SqlRow>* rows, std::string& error, const TableDef* row = nullptr);
  // Insert, Update and Delete, and WriteRow with the row's table: runs a change on memory and journals
  // it (as texts: a replay stores the same row).
  bool change(const std::string& sql, const SqlParams& params, const char* failure, const TableDef* row = nullptr);
  bool AttachMemoryAndFileDatabase();
  bool DetachMemoryAndFileDatabase();
  sqlite3* openFile();
  void syncLoop();
  void endTransaction(bool began);
  sqlite3_stmt* cachedStatement(const std::string& sql, std::string& error);
  // Steps a statement without parameters or rows from the cache (the transaction's begin and commit).
  bool runKept(const std::string& sql, std::string& error);
  void clearStatementCache();

  // Steps and the journal (paper_sqlite_handler_steps.cpp).
  void openStep();
  void closeStep();
  // Takes the steps' gate for a write of the calling thread unless it holds it already.
  void enterGate();
  bool holdsGateShared() const;
  bool holdsGateExclusive() const;
  void journal(const std::string& sql, const SqlParams& params);
  void writeJournal(std::string& record);
  // With the lock and the attached file: makes every created table of the file the memory's and
  // stamps the next generation (inside the caller's transaction of the file).
  bool mirrorIntoFile(std::string& error);
  // After a committed copy: the new generation, and the journal starts again.
  void copied();
  bool copyToFile();
  void noteTableCreated(const std::string& tableName, bool loaded);
  void recover();
  uint64_t fileGeneration();

  const std::string attachName_ = "filedb";
  std::string dbPath_;
  std::string journalPath_;
  sqlite3* memoryDb_ = nullptr;  // under lock_; open_ tells it without the lock
  std::atomic<bool> open_{false};
  std::vector<std::string> tableNames_;
  std::mutex lifeMutex_;  // open() and close()
  std::atomic<bool> started_{false};
  std::atomic<bool> running_{false};
  std::recursive_mutex lock_;
  StepGate gate_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  // Prepared statements of the memory database by their text (the row statements repeat all day).
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  // The rest under lock_.
  std::set<std::string> attempted_;  // listed tables CreateTable ran for
  std::set<std::string> loaded_;     // tables created and loaded from the file: the copy covers them
  PaperStoreJournal journal_;
  bool recovered_ = false;
  bool dirty_ = false;       // changed since the last copy
  bool atomicRun_ = false;   // inside RunAtomically: the file gets the whole result, nothing is journaled
  bool journalFailed_ = false;
  uint64_t generation_ = 0;  // of the file's last copy
  uint64_t replayedRecords_ = 0;
  std::thread syncThread_;
};

}  // namespace paperCTP
