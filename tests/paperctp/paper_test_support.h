/*
 * Turns the trader's asynchronous callbacks into a list of events that a test can wait for and
 * read in order. loginPaper01 ties a RecordingSpi to a new trader object and authenticates; the
 * spi sends the login from the authentication answer, and the test thread waits until the login's
 * answer is recorded. Callbacks append under a mutex and wake the waiting thread, so a test sends
 * its request, calls drain and then looks at the events. Files are written under relative names,
 * so a WorkingFolder has to exist before anything else touches the disk. The tick, line and order
 * builders are plain functions without shared state.
 */
#pragma once
// Test support for the paper CTP: a private working folder per test (the paper CTP keeps its files
// in the working directory), an instrument list, a recording spi and a driver that logs an investor
// in the way the broker layer does.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paperctp/paper_dates.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_trader_api.h"

namespace papertest {

// Makes and enters a fresh folder; leaves it (and removes it) at the end.
class WorkingFolder {
 public:
  // Names the folder after the running test plus a clock count, so repeated runs don't meet each
  // other's files. The old working directory is remembered before the new one is entered. The
  // working directory belongs to the whole process, so folders must be left in the reverse order
  // of entering.
  WorkingFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info ? info->test_suite_name() : "paper") + "_" + (info ? info->name() : "x");
    // Names of parameterized tests contain slashes, which would make nested folders.
    for (char& c : name)
      if (c == '/') c = '_';
    // The environment variable, when set, replaces the system's temporary folder as the root.
    const char* root = std::getenv("KESTRUNE_TEST_TMP");
    base_ = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    path_ = base_ / (name + "_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  // Steps out first, because Windows doesn't remove a directory that is a process's current one.
  // The error_code form keeps a failed removal from throwing out of the destructor. Declare the
  // folder before the objects that keep files in it, so that they are destroyed, and their files
  // closed, earlier.
  ~WorkingFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path base_, path_, previous_;
};

// instrument.csv with rb2410 (SHFE, tick 1, x10), m2409 (DCE, tick 1, x10), IF2406 (CFFEX, tick 0.2,
// x300), SR409 (CZCE, tick 1, x10) and the combination "SP m2409&m2501".
// The contracts expire on `expireDate` (tests that replay, dated today, pass a later one).
inline void writeInstrumentCsv(const char* expireDate = "20241015") {
  std::ofstream f("instrument.csv");
  f << "InstrumentID,ExchangeID,InstrumentName,ExchangeInstID,ProductID,ProductClass,DeliveryYear,DeliveryMonth,"
       "MaxMarketOrderVolume,MinMarketOrderVolume,MaxLimitOrderVolume,MinLimitOrderVolume,VolumeMultiple,PriceTick,"
       "CreateDate,OpenDate,ExpireDate,StartDelivDate,EndDelivDate,InstLifePhase,IsTrading,PositionType,"
       "PositionDateType,LongMarginRatio,ShortMarginRatio,MaxMarginSideAlgorithm,UnderlyingInstrID,StrikePrice,"
       "OptionsType,UnderlyingMultiple,CombinationType\n";
  // The values follow the header's 31 columns by position, so a column added there needs its value
  // here at the same place. The id is written three times: as instrument, as name and as exchange
  // instrument.
  auto row = [&](const char* id, const char* ex, const char* product, char cls, int vm, double tick) {
    f << id << ',' << ex << ',' << id << ',' << id << ',' << product << ',' << cls << ",2024,10,1000,1,1000,1," << vm
      << ',' << tick << ",20230101,20230101," << expireDate << ",20241016,20241020,1,1,2,1,0.1,0.1,1,,0,0,1,0\n";
  };
  row("rb2410", "SHFE", "rb", '1', 10, 1);
  row("m2409", "DCE", "m", '1', 10, 1);
  row("m2501", "DCE", "m", '1', 10, 1);
  row("IF2406", "CFFEX", "IF", '1', 300, 0.2);
  row("SR409", "CZCE", "SR", '1', 10, 1);
  // Product class '3' is CTP's combination, '1' a future. Both legs, m2409 and m2501, are listed
  // above as contracts of their own.
  row("SP m2409&m2501", "DCE", "SP", '3', 10, 1);
}

// One recorded callback. `kind` tells which record member is meaningful; the others stay zeroed.
// `hasRecord` is set only by query answers that carry a record, so an empty query result is an
// event with it false, while order and trade returns leave it false too.
struct Event {
  std::string kind;
  int errorId = 0;
  std::string errorMsg;
  bool isLast = false;
  bool hasRecord = false;
  CThostFtdcOrderField order{};
  CThostFtdcTradeField trade{};
  CThostFtdcInvestorPositionField position{};
  CThostFtdcTradingAccountField account{};
  CThostFtdcRspUserLoginField login{};
  CThostFtdcInvestorPositionDetailField detail{};
  CThostFtdcOptionInstrCommRateField optionRate{};
};

// Records every callback; sends the login from inside OnRspAuthenticate as the broker layer does.
class RecordingSpi : public CThostFtdcTraderSpi {
 public:
  // Must be set before the authentication answer can arrive, since that callback sends the login
  // through it.
  CThostFtdcTraderApi* api = nullptr;
  // Used for the login and for drain's query; a test for another investor changes them before it
  // authenticates.
  std::string broker = "9999", user = "PAPER01";

  void OnFrontConnected() override { add(Event{"FrontConnected"}); }
  // A null info or error number 0 counts as success. After a refusal no login is sent, so a wait
  // for "UserLogin" would run into its time limit.
  void OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField* info, int, bool last) override {
    add(rsp("Authenticate", info, last));
    if (!info || info->ErrorID == 0) {
      CThostFtdcReqUserLoginField req{};
      std::strcpy(req.BrokerID, broker.c_str());
      std::strcpy(req.UserID, user.c_str());
      api->ReqUserLogin(&req, 2);
    }
  }
  void OnRspUserLogin(CThostFtdcRspUserLoginField* r, CThostFtdcRspInfoField* info, int, bool last) override {
    Event e = rsp("UserLogin", info, last);
    // Copied by value, so the event doesn't depend on the pointer once the callback has returned.
    if (r) e.login = *r;
    add(e);
  }
  void OnRspOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField* info, int, bool last) override {
    add(rsp("OrderInsert", info, last));
  }
  void OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField* info, int, bool last) override {
    add(rsp("OrderAction", info, last));
  }
  void OnRtnOrder(CThostFtdcOrderField* o) override {
    Event e{"RtnOrder"};
    e.order = *o;
    add(e);
  }
  void OnRtnTrade(CThostFtdcTradeField* t) override {
    Event e{"RtnTrade"};
    e.trade = *t;
    add(e);
  }
  void OnRspQryOrder(CThostFtdcOrderField* o, CThostFtdcRspInfoField* info, int, bool last) override {
    Event e = rsp("QryOrder", info, last);
    // The comma keeps both assignments under the one condition; a null record leaves the order
    // zeroed.
    if (o) e.order = *o, e.hasRecord = true;
    add(e);
  }
  void OnRspQryOptionInstrCommRate(CThostFtdcOptionInstrCommRateField* r, CThostFtdcRspInfoField* info, int,
                                   bool last) override {
    Event e = rsp("QryOptionRate", info, last);
    if (r) e.optionRate = *r, e.hasRecord = true;
    add(e);
  }
  void OnRspQryTrade(CThostFtdcTradeField* t, CThostFtdcRspInfoField* info, int, bool last) override {
    Event e = rsp("QryTrade", info, last);
    if (t) e.trade = *t, e.hasRecord = true;
    add(e);
  }
  void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* p, CThostFtdcRspInfoField* info, int,
                                bool last) override {
    Event e = rsp("QryPosition", info, last);
    if (p) e.position = *p, e.hasRecord = true;
    add(e);
  }
  void OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailField* d, CThostFtdcRspInfoField* info, int,
                                      bool last) override {
    Event e = rsp("QryDetail", info, last);
    if (d) e.detail = *d, e.hasRecord = true;
    add(e);
  }
  void OnRspQryTradingAccount(CThostFtdcTradingAccountField* a, CThostFtdcRspInfoField* info, int, bool last) override {
    Event e = rsp("QryAccount", info, last);
    if (a) e.account = *a, e.hasRecord = true;
    add(e);
  }
  void OnRspQryInvestor(CThostFtdcInvestorField*, CThostFtdcRspInfoField* info, int, bool last) override {
    add(rsp("QryInvestor", info, last));
  }
  void OnRspQryNotice(CThostFtdcNoticeField* n, CThostFtdcRspInfoField* info, int, bool last) override {
    Event e = rsp("QryNotice", info, last);
    // For notices only the presence of a record is kept, not its content.
    e.hasRecord = n != nullptr;
    add(e);
  }
  void OnRspQryTradingNotice(CThostFtdcTradingNoticeField* n, CThostFtdcRspInfoField* info, int, bool last) override {
    Event e = rsp("QryTradingNotice", info, last);
    e.hasRecord = n != nullptr;
    add(e);
  }

  // Waits until every answer queued so far has been delivered (answers arrive in order).
  void drain() {
    // The investor query serves as a marker: once its answer is in, those of earlier requests are
    // in too.
    CThostFtdcQryInvestorField q{};
    std::strcpy(q.BrokerID, broker.c_str());
    std::strcpy(q.InvestorID, user.c_str());
    // Read before the request goes out. Read afterwards, it might already include the answer, and
    // the wait would expect one more that never comes.
    const size_t before = count("QryInvestor");
    ASSERT_EQ(api->ReqQryInvestor(&q, 99), 0);
    waitFor([&] { return count("QryInvestor") > before; });
  }
  // Waits up to 10 seconds for `done`, which is tried at once and again after each wake-up.
  void waitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> g(mutex);
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] {
      // `done` usually calls count(), which locks the same non-recursive mutex, so the lock is
      // given up around the call. The condition variable needs it held again when the predicate
      // returns.
      g.unlock();
      const bool r = done();
      g.lock();
      return r;
    }));
  }
  // Counts only what has been recorded since the last take().
  size_t count(const std::string& kind) {
    std::lock_guard<std::mutex> g(mutex);
    size_t n = 0;
    for (const auto& e : events)
      if (e.kind == kind) ++n;
    return n;
  }
  // Swaps the list out, so events and counts start from empty again. A test that wants several
  // kinds keeps the returned list and filters it with of().
  std::vector<Event> take() {
    std::lock_guard<std::mutex> g(mutex);
    std::vector<Event> out;
    out.swap(events);
    return out;
  }
  // Works on the caller's list, hence without the lock, and keeps the order of arrival.
  std::vector<Event> of(const std::vector<Event>& all, const std::string& kind) {
    std::vector<Event> out;
    for (const auto& e : all)
      if (e.kind == kind) out.push_back(e);
    return out;
  }

  // Guards `events`, which the callbacks fill while the test thread reads.
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Event> events;

 private:
  static Event rsp(const char* kind, CThostFtdcRspInfoField* info, bool last) {
    Event e{kind};
    // Without an info the error number stays 0, the same as an answer that reports success.
    if (info) e.errorId = info->ErrorID, e.errorMsg = info->ErrorMsg;
    e.isLast = last;
    return e;
  }
  void add(const Event& e) {
    {
      std::lock_guard<std::mutex> g(mutex);
      events.push_back(e);
    }
    // Notified after the lock is released, so the woken thread doesn't run straight into a held
    // mutex.
    cv.notify_all();
  }
};

// A tick-file line of the built-in layout: instrument, time and last price (also the pre-settlement
// price), the rest filled plausibly.
inline std::string hqtxtLine(const char* id, const char* time, double last, int volume, int date = 20240610) {
  // For ("rb2410", "09:00:00", 3500, 10) the line starts
  // "0,rb2410,0,20240610,09:00:00,0,3500.0,10", has 3501.0 and 3499.0 further on and ends in
  // 3500.0. Prices keep one decimal, enough for IF2406's tick of 0.2; finer ones are rounded.
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "0,%s,0,%d,%s,0,%.1f,%d,0,0,0,-1,0,%.1f,0,0,0,0,5,0,0,0,0,%.1f,0,0,0,0,5,0,0,0,0,0,0,0,0,0,0,"
                "%.1f",
                id, date, time, last, volume, last + 1, last - 1, last);
  return buf;
}

// The date the tick replay stamps on its lines: today in China time, as yyyymmdd.
inline std::string replayStampDay() {
  // 28800 seconds are the eight hours China is ahead of UTC, added before the division into days:
  // 16:30 UTC on June 10 is already 00:30 on June 11 there.
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count() +
                            28800;
  return std::to_string(paperCTP::dayNumberToYmd(seconds / 86400));
}

// The tick moved to another calendar day (trading and action day alike).
inline CThostFtdcDepthMarketDataField onDay(CThostFtdcDepthMarketDataField t, const std::string& ymd) {
  // The tick comes in by value, so the caller's own stays as it was; the time of day is not
  // changed.
  std::snprintf(t.TradingDay, sizeof t.TradingDay, "%s", ymd.c_str());
  std::snprintf(t.ActionDay, sizeof t.ActionDay, "%s", ymd.c_str());
  return t;
}

// Builds a tick with one price level on each side, dated 20240610; use onDay to move it. `volume`
// is the day's running total, as in CTP, not the size of one trade.
inline CThostFtdcDepthMarketDataField makeTick(const char* id, double last, double bid, int bidVol, double ask,
                                               int askVol, int volume, const char* time = "10:00:00") {
  CThostFtdcDepthMarketDataField t{};
  std::strcpy(t.InstrumentID, id);
  std::strcpy(t.TradingDay, "20240610");
  std::strcpy(t.ActionDay, "20240610");
  std::strcpy(t.UpdateTime, time);
  t.LastPrice = last;
  t.BidPrice1 = bid;
  t.BidVolume1 = bidVol;
  t.AskPrice1 = ask;
  t.AskVolume1 = askVol;
  t.Volume = volume;
  t.PreSettlementPrice = last;
  t.SettlementPrice = 0;
  // The largest double is CTP's mark for "no price", so levels 2 to 5 read as empty. A 0 would
  // look like a price.
  t.BidPrice2 = t.BidPrice3 = t.BidPrice4 = t.BidPrice5 = 1.7976931348623157e308;
  t.AskPrice2 = t.AskPrice3 = t.AskPrice4 = t.AskPrice5 = 1.7976931348623157e308;
  return t;
}

// A limit order of investor PAPER01 (broker 9999), speculative, good for the day, any volume, placed at once.
inline CThostFtdcInputOrderField limitOrder(const char* id, const char* exchange, char direction, char offset,
                                            double price, int volume) {
  // Starts zeroed, so members not set here, such as OrderRef, stay empty and the one-character
  // flag texts are terminated. With direction '0', offset '0', price 3480 and volume 1 it bids for
  // one lot to open at 3480.
  CThostFtdcInputOrderField o{};
  std::strcpy(o.BrokerID, "9999");
  std::strcpy(o.InvestorID, "PAPER01");
  std::strcpy(o.InstrumentID, id);
  std::strcpy(o.ExchangeID, exchange);
  o.Direction = direction;
  o.CombOffsetFlag[0] = offset;
  o.CombHedgeFlag[0] = '1';
  o.OrderPriceType = '2';
  o.LimitPrice = price;
  o.VolumeTotalOriginal = volume;
  o.TimeCondition = '3';
  o.VolumeCondition = '1';
  o.ContingentCondition = '1';
  return o;
}

// A new paper trader object with `spi` registered, logged in as investor PAPER01 of broker 9999
// (the login waited for). The caller releases it.
inline CThostFtdcTraderApi* loginPaper01(RecordingSpi& spi) {
  CThostFtdcTraderApi* api = paperCTP::createPaperTraderApi("");
  // Set before Init and the authentication, because the spi answers from its callbacks through
  // this pointer.
  spi.api = api;
  api->RegisterSpi(&spi);
  api->Init();
  CThostFtdcReqAuthenticateField auth{};
  std::strcpy(auth.BrokerID, "9999");
  std::strcpy(auth.UserID, "PAPER01");
  // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_EQ(api->ReqAuthenticate(&auth, 1), 0);
  // Needs a spi without an earlier "UserLogin" event, as the count must be exactly 1. A refused
  // login is recorded under the same kind and ends the wait as well; its errorId tells the
  // difference.
  spi.waitFor([&] { return spi.count("UserLogin") == 1; });
  return api;
}

}  // namespace papertest
