// The records the worker sends to the front end, in their byte layouts, and the events that carry
// them: strategy summary and lite record, the whole strategy in chunks, trigger-line summary and wire
// form, multi-leg contract summary, auto-trade status, the log line of the operation log.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/worker/account_query_records.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_events.h"
#include "core/strategy_trigger_line.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/multileg_contract.h"

namespace {

// The tests fill a strategy, trigger line, contract or auto-trade object with recognisable values,
// let the worker emit it, and drain the worker's outbound events into copies held in this struct.
// They then read the payload bytes at literal offsets, so a field that moves inside a record fails
// here even when the code that fills the record still compiles. The fixture attaches the event
// sink before anything is emitted and clears the worker afterwards. The last two tests also call
// the fill functions directly, one of them in the opposite direction, from wire bytes into a
// strategy leg.
struct Seen {
  int type, code, count, length;
  std::vector<unsigned char> payload;
};

// Takes the events in queue order until none is left. Type, code, sizes and payload are copied
// before the pop, because the pointer refers to the front entry and that entry is given up by the
// pop. The header and key checks sit here so that each event drained by a test is held to them.
std::vector<Seen> drain(CTPAccountWorker& w) {
  std::vector<Seen> out;
  while (const StreamEvent* ev = w.peekOutboundEvent()) {
    out.push_back({ev->type, ev->code, ev->recordCount, ev->payloadLength,
                   std::vector<unsigned char>(ev->payload, ev->payload + ev->payloadLength)});
    EXPECT_EQ(ev->header, 24);
    EXPECT_EQ(ev->key[0], '\0');
    w.popOutboundEvent();
  }
  return out;
}

// Copies the value out instead of casting the pointer, since a payload offset need not be aligned
// for T. Nothing checks the range: offset plus sizeof T must lie inside the payload.
template <class T>
T at(const std::vector<unsigned char>& p, std::size_t offset) {
  T v;
  std::memcpy(&v, p.data() + offset, sizeof v);
  return v;
}

// The strategy comes from make_unique and so starts zeroed; whatever a test finds non-zero in a
// record was put there by this constructor or by the emitting code. The leg values differ per leg
// (ids 100 to 102, quantities 0, 2, 4), so a mixed-up leg index shows.
struct Records : ::testing::Test {
  Records() {
    worker->setEventSinkAttached(true);
    s->id = 4242;
    s->sequence = 12;
    std::strcpy(s->account_id, "ACC1");
    std::strcpy(s->underlying, "rb");
    std::strcpy(s->strategy_name, "spread");
    s->leg_count = 3;
    for (int i = 0; i < 3; ++i) {
      s->legs[i].id = 100 + i;
      s->legs[i].sequence = i;
      s->legs[i].accumulate_quantity = 2 * i;
    }
    s->legs[3].id = 999;  // beyond the leg count: not sent
    s->is_trade_locked = 7;
    // A made-up address that must not be followed. It only has to be non-null, so that the chunked
    // copy can be seen to carry a null in its place.
    s->multilegContract = reinterpret_cast<MultilegContract*>(0x1234);
  }
  ~Records() override { worker->clearAll(); }

  std::unique_ptr<CTPAccountWorker> worker = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  std::unique_ptr<FutureStrategy> s = std::make_unique<FutureStrategy>();
};

// Leg entries start at 336 and take 80 bytes each. The third one is therefore at 496, with its id
// first and its quantity 72 bytes in, at 568.
TEST_F(Records, StrategySummaryCarriesItsFilledLegsOnly) {
  ASSERT_TRUE(emitStrategySnapshot(*worker, *s, true));
  const auto seen = drain(*worker);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].code, 400);
  EXPECT_EQ(seen[0].length, 704);
  EXPECT_EQ(seen[0].count, 1);
  const auto& p = seen[0].payload;
  EXPECT_EQ(at<int64_t>(p, 0), 4242);
  EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 16), "ACC1");
  EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 144), "spread");
  EXPECT_EQ(at<int32_t>(p, 304), 12);
  EXPECT_EQ(at<int32_t>(p, 308), 3);
  EXPECT_EQ(at<int64_t>(p, 336 + 2 * 80), 102);
  EXPECT_EQ(at<int32_t>(p, 336 + 2 * 80 + 72), 4);
  // The entry for the unsent leg covers bytes 576 to 655; the id 999 set by the fixture would show
  // up here. ASSERT stops at the first wrong byte instead of reporting up to eighty.
  for (int b = 336 + 3 * 80; b < 656; ++b) ASSERT_EQ(p[b], 0) << "the fourth leg entry is zero";
  EXPECT_EQ(at<int32_t>(p, 656), 1);
  EXPECT_EQ(seen[1].code, 402) << "the lite record follows when subscribed";
  EXPECT_EQ(seen[1].length, 128);
}

// Called with false, unlike the summary test, so no lite record takes the second place: the two
// events are the snapshot and then the notice, which carries the strategy id at offset 0.
TEST_F(Records, DroppableSnapshotEndsWithTheNotice) {
  emitStrategySnapshotDroppable(*worker, *s, false);
  const auto seen = drain(*worker);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].code, 430);
  EXPECT_EQ(seen[1].length, 64);
  EXPECT_EQ(at<int64_t>(seen[1].payload, 0), 4242);
}

// The strategy's 31784 bytes are cut into 32 chunks of 992 (31744 bytes) and a last one of 40.
// Each payload starts with 28 bytes of its own: strategy id, chunk index, chunk count, total size
// and flags, with byte 20 set on the last chunk alone.
TEST_F(Records, AWholeStrategyTravelsInThirtyThreeChunksWithoutItsPointers) {
  ASSERT_TRUE(emitStrategyFull(*worker, *s));
  const auto seen = drain(*worker);
  ASSERT_EQ(seen.size(), 33u);
  std::vector<unsigned char> whole;
  for (int i = 0; i < 33; ++i) {
    const auto& p = seen[i].payload;
    EXPECT_EQ(seen[i].code, 410);
    EXPECT_EQ(at<int64_t>(p, 0), 4242);
    EXPECT_EQ(at<int32_t>(p, 8), i);
    EXPECT_EQ(at<int32_t>(p, 12), 33);
    EXPECT_EQ(at<int32_t>(p, 16), 31784);
    EXPECT_EQ(p[20], i == 32 ? 1 : 0);
    EXPECT_EQ(p[22], 1);
    const std::size_t n = i == 32 ? 40 : 992;
    whole.insert(whole.end(), p.begin() + 28, p.begin() + 28 + static_cast<long>(n));
  }
  // This must hold before the memcpy below, which reads sizeof back bytes from the joined chunks.
  ASSERT_EQ(whole.size(), sizeof(FutureStrategy));
  FutureStrategy back;
  std::memcpy(&back, whole.data(), sizeof back);
  EXPECT_EQ(back.id, 4242);
  EXPECT_EQ(back.multilegContract, nullptr);
  EXPECT_EQ(back.legs[2].id, 102);
}

TEST_F(Records, TriggerLineSummaryAndWireForm) {
  auto line = std::make_unique<StrategyTriggerLine>();
  line->id = 55;
  line->strategy_id = 4242;
  line->x1 = 1700000000;
  line->y1 = 3500.5;
  line->status = 6;
  line->revision = 3;
  line->trigged_position = 2;
  std::strcpy(line->contract, "rb2410");
  std::strcpy(line->order_ref, "1215000001");
  // Fills 255 characters and relies on the zeroed object for the terminator. The text is longer
  // than the summary's field (bytes 144 to 271, so 127 characters and a zero) but fits the wire
  // form whole.
  std::memset(line->trigged_desc, 'd', 255);
  emitTriggerLineSnapshot(*worker, *line);
  emitTriggerLineWire(*worker, *line);
  const auto seen = drain(*worker);
  ASSERT_EQ(seen.size(), 2u);
  const auto& sum = seen[0].payload;
  EXPECT_EQ(seen[0].code, 500);
  EXPECT_EQ(seen[0].length, 320);
  // The summary carries x1 as a double, while the wire form below carries the same value as a
  // 64-bit integer.
  EXPECT_EQ(at<double>(sum, 96), 1700000000.0);
  EXPECT_EQ(at<double>(sum, 104), 3500.5);
  EXPECT_EQ(at<int32_t>(sum, 140), 6);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(sum.data() + 144)), 127u) << "cut to its field";
  EXPECT_EQ(at<int32_t>(sum, 272), 3);
  const auto& wire = seen[1].payload;
  EXPECT_EQ(seen[1].code, 510);
  EXPECT_EQ(seen[1].length, 1216);
  EXPECT_EQ(at<int64_t>(wire, 56), 1700000000);
  EXPECT_EQ(at<int32_t>(wire, 132), 6);
  EXPECT_EQ(at<int32_t>(wire, 144), 2);
  EXPECT_EQ(at<int32_t>(wire, 172), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(wire.data() + 242), "rb2410");
  EXPECT_STREQ(reinterpret_cast<const char*>(wire.data() + 275), "1215000001");
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(wire.data() + 407)), 255u);
}

TEST_F(Records, MultilegSummaryAndAutoTradeStatus) {
  auto c = std::make_unique<MultilegContract>();
  c->id = 77;
  c->leg_count = 2;
  c->revision = 5;
  c->legs[0].priceMode = 1;
  c->legs[1].priceMode = 2;
  c->legs[2].priceMode = 2;  // beyond the leg count
  std::strcpy(c->name, "rb spread");
  emitMultilegContract(*worker, *c);
  tillerbay::ZRAutoTrade a;
  a.id = 9;
  a.autotradeType = 37;
  a.isEnabled = 1;
  a.isDebug = true;
  std::strcpy(a.accountId, "ACC1");
  std::strcpy(a.contract, "ag2412");
  emitAutoTradeStatus(*worker, a);
  const auto seen = drain(*worker);
  ASSERT_EQ(seen.size(), 2u);
  const auto& m = seen[0].payload;
  EXPECT_EQ(seen[0].length, 192);
  EXPECT_EQ(at<int64_t>(m, 8), 77);
  // The id travels twice, as a number at offset 8 and as text at 24.
  EXPECT_STREQ(reinterpret_cast<const char*>(m.data() + 24), "77");
  EXPECT_STREQ(reinterpret_cast<const char*>(m.data() + 64), "rb spread");
  EXPECT_EQ(at<int32_t>(m, 128), 2);
  EXPECT_EQ(at<int32_t>(m, 136), 5);
  EXPECT_EQ(m[140], 1);
  EXPECT_EQ(m[141], 2);
  // Price modes take one byte per leg from offset 140. The third leg holds mode 2 but lies past
  // the leg count, so its byte must be zero.
  EXPECT_EQ(m[142], 0);
  const auto& st = seen[1].payload;
  EXPECT_EQ(seen[1].code, 700);
  EXPECT_EQ(seen[1].length, 128);
  EXPECT_EQ(at<int64_t>(st, 0), 9);
  EXPECT_STREQ(reinterpret_cast<const char*>(st.data() + 49), "ag2412");
  EXPECT_EQ(at<int32_t>(st, 84), 1);
  EXPECT_EQ(at<int32_t>(st, 100), 1);
  EXPECT_EQ(at<int32_t>(st, 104), 37);
}

// The text starts at byte 24 of a 1024-byte payload. A 1200-byte line is cut to 980 bytes, and the
// ellipsis adds three more in UTF-8.
TEST_F(Records, OperationLogLinesAreCutForTheEvent) {
  const std::string text(1200, 'x');
  worker->writeOperationLog(nullptr, nullptr, 2, text.c_str());
  worker->writeAutoTradeLog(31, "算法交易 启动");
  const auto seen = drain(*worker);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].code, 900);
  EXPECT_EQ(seen[0].length, 1024);
  EXPECT_EQ(at<int32_t>(seen[0].payload, 8), 2);
  EXPECT_EQ(at<int32_t>(seen[0].payload, 12), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(seen[0].payload.data() + 24)), std::string(980, 'x') + "…")
      << "cut and marked as cut";
  EXPECT_EQ(at<int32_t>(seen[1].payload, 12), 1) << "an auto-trade line";
  EXPECT_EQ(at<int64_t>(seen[1].payload, 16), 31);
  EXPECT_STREQ(reinterpret_cast<const char*>(seen[1].payload.data() + 24), "算法交易 启动");
}

// Each character takes three bytes in UTF-8, so the 980-byte cut would fall inside the 327th. The
// cut moves back to 326 whole characters, 978 bytes, before the ellipsis is added.
TEST_F(Records, TraderReadsAnOperationLogLineCutBetweenCharacters) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "排";
  worker->writeOperationLog(nullptr, nullptr, 1, text.c_str());
  const auto seen = drain(*worker);
  ASSERT_EQ(seen.size(), 1u);
  std::string expected;
  for (int i = 0; i < 326; ++i) expected += "排";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(seen[0].payload.data() + 24)), expected + "…");
}

// Writes the wire form by hand at literal offsets, so the reader is checked against the layout and
// not against a matching writer. The quantity set on the leg beforehand shows that the leg is not
// reset first.
TEST(LegWire, TheLegTakesTheWireFieldsAndKeepsTheRest) {
  unsigned char wire[688] = {};
  const int32_t seq = 2, dir = -1, num = 3;
  const int64_t id = 501, strategyId = 4242;
  const double mult = 10, tick = 1;
  std::memcpy(wire + 4, &seq, 4);
  std::memcpy(wire + 8, &id, 8);
  std::memcpy(wire + 16, &strategyId, 8);
  std::memcpy(wire + 40, &dir, 4);
  std::memcpy(wire + 44, &num, 4);
  std::memcpy(wire + 56, &mult, 8);
  std::memcpy(wire + 64, &tick, 8);
  std::strcpy(reinterpret_cast<char*>(wire + 299), "rb2410");
  std::strcpy(reinterpret_cast<char*>(wire + 460), "SHFE");
  auto leg = std::make_unique<FutureStrategyLeg>();
  leg->accumulate_quantity = 9;
  fillLegFromWire(*leg, wire);
  EXPECT_EQ(leg->sequence, 2);
  EXPECT_EQ(leg->id, 501);
  EXPECT_EQ(leg->strategy_id, 4242);
  EXPECT_EQ(leg->direction, -1);
  EXPECT_EQ(leg->num, 3);
  EXPECT_EQ(leg->multiplier, 10);
  EXPECT_STREQ(leg->contract, "rb2410");
  EXPECT_STREQ(leg->exchange, "SHFE");
  EXPECT_EQ(leg->accumulate_quantity, 9) << "fields outside the wire form keep their values";
}

TEST(WorkerMendStamps, EveryTimeSentToTheFrontEndIsWallClockMilliseconds) {
  auto account = std::make_unique<CTPAccount>();
  std::strcpy(account->id, "ACCSTAMP");
  auto worker = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
  worker->setEventSinkAttached(true);
  // Stamps are bracketed between this reading and one taken after the last event is drained, so
  // both ends use the same clock as the expected stamps.
  const int64_t before = workerWallNowMs();
  FutureStrategy s{};
  StrategyTriggerLine line{};
  MultilegContract contract{};
  tillerbay::ZRAutoTrade autoTrade;
  StrategySummary a;
  fillStrategySummary(a, &s);
  TriggerLineSummary b;
  fillTriggerLineSummary(b, &line);
  TriggerLineWire c;
  fillTriggerLineWire(c, &line);
  MultilegContractSummary d;
  fillMultilegContractSummary(d, &contract);
  QKAutotradeStatus e;
  makeAutoTradeStatus(e, &autoTrade);
  worker->publishPositionSnapshot({});
  worker->publishCombPositions();
  // The pass clock runs from 1,000,000 to 1,000,499, far below wall-clock milliseconds. A stamp
  // taken from it by mistake would fall below the lower bound.
  for (int pass = 0; pass < 500; ++pass) worker->runPeriodicWork(1'000'000 + pass);  // the funds refresh's turn
  std::vector<int64_t> stamps = {a.msStamp, b.msStamp, c.msStamp, d.msStamp, e.msStamp};
  for (const Seen& ev : drain(*worker)) {
    if (ev.code == 310) stamps.push_back(at<int64_t>(ev.payload, offsetof(QKPositionSnapshotRecord, pushTimeMs)));
    if (ev.code == 311) stamps.push_back(at<int64_t>(ev.payload, offsetof(QKCombPositionUpdate, timeMs)));
    if (ev.code == 320) stamps.push_back(at<int64_t>(ev.payload, 248));  // the funds record's time
  }
  // Five stamps come from the records filled directly and three from events. Without this count,
  // an event that was not sent would let the loop below pass unnoticed.
  ASSERT_EQ(stamps.size(), 8u);
  const int64_t after = workerWallNowMs();
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    EXPECT_GE(stamps[i], before) << i;
    EXPECT_LE(stamps[i], after) << i;
  }
  worker->clearAll();
}

}  // namespace
