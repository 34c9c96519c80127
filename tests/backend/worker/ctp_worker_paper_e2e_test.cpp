// The account worker on the simulated CTP, end to end: the back end boots in a private root with the
// worker factory installed, the PAPERCTP account logs in through the lifecycle command and gets a
// CTPAccountWorker; order commands go router, worker, send gate, paper CTP, and the reports come back
// as broker callbacks through the global pools and the inbound ring to its run loop, which books them
// and sends order and trade events (the self-trade guard and a cancel by reference included); a stop runs clearAll to the end with every pool
// slot back and no thread left behind, and a back-end shut-down clears a second login the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/on_worker_thread.h"
#include "support/paper_backend_root.h"
#include "support/poll_for.h"
#include "support/worker_event_pump.h"
#include "backend/account_lifecycle.h"
#include "backend/account_login.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "backend/backend_boot_support.h"
#include "backend/backend_test_dirs.h"
#include "shared/records/ctp_account.h"
#include "backend/settlement_summary_parser.h"
#include "backend/transport_hooks.h"
#include "backend/worker_command_route.h"
#include "backend/worker/account_query_records.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/history_answer_records.h"
#include "backend/worker/worker_login_reconciliation.h"
#include "backend/worker/live_strategy_revisions.h"
#include "backend/node_command_support.h"
#include "db/autotrade_data.h"
#include "db/strategy_data.h"
#include "broker/account_contract_tables.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "broker/fixed_object_pools.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_links.h"
#include "broker/tick_map.h"
#include "broker/qk_trader_api.h"
#include "db/message_volume_data.h"
#include "shared/runtime/backend_flags.h"
#include "shared/runtime/fixed_object_pool.h"
#include "broker/trader_session.h"
#include "core/trace_print.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_day_change.h"
#include "paperctp/paper_sqlite_handler.h"
#include "paperctp/paper_trader_api.h"
#include "paperctp/qk_paper_md_api.h"
#include "paperctp/settlement_run.h"
#include "backend/account_ledger.h"
#include "backend/settlement_summary_parser.h"
#include "backend/account_query_thread.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree"
#endif

namespace {

using namespace std::chrono_literals;

// Stands in for the event bridge: drains the worker's event ring and keeps what it saw.
class EventDrain {
 public:
  explicit EventDrain(AccountWorker* worker) : pump_(worker, [this](const StreamEvent& ev) { keep(ev); }) {}
  void detach() { pump_.stop(); }

  struct Seen {
    int type, code, recordCount, payloadLength;
    bool emptyKey;
    QKOrderUpdate order;
    QKTradeData trade;
    std::string logText;  // event 900
    ChunkRecord chunk;    // events 410, 411 and 710
    LegOrderHistoryRecord history;  // event 330
    unsigned char head[256];        // the first bytes of any other coded record
  };
  template <class Pred>
  bool any(Pred pred) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(events_.begin(), events_.end(), pred);
  }
  std::vector<Seen> copy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  void keep(const StreamEvent& ev) {
    Seen s = summarise(ev);
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(s));
  }
  static Seen summarise(const StreamEvent& ev) {
    Seen s{};
    s.type = ev.type;
    s.code = ev.code;
    s.recordCount = ev.recordCount;
    s.payloadLength = ev.payloadLength;
    s.emptyKey = ev.key[0] == '\0';
    if (ev.type == 2) std::memcpy(&s.order, ev.payload, sizeof s.order);
    if (ev.type == 3) std::memcpy(&s.trade, ev.payload, sizeof s.trade);
    if (ev.type == 4 && (ev.code == 410 || ev.code == 411 || ev.code == 710))
      std::memcpy(&s.chunk, ev.payload, sizeof s.chunk);
    if (ev.type == 4 && ev.code == 330) std::memcpy(&s.history, ev.payload, sizeof s.history);
    if (ev.type == 4) std::memcpy(s.head, ev.payload, std::min<std::size_t>(sizeof s.head, ev.payloadLength));
    if (ev.type == 4 && ev.code == 900) {
      QKLogEventRecord log;
      std::memcpy(&log, ev.payload, sizeof log);
      log.text[sizeof log.text - 1] = '\0';
      s.logText = log.text;
    }
    return s;
  }

  std::mutex mutex_;
  std::vector<Seen> events_;
  WorkerEventPump pump_;  // last: it stops before what it fills goes
};

QKResponse lifecycle(uint16_t code) { return paper_backend::paperLifecycle(code, 11); }

QKResponse orderCommand(CTPAccountWorker& worker, uint16_t code, int direction, double price,
                        const char* orderRef = "", const char* contract = "rb2410", const char* exchange = "SHFE",
                        int offsetFlag = 0) {
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->header = 24;
  cmd->code = code;
  cmd->requestId = static_cast<int32_t>(code) * 10 + direction;
  std::snprintf(cmd->accountId, sizeof cmd->accountId, "%s", kPaperAccountId);
  std::snprintf(cmd->contract, sizeof cmd->contract, "%s", contract);
  std::snprintf(cmd->exchange, sizeof cmd->exchange, "%s", exchange);
  std::snprintf(cmd->orderRef, sizeof cmd->orderRef, "%s", orderRef);
  cmd->direction = direction;
  cmd->offsetFlag = offsetFlag;
  cmd->price = price;
  cmd->volume = 1;
  return routeCommandToWorker(worker, *cmd, 10);
}

// A command of the account through the router, with an optional payload text and last integer.
QKResponse accountCommand(CTPAccountWorker& worker, uint16_t code, const void* payload = nullptr, int payloadLength = 0,
                          int volume = 0, const char* idText = "") {
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->header = 24;
  cmd->code = code;
  cmd->requestId = 7000 + code;
  std::snprintf(cmd->accountId, sizeof cmd->accountId, "%s", kPaperAccountId);
  std::snprintf(cmd->idText, sizeof cmd->idText, "%s", idText);
  if (payload != nullptr) std::memcpy(cmd->payload, payload, static_cast<std::size_t>(payloadLength));
  cmd->payloadLength = payloadLength;
  cmd->volume = volume;
  return routeCommandToWorker(worker, *cmd, 10);
}

// A history query of the account through the node command road (answered on the database-query thread).
QKResponse historyQuery(uint16_t code, const char* payloadText, const char* tag = "", const char* idText2 = "",
                        int volume = 0) {
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->header = 24;
  cmd->code = code;
  cmd->requestId = 4100 + code;
  std::snprintf(cmd->accountId, sizeof cmd->accountId, "%s", kPaperAccountId);
  std::snprintf(cmd->idText, sizeof cmd->idText, "%s", tag);
  std::snprintf(cmd->idText2, sizeof cmd->idText2, "%s", idText2);
  cmd->volume = volume;
  std::snprintf(reinterpret_cast<char*>(cmd->payload), sizeof cmd->payload, "%s", payloadText);
  return commandHandler(TransportSlot::NodeCommand)(*cmd);
}

// Counts the copy-trading commands that reach the engine side of the worker.
struct CopyTradingProbe : WorkerEngineHooks {
  std::atomic<int> copyCommands{0};
  void onCopyTradingCommand(CTPAccountWorker&, const QKCommand& c) override {
    if (c.code == 465) copyCommands.fetch_add(1);
  }
};

// The order reference of an insert answer ("ReqOrderInsert rt=0 ref=<ref>").
std::string referenceOf(const QKResponse& r) {
  const char* p = std::strstr(r.message, "ref=");
  return p ? std::string(p + 4) : std::string();
}

CTPAccountWorker* runningWorker() {
  const int slot = accountSlotTable().findAccountSlot(kPaperAccountId);
  return slot < 0 ? nullptr : dynamic_cast<CTPAccountWorker*>(accountSlotTable().worker(slot));
}

bool poolsAllFree() {
  return g_order_pool->freeCount() == g_order_pool->capacity() &&
         g_trade_pool->freeCount() == g_trade_pool->capacity() &&
         g_command_pool->freeCount() == g_command_pool->capacity();
}

TEST(CtpWorkerPaperEndToEnd, LoggedInAccountGetsAWorkerThatRunsBrokerCallbacksAndClearsCleanly) {
  TestDir root;
  paper_backend::layOutRoot(root.path(), "worker-e2e");
  WorkingDirectory cwd(root.path());
  paper_backend::useFastSettings("worker-e2e-passphrase");
  ASSERT_TRUE(createFixedObjectPools());
  const int threadsBefore = processThreadCount();

  bootstrap((root.path() / "db" / "tamsilk.db").string());
  ASSERT_TRUE(backendBooted());

  // The program's start-up: the replay start after a kind-4 login, then the worker factory.
  installAccountWorkerServices(paper_backend::replayStartServices());
  installCtpAccountWorkerFactory();
  ASSERT_TRUE(accountWorkerServices().startPaperReplay) << "installing the factory keeps the other services";

  EXPECT_EQ(lifecycle(120).result, 0);
  ASSERT_TRUE(pollFor([] { return getAccountRunState(kPaperAccountId) == 2; })) << "the paper account came up";
  joinFinishedLoginThreadsForTest();
  CTPAccountWorker* worker = runningWorker();
  ASSERT_NE(worker, nullptr) << "the logged-in account runs a CTPAccountWorker";
  ASSERT_NE(worker->trader(), nullptr) << "the worker owns the paper trader adapter";
  EXPECT_TRUE(worker->running());
  EXPECT_TRUE(worker->acceptingCommands());
  EXPECT_NE(worker->queryThread(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(root.path() / "logs" / "account_PAPERCTP.log"))
      << "the account log is named from the account id";

  EventDrain drain(worker);
  const auto link = marketDataLink(4);
  auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }));

  // Through the command road (router, worker, send gate, paper CTP): a buy that crosses the last book
  // fills; one far below it rests; a sell while that buy is in flight is refused by the self-trade
  // guard; the resting buy is cancelled by its reference.
  const QKResponse filledAnswer = orderCommand(*worker, 302, 0, 3480);
  ASSERT_EQ(filledAnswer.result, 0) << filledAnswer.message;
  ASSERT_TRUE(pollFor([&] { return drain.any([](const EventDrain::Seen& s) { return s.type == 3; }); }))
      << "the trade reached the run loop and left as a trade event";
  EXPECT_TRUE(pollFor([&] { return drain.any([](const EventDrain::Seen& s) { return s.type == 4 && s.code == 320; }); }))
      << "funds events leave through the event ring";
  const QKResponse restingAnswer = orderCommand(*worker, 302, 0, 3400);
  ASSERT_EQ(restingAnswer.result, 0) << restingAnswer.message;
  const std::string restingRef = referenceOf(restingAnswer);
  ASSERT_FALSE(restingRef.empty()) << restingAnswer.message;
  char restingSysId[21] = {};
  ASSERT_TRUE(pollFor([&] {
    for (const auto& s : drain.copy())
      if (s.type == 2 && restingRef == s.order.order.OrderRef && s.order.order.OrderSysID[0] &&
          s.order.order.status == order_status::Accepted) {
        std::memcpy(restingSysId, s.order.order.OrderSysID, sizeof restingSysId);
        return true;
      }
    return false;
  }));
  const QKResponse selfTrade = orderCommand(*worker, 302, 1, 3390);
  EXPECT_EQ(selfTrade.result, kResultStrategyBusy) << "no sell while our buy is working";
  EXPECT_STREQ(selfTrade.message, "reverse inflight");
  const QKResponse cancelAnswer = orderCommand(*worker, 301, 0, 0, restingRef.c_str());
  ASSERT_EQ(cancelAnswer.result, 0) << cancelAnswer.message;
  ASSERT_TRUE(pollFor([&] {
    return drain.any([&](const EventDrain::Seen& s) {
      return s.type == 2 && std::strcmp(s.order.order.OrderSysID, restingSysId) == 0 &&
             s.order.order.status == order_status::Cancelled;
    });
  })) << "the cancel came back as an order event";
  // The same cancel again: the order is done, its slot settled, so nothing is queued.
  const QKResponse cancelAgain = orderCommand(*worker, 301, 0, 0, restingRef.c_str());
  EXPECT_EQ(cancelAgain.result, kResultInvalidArgument) << cancelAgain.message;
  EXPECT_NE(std::strstr(cancelAgain.message, "撤单失败"), nullptr) << cancelAgain.message;
  // A buy above the day's upper limit (3850) is refused by the broker and the user is told.
  const QKResponse rejectedAnswer = orderCommand(*worker, 302, 0, 3900);
  ASSERT_EQ(rejectedAnswer.result, 0) << "the gate sent it: " << rejectedAnswer.message;
  const std::string rejectedRef = referenceOf(rejectedAnswer);
  EXPECT_TRUE(pollFor([&] {
    return drain.any([&](const EventDrain::Seen& s) {
      return s.type == 4 && s.code == 900 && s.logText.find("报单被拒") != std::string::npos &&
             s.logText.find(rejectedRef) != std::string::npos;
    });
  })) << "the rejected insert reached the operation log";
  EXPECT_TRUE(pollFor([&] {
    return !onWorkerThread(*worker, [&] { return worker->orderSlots().hasOppositeInFlight("rb2410", -1); });
  }))
      << "the refused buy is no longer in flight";
  const QKResponse sellAfter = orderCommand(*worker, 302, 1, 3800);
  ASSERT_EQ(sellAfter.result, 0) << "a sell goes again once the refused buy left the flight: " << sellAfter.message;
  const std::string sellRef = referenceOf(sellAfter);
  ASSERT_TRUE(pollFor([&] {
    return drain.any([&](const EventDrain::Seen& s) {
      return s.type == 2 && sellRef == s.order.order.OrderRef && s.order.order.OrderSysID[0] &&
             s.order.order.status == order_status::Accepted;
    });
  }));
  ASSERT_EQ(orderCommand(*worker, 301, 1, 0, sellRef.c_str()).result, 0);
  ASSERT_TRUE(pollFor([&] {
    return drain.any([&](const EventDrain::Seen& s) {
      return s.type == 2 && sellRef == s.order.order.OrderRef && s.order.order.status == order_status::Cancelled;
    });
  })) << "the resting sell was cancelled";
  ASSERT_TRUE(pollFor(poolsAllFree)) << "the run loop gave every pool slot back";

  // The command table of the worker.
  {
    const QKResponse unknown = accountCommand(*worker, 108);
    EXPECT_EQ(unknown.result, kResultNotSupported);
    EXPECT_STREQ(unknown.message, "AccountWorker base: command type 108 not implemented");
    EXPECT_EQ(accountCommand(*worker, 430).result, kResultNotSupported) << "no strategy engine runs yet";
    EXPECT_EQ(accountCommand(*worker, 465).result, kResultNotSupported) << "a client cannot send worker traffic";
    EXPECT_EQ(accountCommand(*worker, 470, nullptr, 0, 0, "0").result, kResultInvalidArgument);
    EXPECT_EQ(accountCommand(*worker, 470, nullptr, 0, 0, "42").result, 0);
    EXPECT_EQ(accountCommand(*worker, 106).result, 0);
    // WorkerMend: the funds answer is the broker's funds record that the set-up queried.
    const QKResponse funds = accountCommand(*worker, 320);
    EXPECT_EQ(funds.result, 0);
    ASSERT_EQ(funds.bodyLength, 248);
    const QKAccountData baseline = onWorkerThread(*worker, [&] { return worker->fundsBaseline(); });
    EXPECT_EQ(std::memcmp(funds.body, &baseline, 248), 0);
    // The order book again: the first record flagged at byte 656, the last at byte 657.
    EXPECT_EQ(accountCommand(*worker, 331).result, 0);
    EXPECT_TRUE(pollFor([&] {
      return drain.any([](const EventDrain::Seen& s) { return s.type == 2 && (s.order.marker & 0x00ff) == 1; });
    }));

    // Account options: 4 bytes with volume 4, the whole 8-byte block with volume 0, more refused.
    const int32_t cap = worker->account()->m_single_strategy_hold_position_upper_limit;
    const int32_t option[3] = {55, 7, 9};
    EXPECT_EQ(accountCommand(*worker, 112, option, sizeof option, 4).result, 0);
    EXPECT_EQ(worker->account()->m_single_strategy_hold_position_upper_limit, 55);
    EXPECT_EQ(worker->account()->m_n_max_loss_per_day_to_open_position, 0);
    EXPECT_EQ(accountCommand(*worker, 112, option, sizeof option, 0).result, 0);
    EXPECT_EQ(worker->account()->m_n_max_loss_per_day_to_open_position, 7);
    EXPECT_EQ(accountCommand(*worker, 112, option, sizeof option, 12).result, kResultInvalidArgument);
    const int32_t restore[2] = {cap, 0};
    EXPECT_EQ(accountCommand(*worker, 112, restore, sizeof restore, 8).result, 0);

    // Contract limits: negative values refused, a row saved, listed as a table and deleted.
    ContractLimitSetting limit{};
    std::snprintf(limit.contract, sizeof limit.contract, "rb2410");
    limit.order_limit = -1;
    EXPECT_EQ(accountCommand(*worker, 821, &limit, sizeof limit).result, kResultInvalidArgument);
    EXPECT_EQ(accountCommand(*worker, 821, "", 1).result, kResultInvalidArgument) << "no contract";
    limit.order_limit = 500;
    limit.info_limit = 2000;
    EXPECT_EQ(accountCommand(*worker, 821, &limit, sizeof limit).result, 0);
    QKResponse list = accountCommand(*worker, 820);
    ASSERT_EQ(list.result, 0);
    ResponseRecordHeader head;
    std::memcpy(&head, list.body, sizeof head);
    EXPECT_EQ(head.headerWord, 24);
    EXPECT_EQ(head.recordSize, 52);
    ASSERT_EQ(head.recordCount, 1);
    EXPECT_EQ(head.kind, 1) << "records in total";
    ContractLimitSetting listed;
    std::memcpy(&listed, list.body + 24, sizeof listed);
    EXPECT_STREQ(listed.contract, "rb2410");
    EXPECT_EQ(listed.order_limit, 500);
    EXPECT_EQ(accountCommand(*worker, 822, "rb2410", 7).result, 0);
    list = accountCommand(*worker, 820);
    std::memcpy(&head, list.body, sizeof head);
    EXPECT_EQ(head.recordCount, 0);

    // Message volume: the contract that traded is listed with its orders.
    const QKResponse volume = accountCommand(*worker, 902);
    ASSERT_EQ(volume.result, 0);
    std::memcpy(&head, volume.body, sizeof head);
    EXPECT_EQ(head.recordSize, 56);
    ASSERT_GE(head.recordCount, 1);
    QKMessageVolumeRow row;
    std::memcpy(&row, volume.body + 24, sizeof row);
    EXPECT_STREQ(row.contract, "rb2410");
    EXPECT_GE(row.orderCount, 3);

    // A payload naming another account is refused.
    char foreign[2136] = {};
    std::snprintf(foreign + 33, 33, "SOMEONE_ELSE");
    EXPECT_EQ(accountCommand(*worker, 404, foreign, sizeof foreign).result, kResultInvalidArgument);

    // A password change never stays in a command slot.
    const char secret[] = "old-secret-1\nnew-secret-2";
    const QKResponse password = accountCommand(*worker, 122, secret, sizeof secret - 1);
    EXPECT_NE(password.result, kResultNotSupported);
    for (uint32_t i = 0; i < g_command_pool->capacity(); ++i) {
      const auto* slot = static_cast<const QKCommand*>(g_command_pool->slotRecord(i));
      const std::string_view bytes(reinterpret_cast<const char*>(slot->payload), sizeof slot->payload);
      EXPECT_EQ(bytes.find("secret"), std::string_view::npos) << "slot " << i;
    }

    // Worker traffic from another worker of this process reaches the copy-trading side, unanswered.
    CopyTradingProbe probe;
    onWorkerThread(*worker, [&] { worker->setEngineHooks(&probe); });
    auto copy = std::make_unique<QKCommand>();
    std::memset(copy.get(), 0, sizeof(QKCommand));
    copy->code = 465;
    copy->requestId = 4650;
    EXPECT_TRUE(postCommandToWorker(*worker, *copy));
    EXPECT_TRUE(pollFor([&] { return probe.copyCommands.load() == 1; }));
    EXPECT_EQ(accountCommand(*worker, 106).result, 0) << "no stray answer of the worker traffic in the ring";
    onWorkerThread(*worker, [&] { worker->setEngineHooks(nullptr); });
  }

  // The broker views and queries of the account: positions (the stored batch at once, the requery's
  // batch with the filled buy), combination positions, the settlement statement and notices from the
  // query thread, the reconciliation table, the settlement download and its cancel.
  {
    auto coded = [&](int code, auto pred) {
      return pollFor([&] {
        for (const auto& s : drain.copy())
          if (s.type == 4 && s.code == code && pred(s.head)) return true;
        return false;
      });
    };
    const QKResponse positions = accountCommand(*worker, 330);
    EXPECT_EQ(positions.result, 0);
    EXPECT_STREQ(positions.message, "position snapshot republished");
    EXPECT_TRUE(coded(310, [](const unsigned char* b) {
      QKPositionSnapshotRecord r;
      std::memcpy(&r, b, 192);
      return std::strcmp(r.contract, "rb2410") == 0 && r.direction == 0 && r.totalPosition == 1 &&
             r.todayPosition == 1 && r.firstOfBatch == 1 && std::strcmp(r.accountId, kPaperAccountId) == 0;
    })) << "the requery's batch carries the filled buy";
    ASSERT_TRUE(pollFor([&] { return !worker->brokerPositions().empty(); }));
    EXPECT_EQ(accountCommand(*worker, 332).result, 0);
    EXPECT_TRUE(coded(311, [](const unsigned char* b) {
      QKCombPositionUpdate u;
      std::memcpy(&u, b, 226);
      return u.firstOfBatch == 1 && u.lastOfBatch == 1;
    })) << "no combination: one record with both flags";
    const QKResponse settlement = accountCommand(*worker, 324, "", 0);
    EXPECT_EQ(settlement.result, 0);
    EXPECT_STREQ(settlement.message, "查询中");
    EXPECT_TRUE(coded(340, [](const unsigned char* b) {
      QKSettlementChunk c;
      std::memcpy(&c, b, 64);
      return c.last == 1 && c.chunkIndex == c.chunkCount - (c.chunkCount > 0 ? 1 : 0) &&
             std::strcmp(c.accountId, kPaperAccountId) == 0;
    })) << "the statement (or its empty sentinel) reached the event ring";
    EXPECT_EQ(accountCommand(*worker, 326).result, 0);
    EXPECT_TRUE(coded(341, [](const unsigned char* b) {
      QKNoticeChunk c;
      std::memcpy(&c, b, 56);
      return c.last == 1 && c.kind == 0;
    }));
    const QKResponse table = accountCommand(*worker, 905);
    ASSERT_EQ(table.result, 0);
    ResponseRecordHeader head;
    std::memcpy(&head, table.body, sizeof head);
    EXPECT_EQ(head.headerWord, 24);
    EXPECT_EQ(head.recordSize, 248);
    EXPECT_GE(head.recordCount, 1) << "the unclaimed live lots of the filled buy";
    QKStrategyPosReconcileRow row;
    std::memcpy(&row, table.body + 24, sizeof row);
    EXPECT_STREQ(row.contract, "rb2410");
    EXPECT_EQ(row.strategyId, 0);
    const int32_t hundredDays = 100;
    const QKResponse download = accountCommand(*worker, 906, &hundredDays, sizeof hundredDays);
    EXPECT_EQ(download.result, 0);
    int32_t started = -1;
    std::memcpy(&started, download.body, sizeof started);
    EXPECT_EQ(download.bodyLength, 4);
    EXPECT_STREQ(download.message, started == 1 ? "已开始下载" : "无需下载(结算单已齐且已全部解析)");
    EXPECT_EQ(accountCommand(*worker, 907).result, 0);
    EXPECT_TRUE(pollFor([&] { return !worker->settlementDownloadBusy(); })) << "the cancelled download ends";
  }

  // History answers from the database-query thread: a stored strategy in its 33 chunks, an unknown
  // one as the empty answer, the status list keyed by its tag, an empty leg-order history.
  {
    auto stored = std::make_unique<FutureStrategy>();
    stored->id = 880001;
    stored->status = 1;
    std::snprintf(stored->user_id, sizeof stored->user_id, "%s", worker->account()->user_id);
    std::snprintf(stored->account_id, sizeof stored->account_id, "%s", kPaperAccountId);
    ASSERT_EQ(insertStrategy(nodeCommandDatabase(), *stored), 0);
    EXPECT_EQ(historyQuery(412, "880001").result, 0);
    EXPECT_TRUE(pollFor([&] {
      int chunks = 0;
      for (const auto& s : drain.copy())
        if (s.type == 4 && s.code == 410 && s.chunk.key == 880001 && s.chunk.chunkCount == 33 &&
            s.chunk.totalBytes == 31784 && s.chunk.recordSize == 0)
          ++chunks;
      return chunks == 33;
    })) << "the stored strategy in 33 chunks";
    EXPECT_EQ(historyQuery(412, "880999").result, 0);
    EXPECT_TRUE(pollFor([&] {
      return drain.any([](const EventDrain::Seen& s) {
        return s.type == 4 && s.code == 410 && s.chunk.key == 880999 && s.chunk.chunkCount == 0 && s.chunk.last == 1;
      });
    })) << "an unknown strategy is the empty answer";
    EXPECT_EQ(historyQuery(413, "", "77").result, 0);  // status group 0: status 1
    EXPECT_TRUE(pollFor([&] {
      return drain.any([](const EventDrain::Seen& s) {
        return s.type == 4 && s.code == 410 && s.chunk.key == 77 && s.chunk.recordSize == 31784 &&
               s.chunk.totalBytes >= 31784 && s.chunk.chunkIndex == 0;
      });
    })) << "the status list carries the stored strategy under the tag";
    EXPECT_EQ(historyQuery(414, "880001").result, 0);
    EXPECT_TRUE(pollFor([&] {
      return drain.any([](const EventDrain::Seen& s) {
        return s.type == 4 && s.code == 330 && s.history.first == 1 && s.history.last == 1 && s.history.order.id == 0;
      });
    })) << "no traded leg order: one empty record with both flags";

    // The stored row does not keep the revision counter: once a command raised the counter of the
    // strategy the worker holds, the stored strategy's answer carries the live counter.
    ASSERT_TRUE(onWorkerThread(*worker, [&] {
      FutureStrategy* held = worker->strategyPool().acquire(stored->id);
      if (held != nullptr) *held = *stored;
      return held != nullptr;
    })) << "a free strategy slot";
    auto status = std::make_unique<QKCommand>();
    std::memset(status.get(), 0, sizeof(QKCommand));
    status->header = 24;
    status->code = 403;
    status->requestId = 4403;
    std::snprintf(status->accountId, sizeof status->accountId, "%s", kPaperAccountId);
    std::snprintf(status->idText, sizeof status->idText, "880001");
    status->direction = kStrategyStopTriggered;
    ASSERT_EQ(routeCommandToWorker(*worker, *status, 10).result, 0);
    const int32_t live = onWorkerThread(*worker, [&] { return worker->strategyPool().find(880001)->revision; });
    ASSERT_EQ(live, stored->revision + 1) << "the status command raised the counter";
    const std::size_t seenBefore = drain.copy().size();
    EXPECT_EQ(historyQuery(412, "880001").result, 0);
    constexpr std::size_t kRevisionChunk = offsetof(FutureStrategy, revision) / sizeof(ChunkRecord::data);
    constexpr std::size_t kRevisionAt = offsetof(FutureStrategy, revision) % sizeof(ChunkRecord::data);
    int32_t answered = -1;
    EXPECT_TRUE(pollFor([&] {
      const std::vector<EventDrain::Seen> seen = drain.copy();
      for (std::size_t i = seenBefore; i < seen.size(); ++i) {
        const ChunkRecord& c = seen[i].chunk;
        if (seen[i].type == 4 && seen[i].code == 410 && c.key == 880001 && c.broadcast == 0 &&
            c.chunkIndex == static_cast<int32_t>(kRevisionChunk)) {
          std::memcpy(&answered, c.data + kRevisionAt, sizeof answered);
          return true;
        }
      }
      return false;
    })) << "the stored strategy's answer";
    EXPECT_EQ(answered, live) << "the worker's counter, not the stored row's";

    // So does a status list that carries the strategy, once the stopped status is stored (list of
    // statuses 2 to 4): a front end takes the list's copies into its map.
    EXPECT_TRUE(pollFor([&] {
      const auto row = loadStrategy(nodeCommandDatabase(), worker->account()->user_id, kPaperAccountId, 880001);
      return row && row->status == kStrategyStopTriggered;
    })) << "the status written";
    const std::size_t listBefore = drain.copy().size();
    EXPECT_EQ(historyQuery(413, "", "78", "", 1).result, 0);
    int32_t listed = -1;
    EXPECT_TRUE(pollFor([&] {
      const std::vector<EventDrain::Seen> seen = drain.copy();
      std::vector<unsigned char> bytes;
      bool last = false;
      for (std::size_t i = listBefore; i < seen.size(); ++i) {
        const ChunkRecord& c = seen[i].chunk;
        if (seen[i].type != 4 || seen[i].code != 410 || c.key != 78 || c.totalBytes <= 0) continue;
        bytes.resize(static_cast<std::size_t>(c.totalBytes));
        const std::size_t at = static_cast<std::size_t>(c.chunkIndex) * sizeof c.data;
        std::memcpy(bytes.data() + at, c.data, std::min(sizeof c.data, bytes.size() - at));
        last = last || c.last != 0;
      }
      if (!last) return false;
      for (std::size_t at = 0; at + sizeof(FutureStrategy) <= bytes.size(); at += sizeof(FutureStrategy)) {
        int64_t id = 0;
        std::memcpy(&id, bytes.data() + at + offsetof(FutureStrategy, id), sizeof id);
        if (id == 880001) std::memcpy(&listed, bytes.data() + at + offsetof(FutureStrategy, revision), sizeof listed);
      }
      return true;
    })) << "the status list";
    EXPECT_EQ(listed, live) << "the list carries the worker's counter too";

    // A strategy taken into the pool again (loaded from its row, counter 0) continues its count; a
    // deleted one's count is gone.
    const int32_t continued = onWorkerThread(*worker, [&] {
      FutureStrategy reloaded = *stored;
      continueStrategyRevision(*worker, reloaded);
      return reloaded.revision;
    });
    EXPECT_EQ(continued, live);
    const int32_t afterDelete = onWorkerThread(*worker, [&] {
      forgetStrategyRevision(*worker, 880001);
      FutureStrategy reloaded = *stored;
      continueStrategyRevision(*worker, reloaded);
      return reloaded.revision;
    });
    EXPECT_EQ(afterDelete, stored->revision);
  }
  // The contract list as bulk frames through the transport's publisher, and the auto-trade answers.
  {
    std::atomic<int> published{-1};
    std::mutex seenMutex;
    std::string seenAccount;
    installContractTablePublisher([&](int32_t, const char* accountId, const void*, int count) {
      std::lock_guard<std::mutex> lock(seenMutex);
      seenAccount = accountId;
      published.store(count);
    });
    EXPECT_EQ(historyQuery(221, "").result, 0);
    const FIX_STRING_OBJECT_POOL_MAP* table = findAccountContractTable(kPaperAccountId);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(pollFor([&] { return published.load() > 0; }));
    EXPECT_EQ(published.load(), static_cast<int>(table->size())) << "one record per contract of the account";
    {
      std::lock_guard<std::mutex> lock(seenMutex);
      EXPECT_EQ(seenAccount, kPaperAccountId);
    }
    installContractTablePublisher(nullptr);

    tillerbay::ZRAutoTrade stored;
    stored.id = 770001;
    stored.autotradeType = 5;
    std::snprintf(stored.userId, sizeof stored.userId, "%s", worker->account()->user_id);
    std::snprintf(stored.accountId, sizeof stored.accountId, "%s", kPaperAccountId);
    std::snprintf(stored.contract, sizeof stored.contract, "rb2410");
    ASSERT_EQ(addAutotrade(nodeCommandDatabase(), stored), 0);
    auto chunksOf = [&](int64_t key, int count) {
      int n = 0;
      for (const auto& s : drain.copy())
        if (s.type == 4 && s.code == 710 && s.chunk.key == key && s.chunk.chunkCount == count) ++n;
      return n;
    };
    EXPECT_EQ(historyQuery(702, "", "", "770001").result, 0);
    EXPECT_TRUE(pollFor([&] { return chunksOf(770001, 17) == 17; })) << "the stored auto-trade's detail in 17 chunks";
    EXPECT_EQ(historyQuery(702, "", "", "770999").result, 0);
    EXPECT_TRUE(pollFor([&] { return chunksOf(770999, 0) == 1; })) << "an unknown auto-trade is the empty answer";
    EXPECT_EQ(historyQuery(710, "", "", "55", 0).result, 0);
    EXPECT_TRUE(pollFor([&] {
      return drain.any([](const EventDrain::Seen& s) {
        return s.type == 4 && s.code == 710 && s.chunk.key == 55 && s.chunk.recordSize == 16584 &&
               s.chunk.totalBytes == 16584 && s.chunk.chunkCount == 17;
      });
    })) << "the account's auto-trades of status 0 under the tag";
    EXPECT_EQ(historyQuery(711, "", "66", "770001").result, 0);
    EXPECT_TRUE(pollFor([&] {
      return drain.any([](const EventDrain::Seen& s) {
        return s.type == 4 && s.code == 410 && s.chunk.key == 66 && s.chunk.chunkCount == 0 && s.chunk.last == 1;
      });
    })) << "no closed strategy of the auto-trade: the empty answer under the tag";
  }

  ASSERT_TRUE(pollFor(poolsAllFree)) << "the run loop gave every pool slot back";

  for (const auto& s : drain.copy()) {
    EXPECT_TRUE(s.emptyKey);
    EXPECT_EQ(s.recordCount, 1);
    if (s.type == 2) {
      EXPECT_EQ(s.payloadLength, 704);
      // A packed field: read by value, not bound. Live updates carry the last flag (byte 657); the
      // republished book flags its first and last records.
      const int marker = s.order.marker;
      EXPECT_EQ(marker & 0xfefe, 0) << marker;
      EXPECT_STREQ(s.order.order.reserved0, kPaperAccountId) << "the worker stamps its account on the order";
    }
    if (s.type == 3) {
      EXPECT_EQ(s.payloadLength, 384);
      EXPECT_STREQ(s.trade.InstrumentID, "rb2410");
      EXPECT_DOUBLE_EQ(s.trade.Price, 3474);
    }
  }
  EXPECT_EQ(worker->inboundDropped(), 0u);
  EXPECT_GE(onWorkerThread(*worker, [&] { return worker->gate().ordersSent; }), 2u);
  EXPECT_EQ(worker->droppedReports(), 0u);

  // Stop: clearAll runs to the end, the worker goes, every slot is back.
  drain.detach();
  EXPECT_EQ(lifecycle(121).result, 0);
  EXPECT_EQ(getAccountRunState(kPaperAccountId), 0);
  EXPECT_EQ(runningWorker(), nullptr);
  EXPECT_TRUE(poolsAllFree());

  // A second login is cleared by the back end's shut-down.
  EXPECT_EQ(lifecycle(120).result, 0);
  ASSERT_TRUE(pollFor([] { return getAccountRunState(kPaperAccountId) == 2; }));
  joinFinishedLoginThreadsForTest();
  ASSERT_NE(runningWorker(), nullptr);
  backendShutdown();
  EXPECT_FALSE(backendBooted());
  EXPECT_EQ(runningWorker(), nullptr);
  EXPECT_TRUE(poolsAllFree());
  const int threadsAfter = processThreadCount();
  if (threadsBefore > 0) {
    EXPECT_LE(threadsAfter, threadsBefore) << "a thread outlived the shut-down";
  }

  installAccountWorkerServices({});
  resetAccountLifecycleForTest();
  resetMdPolicyForTest();
  resetBackendConfigForTest();
  // The shut-down leaves its closing flag up; the tests that follow in this process run as if no
  // back end had been closed (a worker cleared while it is up abandons its trader adapter).
  g_backend_shutting_down.store(0, std::memory_order_release);
}

// The paper account of a fresh root logged in with its CTPAccountWorker and the replay day played
// through (`moreContracts`: rows added to the root's contract list first); the back end goes down
// with it, however the test leaves.
struct LoggedInPaperWorker {
  static std::filesystem::path laidOut(TestDir& root, const std::string& nodeId, const std::string& moreContracts,
                                       bool resetOnLogin) {
    paper_backend::layOutRoot(root.path(), nodeId, resetOnLogin);
    std::ofstream(root.path() / "data" / "instrument_list_0.csv", std::ios::app) << moreContracts;
    return root.path();
  }
  LoggedInPaperWorker(TestDir& root, const std::string& nodeId, const std::string& moreContracts = "", bool resetOnLogin = true)
      : cwd(laidOut(root, nodeId, moreContracts, resetOnLogin)) {
    paper_backend::useFastSettings((nodeId + "-passphrase").c_str());
    if (!createFixedObjectPools()) return;
    bootstrap((root.path() / "db" / "tamsilk.db").string());
    if (!backendBooted()) return;
    installAccountWorkerServices(paper_backend::replayStartServices());
    installCtpAccountWorkerFactory();
    if (lifecycle(120).result != 0 || !pollFor([] { return getAccountRunState(kPaperAccountId) == 2; })) return;
    joinFinishedLoginThreadsForTest();
    worker = runningWorker();
    const auto link = marketDataLink(4);
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
    replayed = replay != nullptr && pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; });
  }
  ~LoggedInPaperWorker() {
    if (backendBooted()) {
      EXPECT_EQ(lifecycle(121).result, 0);
      backendShutdown();
    }
    installAccountWorkerServices({});
    resetAccountLifecycleForTest();
    resetMdPolicyForTest();
    resetBackendConfigForTest();
    g_backend_shutting_down.store(0, std::memory_order_release);
  }
  bool up() const { return worker != nullptr && replayed; }

  WorkingDirectory cwd;
  CTPAccountWorker* worker = nullptr;
  bool replayed = false;
};

// A tick of a contract on a trading day, as the replay would deliver it.
CThostFtdcDepthMarketDataField dayTick(const char* contract, const char* exchange, const std::string& day, double bid,
                                       double ask, int volume) {
  CThostFtdcDepthMarketDataField t{};
  std::snprintf(t.InstrumentID, sizeof t.InstrumentID, "%s", contract);
  std::snprintf(t.ExchangeID, sizeof t.ExchangeID, "%s", exchange);
  std::snprintf(t.TradingDay, sizeof t.TradingDay, "%s", day.c_str());
  std::snprintf(t.ActionDay, sizeof t.ActionDay, "%s", day.c_str());
  std::snprintf(t.UpdateTime, sizeof t.UpdateTime, "14:00:00");
  t.LastPrice = t.PreSettlementPrice = (bid + ask) / 2;
  t.UpperLimitPrice = ask * 1.5;
  t.LowerLimitPrice = bid / 2;
  t.BidPrice1 = bid;
  t.AskPrice1 = ask;
  t.BidVolume1 = t.AskVolume1 = 50;
  t.Volume = volume;
  t.BidPrice2 = t.BidPrice3 = t.BidPrice4 = t.BidPrice5 = 1.7976931348623157e308;
  t.AskPrice2 = t.AskPrice3 = t.AskPrice4 = t.AskPrice5 = 1.7976931348623157e308;
  return t;
}

// A tick of the trading day seen by both sides of the book: the counter (its marks and fills) and
// the back end's tick table (the books' marks).
CThostFtdcDepthMarketDataField tickToBothSides(const char* contract, const char* exchange, double bid, double ask, int volume) {
  const CThostFtdcDepthMarketDataField t = dayTick(contract, exchange, paperCTP::currentTradingDay(), bid, ask, volume);
  paperCTP::deliverTickToTraders(t);
  EXPECT_NE(register_contract(backendTickMaps[4], contract), nullptr);
  QKTick q{};
  copyFixedText(q.instrumentId, contract);
  copyFixedText(q.exchangeId, exchange);
  q.lastPrice = t.LastPrice;
  q.bidPrice1 = bid;
  q.askPrice1 = ask;
  q.volume = volume;
  q.exchangeType = 4;
  backendTickMaps[4].publish(q);
  return t;
}

// The counter's mark of an option of multiplier 10 it holds on one side ('2' long, '3' short): its
// position rows' SettlementPrice × position × 10.
double counterOptionValue(const std::string& contract, char side) {
  std::vector<paperCTP::SqlRow> rows;
  paperCTP::paperStore().Select("SELECT Position, SettlementPrice FROM 'CThostFtdcInvestorPositionField' WHERE InstrumentID='" +
                                    contract + "' AND PosiDirection='" + side + "';",
                                rows);
  double value = 0;
  for (auto& r : rows) value += std::atof(r["Position"].c_str()) * std::atof(r["SettlementPrice"].c_str()) * 10;
  return value;
}

// The counter settles `day` into `next` while the worker looks the other way (on its own run loop);
// true once the worker has told the settlement, that is, taken the books of the new day.
bool settleAndWaitForTheBooks(CTPAccountWorker& worker, EventDrain& drain, const std::string& day, const std::string& next) {
  bool settled = false;
  onWorkerThread(worker, [&] {
    std::lock_guard<std::mutex> lock(paperCTP::tradingDayChangeMutex());
    settled = paperCTP::SettlementRun(paperCTP::paperStore()).run(day, next).ok;
  });
  return settled && pollFor([&] {
    for (const auto& s : drain.copy())
      if (s.type == 4 && s.code == 900 && s.logText.find("交易日 " + day + " 已结算") != std::string::npos) return true;
    return false;
  });
}

// Two settlements while the worker looks the other way (on its own run loop, as at full replay
// speed), after a day with a future bought and an option bought and sold: each settled day gets its
// one notice naming it and the day after, with the balance it settled at; the books taken over hold
// the future's lot once (the settled day's trades are not booked again) and every day figure
// (fees, close profits of futures and options, premiums paid and received) starts from zero, so
// 动态权益 and 可用 are the counter's.
TEST(CtpWorkerPaperEndToEnd, TraderDayEachSettlementIsToldOnceAndTheBooksStartTheNextDayFromZero) {
  TestDir root;
  LoggedInPaperWorker session(root, "worker-day", "m2409C3000,m_o,m2409,1,3000.0000,2145801600,10.00,DCE,0.5,0.1,0.1\n");
  ASSERT_TRUE(session.up());
  CTPAccountWorker* worker = session.worker;
  EventDrain drain(worker);

  const std::string day1 = paperCTP::currentTradingDay();
  auto tradesOf = [&](const char* contract) {
    int n = 0;
    for (const auto& s : drain.copy()) n += s.type == 3 && std::strcmp(s.trade.InstrumentID, contract) == 0;
    return n;
  };
  ASSERT_EQ(orderCommand(*worker, 302, 0, 3480).result, 0);
  ASSERT_TRUE(pollFor([&] { return tradesOf("rb2410") == 1; }));
  paperCTP::deliverTickToTraders(dayTick("m2409C3000", "DCE", day1, 83.5, 84, 100));
  const QKResponse optionBuy = orderCommand(*worker, 302, 0, 84, "", "m2409C3000", "DCE", 0);
  ASSERT_EQ(optionBuy.result, 0) << optionBuy.message;
  ASSERT_TRUE(pollFor([&] { return tradesOf("m2409C3000") == 1; }));
  paperCTP::deliverTickToTraders(dayTick("m2409C3000", "DCE", day1, 82.5, 83, 200));
  const QKResponse optionSell = orderCommand(*worker, 302, 1, 82.5, "", "m2409C3000", "DCE", 1);
  ASSERT_EQ(optionSell.result, 0) << optionSell.message;
  ASSERT_TRUE(pollFor([&] { return tradesOf("m2409C3000") == 2; }));
  const double optionCloseProfitOfDay1 = onWorkerThread(*worker, [&] {
    AccountLedger* l = worker->account()->ledger();
    std::lock_guard<std::recursive_mutex> lock(l->mutex());
    return l->m_optionCloseProfit;
  });
  EXPECT_NEAR(optionCloseProfitOfDay1, -15, 1e-9) << "bought at 84, sold at 82.5, 10 a point";
  const std::string day2 = paperCTP::nextWeekdayAfter(day1);
  const std::string day3 = paperCTP::nextWeekdayAfter(day2);
  // The first day's balance as the counter settled it; the second day moves the future's price.
  double settled1 = 0;
  onWorkerThread(*worker, [&] {
    std::lock_guard<std::mutex> lock(paperCTP::tradingDayChangeMutex());
    EXPECT_TRUE(paperCTP::SettlementRun(paperCTP::paperStore()).run(day1, day2).ok);
    std::vector<paperCTP::SqlRow> rows;
    EXPECT_TRUE(paperCTP::paperStore().Select("SELECT PreBalance FROM 'CThostFtdcTradingAccountField';", rows));
    if (!rows.empty()) settled1 = std::atof(rows.front()["PreBalance"].c_str());
    paperCTP::deliverTickToTraders(dayTick("rb2410", "SHFE", day2, 3529, 3531, 900000));
    EXPECT_TRUE(paperCTP::SettlementRun(paperCTP::paperStore()).run(day2, day3).ok);
  });
  auto notices = [&](const std::string& settled) {
    int n = 0;
    for (const auto& s : drain.copy())
      if (s.type == 4 && s.code == 900 && s.logText.find("已结算") != std::string::npos &&
          s.logText.find("交易日 " + settled + " 已结算") != std::string::npos)
        ++n;
    return n;
  };
  ASSERT_TRUE(pollFor([&] { return notices(day2) == 1; })) << "the later settlement is told";
  const std::optional<QKAccountData> counter = worker->queryThread()->queryTradingAccount();
  ASSERT_TRUE(counter.has_value());
  int told = 0;
  for (const auto& s : drain.copy())
    if (s.type == 4 && s.code == 900 && s.logText.find("已结算") != std::string::npos) {
      ++told;
      const bool first = s.logText.find("交易日 " + day1 + " 已结算, 进入交易日 " + day2) != std::string::npos;
      const bool second = s.logText.find("交易日 " + day2 + " 已结算, 进入交易日 " + day3) != std::string::npos;
      EXPECT_TRUE(first || second) << s.logText;
    }
  EXPECT_EQ(told, 2) << "one notice per settled day";
  EXPECT_EQ(notices(day1), 1);
  struct Books {
    double longLots, commission, closeProfit, optionCloseProfit, premiumIn, premiumOut, preBalance, available, dynamicEquity,
        positionProfit;
  };
  const Books books = onWorkerThread(*worker, [&] {
    AccountLedger* l = worker->account()->ledger();
    std::lock_guard<std::recursive_mutex> lock(l->mutex());
    return Books{l->openVolume("rb2410", +1), l->m_commission, l->m_closeProfit, l->m_optionCloseProfit, l->m_premiumIn,
                 l->m_premiumOut, l->m_preBalance, l->m_available, l->m_dynamicEquity, l->m_positionProfit};
  });
  EXPECT_EQ(books.longLots, 1) << "the lot bought on the first day, once";
  EXPECT_EQ(books.commission, 0);
  EXPECT_EQ(books.closeProfit, 0);
  EXPECT_EQ(books.optionCloseProfit, 0);
  EXPECT_EQ(books.premiumIn, 0);
  EXPECT_EQ(books.premiumOut, 0);
  EXPECT_NEAR(books.preBalance, counter->PreBalance, 0.005);
  // Apart from the marks (the books mark at the back end's last tick, which an earlier test of this
  // process may have left), 动态权益 and 可用 are the counter's.
  EXPECT_NEAR(books.available - books.positionProfit, counter->Available - counter->PositionProfit, 0.005);
  EXPECT_NEAR(books.dynamicEquity - books.positionProfit, counter->Balance - counter->PositionProfit, 0.005);
  char balance[32];
  std::snprintf(balance, sizeof balance, "%.2f", counter->PreBalance);
  EXPECT_TRUE(drain.any([&](const EventDrain::Seen& s) {
    return s.logText.find("进入交易日 " + day3) != std::string::npos && s.logText.find(balance) != std::string::npos;
  })) << "the notice of the last settled day tells the balance it settled at";
  char balance1[32];
  std::snprintf(balance1, sizeof balance1, "%.2f", settled1);
  EXPECT_NE(settled1, counter->PreBalance) << "the second day moved the balance";
  EXPECT_TRUE(drain.any([&](const EventDrain::Seen& s) {
    return s.logText.find("进入交易日 " + day2) != std::string::npos && s.logText.find(balance1) != std::string::npos;
  })) << "the first day's notice tells the balance the first day settled at, " << balance1;

  drain.detach();
}

// An option traded on two days, a settlement between: each trade's fee in the books is the one the
// counter charged it (its trade row), the day's 手续费 and premiums (权利金 收入/支出, their net the
// counter's CashIn) are the counter's on either day and the settled day's statement lists them, and
// the second day's start from zero.
TEST(CtpWorkerPaperEndToEnd, TraderDayAnOptionsFeesAndPremiumsAreTheCountersOnEitherSideOfTheSettlement) {
  TestDir root;
  LoggedInPaperWorker session(root, "worker-option-fees", "m2409C3000,m_o,m2409,1,3000.0000,2145801600,10.00,DCE,0.5,0.1,0.1\n");
  ASSERT_TRUE(session.up());
  CTPAccountWorker* worker = session.worker;
  EventDrain drain(worker);
  struct Day {
    double commission, premiumIn, premiumOut;
  };
  auto books = [&] {
    return onWorkerThread(*worker, [&] {
      AccountLedger* l = worker->account()->ledger();
      std::lock_guard<std::recursive_mutex> lock(l->mutex());
      return Day{l->m_commission, l->m_premiumIn, l->m_premiumOut};
    });
  };
  // The counter's figures of a trading day: fees and premiums from its trade rows of the day, the
  // net premium and the fees as its funds hold them.
  auto counterDay = [&](const std::string& day, double* fundsCommission, double* cashIn) {
    std::vector<paperCTP::SqlRow> rows;
    paperCTP::paperStore().Select("SELECT * FROM 'CThostFtdcTradeField' WHERE TradingDay=?;", {day}, rows);
    Day d{0, 0, 0};
    for (auto& r : rows) {
      d.commission += std::atof(r["Commission"].c_str());
      const double cash = std::atof(r["CashIn"].c_str());
      (cash > 0 ? d.premiumIn : d.premiumOut) += std::abs(cash);
    }
    const std::optional<QKAccountData> funds = worker->queryThread()->queryTradingAccount();
    *fundsCommission = funds ? funds->Commission : -1;
    // CashIn is not in the trader adapter's funds record: the account row, which every trade writes.
    rows.clear();
    paperCTP::paperStore().Select("SELECT CashIn FROM 'CThostFtdcTradingAccountField';", rows);
    *cashIn = rows.empty() ? -1 : std::atof(rows.front()["CashIn"].c_str());
    return d;
  };
  auto agree = [&](const std::string& day, const char* when) {
    double fundsCommission = 0, cashIn = 0;
    Day c{};
    // The fee of a trade booked before its contract's rates came is charged once they come.
    const bool met = pollFor([&] {
      c = counterDay(day, &fundsCommission, &cashIn);
      const Day b = books();
      return std::abs(b.commission - c.commission) < 0.005 && std::abs(b.premiumIn - c.premiumIn) < 0.005 &&
             std::abs(b.premiumOut - c.premiumOut) < 0.005;
    }, 20s);
    const Day b = books();
    EXPECT_TRUE(met) << when << ": 手续费 " << b.commission << "/" << c.commission << ", 权利金收入 " << b.premiumIn << "/"
                     << c.premiumIn << ", 权利金支出 " << b.premiumOut << "/" << c.premiumOut;
    EXPECT_NEAR(fundsCommission, c.commission, 0.005) << when << ": the counter's funds hold its trades' fees";
    EXPECT_NEAR(b.premiumIn - b.premiumOut, cashIn, 0.005) << when << ": 权利金(净) is the counter's CashIn";
  };
  auto tradesOf = [&](const char* contract) {
    int n = 0;
    for (const auto& s : drain.copy()) n += s.type == 3 && std::strcmp(s.trade.InstrumentID, contract) == 0;
    return n;
  };

  const std::string day1 = paperCTP::currentTradingDay();
  paperCTP::deliverTickToTraders(dayTick("m2409C3000", "DCE", day1, 83.5, 84, 100));
  for (int lot = 1; lot <= 2; ++lot) {
    const QKResponse buy = orderCommand(*worker, 302, 0, 84, "", "m2409C3000", "DCE", 0);
    ASSERT_EQ(buy.result, 0) << buy.message;
    ASSERT_TRUE(pollFor([&] { return tradesOf("m2409C3000") == lot; }));
  }
  agree(day1, "the first day");
  double unused = 0;
  EXPECT_GT(counterDay(day1, &unused, &unused).commission, 0) << "the counter charges the option a fee";
  const Day firstDay = books();

  const std::string day2 = paperCTP::nextWeekdayAfter(day1);
  ASSERT_TRUE(settleAndWaitForTheBooks(*worker, drain, day1, day2)) << "the books took the new day";
  // The first day's statement lists the fees and premiums the books held that day.
  // The answer comes on the query thread: it is handed over under a lock.
  struct Answer {
    std::mutex mutex;
    std::string text;
  };
  const auto answer = std::make_shared<Answer>();  // outlives a wait that gives up
  worker->queryThread()->querySettlementTextAsync(day1, [answer](std::string&& text, bool) {
    const std::lock_guard<std::mutex> lock(answer->mutex);
    answer->text = std::move(text);
  });
  std::string statement;
  ASSERT_TRUE(pollFor([&] {
    const std::lock_guard<std::mutex> lock(answer->mutex);
    statement = answer->text;
    return !statement.empty();
  })) << "the first day's statement";
  double listedFee = -1, received = -1, paid = -1;
  EXPECT_TRUE(findNumberAfterLabel(statement, "Commission", &listedFee));
  EXPECT_TRUE(findNumberAfterLabel(statement, "Premium received", &received));
  EXPECT_TRUE(findNumberAfterLabel(statement, "Premium paid", &paid));
  EXPECT_NEAR(listedFee, firstDay.commission, 0.005) << "the statement's 手续费";
  EXPECT_NEAR(received, firstDay.premiumIn, 0.005);
  EXPECT_NEAR(std::abs(paid), firstDay.premiumOut, 0.005);

  agree(day2, "the second day before its trades");
  EXPECT_EQ(books().commission, 0);
  // One of yesterday's lots sold to close on the second day.
  paperCTP::deliverTickToTraders(dayTick("m2409C3000", "DCE", day2, 85.5, 86, 300));
  const QKResponse sell = orderCommand(*worker, 302, 1, 85.5, "", "m2409C3000", "DCE", 1);
  ASSERT_EQ(sell.result, 0) << sell.message;
  ASSERT_TRUE(pollFor([&] { return tradesOf("m2409C3000") == 3; }));
  agree(day2, "the second day");

  drain.detach();
}

// A resting buy to open: the books hold back the margin the counter freezes for it, and give it back
// when the order is cancelled, so 可用 is the counter's while the order works and after it ends.
TEST(CtpWorkerPaperEndToEnd, TraderDayTheBooksFreezeWhatTheCounterFreezesForAWorkingOrder) {
  TestDir root;
  LoggedInPaperWorker session(root, "worker-frozen");
  ASSERT_TRUE(session.up());
  CTPAccountWorker* worker = session.worker;
  EventDrain drain(worker);

  struct Frozen {
    double margin, cash, available;
  };
  auto books = [&] {
    return onWorkerThread(*worker, [&] {
      AccountLedger* l = worker->account()->ledger();
      std::lock_guard<std::recursive_mutex> lock(l->mutex());
      return Frozen{l->m_frozenMargin, l->m_frozenCash, l->m_available};
    });
  };
  // The books and the counter agree on the frozen margin and premium and on the available funds.
  // (The counter is asked once the books have moved: asking it in a loop would hold up the books'
  // own questions on the account's query thread.)
  auto agree = [&](const char* what) {
    const std::optional<QKAccountData> counter = worker->queryThread()->queryTradingAccount();
    ASSERT_TRUE(counter.has_value());
    const Frozen f = books();
    EXPECT_NEAR(f.margin, counter->FrozenMargin, 0.005) << what;
    EXPECT_NEAR(f.cash, counter->FrozenCash, 0.005) << what;
    EXPECT_NEAR(f.available, counter->Available, 0.005) << what;
  };
  agree("before the order");
  const QKResponse resting = orderCommand(*worker, 302, 0, 3400);
  ASSERT_EQ(resting.result, 0) << resting.message;
  EXPECT_TRUE(pollFor([&] { return books().margin > 0; }, 20s)) << "the resting buy's margin is frozen in the books too";
  agree("while the buy rests");
  ASSERT_EQ(orderCommand(*worker, 301, 0, 0, referenceOf(resting).c_str()).result, 0);
  EXPECT_TRUE(pollFor([&] { return books().margin == 0; }, 20s)) << "the cancel gives it back: " << books().margin;
  agree("after the cancel");

  drain.detach();
}


}  // namespace

// The books taken over afresh while a buy to open rests (the account logged out and in, the order
// a leftover the log-in cancels; the day settled, which ends the order): with nothing ordered since,
// the books' frozen margin, premium and fees and 可用 come to the counter's, and stay there.
TEST(CtpWorkerPaperEndToEnd, TraderDayTheBooksTakenAfreshFreezeWhatTheCounterFreezes) {
  struct Case {
    const char* name;
    bool logsOutAndIn;
  };
  for (const Case c : {Case{"log-out and log-in", true}, Case{"settlement", false}}) {
    SCOPED_TRACE(c.name);
    TestDir root;
    // The counter's books outlive the log-out (as beside a second simulated account).
    LoggedInPaperWorker session(root, "worker-frozen-afresh", "", false);
    ASSERT_TRUE(session.up());
    struct Frozen {
      double margin, cash, commission, available;
    };
    auto books = [](CTPAccountWorker& worker) {
      return onWorkerThread(worker, [&] {
        AccountLedger* l = worker.account()->ledger();
        std::lock_guard<std::recursive_mutex> lock(l->mutex());
        return Frozen{l->m_frozenMargin, l->m_frozenCash, l->m_frozenCommission, l->m_available};
      });
    };
    const QKResponse resting = orderCommand(*session.worker, 302, 0, 3400);
    ASSERT_EQ(resting.result, 0) << resting.message;
    ASSERT_TRUE(pollFor([&] { return books(*session.worker).margin > 0; }, 20s));

    CTPAccountWorker* worker = session.worker;
    std::unique_ptr<EventDrain> drain;
    if (c.logsOutAndIn) {
      ASSERT_EQ(lifecycle(121).result, 0);
      ASSERT_EQ(lifecycle(120).result, 0);
      ASSERT_TRUE(pollFor([] { return getAccountRunState(kPaperAccountId) == 2; }));
      joinFinishedLoginThreadsForTest();
      worker = runningWorker();
      ASSERT_NE(worker, nullptr);
      drain = std::make_unique<EventDrain>(worker);
    } else {
      drain = std::make_unique<EventDrain>(worker);
      const std::string day = paperCTP::currentTradingDay();
      ASSERT_TRUE(settleAndWaitForTheBooks(*worker, *drain, day, paperCTP::nextWeekdayAfter(day)));
    }
    // The order ends at the counter (cancelled as a leftover, or by the settlement).
    ASSERT_TRUE(pollFor([&] {
      bool ok = false;
      const std::vector<QKOrderData> orders = worker->queryThread()->queryOrders("", &ok);
      return ok && std::none_of(orders.begin(), orders.end(), [](const QKOrderData& o) { return isWorkingOrderStatus(o.status); });
    }, 30s));
    const std::optional<QKAccountData> counter = worker->queryThread()->queryTradingAccount();
    ASSERT_TRUE(counter.has_value());
    EXPECT_TRUE(pollFor([&] { return std::fabs(books(*worker).margin - counter->FrozenMargin) < 0.005; }, 20s))
        << "the books freeze " << books(*worker).margin << ", the counter " << counter->FrozenMargin;
    const Frozen f = books(*worker);
    EXPECT_NEAR(f.cash, counter->FrozenCash, 0.005);
    EXPECT_NEAR(f.commission, counter->FrozenCommission, 0.005);
    EXPECT_NEAR(f.available, counter->Available, 0.005);
    drain->detach();
  }
}

// A buy filled at the ask while the last price stands below it: the counter marks the lot it opened
// at the last price as the books do, so 动态权益 and 可用 agree though no tick moves the price after.
TEST(CtpWorkerPaperEndToEnd, TraderDayALotBoughtAboveTheLastPriceIsMarkedAtItOnBothSides) {
  TestDir root;
  LoggedInPaperWorker session(root, "worker-fill-mark");
  ASSERT_TRUE(session.up());
  tickToBothSides("rb2410", "SHFE", 3468, 3472, 900000);  // last 3470
  CTPAccountWorker* worker = session.worker;
  EventDrain drain(worker);
  ASSERT_EQ(orderCommand(*worker, 302, 0, 3480).result, 0);
  ASSERT_TRUE(pollFor([&] { return drain.any([](const EventDrain::Seen& s) { return s.type == 3 && s.trade.Price == 3472; }); }));
  const std::optional<QKAccountData> counter = worker->queryThread()->queryTradingAccount();
  ASSERT_TRUE(counter.has_value());
  EXPECT_NEAR(counter->PositionProfit, (3470 - 3472) * 10.0, 0.005);
  auto books = [&] {
    return onWorkerThread(*worker, [&] {
      AccountLedger* l = worker->account()->ledger();
      std::lock_guard<std::recursive_mutex> lock(l->mutex());
      return std::pair{l->m_positionProfit, l->m_available};
    });
  };
  EXPECT_TRUE(pollFor([&] { return std::fabs(books().first - counter->PositionProfit) < 0.005; }, 20s))
      << "the books mark " << books().first << ", the counter " << counter->PositionProfit;
  EXPECT_NEAR(books().second, counter->Available, 0.005);
  drain.detach();
}

// A call sold to open and held: the books charge it the margin the counter charges (its position
// row's UseMargin, in CurrMargin), so 保证金 and 可用 are the counter's, and they value it at the
// counter's mark (its position row's SettlementPrice), so 动态权益(含期权) is the counter's balance less
// the call's value, after the sale and after the price moves.
TEST(CtpWorkerPaperEndToEnd, TraderDayASoldOptionsMarginAndValueAreTheCounters) {
  TestDir root;
  LoggedInPaperWorker session(root, "worker-sold-option", "m2409C3000,m_o,m2409,1,3000.0000,2145801600,10.00,DCE,0.5,0.1,0.1\n");
  ASSERT_TRUE(session.up());
  CTPAccountWorker* worker = session.worker;
  EventDrain drain(worker);

  struct Books {
    double margin, available, equityWithOptions, shortValue;
  };
  auto books = [&] {
    return onWorkerThread(*worker, [&] {
      AccountLedger* l = worker->account()->ledger();
      std::lock_guard<std::recursive_mutex> lock(l->mutex());
      return Books{l->m_margin, l->m_available, l->m_dynamicEquity + l->m_optionLongValue - l->m_optionShortValue,
                   l->m_optionShortValue};
    });
  };
  // The counter's mark of the sold call.
  auto counterShortValue = [] { return counterOptionValue("m2409C3000", '3'); };
  // Both sides of the book see one tick: the counter (its marks) and the back end's tick table (the books').
  auto tick = [&](double bid, double ask, int volume) { tickToBothSides("m2409C3000", "DCE", bid, ask, volume); };
  auto agree = [&](const char* when) {
    std::optional<QKAccountData> counter;
    Books b{};
    const double value = counterShortValue();
    // The books mark at most every 100 ms of their tick clock.
    const bool met = pollFor([&] {
      b = books();
      return std::abs(b.shortValue - value) < 0.005;
    }, 20s);
    EXPECT_TRUE(met) << when << ": 期权空头市值 books " << b.shortValue << ", counter " << value;
    counter = worker->queryThread()->queryTradingAccount();
    ASSERT_TRUE(counter.has_value());
    b = books();
    EXPECT_GT(counter->CurrMargin, 0) << when << ": the counter charges the sold call a margin";
    EXPECT_NEAR(b.margin, counter->CurrMargin, 0.005) << when << ": 保证金";
    EXPECT_NEAR(b.available, counter->Available, 0.005) << when << ": 可用资金";
    EXPECT_NEAR(b.equityWithOptions, counter->Balance - value, 0.005) << when << ": 动态权益(含期权)";
  };

  tick(83.5, 84, 100);
  const QKResponse sell = orderCommand(*worker, 302, 1, 83.5, "", "m2409C3000", "DCE", 0);
  ASSERT_EQ(sell.result, 0) << sell.message;
  ASSERT_TRUE(pollFor([&] {
    for (const auto& s : drain.copy())
      if (s.type == 3 && std::strcmp(s.trade.InstrumentID, "m2409C3000") == 0) return true;
    return false;
  }));
  agree("after the sale");
  tick(88, 89, 300);
  agree("after the price rose");

  // Carried over a settlement the call is charged on the settlement's price; one more sold the next day
  // on its own sale price.
  const std::string day1 = paperCTP::currentTradingDay();
  const std::string day2 = paperCTP::nextWeekdayAfter(day1);
  ASSERT_TRUE(settleAndWaitForTheBooks(*worker, drain, day1, day2)) << "the books took the new day";
  agree("after the settlement");
  tick(86, 87, 400);
  ASSERT_EQ(orderCommand(*worker, 302, 1, 86, "", "m2409C3000", "DCE", 0).result, 0);
  ASSERT_TRUE(pollFor([&] {
    int n = 0;
    for (const auto& s : drain.copy()) n += s.type == 3 && std::strcmp(s.trade.InstrumentID, "m2409C3000") == 0;
    return n == 2;
  }));
  agree("after a second sale on the next day");

  drain.detach();
}

// A call bought while the replay stands still: its last tick reached the counter before the back end
// took the contract, so the back end's tick table has none. The counter values the lot at its mark
// from the fill on, and the books value it at the same mark, so 期权多头市值 and 动态权益(含期权) are the
// counter's before any further tick.
TEST(CtpWorkerPaperEndToEnd, TraderDayAnOptionBoughtBeforeTheBooksSawATickIsValuedAtTheCountersMark) {
  TestDir root;
  LoggedInPaperWorker session(root, "worker-still-option", "m2409C3100,m_o,m2409,1,3100.0000,2145801600,10.00,DCE,0.5,0.1,0.1\n");
  ASSERT_TRUE(session.up());
  CTPAccountWorker* worker = session.worker;
  EventDrain drain(worker);
  const char* kCall = "m2409C3100";
  auto books = [&] {
    return onWorkerThread(*worker, [&] {
      AccountLedger* l = worker->account()->ledger();
      std::lock_guard<std::recursive_mutex> lock(l->mutex());
      return std::pair{l->m_optionLongValue, l->m_dynamicEquity + l->m_optionLongValue - l->m_optionShortValue};
    });
  };
  auto counterLongValue = [&] { return counterOptionValue(kCall, '2'); };

  ASSERT_EQ(backendTickMaps[4].find(kCall), nullptr) << "no tick of the call reached the back end's table";
  paperCTP::deliverTickToTraders(dayTick(kCall, "DCE", paperCTP::currentTradingDay(), 61, 62, 100));
  ASSERT_EQ(orderCommand(*worker, 302, 0, 62, "", kCall, "DCE", 0).result, 0);
  ASSERT_TRUE(pollFor([&] {
    for (const auto& s : drain.copy())
      if (s.type == 3 && std::strcmp(s.trade.InstrumentID, kCall) == 0) return true;
    return false;
  }));
  const double lastValue = 61.5 * 10;
  EXPECT_NEAR(counterLongValue(), lastValue, 0.005) << "the counter values the lot at its last price";
  std::pair<double, double> b{};
  EXPECT_TRUE(pollFor([&] {
    b = books();
    return std::abs(b.first - lastValue) < 0.005;
  }, 20s)) << "期权多头市值 books " << b.first;
  const std::optional<QKAccountData> counter = worker->queryThread()->queryTradingAccount();
  ASSERT_TRUE(counter.has_value());
  EXPECT_NEAR(b.second, counter->Balance + counterLongValue(), 0.005) << "动态权益(含期权)";

  drain.detach();
}
