// The paper CTP store's journal: a step's changes are in the journal before its news is told, a new
// start replays what the file's last copy does not hold, a copy makes the file the memory's in one
// transaction and starts the journal again, and a record cut by a kill is not replayed.
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "paperctp/paper_process_state.h"
#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_sqlite_handler.h"
#include "paperctp/paper_tables.h"
#include "paper_test_support.h"

using namespace paperCTP;
using namespace papertest;

namespace {

namespace fs = std::filesystem;

void createAll(CPaperSqliteHandler& store) {
  for (const TableDef* t : paperTables()) ASSERT_TRUE(store.CreateTable(t->createSql, t->name)) << t->name;
}

ReplaceStatement accountRow(const char* id, double balance) {
  CThostFtdcTradingAccountField a{};
  std::strcpy(a.BrokerID, "9999");
  std::strcpy(a.AccountID, id);
  a.Balance = balance;
  return makeTradingAccountReplace(a);
}

int fileValue(const fs::path& db, const std::string& sql) {
  sqlite3* c = nullptr;
  sqlite3_open(db.string().c_str(), &c);
  sqlite3_stmt* st = nullptr;
  int n = -1;
  if (sqlite3_prepare_v2(c, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(c);
  return n;
}

int fileAccounts(const fs::path& db) { return fileValue(db, "SELECT COUNT(*) FROM 'CThostFtdcTradingAccountField';"); }

// The files as a process killed now leaves them, in a folder of their own.
fs::path killedCopy(const std::string& name) {
  const fs::path dir = fs::current_path() / name;
  fs::create_directories(dir);
  fs::copy_file("PaperCTP.db", dir / "PaperCTP.db", fs::copy_options::overwrite_existing);
  fs::copy_file("PaperCTP.db-redo", dir / "PaperCTP.db-redo", fs::copy_options::overwrite_existing);
  return dir;
}

std::vector<std::string> accountsOf(CPaperSqliteHandler& store) {
  std::vector<SqlRow> rows;
  EXPECT_TRUE(store.Select("SELECT * FROM 'CThostFtdcTradingAccountField' ORDER BY AccountID;", rows));
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r.at("AccountID"));
  return ids;
}

TEST(NothingLostStore, AStepIsInTheJournalBeforeItIsToldAndTheNextStartReplaysIt) {
  WorkingFolder folder;
  CPaperSqliteHandler store("PaperCTP.db", paperTableNames());
  createAll(store);
  const auto emptyJournal = fs::file_size("PaperCTP.db-redo");
  bool told = false;
  {
    auto step = store.beginStep();
    const auto a = accountRow("A1", 100);
    ASSERT_TRUE(store.Insert(a.sql, a.values));
    {
      auto tx = store.BeginTransaction();  // a transaction inside the step joins it
      const auto b = accountRow("A2", 200);
      ASSERT_TRUE(store.Insert(b.sql, b.values));
    }
    CPaperSqliteHandler::whenDurable([&] {
      told = true;
      EXPECT_GT(fs::file_size("PaperCTP.db-redo"), emptyJournal) << "told before it was in the journal";
    });
    EXPECT_FALSE(told);
    EXPECT_EQ(fs::file_size("PaperCTP.db-redo"), emptyJournal) << "the step is one record, written at its end";
  }
  EXPECT_TRUE(told);
  EXPECT_EQ(fileAccounts("PaperCTP.db"), 0) << "the file waits for the copy";
  // Outside a step a change is its own record, and news is told at once.
  ASSERT_TRUE(store.Delete("DELETE FROM 'CThostFtdcTradingAccountField' WHERE AccountID=?;", {"A1"}));
  bool toldAtOnce = false;
  CPaperSqliteHandler::whenDurable([&] { toldAtOnce = true; });
  EXPECT_TRUE(toldAtOnce);

  const fs::path killed = killedCopy("killed");
  CPaperSqliteHandler next((killed / "PaperCTP.db").string(), paperTableNames());
  createAll(next);
  EXPECT_EQ(next.replayedRecords(), 2u);
  EXPECT_EQ(accountsOf(next), std::vector<std::string>{"A2"});
  EXPECT_EQ(fileAccounts(killed / "PaperCTP.db"), 1) << "the replayed books are copied at once";
}

TEST(NothingLostStore, ACopyMakesTheFileTheMemorysInOneTransactionAndStartsTheJournalAgain) {
  WorkingFolder folder;
  CPaperSqliteHandler store("PaperCTP.db", paperTableNames());
  createAll(store);
  for (const char* id : {"A1", "A2", "A3"}) {
    const auto a = accountRow(id, 1);
    ASSERT_TRUE(store.Insert(a.sql, a.values));
  }
  ASSERT_TRUE(store.syncToFile());
  EXPECT_EQ(fileAccounts("PaperCTP.db"), 3);
  const int generation = fileValue("PaperCTP.db", "PRAGMA user_version;");
  ASSERT_TRUE(store.Delete("DELETE FROM 'CThostFtdcTradingAccountField' WHERE AccountID<>?;", {"A2"}));
  EXPECT_GT(fs::file_size("PaperCTP.db-redo"), 16u);
  ASSERT_TRUE(store.syncToFile());
  EXPECT_EQ(fileAccounts("PaperCTP.db"), 1) << "rows gone from memory are gone from the file";
  EXPECT_EQ(fileValue("PaperCTP.db", "PRAGMA user_version;"), generation + 1);
  EXPECT_EQ(fs::file_size("PaperCTP.db-redo"), 16u) << "the journal holds nothing the file lacks";
  // Nothing changed: nothing to copy.
  ASSERT_TRUE(store.syncToFile());
  EXPECT_EQ(fileValue("PaperCTP.db", "PRAGMA user_version;"), generation + 1);
}

TEST(NothingLostStore, ARecordCutByAKillAndAJournalTheFileOutranIsNotReplayed) {
  WorkingFolder folder;
  CPaperSqliteHandler store("PaperCTP.db", paperTableNames());
  createAll(store);
  const auto a = accountRow("A1", 1);
  ASSERT_TRUE(store.Insert(a.sql, a.values));
  const auto whole = fs::file_size("PaperCTP.db-redo");
  {
    auto step = store.beginStep();
    for (const char* id : {"B1", "B2"}) {
      const auto b = accountRow(id, 2);
      ASSERT_TRUE(store.Insert(b.sql, b.values));
    }
  }
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"whole", [](const fs::path&) {}, {"A1", "B1", "B2"}},
      // The second record, both rows of one step, lost its last bytes: neither row comes back.
      {"cut", [&](const fs::path& dir) { fs::resize_file(dir / "PaperCTP.db-redo", fs::file_size(dir / "PaperCTP.db-redo") - 3); },
       {"A1"}},
      {"cut to the first record", [&](const fs::path& dir) { fs::resize_file(dir / "PaperCTP.db-redo", whole + 5); }, {"A1"}},
      // A copy committed but the kill came before the journal started again: the file holds it all.
      {"outran",
       [](const fs::path& dir) {
         sqlite3* c = nullptr;
         sqlite3_open((dir / "PaperCTP.db").string().c_str(), &c);
         sqlite3_exec(c, "PRAGMA user_version = 7;", nullptr, nullptr, nullptr);
         sqlite3_close(c);
       },
       {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = killedCopy("killed" + std::to_string(++n));
    c.spoil(dir);
    CPaperSqliteHandler next((dir / "PaperCTP.db").string(), paperTableNames());
    createAll(next);
    EXPECT_EQ(accountsOf(next), c.expected);
    // It goes on journaling after what it kept.
    const auto z = accountRow("Z9", 9);
    ASSERT_TRUE(next.Insert(z.sql, z.values));
  }
}

}  // namespace

namespace {

// The process's store closes (as the back end's shut-down and a restart close it) while a thread
// that reached it before still writes: that thread's later writes are refused by the closed store,
// every write it was told had succeeded is in the file, and the next use opens the store again.
TEST(NothingLostStore, AWriterStillInTheProcessStoreWhenItClosesIsRefusedAndLosesNothingItWasTold) {
  WorkingFolder folder;
  resetPaperProcessState();
  for (const TableDef* t : paperTables()) ASSERT_TRUE(paperStore().CreateTable(t->createSql, t->name)) << t->name;
  std::atomic<int> told{0};
  std::atomic<bool> refused{false};
  std::thread writer([&] {
    CPaperSqliteHandler& store = paperStore();  // as a tick's mark-to-market holds it
    for (int i = 0; !refused.load(); ++i) {
      const auto a = accountRow(("W" + std::to_string(i)).c_str(), i);
      if (store.Insert(a.sql, a.values)) told.fetch_add(1);
      else refused.store(true);
    }
  });
  while (told.load() < 50) std::this_thread::yield();
  closePaperStore();
  while (!refused.load()) std::this_thread::yield();  // the writer's next write meets the closed store
  writer.join();
  EXPECT_EQ(fileAccounts("PaperCTP.db"), told.load()) << "every write told before the close reached the file";

  // The next use opens the store again on the file.
  for (const TableDef* t : paperTables()) ASSERT_TRUE(paperStore().CreateTable(t->createSql, t->name)) << t->name;
  EXPECT_EQ(accountsOf(paperStore()).size(), static_cast<std::size_t>(told.load()));
  const auto after = accountRow("AFTER", 1);
  EXPECT_TRUE(paperStore().Insert(after.sql, after.values));
  resetPaperProcessState();
  EXPECT_EQ(fileAccounts("PaperCTP.db"), told.load() + 1);
}

}  // namespace
