// A process ended in the middle of a settlement leaves a consistent file: the next start finds either
// the day before (nothing settled) or the day after (everything settled), never a part of it.
#include "paperctp/paper_trader_api.h"
#include "paperctp/settlement_run.h"
#include "settlement_test_support.h"

using namespace paperCTP;
using namespace papertest;
using namespace settletest;

namespace {

const char* const kNext = "20240611";

enum class FileState { DayBefore, DayAfter, Inconsistent };

// Opens the folder's file as a new process would and tells which day it holds.
FileState inspect(std::string& why) {
  resetPaperProcessState();
  CPaperTraderApi::loadInstrumentTables();
  const auto positions = rowsOf("CThostFtdcInvestorPositionField");
  const auto details = rowsOf("CThostFtdcInvestorPositionDetailField");
  const auto accounts = rowsOf("CThostFtdcTradingAccountField");
  const auto statements = rowsOf("SettlementData");
  why = "positions " + std::to_string(positions.size()) + ", details " + std::to_string(details.size()) +
        ", accounts " + std::to_string(accounts.size()) + ", statements " + std::to_string(statements.size());
  if (accounts.size() != 1) return FileState::Inconsistent;
  auto all = [](const std::vector<SqlRow>& rows, const char* column, const char* value) {
    for (const auto& r : rows)
      if (r.at(column) != value) return false;
    return true;
  };
  const std::string day = accounts[0].at("TradingDay");
  why += ", account day " + day;
  if (day == kDay && positions.size() == 3 && details.size() == 3 && statements.empty() &&
      all(positions, "TradingDay", kDay))
    return FileState::DayBefore;
  // After: the SHFE rows merged into one, every row on the next day, one statement of the day.
  if (day == kNext && positions.size() == 2 && details.size() == 3 && statements.size() == 1 &&
      statements[0].at("TradingDay") == kDay && all(positions, "TradingDay", kNext) &&
      all(details, "TradingDay", kNext))
    return FileState::DayAfter;
  return FileState::Inconsistent;
}

class SettlementCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPaperProcessState();
    writeInstrumentCsv();
    CPaperTraderApi::loadInstrumentTables();
    auto a = account(1000000);
    copyText(a.TradingDay, kDay);
    put(makeTradingAccountReplace(a));
    put(makeInvestorPositionReplace(position("rb2410", "SHFE", '2', '1', 2, 70000, kDay)));
    put(makeInvestorPositionReplace(position("rb2410", "SHFE", '2', '2', 1, 34800, kDay)));
    put(makeInvestorPositionReplace(position("m2409", "DCE", '3', '1', 1, 30000, kDay)));
    put(makePositionDetailReplace(detail("rb2410", "SHFE", '0', kDay, "R1", 2, 3500, 3480, kDay)));
    put(makePositionDetailReplace(detail("rb2410", "SHFE", '0', "20240607", "R0", 1, 3400, 3480, kDay)));
    put(makePositionDetailReplace(detail("m2409", "DCE", '1', kDay, "M1", 1, 3000, 2990, kDay)));
    put(makeTradeReplace(trade("rb2410", "SHFE", "0000001", '0', '0', 3500, 2, 9, kDay)));
    resetPaperProcessState();  // the store writes the day to the file and closes
    seeded = readFile("PaperCTP.db");
    ASSERT_FALSE(seeded.empty());
    std::string why;
    ASSERT_EQ(inspect(why), FileState::DayBefore) << why;
    resetPaperProcessState();
  }
  void TearDown() override { resetPaperProcessState(); }

  // Runs a settlement in a child process that ends itself at `stage`, and inspects the file it left.
  FileState crashAt(const std::string& stage, std::string& why) {
    const auto dir = folder.path() / ("crash_" + std::to_string(++runs));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "PaperCTP.db", std::ios::binary) << seeded;
    std::filesystem::copy_file("instrument.csv", dir / "instrument.csv");
    const int status = runChild(dir, "SettlementChild.DISABLED_SettleAndCrash", "crash:" + stage);
    EXPECT_EQ(status, stage == "none" ? 0 : 3) << stage << "\n" << readFile(dir / "child.log");
    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const FileState state = inspect(why);
    resetPaperProcessState();
    std::filesystem::current_path(back);
    return state;
  }

  WorkingFolder folder;
  std::string seeded;
  int runs = 0;
};

TEST_F(SettlementCrash, EveryMomentLeavesTheDayBeforeOrTheDayAfter) {
  const std::pair<const char*, FileState> cases[] = {
      {"positions settled", FileState::DayBefore},
      {"statements written", FileState::DayBefore},
      {"rolled over", FileState::DayBefore},
      {"file CThostFtdcInvestorPositionField", FileState::DayBefore},
      {"file CThostFtdcInvestorPositionDetailField", FileState::DayBefore},
      {"file SettlementData", FileState::DayBefore},
      {"before commit", FileState::DayBefore},
      {"committed", FileState::DayAfter},  // the file has the day before the periodic copy runs
      {"none", FileState::DayAfter},
  };
  for (const auto& [stage, expected] : cases) {
    std::string why;
    EXPECT_EQ(crashAt(stage, why), expected) << stage << ": " << why;
  }
}

// Started only by the test above, in a folder holding a seeded PaperCTP.db.
TEST(SettlementChild, DISABLED_SettleAndCrash) {
  const char* task = std::getenv(kChildVariable);
  if (!task || std::string(task).rfind("crash:", 0) != 0) GTEST_SKIP();
  const std::string stage = std::string(task).substr(6);
  localRunningMode.store(BACKTEST_MODE);
  setCurrentTradingDay(kDay);
  setSettlementProbe([stage](std::string_view at) {
    if (at == stage) std::_Exit(3);  // no destructor, no final copy: as a killed process
  });
  SettlementRun run(paperStore());
  const SettlementOutcome out = run.run();
  ASSERT_TRUE(out.ok) << out.error;
  setSettlementProbe(nullptr);
}

}  // namespace
