// Instrument loading into the back-end contract tables through a logged-in adapter and the
// scripted front: retries, full tables, failed waits, and late answers after a reset.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "broker/instrument_tables.h"
#include "broker/qk_ctp_trader_api.h"
#include "core/code_page.h"
#include "platform/os/debug_output.h"
#include "scripted_front.h"

namespace {

using scripted::front;
using scripted::Reply;

// Zeroes the record first, so the option type and underlying code stay empty unless a test sets
// them. Product class '1' marks a future; the option test overwrites it with '2'.
CThostFtdcInstrumentField instrument(const char* code, const char* exchange, const char* product) {
  CThostFtdcInstrumentField r;
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.InstrumentID, sizeof r.InstrumentID, "%s", code);
  std::snprintf(r.ExchangeID, sizeof r.ExchangeID, "%s", exchange);
  std::snprintf(r.ProductID, sizeof r.ProductID, "%s", product);
  r.ProductClass = '1';
  r.VolumeMultiple = 10;
  r.PriceTick = 1;
  return r;
}

class InstrumentLoad : public ::testing::Test {
 protected:
  // Order matters: front and tables are reset before the adapter exists, the factory is set before
  // CreateApi, and each wait finishes before the next step. Authenticate is the only call made
  // before the login wait, so the login follows from it. Test bodies therefore start with a
  // session that can query.
  void SetUp() override {
    front().reset();
    resetInstrumentTables();
    setInstrumentLoadTimings({2000, 10});
    adapter = std::make_unique<QKCtpTraderApi>();
    adapter->factory = &CThostFtdcTraderApi::CreateFtdcTraderApi;
    ASSERT_TRUE(adapter->CreateApi(""));
    adapter->Connect("tcp://127.0.0.1:1");
    ASSERT_TRUE(adapter->WaitConnected(5000));
    adapter->Authenticate("9999", "00123", "", "");
    ASSERT_TRUE(adapter->WaitLoggedIn(5000));
  }
  void TearDown() override {
    // The adapter goes before the tables, so none is left to deliver answers while they are
    // cleared.
    adapter.reset();
    resetInstrumentTables();
  }
  std::unique_ptr<QKCtpTraderApi> adapter;
};

TEST_F(InstrumentLoad, LoadsOnceAndSummarises) {
  auto option = instrument("m2409-C-3000", "DCE", "m_o");
  option.ProductClass = '2';
  option.OptionsType = '1';
  std::strcpy(option.UnderlyingInstrID, "m2409");
  // Two exchanges and one option on m2409, so the summary has to group by exchange and count
  // underlyings separately from contracts.
  front().script().instrumentRecords = {instrument("rb2410", "SHFE", "rb"), instrument("m2409", "DCE", "m"), option};
  platform::os::DebugCapture capture;
  ASSERT_TRUE(init_instruments(0, adapter.get()));
  auto table = instrumentTable(0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->capacity(), 50000);
  EXPECT_EQ(table->size(), 3u);
  EXPECT_DOUBLE_EQ(table->find("rb2410")->multiplier, 10);
  EXPECT_TRUE(contractTableReady[0].load());
  // DCE holds m2409 and the option on it: two contracts, two products (m and m_o) and one
  // underlying. rb2410 belongs to SHFE and is not counted here. The expected text is converted
  // because the debug output is in the ANSI code page, not UTF-8.
  EXPECT_TRUE(capture.contains(utf8ToAcp("[合约池] exchange_type=0 交易所=DCE 合约=2 | 品种=2: m,m_o | 期权标的=1: m2409")));
  EXPECT_TRUE(capture.contains(utf8ToAcp("[合约池] 期权样本 exchange_type=0 m2409-C-3000")));
  EXPECT_FALSE(adapter->onError);
  // A loaded kind answers at once without a query.
  ASSERT_TRUE(init_instruments(0, adapter.get()));
  EXPECT_EQ(front().requests("ReqQryInstrument").size(), 1u);
}

TEST_F(InstrumentLoad, RefusalsAreRetriedAndARetriedLoadAddsNoDuplicates) {
  front().script().instrumentRecords = {instrument("rb2410", "SHFE", "rb")};
  // The query is accepted but its answer is held back, so the load runs into its shortened wait
  // and fails. The ready flag must stay false, or the next call would return at once without a
  // query.
  front().script().instruments.reply = Reply::Withhold;
  setInstrumentLoadTimings({50, 10});
  EXPECT_FALSE(init_instruments(2, adapter.get()));
  EXPECT_FALSE(contractTableReady[2].load());

  front().script().instruments.reply = Reply::Answer;
  // Two sends are refused with -3 and the third goes through, all within one init_instruments
  // call.
  front().script().sendResults["ReqQryInstrument"] = {-3, -3};
  platform::os::DebugCapture capture;
  ASSERT_TRUE(init_instruments(2, adapter.get()));
  EXPECT_TRUE(capture.contains(utf8ToAcp("ReqQryInstrument 第 1/3 次被拒 exchange_type=2 ret=-3 (CTP 流控)")));
  EXPECT_TRUE(capture.contains(utf8ToAcp("ReqQryInstrument 第 2/3 次被拒 exchange_type=2 ret=-3 (CTP 流控)")));
  // One request from the load that timed out plus three from the retried load.
  EXPECT_EQ(front().requests("ReqQryInstrument").size(), 4u);
  EXPECT_EQ(instrumentTable(2)->size(), 1u);
  EXPECT_EQ(instrumentTable(2)->used(), 1);  // the first (late) answer and the retry share one record
}

TEST_F(InstrumentLoad, ThreeRefusalsFailAndBadArgumentsAreRefused) {
  // Three refusals use up the attempts, so no fourth request is sent. The count is checked before
  // the calls with a bad kind and a null adapter.
  front().script().sendResults["ReqQryInstrument"] = {-2, -1, -2};
  EXPECT_FALSE(init_instruments(0, adapter.get()));
  EXPECT_EQ(front().requests("ReqQryInstrument").size(), 3u);
  EXPECT_FALSE(init_instruments(8, adapter.get()));
  EXPECT_FALSE(init_instruments(0, nullptr));
}

TEST_F(InstrumentLoad, FullTableDropsAndReports) {
  std::vector<CThostFtdcInstrumentField> records;
  // One record more than the 5000 this kind holds; kind 0 has room for 50000. The codes run from
  // BTC00000 to BTC05000 and must differ, since records with the same code share one entry and
  // would not fill the table.
  for (int i = 0; i < 5001; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "BTC%05d", i);
    records.push_back(instrument(code, "", "BTC"));
  }
  front().script().instrumentRecords = records;
  platform::os::DebugCapture capture;
  // A full table does not fail the load: the surplus record is dropped and reported, and the call
  // still returns true.
  ASSERT_TRUE(init_instruments(7, adapter.get()));
  EXPECT_EQ(instrumentTable(7)->size(), 5000u);
  EXPECT_TRUE(capture.contains(utf8ToAcp("合约表已满(容量 5000): 已装 5000 条, **丢弃 1 条**")));
  // The records were built with an empty exchange, which the summary prints as (空).
  EXPECT_TRUE(capture.contains(utf8ToAcp("交易所=(空) 合约=5000")));
}

TEST_F(InstrumentLoad, LateAnswerAfterResetWritesIntoTheOldTableOnly) {
  front().script().instruments.reply = Reply::Withhold;
  setInstrumentLoadTimings({20, 10});
  EXPECT_FALSE(init_instruments(0, adapter.get()));
  // Kept across the reset so that the test can still look into the table the unanswered query was
  // started for.
  auto old = instrumentTable(0);
  resetInstrumentTables();
  EXPECT_EQ(instrumentTable(0), nullptr);
  auto late = instrument("rb2410", "SHFE", "rb");
  // The lambda owns a copy of the record and is mutable because the callback takes a non-const
  // pointer. Draining before the checks makes sure the callback has run.
  front().lastTrader()->post([late](CThostFtdcTraderSpi& spi) mutable { spi.OnRspQryInstrument(&late, nullptr, 1, true); });
  front().drainAll();
  EXPECT_EQ(old->size(), 1u);
  // The late record must not bring a table back for the kind; a new one comes only from a new
  // load.
  EXPECT_EQ(instrumentTable(0), nullptr);
}

}  // namespace
