/*
 * Runs the settlement download against a fake trader, a program database and a temporary
 * directory, then checks the files and rows it leaves. A requested day goes through the query
 * thread to the trader, whose reply hook answers with a made-up statement, and the download stores
 * and parses that text. The fixture turns the asynchronous job into a blocking call so that a test
 * can run it twice in a row. The last two tests need no fixture: they check the list of days
 * looked back over and the replacing of a statement file.
 */
#include "backend/settlement_statement_download.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "backend/account_query_thread.h"
#include "backend_test_dirs.h"
#include "db/database_open.h"
#include "db/program_database.h"
#include "db/settlement_data.h"
#include "query_thread_fake_trader.h"

namespace {

// The figures give a day result of 130 - 100 - 10 = 20, the day_pnl expected after parsing.
std::string statement(const std::string& day) {
  return "Date: " + day + "\nAccount Summary\nBalance B/F 100 Balance C/F 130 Deposit/Withdrawal 10\n";
}

class SettlementDownloadTest : public ::testing::Test {
 protected:
  SettlementDownloadTest() : thread(fastQueryTiming()) {
    openBackendDatabase(pdb, (dir.path() / "tamsilk.db").string(), "Test1234");
    job.root = dir.path();
    thread.start();
    thread.attachTrader(&trader);
    trader.reply = [this](const std::string& method, const std::string& day, int id) {
      if (method != "settlement") return;
      QKSettlementData piece{};
      // An empty day is still answered, with a zeroed Content, so its query completes and the
      // download sees an empty text instead of an error.
      if (!emptyDays.count(day)) std::snprintf(piece.Content, sizeof piece.Content, "%s", statement(day).c_str());
      trader.onQuerySettlementInfo(&piece, id, true);
    };
  }
  // The progress callback captures these locals by reference, so the function may not return while
  // the job can still report. It waits for the first report with a non-zero state and then until
  // the job is no longer busy, which also leaves the job free for another run.
  qk_settlement::DownloadProgress runToEnd(std::vector<std::string> days) {
    std::mutex m;
    std::condition_variable cv;
    qk_settlement::DownloadProgress last;
    bool ended = false;
    const bool started = downloadSettlementStatements(
        job, &thread, &pdb, "ACC1", std::move(days),
        [&](const qk_settlement::DownloadProgress& p) {
          std::lock_guard<std::mutex> lock(m);
          last = p;
          if (p.state != 0) {
            ended = true;
            cv.notify_all();
          }
        },
        6);
    EXPECT_TRUE(started);
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return ended; });
    while (job.busy()) std::this_thread::yield();
    return last;
  }

  // Members are destroyed in reverse order: the thread goes before the trader it points to, and
  // the directory goes last, after the database opened inside it.
  TestDir dir;
  ProgramDatabase pdb;
  QueryFakeTrader trader;
  AccountQueryThread thread;
  qk_settlement::DownloadJob job;
  std::set<std::string> emptyDays;
};

}  // namespace

TEST_F(SettlementDownloadTest, DownloadsStoresFilesAndParsesThenNothingIsLeft) {
  emptyDays = {"20240904"};
  const auto p = runToEnd({"20240902", "20240903", "20240904"});
  EXPECT_EQ(p.state, 1);
  EXPECT_EQ(p.total, 3);
  // The empty day counts as done but not as parsed, hence 3 against 2.
  EXPECT_EQ(p.done, 3);
  EXPECT_EQ(p.parsed, 2);
  std::set<std::string> stored;
  querySettlementDays(pdb, "ACC1", stored);
  EXPECT_EQ(stored, (std::set<std::string>{"20240902", "20240903"}));  // the empty day is not stored
  EXPECT_EQ(dir.read("data/settlement/ACC1/20240902.txt"), statement("20240902"));
  std::vector<DailyEquityRow> rows;
  queryDailyEquityRange(pdb, "ACC1", "", "", rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_DOUBLE_EQ(rows[0].day_pnl, 20);

  // Only the file goes; the database row for this day stays. The second run can therefore write
  // the file again from the stored text: the request count ends at 3 + 1 = 4, the extra one being
  // for 20240904.
  std::filesystem::remove(dir.path() / "data/settlement/ACC1/20240903.txt");
  emptyDays.clear();
  const auto again = runToEnd({"20240902", "20240903", "20240904"});
  EXPECT_EQ(again.total, 1);  // only the empty day is asked again
  EXPECT_EQ(again.state, 1);
  EXPECT_EQ(trader.sentOf("settlement").size(), 4u);
  EXPECT_EQ(dir.read("data/settlement/ACC1/20240903.txt"), statement("20240903"));  // restored
}

TEST_F(SettlementDownloadTest, RefusalsStartNothingAndAFailedDayFailsTheRun) {
  auto refuse = [&](const char* account, std::vector<std::string> days) {
    return downloadSettlementStatements(job, &thread, &pdb, account, std::move(days), {}, 6);
  };
  // The account name becomes a folder name below data/settlement, so blanks, dots and path parts
  // are refused. A day has to be eight digits, without dashes. All of this is checked before the
  // first request is sent.
  EXPECT_FALSE(refuse("A B", {}));
  EXPECT_FALSE(refuse("a.b", {}));
  EXPECT_FALSE(refuse("../x", {}));
  EXPECT_FALSE(refuse("ACC1", {"2024-09-02"}));
  EXPECT_FALSE(refuse("ACC1", {"2024090"}));
  EXPECT_FALSE(downloadSettlementStatements(job, nullptr, &pdb, "ACC1", {}, {}, 6));
  EXPECT_TRUE(trader.sentOf("settlement").empty());

  trader.answers["settlement"] = {QueryFakeTrader::Answer::Error};
  const auto p = runToEnd({"20240902"});
  EXPECT_EQ(p.state, 3);
  std::set<std::string> stored;
  querySettlementDays(pdb, "ACC1", stored);
  EXPECT_TRUE(stored.empty());
}

TEST(SettlementLookback, OneMonthIsTheWeekdaysOfThirtyTwoDays) {
  // 1725235200 is midnight UTC of that day; adding 12 hours and taking off 28800 seconds (8 hours)
  // gives 04:00 UTC, which is noon in China.
  const int64_t now = 1725235200 + 12 * 3600 - 28800;  // 2024-09-02 12:00 China time, a Monday
  const auto days = qk_settlement::lookbackTradingDays(1, now);
  ASSERT_FALSE(days.empty());
  EXPECT_EQ(days.back(), "20240902");
  EXPECT_EQ(days.front(), "20240802");  // 31 days back, a Friday
  // Friday 2 August is one day, the four full weeks from 5 to 30 August are 20, and Monday 2
  // September makes 22.
  EXPECT_EQ(days.size(), 22u);  // 21 in August and the Monday
}

// A statement file written again is replaced whole (a new file renamed over the old one), never
// rewritten in place: a reader holding the old file keeps the old text and no temporary is left.
TEST(SettlementStatementFile, IsReplacedAtomically) {
  TestDir root;
  ASSERT_TRUE(qk_settlement::saveStatementFile(root.path(), "acc", "20240610", "first text"));
  const auto path = qk_settlement::statementFilePath(root.path(), "acc", "20240610");
  const auto held = root.path() / "held.txt";
  // A hard link is a second name for the same file data. Rewriting in place would change held.txt
  // too, while a rename only points the statement's name at new data. The link lies outside the
  // account folder, so it does not disturb the entry count below.
  std::filesystem::create_hard_link(path, held);
  ASSERT_TRUE(qk_settlement::saveStatementFile(root.path(), "acc", "20240610", "second text"));
  EXPECT_EQ(root.read("data/settlement/acc/20240610.txt"), "second text");
  EXPECT_EQ(root.read("held.txt"), "first text");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(path.parent_path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}
