// The push handlers and account sessions of the client proxy: what each push leaves in its cache,
// which window message it posts (through the test's UI queue) and what its listeners receive; the
// purge of an account that went away and the reconciliation after a stream reconnection.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/worker/account_query_records.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/message_volume.h"
#include "backend/worker/worker_events.h"
#include "contract/frontend_services.h"
#include "core/code_page.h"
#include "proxy_test_support.h"
#include "transport/event_catalogue.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_record_maps.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/proxy_messages.h"

namespace {

using namespace proxy_test;
using Answering = AnsweringCommandTransport;

// Gives the raw byte view that onEventRecord takes. It copies nothing, so the record must outlive
// the call, and the caller passes the size separately, here as sizeof of the same object.
template <class T>
const unsigned char* bytes(const T& r) {
  return reinterpret_cast<const unsigned char*>(&r);
}

// Runs a real proxy over a scripted command transport. Tests hand it records through
// onEventRecord, as the event stream would, then look at the caches, at the messages caught by the
// queue and at what the listeners were told. The trigger line, autotrade, combination and strategy
// caches are reached through free functions and outlive any one proxy, so SetUp and TearDown have
// to empty what a test leaves in them.
struct Pushes : ::testing::Test {
  void SetUp() override {
    auto t = std::make_unique<Answering>();
    // The raw pointer has to be taken before the move on the next line, which leaves t empty. From
    // then on the proxy owns the transport, and fake is valid only while that proxy lives.
    fake = t.get();
    proxy = std::make_unique<QKClientProxy>(std::move(t), nullptr);
    resetClientTriggerLines();
    clientAutotradeStatusMap().clear();
    clientMultilegContractMap().clear();
  }
  void TearDown() override {
    // Posted messages own heap records, so whatever a test left in the queue is released here. The
    // installed proxy pointer is cleared next, because the fixture destroys the proxy right after
    // TearDown and a global pointer to it would dangle.
    for (auto& m : ui.drain()) freeMessage(m);
    installClientProxy(nullptr);
    resetClientTriggerLines();
    // SetUp does not clear the strategy mirrors, so a strategy stored under an account other than
    // P1 or P2 would leak into the next test unless that test removes it.
    purgeClientStrategiesOfAccount("P1");
    purgeClientStrategiesOfAccount("P2");
  }
  // The message code is the only clue to what lParam holds, so each case must match the way the
  // handler allocated it: the strategy notice is released with free, the others with delete of
  // their exact type. Codes that fall to the default must not be freed, since their lParam can be
  // null or a plain number, such as the combination id of kMsgMultilegChanged.
  static void freeMessage(const QueuePoster::Message& m) {
    switch (m.message) {
      case kMsgTriggerLineTriggered: delete static_cast<TriggeredNote*>(m.lParam); break;
      case kMsgStrategyNotice: std::free(m.lParam); break;
      case kMsgAutotradeLog: delete static_cast<ProxyLogMessage*>(m.lParam); break;
      case kMsgNoOpenWindow: delete static_cast<std::array<unsigned char, 64>*>(m.lParam); break;
      case kUiNoticeMessageCode: delete static_cast<tillerbay::UiNotice*>(m.lParam); break;
      default: break;
    }
  }
  // Pushes an account list update, event 110. In these tests kind 1 brings the account in, kind 2
  // takes it away with all its cached data, and kind 3 leaves the set of accounts as it was.
  void account(const char* id, int32_t kind) {
    QKAccountListUpdate u{};
    u.kind = kind;
    std::snprintf(u.accountId, sizeof u.accountId, "%s", id);
    proxy->onEventRecord(kEventCoded, 110, bytes(u), sizeof u);
  }
  // Returns the codes posted since the last drain, in order, and empties the queue. The records
  // are already freed on return, so a test that needs to look into lParam drains the queue itself
  // and frees each message afterwards. A bare call just discards what is pending.
  std::vector<uint32_t> messages() {
    std::vector<uint32_t> out;
    for (auto& m : ui.drain()) {
      out.push_back(m.message);
      freeMessage(m);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the proxy goes before the queue it posts to. Keep
  // ui declared above proxy.
  QueuePoster ui;
  Answering* fake = nullptr;
  std::unique_ptr<QKClientProxy> proxy;
};

// Position pushes reach the listeners in the layout the account worker writes them.
TEST_F(Pushes, PositionPushesArriveInTheWorkersLayout) {
  std::vector<QKPositionSnapshotRecord> seen;
  proxy->setPositionListener(1, [&](const QKPositionSnapshotRecord& r) { seen.push_back(r); });
  QKPositionSnapshotRecord r{};
  std::snprintf(r.accountId, sizeof r.accountId, "%s", "P1");
  std::snprintf(r.contract, sizeof r.contract, "%s", "rb2410");
  r.direction = 1;
  r.totalPosition = 5;
  r.todayPosition = 2;
  r.openCost = 3512.5;
  // A batch of a single row carries both marks, so the row opens and closes the batch at once.
  r.firstOfBatch = r.lastOfBatch = 1;
  proxy->onEventRecord(kEventCoded, 310, bytes(r), sizeof r);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_STREQ(seen[0].accountId, "P1");
  EXPECT_STREQ(seen[0].contract, "rb2410");
  EXPECT_EQ(seen[0].direction, 1);
  EXPECT_EQ(seen[0].totalPosition, 5);
  EXPECT_EQ(seen[0].todayPosition, 2);
  EXPECT_DOUBLE_EQ(seen[0].openCost, 3512.5);
  EXPECT_EQ(seen[0].lastOfBatch, 1);
}

TEST_F(Pushes, FundsAndLinkStatesAreCachedPerAccount) {
  int fundsSeen = 0, linkSeen = 0;
  proxy->setBalanceListener(1, [&](const QKBalanceUpdate&) { ++fundsSeen; });
  proxy->listeners().setSlot(1, kSlotLinkState, [&](const void*) { ++linkSeen; });
  QKBalanceUpdate b{};
  // Account A is pushed twice with B in between. The cache keeps one record per account, the
  // latest, so A ends at 3.0 and two entries remain, while the listener hears all three pushes and
  // the nameless one below, which makes four.
  for (auto [id, balance] : {std::pair{"A", 1.0}, std::pair{"B", 2.0}, std::pair{"A", 3.0}}) {
    std::snprintf(b.accountId, sizeof b.accountId, "%s", id);
    b.balance = balance;
    proxy->onEventRecord(kEventCoded, 320, bytes(b), sizeof b);
  }
  b = QKBalanceUpdate{};  // no account named: reaches the listeners, not the cache
  proxy->onEventRecord(kEventCoded, 320, bytes(b), sizeof b);
  auto funds = proxy->getBalanceSnapshot();
  ASSERT_EQ(funds.size(), 2u);
  QKBalanceUpdate a;
  // The snapshot hands out the cached record as bytes, so it is copied into a typed object before
  // a field is read instead of being cast in place.
  std::memcpy(static_cast<void*>(&a), funds[0].second.data(), 248);
  EXPECT_EQ(funds[0].first, "A");
  EXPECT_DOUBLE_EQ(a.balance, 3.0);
  EXPECT_EQ(fundsSeen, 4);

  auto link = [&](const char* id, int32_t kind, int32_t tradeDown, int32_t mdDown) {
    QKAccountLinkState s{};
    std::snprintf(s.accountId, sizeof s.accountId, "%s", id);
    s.exchangeType = kind;
    s.tradeFrontDown = tradeDown;
    s.mdFrontDown = mdDown;
    proxy->onEventRecord(kEventCoded, 121, bytes(s), sizeof s);
  };
  link("", 0, 1, 1);  // reaches the listeners, caches nothing
  EXPECT_EQ(linkSeen, 1);
  EXPECT_FALSE(proxy->getAccountLinkState("", nullptr));
  account("A1", 1);
  account("A2", 1);
  account("A3", 1);
  // A1 and A3 have the trade front down, so that count is 2 and A1 comes first. Market data is
  // down for kinds 3 (A2) and 0 (A3), which gives two kinds with 0 the smallest. Kind 0 is a real
  // value here, which is why the summary uses -1 when no kind is down.
  link("A1", 5, 1, 0);
  link("A2", 3, 0, 1);
  link("A3", 0, 1, 1);
  LinkSummary sum;
  proxy->getLinkSummary(&sum);
  EXPECT_EQ(sum.tradeDownCount, 2);
  EXPECT_EQ(sum.mdDownKindCount, 2);
  EXPECT_STREQ(sum.firstTradeDownAccount, "A1");
  EXPECT_EQ(sum.smallestMdDownKind, 0);
  account("A1", 2);  // going away drops the account's link state
  EXPECT_FALSE(proxy->getAccountLinkState("A1", nullptr));
  EXPECT_TRUE(proxy->getAccountLinkState("A2", nullptr));
}

// The local replay's last day played out: a warning notice naming the days, and the paper kind's
// market data counts as down (the frame's lamp goes out) until the paper account connects again.
TEST_F(Pushes, TheEndOfTheReplayIsANoticeAndTheMarketDataLampGoesOut) {
  account("P1", 1);
  LinkSummary sum;
  proxy->getLinkSummary(&sum);
  EXPECT_EQ(sum.smallestMdDownKind, -1);
  // The record holds the number of days at offset 0 and the last day, as a yyyymmdd integer, at
  // offset 4. The rest stays zero up to the 64 bytes that the event catalogue gives for this
  // event.
  unsigned char record[64] = {};
  const int32_t days = 3, lastDay = 20261221;
  std::memcpy(record, &days, 4);
  std::memcpy(record + 4, &lastDay, 4);
  proxy->onEventRecord(kEventCoded, kReplayEndedEvent, record, 64);
  EXPECT_TRUE(proxy->paperReplayEnded());
  auto posted = ui.drain();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(posted[0].message, kUiNoticeMessageCode);
  const auto* n = static_cast<const tillerbay::UiNotice*>(posted[0].lParam);
  EXPECT_EQ(n->level, 2);
  // The notice text is in the interface's code page while the literal below is UTF-8, so it is
  // converted before the search. The conversion result is held in its own string, so it stays
  // usable after the message is freed.
  const std::string text = acpToUtf8(n->text);
  EXPECT_NE(text.find("模拟行情回放结束：3 个交易日已全部放完（最后交易日 20261221）"), std::string::npos) << text;
  freeMessage(posted[0]);
  proxy->getLinkSummary(&sum);
  EXPECT_EQ(sum.smallestMdDownKind, 4);
  EXPECT_EQ(sum.mdDownKindCount, 1);
  EXPECT_EQ(eventRecordSize(kEventCoded, kReplayEndedEvent), 64);

  // Kind 4 is the one the summary has just reported as down. A connection event carrying that kind
  // clears the replay-ended state, and the summary returns to -1.
  QKAccountConnectionEvent connected{};
  std::snprintf(connected.accountId, sizeof connected.accountId, "P1");
  connected.exchangeType = 4;
  proxy->onEventRecord(kEventCoded, 101, bytes(connected), sizeof connected);
  EXPECT_FALSE(proxy->paperReplayEnded());
  proxy->getLinkSummary(&sum);
  EXPECT_EQ(sum.smallestMdDownKind, -1);
  for (auto& m : ui.drain()) freeMessage(m);
}

// An account's operation-log line (900) comes in UTF-8, as the back end writes it; the output panes'
// notice holds it in the interface's code page, so a fill's line reads as it was written.
TEST_F(Pushes, AnOperationLogLineBecomesANoticeInTheInterfacesCodePage) {
  // The line is laid out by hand: time at offset 0, level at 8, text from 24. The untouched bytes
  // are zero, which ends the text and leaves the log source at 0, the value that routes a line to
  // the output panes and not to an autotrade's log.
  unsigned char record[1024] = {};
  const int64_t time = 151005;
  const int32_t level = 1;
  std::memcpy(record, &time, 8);
  std::memcpy(record + 8, &level, 4);
  const std::string line = "策略[1] 批[2] rb2510 买开1手@3247";
  std::memcpy(record + 24, line.data(), line.size());
  proxy->onEventRecord(kEventCoded, 900, record, sizeof record);
  auto posted = ui.drain();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(posted[0].message, kUiNoticeMessageCode);
  const auto* n = static_cast<const tillerbay::UiNotice*>(posted[0].lParam);
  EXPECT_EQ(n->level, 1);
  EXPECT_EQ(std::string(acpToUtf8(n->text)), line);
  freeMessage(posted[0]);
}

TEST_F(Pushes, TriggerLinePushesKeepTheRegistryAndPostTheirMessages) {
  TriggerLineSummary s{};
  s.id = 77;
  s.strategy_id = 5;
  std::snprintf(s.account_id, sizeof s.account_id, "P1");
  std::snprintf(s.contract, sizeof s.contract, "rb2510");
  s.y1 = 3500;
  s.status = 1;
  proxy->onEventRecord(kEventCoded, 500, bytes(s), sizeof s);  // new line: no "triggered" message
  // This handle is kept to the end of the test. Later pushes change the same object, so it shows
  // the line's final status even after the registry has dropped it.
  auto line = getClientTriggerLine(77);
  ASSERT_TRUE(line);
  EXPECT_STREQ(line->contract, "rb2510");
  EXPECT_EQ(messages(), std::vector<uint32_t>{kMsgTriggerLineChanged});
  proxy->onEventRecord(kEventCoded, 500, bytes(s), sizeof s);  // already triggered
  EXPECT_EQ(messages(), std::vector<uint32_t>{kMsgTriggerLineChanged});
  // The triggered message belongs to the step from another status to 1, not to status 1 itself.
  // The push with status 0 posts one changed message; the next, back at 1, posts the triggered
  // note and then a changed message, three in all. The note comes first, so a window learns of the
  // trigger before it refreshes the line.
  s.status = 0;
  proxy->onEventRecord(kEventCoded, 500, bytes(s), sizeof s);
  s.status = 1;
  proxy->onEventRecord(kEventCoded, 500, bytes(s), sizeof s);
  auto last = ui.drain();
  ASSERT_EQ(last.size(), 3u);
  EXPECT_EQ(last[1].message, kMsgTriggerLineTriggered);
  EXPECT_EQ(static_cast<const TriggeredNote*>(last[1].lParam)->id, 77);
  EXPECT_EQ(last[2].message, kMsgTriggerLineChanged);
  EXPECT_EQ(last[2].wParam, 77u);  // the line travels as its id
  EXPECT_EQ(last[2].lParam, nullptr);
  for (auto& m : last) freeMessage(m);

  // Event 510 carries the full line, including the description and the revision, and it creates
  // the line when the id is unknown. The negative x1 shows that the sign survives the copy.
  TriggerLineWire w{};
  w.id = 78;
  std::snprintf(w.account_id, sizeof w.account_id, "P1");
  std::snprintf(w.trigged_desc, sizeof w.trigged_desc, "desc");
  w.x1 = -5;
  w.revision = 4;
  proxy->onEventRecord(kEventCoded, 510, bytes(w), sizeof w);
  auto full = getClientTriggerLine(78);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->x1, -5);
  EXPECT_EQ(full->revision, 4);
  EXPECT_STREQ(full->trigged_desc, "desc");

  // Event 501 takes the line out of the registry but remembers its id as deleted. The last status
  // is written into the object first, so a holder of the old pointer, like line here, can see that
  // it ended with 4.
  s.status = 4;
  proxy->onEventRecord(kEventCoded, 501, bytes(s), sizeof s);
  EXPECT_FALSE(getClientTriggerLine(77));
  EXPECT_TRUE(isClientTriggerLineDeleted(77));
  EXPECT_EQ(line->status, 4);
  messages();
}

// A line's records and a command's answer travel apart: the full record and the snapshot the back end
// sent when the line was added can arrive after an edit of its units was answered. They are older than
// the edit (their revision below the one the answer raised) and take nothing back; the edit's own
// snapshot and anything later are taken.
TEST_F(Pushes, RecordsSentBeforeAnAcceptedEditNeverTakeItsUnitsBack) {
  TriggerLineWire added{};
  added.id = 79;
  added.strategy_id = 5;
  std::snprintf(added.account_id, sizeof added.account_id, "P1");
  added.trigged_action = 2;
  added.trigged_position = 1;
  added.y1 = added.y2 = 3400;
  proxy->onEventRecord(kEventCoded, 510, bytes(added), sizeof added);
  // The edit is made on a copy. The registry shares its object with every holder, so changing that
  // one directly would show 3 units before the edit was accepted.
  TriggerOrder grown = copyOfClientTriggerLine(*getClientTriggerLine(79));
  grown.trigged_position = 3;
  // The line was added with revision 0, and accepting the edit stores the 3 units and raises the
  // revision to 1. Every record below is judged against that number.
  ASSERT_TRUE(acceptClientTriggerLineEdit(grown, nullptr));
  EXPECT_EQ(getClientTriggerLine(79)->revision, 1) << "the revision the back end gave the edit";

  TriggerLineSummary snapshot{};
  snapshot.id = 79;
  snapshot.strategy_id = 5;
  std::snprintf(snapshot.account_id, sizeof snapshot.account_id, "P1");
  snapshot.trigged_action = 2;
  snapshot.y1 = snapshot.y2 = 3400;
  snapshot.status = 6;
  // Both records still carry revision 0, below the line's 1, so they are ignored whole. Taken, the
  // first would put the units back to 1 and the second would set the status to 6.
  proxy->onEventRecord(kEventCoded, 510, bytes(added), sizeof added);
  proxy->onEventRecord(kEventCoded, 500, bytes(snapshot), sizeof snapshot);
  auto line = getClientTriggerLine(79);
  EXPECT_EQ(line->trigged_position, 3);
  EXPECT_EQ(line->status, 0);
  EXPECT_EQ(line->revision, 1);

  // Only a lower revision is refused, so an equal one is applied. The status becomes 6, while the
  // units stay at 3 because a snapshot does not change them.
  snapshot.revision = 1;  // the edit's own
  proxy->onEventRecord(kEventCoded, 500, bytes(snapshot), sizeof snapshot);
  EXPECT_EQ(line->status, 6);
  EXPECT_EQ(line->trigged_position, 3);
  // Revision 2 is above the line's 1, so the full record replaces the units with 5 and its
  // revision becomes the new floor.
  added.revision = 2;
  added.trigged_position = 5;
  proxy->onEventRecord(kEventCoded, 510, bytes(added), sizeof added);
  EXPECT_EQ(line->trigged_position, 5);
  EXPECT_EQ(line->revision, 2);
  messages();
}

TEST_F(Pushes, AutotradeStatusesMultilegSummariesLogLinesAndNotices) {
  int statusSeen = 0;
  proxy->listeners().setSlot(1, kSlotAutotradeStatus, [&](const void*) { ++statusSeen; });
  QKAutotradeStatus st{};
  st.id = 9;
  std::snprintf(st.account_id, sizeof st.account_id, "P1");
  proxy->onEventRecord(kEventCoded, 700, bytes(st), sizeof st);
  EXPECT_TRUE(clientAutotradeStatusMap().get(9));
  // The removed flag is written through its byte offset in the record, 96, so a change to the
  // layout of QKAutotradeStatus has to be followed here.
  int32_t removed = 1;
  std::memcpy(reinterpret_cast<unsigned char*>(&st) + 96, &removed, 4);
  st.id = 10;  // unknown id, removed: nothing changes
  proxy->onEventRecord(kEventCoded, 700, bytes(st), sizeof st);
  // Entry 9 is still the only one, yet the listener has been called twice: a status push is passed
  // on even when it changes nothing in the map.
  EXPECT_EQ(clientAutotradeStatusMap().size(), 1u);
  EXPECT_EQ(statusSeen, 2);

  MultilegContractSummary ml{};
  ml.id = 31;
  proxy->onEventRecord(kEventCoded, 600, bytes(ml), sizeof ml);
  EXPECT_TRUE(clientMultilegContractMap().get(31));

  // The source decides where a log line goes. With 1 it becomes a ProxyLogMessage for the
  // autotrade it names; with 0, further down, the same record becomes a notice for the output
  // panes.
  QKLogEventRecord log{};
  log.level = 2;
  log.source = 1;
  log.autotradeId = 44;
  std::snprintf(log.text, sizeof log.text, "hello");
  proxy->onEventRecord(kEventCoded, 900, bytes(log), sizeof log);
  auto posted = ui.drain();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].message, kMsgMultilegChanged);
  // For this message lParam is the combination's id itself, not an address. It must not be
  // dereferenced or freed, and only the second message is released below.
  EXPECT_EQ(reinterpret_cast<intptr_t>(posted[0].lParam), 31);
  ASSERT_EQ(posted[1].message, kMsgAutotradeLog);
  const auto* m = static_cast<const ProxyLogMessage*>(posted[1].lParam);
  EXPECT_EQ(m->autotradeId, 44);
  EXPECT_EQ(m->level, 2);
  EXPECT_STREQ(m->text, "hello");
  freeMessage(posted[1]);

  // The id travels as an 8-byte integer at the start of the record and is posted as decimal text.
  // This value does not fit in 32 bits, so a narrowing anywhere on the way would change the
  // digits.
  int64_t sid = 1234567890123LL;
  unsigned char notice[64] = {};
  std::memcpy(notice, &sid, 8);
  proxy->onEventRecord(kEventCoded, 430, notice, 64);
  posted = ui.drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_STREQ(static_cast<const char*>(posted[0].lParam), "1234567890123");
  freeMessage(posted[0]);

  log.source = 0;  // an operation-log line goes to the output panes as a notice with its time and level
  log.timeSeconds = 1700000000;
  proxy->onEventRecord(kEventCoded, 900, bytes(log), sizeof log);
  posted = ui.drain();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(posted[0].message, kUiNoticeMessageCode);
  const auto* n = static_cast<const tillerbay::UiNotice*>(posted[0].lParam);
  EXPECT_EQ(n->time, 1700000000);
  EXPECT_EQ(n->level, 2);
  EXPECT_STREQ(n->text, "hello");
  freeMessage(posted[0]);

  ui.failPosts = true;  // a message that cannot be posted frees its record (the sanitizer checks it)
  proxy->onEventRecord(kEventCoded, 900, bytes(log), sizeof log);
  proxy->onEventRecord(kEventCoded, 901, notice, 64);
  ui.failPosts = false;
}

TEST_F(Pushes, StrategySummariesUpdateKnownMirrors) {
  auto s = std::make_shared<FutureStrategy>();
  s->id = 501;
  s->leg_count = 1;
  std::snprintf(s->account_id, sizeof s->account_id, "P1");
  storeClientStrategy(s->id, s);
  // A push may put a new snapshot in the map, so every check fetches the mirror again instead of
  // keeping a pointer from before the push.
  const auto mirror = [] { return getClientFutureStrategy(501); };  // the map's current snapshot
  StrategySummary m{};
  m.id = 501;
  m.status = 2;
  m.leg_count = 3;  // more legs than the mirror has: only one copied
  m.legs[0].hold_offset_gain_loss = 7;
  m.legs[1].hold_offset_gain_loss = 8;
  // With the fee setting on, the float profit shown is the holding profit less its commission, 10
  // - 1 = 9. It is kept in the annex beside the mirror, not in the mirror's own fields.
  m.hold_offset_gain_loss = 10;
  m.hold_accumulate_commission = 1;
  m.trail_stop_tick = 6;
  proxy->setProfitIncludesHistoryFee(true);
  proxy->onEventRecord(kEventCoded, 400, bytes(m), sizeof m);
  EXPECT_EQ(mirror()->status, 2);
  EXPECT_EQ(mirror()->trail_stop_tick, 6);
  EXPECT_DOUBLE_EQ(mirror()->legs[0].hold_offset_gain_loss, 7);
  EXPECT_DOUBLE_EQ(mirror()->legs[1].hold_offset_gain_loss, 0);
  ClientStrategyAnnex annex;
  ASSERT_TRUE(clientStrategyAnnex(501, &annex));
  EXPECT_DOUBLE_EQ(annex.floatProfitShown, 9);

  // While this mark is set, a summary still updates the mirror but leaves the trailing stop alone,
  // so the pushed 9 does not overwrite the 6 under the user's hands.
  setClientStrategyTrailStopEditing(501, true);
  m.trail_stop_tick = 9;
  proxy->onEventRecord(kEventCoded, 400, bytes(m), sizeof m);
  EXPECT_EQ(mirror()->trail_stop_tick, 6);  // kept while the user edits it

  // Event 401 reports a removal. The mirror stays readable with its last status, and the annex
  // carries the removed mark, so code that lists strategies must check the annex and not rely on
  // the lookup failing.
  m.status = 3;
  proxy->onEventRecord(kEventCoded, 401, bytes(m), sizeof m);
  EXPECT_EQ(mirror()->status, 3);
  ASSERT_TRUE(clientStrategyAnnex(501, &annex));
  EXPECT_EQ(annex.removed, 1);

  // A lite record fills the same shown figures from fewer fields: float profit 25 - 2 = 23 and
  // close profit 40 - 3 = 37. Prices and costs are taken over as they are.
  StrategyLite lite{};
  lite.id = 501;
  lite.trade_locked = 1;
  lite.internal_price = 3571;
  lite.hold_offset_gain_loss = 25;
  lite.hold_accumulate_commission = 2;
  lite.offset_gain_loss = 40;
  lite.accumulate_commission = 3;
  lite.hold_average_cost_price = 3560;
  lite.average_cost_price = 3558;
  proxy->onEventRecord(kEventCoded, 402, bytes(lite), sizeof lite);
  EXPECT_EQ(mirror()->is_trade_locked, 1);
  // A strategy that no chart subscribes to in full is shown from its lite records.
  ASSERT_TRUE(clientStrategyAnnex(501, &annex));
  EXPECT_DOUBLE_EQ(annex.internalPriceShown, 3571);
  EXPECT_DOUBLE_EQ(annex.floatProfitShown, 23);
  EXPECT_DOUBLE_EQ(annex.closeProfitShown, 37);
  EXPECT_DOUBLE_EQ(annex.holdCostShown, 3560);
  EXPECT_DOUBLE_EQ(annex.averageCostShown, 3558);
  m.id = 999;  // unknown: logged once, no change
  proxy->onEventRecord(kEventCoded, 400, bytes(m), sizeof m);
}

// A summary or a lite record of a mirrored strategy tells the figures' listeners on the UI thread,
// once the cache holds the new figures; one of a strategy the cache lacks tells no one, nor is a
// removed listener told.
TEST_F(Pushes, StrategyFiguresListenersHearAppliedRecordsOnTheUiThread) {
  installClientProxy(proxy.get());
  auto s = std::make_shared<FutureStrategy>();
  s->id = 502;
  std::snprintf(s->account_id, sizeof s->account_id, "P1");
  storeClientStrategy(s->id, s);
  std::vector<std::pair<int64_t, double>> heard;  // (id, 最新价 shown when told)
  // The callback reads the annex at the moment it is told, so each pair records whether the cache
  // already held the new figure. Had the listener been told before the update, it would note the
  // previous price or -1.
  proxy->strategyFigures().set(1, [&](int64_t id) {
    ClientStrategyAnnex annex;
    heard.emplace_back(id, clientStrategyAnnex(id, &annex) ? annex.internalPriceShown : -1);
  });
  // The two records have different prices, so the 402 expected in the second case cannot be
  // satisfied by the 401 left in the cache by the first.
  StrategySummary summary{};
  summary.internal_price = 401;
  StrategyLite lite{};
  lite.internal_price = 402;
  const struct {
    int32_t code;
    int64_t id;
    const void* record;
    int size;
    double shown;  // -1: nobody told
  } cases[] = {
      {400, 502, &summary, sizeof summary, 401},
      {402, 502, &lite, sizeof lite, 402},
      {400, 998, &summary, sizeof summary, -1},
      {402, 998, &lite, sizeof lite, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    heard.clear();
    // The cases point at these two records, so the id has to be set here, before the push. The
    // price is left as it was.
    summary.id = lite.id = c.id;
    proxy->onEventRecord(kEventCoded, c.code, static_cast<const unsigned char*>(c.record), c.size);
    EXPECT_TRUE(heard.empty()) << "told on the stream thread";
    // Draining the queue plays the UI thread: the listener runs here, not inside onEventRecord.
    for (auto& m : ui.drain()) freeMessage(m);
    if (c.shown < 0) {
      EXPECT_TRUE(heard.empty());
      continue;
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, c.id);
    EXPECT_DOUBLE_EQ(heard[0].second, c.shown);
  }

  proxy->strategyFigures().remove(1);
  heard.clear();
  lite.id = 502;
  proxy->onEventRecord(kEventCoded, 402, bytes(lite), sizeof lite);
  for (auto& m : ui.drain()) freeMessage(m);
  EXPECT_TRUE(heard.empty());
}

TEST_F(Pushes, AnAccountThatGoesAwayIsPurgedWhole) {
  int listSeen = 0, paneSeen = 0;
  proxy->listeners().setSlot(1, kSlotAccountList, [&](const void*) { ++listSeen; });
  proxy->listeners().setSlot(1, kSlotPaneAccountAdded, [&](const void*) { ++paneSeen; });
  account("P1", 1);
  account("P1", 1);  // already in: the set keeps one
  EXPECT_EQ(proxy->loggedInAccountCount(), 1u);
  for (int64_t id : {601, 602}) {
    auto s = std::make_shared<FutureStrategy>();
    s->id = id;
    // Strategy 601 uses combination 7001 and 602 uses none. The combination summaries below are
    // given no account, so the purge can reach 7001 only through the strategy that refers to it,
    // and 7002, which no strategy of P1 refers to, has to survive.
    s->multileg_contract_id = id == 601 ? 7001 : 0;
    std::snprintf(s->account_id, sizeof s->account_id, "P1");
    storeClientStrategy(id, s);
  }
  for (int64_t id : {1, 2, 3}) {
    auto l = std::shared_ptr<TriggerOrder>(newStrategyTriggerLine());
    l->id = id;
    std::snprintf(l->account_id, sizeof l->account_id, "P1");
    upsertClientTriggerLine(l);
  }
  QKAutotradeStatus st{};
  st.id = 5;
  std::snprintf(st.account_id, sizeof st.account_id, "P1");
  clientAutotradeStatusMap().put(5, st);
  MultilegContractSummary ml{};
  ml.id = 7001;
  clientMultilegContractMap().put(7001, ml);
  ml.id = 7002;
  clientMultilegContractMap().put(7002, ml);  // another strategy's combination stays

  account("P1", 3);  // a market-data switch changes nothing
  EXPECT_EQ(proxy->loggedInAccountCount(), 1u);
  EXPECT_TRUE(getClientFutureStrategy(601));

  account("P1", 2);
  EXPECT_EQ(proxy->loggedInAccountCount(), 0u);
  EXPECT_FALSE(getClientFutureStrategy(601));
  EXPECT_FALSE(getClientTriggerLine(2));
  EXPECT_FALSE(clientAutotradeStatusMap().get(5));
  EXPECT_FALSE(clientMultilegContractMap().get(7001));
  EXPECT_TRUE(clientMultilegContractMap().get(7002));
  // Four account pushes were made: in, in again, market-data switch and away. Both slots hear each
  // of them, including the two that changed nothing.
  EXPECT_EQ(listSeen, 4);
  EXPECT_EQ(paneSeen, 4);
  // Purging again finds nothing and returns 0, as does a null account, so a repeated purge does no
  // harm.
  EXPECT_EQ(proxy->purgeAccountSession("P1"), 0u);
  EXPECT_EQ(proxy->purgeAccountSession(nullptr), 0u);
}

TEST_F(Pushes, ReconnectionNoticeAndRepublishRequests) {
  // With no account logged in, the user is still told of the reconnection, but there is nobody to
  // request data for.
  proxy->reconcileAfterStreamReconnect();
  EXPECT_EQ(messages(), std::vector<uint32_t>{kUiNoticeMessageCode});
  EXPECT_TRUE(fake->sent.empty());
  account("P2", 1);
  account("P1", 1);
  // Logging in may send commands of its own, so they are cleared and the count covers the
  // reconciliation alone: six requests for each of two accounts, 12. P2 logged in first, yet P1 is
  // served first, so the order follows the account ids and not the logins.
  fake->sent.clear();
  proxy->reconcileAfterStreamReconnect();
  messages();
  const auto codes = fake->codes();
  ASSERT_EQ(codes.size(), 12u);
  EXPECT_EQ(codes, (std::vector<uint16_t>{330, 331, 332, 106, 522, 413, 330, 331, 332, 106, 522, 413}));
  EXPECT_STREQ(fake->sent[0].accountId, "P1");
  EXPECT_STREQ(fake->sent[6].accountId, "P2");
}

TEST_F(Pushes, LegOrderHistoriesArriveWhole) {
  std::vector<std::size_t> deliveries;
  proxy->setLegOrderHistoryListener(1, [&](const std::vector<StrategyHistoryLegOrder>& v) { deliveries.push_back(v.size()); });
  auto row = [&](int64_t id, bool first, bool last) {
    LegOrderHistoryRecord r{};
    r.order.id = id;
    r.first = first;
    r.last = last;
    proxy->onEventRecord(kEventCoded, 330, bytes(r), sizeof r);
  };
  // Rows gather until one is marked last. The marker row is first and last at once and delivers an
  // empty list. Rows 1 and 2 are discarded when row 3 opens a new history, and row 5 then closes
  // it with 3, 4 and 5, so the deliveries have sizes 0 and 3.
  row(0, true, true);  // the empty-history marker
  row(1, true, false);
  row(2, false, false);
  row(3, true, false);  // a second history starts: the first one's rows are lost
  row(4, false, false);
  row(5, false, true);
  EXPECT_EQ(deliveries, (std::vector<std::size_t>{0, 3}));
}

// A fixed-size push reaches its listeners only whole: a short or long payload is dropped, not read past.
TEST_F(Pushes, FixedSizePushesOfTheWrongSizeAreDropped) {
  struct Case {
    int32_t code;
    int slot;
    int size;
  };
  const Case cases[] = {
      {230, kSlotMessageVolume, static_cast<int>(sizeof(QKContractMessageVolumeUpdate))},
      {311, kSlotCombPositions, static_cast<int>(sizeof(QKCombPositionUpdate))},
      {312, kSlotCombActions, static_cast<int>(sizeof(QKCombActionUpdate))},
  };
  std::vector<unsigned char> payload(2048, 0x41);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    int calls = 0;
    proxy->listeners().setSlot(1, c.slot, [&](const void* r) { calls += r != nullptr; });
    // The sizes one byte either side of the right one show that the check is for equality, not for
    // a minimum.
    for (int size : {0, 8, c.size - 1, c.size + 1}) proxy->onEventRecord(kEventCoded, c.code, payload.data(), size);
    EXPECT_EQ(calls, 0);
    proxy->onEventRecord(kEventCoded, c.code, payload.data(), c.size);
    EXPECT_EQ(calls, 1);
    // The listener refers to calls, which ends with this pass of the loop, so it has to be removed
    // before the next one.
    proxy->listeners().unsubscribeAll(1);
  }
}

}  // namespace
