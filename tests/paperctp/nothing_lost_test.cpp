// A paper account that is killed (SIGKILL) at any moment loses nothing it had told: a child process
// trades on the paper CTP and writes down every order report and trade it is told of; it is killed
// while it places orders and its orders fill, in the middle of a settlement and while it shuts down.
// After each kill the books are opened again as the next start opens them, and every order and trade
// told is there, no order is behind the last report told of it, and the positions and their lots hold
// exactly what the stored trades add up to.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "paperctp/paper_config.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/settlement_run.h"
#include "platform/os/process.h"
#include "support/poll_for.h"
#include "settlement_test_support.h"

using namespace paperCTP;
using namespace papertest;
using namespace settletest;

namespace {

const char* const kTask = "KESTRUNE_NOTHING_LOST_CHILD";
const char* const kAcks = "acks.txt";

// What one trial of the child does before it is killed.
enum class Moment { Trading, Settlement, ShutDown };

struct OrderAck {
  int front = 0, session = 0;
  std::string ref;
  char status = 'a';
  int traded = 0;
};

struct Acks {
  std::map<std::string, OrderAck> orders;  // by front, session and reference: the last report told
  std::map<std::string, int> trades;       // trade id -> volume
  std::vector<std::string> marks;          // the child's own marks ("S" settled, "C" closing)
  std::size_t lines = 0;
};

// Reads what the child was told; a line cut short by the kill is not counted.
Acks readAcks() {
  Acks a;
  std::ifstream in(kAcks, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // no line end: cut by the kill
    ++a.lines;
    std::istringstream f(line);
    std::string kind;
    f >> kind;
    if (kind == "O") {
      OrderAck o;
      f >> o.front >> o.session >> o.ref >> o.status >> o.traded;
      a.orders[std::to_string(o.front) + "/" + std::to_string(o.session) + "/" + o.ref] = o;
    } else if (kind == "T") {
      std::string id;
      int volume = 0;
      f >> id >> volume;
      a.trades[id] = volume;
    } else {
      a.marks.push_back(kind);
    }
  }
  return a;
}

// How far an order has come: accepted, resting, partly traded, finished.
int progressOf(char status) {
  switch (status) {
    case 'a': return 0;
    case '3': case 'b': return 1;
    case '1': return 2;
    default: return 3;
  }
}

struct Books {
  std::size_t orders = 0, trades = 0;
  std::vector<std::string> problems;
};

// Opens the folder's books as the next start does and checks them against what the child was told.
Books checkBooks(const Acks& told) {
  Books b;
  resetPaperProcessState();
  CPaperTraderApi::loadInstrumentTables();
  std::map<std::string, SqlRow> orders;
  for (const auto& r : rowsOf("CThostFtdcOrderField"))
    orders[r.at("FrontID") + "/" + r.at("SessionID") + "/" + r.at("OrderRef")] = r;
  std::map<std::string, SqlRow> trades;
  for (const auto& r : rowsOf("CThostFtdcTradeField")) trades[r.at("TradeID")] = r;
  b.orders = orders.size();
  b.trades = trades.size();
  for (const auto& [key, o] : told.orders) {
    auto it = orders.find(key);
    if (it == orders.end()) {
      b.problems.push_back("order " + key + " told (status " + o.status + ") is gone");
      continue;
    }
    const char stored = it->second.at("OrderStatus").empty() ? '?' : it->second.at("OrderStatus")[0];
    const int traded = std::atoi(it->second.at("VolumeTraded").c_str());
    if (progressOf(stored) < progressOf(o.status) || traded < o.traded ||
        (progressOf(o.status) == 3 && (stored != o.status || traded != o.traded)))
      b.problems.push_back("order " + key + " told " + o.status + "/" + std::to_string(o.traded) + ", stored " +
                           stored + "/" + std::to_string(traded));
  }
  for (const auto& [id, volume] : told.trades) {
    auto it = trades.find(id);
    if (it == trades.end()) b.problems.push_back("trade " + id + " told is gone");
    else if (std::atoi(it->second.at("Volume").c_str()) != volume) b.problems.push_back("trade " + id + " volume differs");
  }
  // The books against the stored trades, per instrument and side: opens less closes.
  std::map<std::string, int> fromTrades, inPositions, inLots;
  for (const auto& [id, t] : trades) {
    const bool buy = t.at("Direction") == "0", open = t.at("OffsetFlag") == "0";
    const char side = (buy == open) ? 'L' : 'S';
    fromTrades[t.at("InstrumentID") + side] += (open ? 1 : -1) * std::atoi(t.at("Volume").c_str());
  }
  for (const auto& p : rowsOf("CThostFtdcInvestorPositionField"))
    inPositions[p.at("InstrumentID") + (p.at("PosiDirection") == "2" ? 'L' : 'S')] += std::atoi(p.at("Position").c_str());
  for (const auto& d : rowsOf("CThostFtdcInvestorPositionDetailField"))
    inLots[d.at("InstrumentID") + (d.at("Direction") == "0" ? 'L' : 'S')] += std::atoi(d.at("Volume").c_str());
  auto compare = [&](const char* what, std::map<std::string, int> books) {
    std::map<std::string, int> all = fromTrades;
    for (const auto& [k, v] : books) all[k];
    for (const auto& [k, v] : all)
      if (fromTrades[k] != books[k])
        b.problems.push_back(std::string(what) + " " + k + ": " + std::to_string(books[k]) + ", trades give " +
                             std::to_string(fromTrades[k]));
  };
  compare("positions", inPositions);
  compare("lots", inLots);
  resetPaperProcessState();
  return b;
}

class NothingLost : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPaperProcessState();
    writeInstrumentCsv();
  }
  void TearDown() override { resetPaperProcessState(); }

  // Starts the child for one trial; `task` says what it does and its seed.
  bool startChild(platform::os::Process& child, const std::string& task) {
    platform::os::ProcessOptions options;
    options.environment.emplace_back(kTask, task);
    options.workingDirectory = folder.path().string();
    options.outputFile = (folder.path() / "child.log").string();
    std::string error;
    const bool ok = child.start({platform::os::executablePath(), "--gtest_filter=NothingLostChild.DISABLED_Trade",
                                 "--gtest_also_run_disabled_tests"},
                                options, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  WorkingFolder folder;
};

TEST_F(NothingLost, EveryOrderAndTradeToldSurvivesAKillAtAnyMoment) {
  std::mt19937 random(20261217);
  const char* const stages[] = {"positions settled", "statements written", "rolled over",
                                "file CThostFtdcTradeField", "before commit", "committed", "reloaded", "after"};
  const int trials = 24;
  int kills = 0, byMoment[3] = {0, 0, 0};
  std::size_t ordersTold = 0, tradesTold = 0, lost = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const Moment moment = trial % 8 == 5 || trial % 8 == 6 ? Moment::Settlement
                          : trial % 8 == 7                 ? Moment::ShutDown
                                                           : Moment::Trading;
    const Acks before = readAcks();
    std::string task = std::to_string(trial) + ":" + std::to_string(random());
    if (moment == Moment::Settlement) task += std::string(":settle:") + stages[random() % std::size(stages)];
    if (moment == Moment::ShutDown) task += ":close";
    SCOPED_TRACE("trial " + std::to_string(trial) + " " + task);
    platform::os::Process child;
    ASSERT_TRUE(startChild(child, task));
    // The moment: after a seeded number of reports told (orders placed, filled and cancelled), or
    // while the settlement or the shut-down runs.
    const std::size_t told = 5 + random() % 120;
    bool ended = false;
    if (moment == Moment::Trading) {
      EXPECT_TRUE(pollFor([&] { return readAcks().lines >= before.lines + told; })) << readFile("child.log");
    } else if (moment == Moment::ShutDown) {
      EXPECT_TRUE(pollFor([&] { return readAcks().marks.size() > before.marks.size(); })) << readFile("child.log");
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    } else {
      // The child ends itself at its stage; "after" the settlement it trades on and is killed as above.
      platform::os::ProcessStatus status;
      ended = pollFor([&] {
        if (child.wait(0, &status) == platform::os::WaitResult::Ended) return true;
        const Acks now = readAcks();
        return now.marks.size() > before.marks.size() && now.lines >= before.lines + told;
      });
      EXPECT_TRUE(ended) << readFile("child.log");
      if (ended && !child.isStarted()) {
        EXPECT_TRUE(status.killedBy(platform::os::kHardKillSignal)) << status.describe() << "\n" << readFile("child.log");
        ++kills;
        ++byMoment[static_cast<int>(moment)];
      }
    }
    if (child.isStarted()) {
      ASSERT_TRUE(child.kill());
      platform::os::ProcessStatus status;
      ASSERT_EQ(child.wait(30000, &status), platform::os::WaitResult::Ended);
      EXPECT_TRUE(status.killedBy(platform::os::kHardKillSignal)) << status.describe() << "\n" << readFile("child.log");
      ++kills;
      ++byMoment[static_cast<int>(moment)];
    }
    const Acks after = readAcks();
    const Books books = checkBooks(after);
    for (const auto& p : books.problems) ADD_FAILURE() << p;
    lost += books.problems.size();
    ordersTold = after.orders.size();
    tradesTold = after.trades.size();
  }
  std::printf("[NothingLost] trials %d, kills %d (trading %d, settlement %d, shut-down %d), orders told %zu, "
              "trades told %zu, lost %zu\n",
              trials, kills, byMoment[0], byMoment[1], byMoment[2], ordersTold, tradesTold, lost);
  EXPECT_GE(kills, 20);
  EXPECT_GT(ordersTold, 100u);
  EXPECT_GT(tradesTold, 50u);
  EXPECT_EQ(lost, 0u);
}

// The child: a spi that writes down every report and trade it is told of, each line handed to the
// system before the next report is taken.
class TellingSpi : public RecordingSpi {
 public:
  TellingSpi() : file_(std::fopen(kAcks, "ab")) {}
  ~TellingSpi() {
    if (file_) std::fclose(file_);
  }
  void OnRtnOrder(CThostFtdcOrderField* o) override {
    char line[160];
    std::snprintf(line, sizeof line, "O %d %d %s %c %d\n", o->FrontID, o->SessionID, o->OrderRef, o->OrderStatus,
                  o->VolumeTraded);
    write(line);
    if (o->OrderStatus == '3' || o->OrderStatus == '1') resting.store(std::atoi(o->OrderRef));
  }
  void OnRtnTrade(CThostFtdcTradeField* t) override {
    char line[160];
    std::snprintf(line, sizeof line, "T %s %d\n", t->TradeID, t->Volume);
    write(line);
    const int signedVolume = (t->OffsetFlag == '0' ? 1 : -1) * t->Volume;
    (t->Direction == '0') == (t->OffsetFlag == '0') ? longs.fetch_add(signedVolume) : shorts.fetch_add(signedVolume);
  }
  void mark(const char* kind) {
    char line[8];
    std::snprintf(line, sizeof line, "%s\n", kind);
    write(line);
  }

  std::atomic<int> resting{0}, longs{0}, shorts{0};

 private:
  void write(const char* line) {
    std::lock_guard<std::mutex> g(writeMutex_);
    std::fputs(line, file_);
    std::fflush(file_);
  }
  std::FILE* file_;
  std::mutex writeMutex_;
};

TEST(NothingLostChild, DISABLED_Trade) {
  const char* taskText = std::getenv(kTask);
  if (!taskText) GTEST_SKIP();
  std::vector<std::string> task;
  {
    std::istringstream in(taskText);
    std::string part;
    while (std::getline(in, part, ':')) task.push_back(part);
  }
  ASSERT_GE(task.size(), 2u);
  const int trial = std::atoi(task[0].c_str());
  std::mt19937 random(static_cast<unsigned>(std::strtoul(task[1].c_str(), nullptr, 10)));
  const bool settle = task.size() >= 4 && task[2] == "settle";
  const bool close = task.size() >= 3 && task[2] == "close";

  localRunningMode.store(BACKTEST_MODE);
  setPaperBackendSettingsProvider([] {
    PaperBackendSettings s;
    s.reset_on_login = false;  // the books carry over from one start to the next
    return s;
  });
  setInitialBalance(1e9);
  TellingSpi spi;
  CThostFtdcTraderApi* api = createPaperTraderApi("");
  auto* paper = static_cast<CPaperTraderApi*>(api);
  spi.api = api;
  api->RegisterSpi(&spi);
  api->Init();
  spi.waitFor([&] { return spi.count("FrontConnected") == 1; });
  CThostFtdcReqAuthenticateField auth{};
  std::strcpy(auth.BrokerID, "9999");
  std::strcpy(auth.UserID, "PAPER01");
  ASSERT_EQ(api->ReqAuthenticate(&auth, 1), 0);
  spi.waitFor([&] { return spi.count("UserLogin") == 1; });

  // Order references no earlier start used, so each order is known by its own.
  int ref = trial * 100000;
  double price = 3000;
  int volume = 0;
  auto tick = [&] {
    price += static_cast<double>(static_cast<int>(random() % 5) - 2);
    volume += 1 + static_cast<int>(random() % 20);
    paper->handleTick(makeTick("m2409", price, price - 1, 50, price + 1, 50, volume));
  };
  auto act = [&] {
    const int roll = static_cast<int>(random() % 10);
    const int lots = 1 + static_cast<int>(random() % 3);
    char direction = random() % 2 == 0 ? '0' : '1';
    char offset = '0';
    double at = direction == '0' ? price + 1 : price - 1;  // crosses: fills at entry
    if (roll < 3) {
      at = direction == '0' ? price - 1 - random() % 3 : price + 1 + random() % 3;  // rests, fills on a later tick
    } else if (roll < 6) {
      // Closes what the books hold (a close beyond it is refused, and refusals are told too).
      direction = spi.longs.load() >= spi.shorts.load() ? '1' : '0';
      offset = '1';
      at = direction == '0' ? price + 1 : price - 1;
    } else if (roll == 6) {
      CThostFtdcInputOrderActionField cancel{};
      std::strcpy(cancel.BrokerID, "9999");
      std::strcpy(cancel.InvestorID, "PAPER01");
      std::strcpy(cancel.InstrumentID, "m2409");
      std::snprintf(cancel.OrderRef, sizeof cancel.OrderRef, "%d", spi.resting.load());
      cancel.FrontID = paper->frontId();
      cancel.SessionID = paper->sessionId();
      cancel.ActionFlag = '0';
      api->ReqOrderAction(&cancel, 0);
      return;
    }
    CThostFtdcInputOrderField o = limitOrder("m2409", "DCE", direction, offset, at, lots);
    std::strcpy(o.UserID, "PAPER01");
    std::snprintf(o.OrderRef, sizeof o.OrderRef, "%d", ++ref);
    api->ReqOrderInsert(&o, 0);
  };
  tick();
  const int before = 10 + static_cast<int>(random() % 60);
  for (int i = 0; i < before; ++i) {
    act();
    tick();
  }
  if (settle) {
    const std::string stage = task[3];
    setSettlementProbe([stage](std::string_view at) {
      if (at == stage) platform::os::killCurrentProcessHard();
    });
    SettlementRun run(paperStore());
    run.run();
    setSettlementProbe(nullptr);
    spi.mark("S");
  }
  if (close) {
    spi.drain();
    spi.mark("C");
    api->RegisterSpi(nullptr);
    api->Release();
    closePaperStore();
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // killed here at the latest
  }
  for (;;) {
    act();
    tick();
    // Keeps the books at a pace the parent's look at them can follow.
    if (random() % 16 == 0) spi.drain();
  }
}

}  // namespace
