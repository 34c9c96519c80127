// The strategy commands of a chart bound to a strategy: the record each sends from an edited copy of
// the registry's strategy (which stays as it was), the commands that send nothing, the result of a
// strategy's deletion, and the per-strategy trade records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "chart/model/contract_strategy_trade.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/model/strategy/strategy_overlay_drag.h"
#include "chart_model_fixture.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "proxy_test_support.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/chunk_assembly.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/strategy_command_record.h"
#include "transport/proxy/trigger_line_pushes.h"

namespace chart_model_test {
namespace {

using chart::model::ContractStrategyTrade;
using Answering = proxy_test::AnsweringCommandTransport;

// The deletion test spells this id out again in the broadcast text "4242|", so the two must change
// together.
constexpr int64_t kStrategy = 4242;
// A made-up handle that is never given to a real window. The tests put it into the poster's set of
// dead windows to play a chart that was closed.
constexpr uintptr_t kPaneWindow = 0x51;

// Stands in for the pane around the chart: broadcasts are recorded instead of delivered, and the
// handle is a fixed non-zero one, so that a test can declare that window dead and see what an
// answer arriving afterwards does.
class BroadcastPane : public TestPane {
 public:
  platform::ui::HWND window() const override { return reinterpret_cast<platform::ui::HWND>(kPaneWindow); }
  int32_t broadcastToLinkedPanes(uint32_t message, const std::string& text,
                                 const std::vector<int32_t>& paneTypes) override {
    broadcasts.push_back({message, text, paneTypes});
    return 1;
  }
  struct Broadcast {
    uint32_t message;
    std::string text;
    std::vector<int32_t> types;
  };
  std::vector<Broadcast> broadcasts;
};

// Commands run through a real client proxy over a fake transport. What was sent is read back from
// the transport, and what the user would hear and see ends up in sounds and notices. Answers wait
// in the poster's queue, so a test calls ui.drain() before it looks at their effects.
class StrategyChartCommands : public ChartModelTest {
 protected:
  void SetUp() override {
    ChartModelTest::SetUp();
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    // The only account in the front end's list. A strategy under another account id has no account
    // here, which the refusal test uses, and "user-1" is the user id expected in the status
    // command's record.
    auto account = std::make_unique<CTPAccount>();
    std::snprintf(account->id, sizeof account->id, "S1");
    std::snprintf(account->user_id, sizeof account->user_id, "user-1");
    tillerbay::frontendAccountList->push_back(std::move(account));
    auto transport = std::make_unique<Answering>();
    // The raw pointer is taken before the transport is moved into the proxy. It stays valid for as
    // long as the proxy lives.
    fake = transport.get();
    proxy = std::make_unique<QKClientProxy>(std::move(transport), nullptr);
    QKAccountListUpdate update{};
    update.kind = 1;
    std::snprintf(update.accountId, sizeof update.accountId, "S1");
    proxy->onAccountListUpdate(update);
    installClientProxy(proxy.get());
    // Both callbacks write into the fixture, so TearDown has to replace the services before the
    // fixture's vectors go away. The text is copied out of the notice, and true reports it as
    // posted.
    NoticeServices services;
    services.playNotifySound = [this](int32_t alert) { sounds.push_back(alert); };
    services.postToMainWindow = [this](std::unique_ptr<UiNotice>& notice) {
      notices.push_back(notice->text);
      return true;
    };
    installNoticeServices(services);
    // The setting outlives a single test, so its value is kept here for TearDown to put back.
    savedStopTicks = appSettings().nodeOption.m_strategy_init_stop_tick;

    strategy = std::make_shared<FutureStrategy>();
    strategy->id = kStrategy;
    strategy->sequence = 5;
    strategy->revision = 7;
    strategy->direction = 1;
    strategy->trail_stop_tick = 10;
    // Negative on purpose: splitting the whole position must send its size, 3, and not the signed
    // quantity.
    strategy->accumulate_quantity = -3;
    strategy->leg_count = 1;
    std::snprintf(strategy->account_id, sizeof strategy->account_id, "S1");
    std::snprintf(strategy->legs[0].contract, sizeof strategy->legs[0].contract, "rb2605");
    storeClientStrategy(kStrategy, strategy);

    model = std::make_unique<ZRContractStatistics>(&broadcastPane);
    // The last argument is the price step that the expected stop prices are built from: 8 ticks
    // from the ask of 3500 are 16 points, which gives 3484 or 3516.
    model->setShownContract(future("rb2605", 10, 2).get());
    model->strategyId = kStrategy;
    model->askQuote = 3500;
    // Setting up may already have sent commands. They are counted here so that sentCodes() can
    // leave them out.
    sentBefore = fake->codes().size();
  }
  void TearDown() override {
    // The order matters: the chart is unbound and destroyed first, then the queue is drained while
    // the notice services and the proxy are still installed, because an answer still waiting there
    // may use them. Only then are both uninstalled, before the members they point to are
    // destroyed.
    model->strategyId = 0;
    model.reset();
    ui.drain();
    installNoticeServices({});
    installClientProxy(nullptr);
    appSettings().nodeOption.m_strategy_init_stop_tick = savedStopTicks;
    purgeClientStrategiesOfAccount("S1");
    tillerbay::frontendAccountList.reset();
    ChartModelTest::TearDown();
  }
  // The codes sent since the fixture was set up.
  std::vector<uint16_t> sentCodes() {
    std::vector<uint16_t> all = fake->codes();
    return {all.begin() + static_cast<std::ptrdiff_t>(sentBefore), all.end()};
  }
  // Reads the newest command only, so a caller first makes sure that the command it means was the
  // last one sent. The bytes are copied into a record instead of being read through a cast
  // pointer, which keeps alignment out of the question.
  StrategyCommandRecord lastRecord() {
    StrategyCommandRecord r;
    const QKCommand c = fake->last();
    EXPECT_EQ(c.payloadLength, static_cast<int32_t>(sizeof r));
    std::memcpy(&r, c.payload, sizeof r);
    return r;
  }
  // The text is cut by its stored length, so it needs no terminating zero in the blob.
  static std::string blobText(const StrategyCommandRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.blob), static_cast<std::size_t>(r.blobLength));
  }

  // Holds the work meant for the UI thread until drain() runs it. Handles in its dead set count as
  // closed windows.
  proxy_test::QueuePoster ui;
  // Not owned: the proxy holds the transport.
  Answering* fake = nullptr;
  std::unique_ptr<QKClientProxy> proxy;
  std::shared_ptr<FutureStrategy> strategy;
  BroadcastPane broadcastPane;
  std::unique_ptr<ZRContractStatistics> model;
  std::vector<int32_t> sounds;
  std::vector<std::string> notices;
  std::size_t sentBefore = 0;
  int32_t savedStopTicks = 0;
};

// Table-driven: a case shapes the strategy, runs one command on the chart and names the code and
// record fields expected. The loop below also proves that the registry's strategy did not change,
// since a command may edit only its copy.
TEST_F(StrategyChartCommands, EachCommandSendsItsRecordFromAnEditedCopy) {
  struct Case {
    const char* name;
    // Runs on the copy before it is stored, so its changes are part of the strategy the command
    // finds.
    std::function<void(FutureStrategy&)> prepare;
    std::function<void(ZRContractStatistics&)> command;
    uint16_t code;  // 0: nothing is sent
    // May be left empty when the code alone is the expectation; the loop tests for that before
    // calling it.
    std::function<void(const StrategyCommandRecord&)> check;
  };
  const auto none = [](FutureStrategy&) {};
  const Case cases[] = {
      {"ticks: stop prices n ticks below the ask of a long, armed while the stop is off", none,
       [](ZRContractStatistics& m) { m.setTrailingStopTicks(8); }, 451,
       [](const StrategyCommandRecord& r) {
         EXPECT_EQ(r.intArg1, 8);
         // 3500 - 16 = 3484 for both stop prices, while value3 and value4 carry the ask itself.
         EXPECT_DOUBLE_EQ(r.value1, 3500 - 8 * 2);
         EXPECT_DOUBLE_EQ(r.value2, 3500 - 8 * 2);
         EXPECT_DOUBLE_EQ(r.value3, 3500);
         EXPECT_DOUBLE_EQ(r.value4, 3500);
         // Armed because isA0 is still off in the fixture's strategy. The next case switches it on
         // and expects 0.
         EXPECT_EQ(r.intArg4, 1);
       }},
      {"ticks: above the ask of a short, not armed once the stop is on",
       [](FutureStrategy& s) {
         // A short has its stop on the other side of the ask: 3500 + 8 * 2 = 3516.
         s.direction = -1;
         s.ruleSet.isA0 = true;
       },
       [](ZRContractStatistics& m) { m.setTrailingStopTicks(8); }, 451,
       [](const StrategyCommandRecord& r) {
         EXPECT_DOUBLE_EQ(r.value1, 3516);
         EXPECT_EQ(r.intArg4, 0);
       }},
      {"divisor 1 is sent as 2 in profit mode", none, [](ZRContractStatistics& m) { m.setTrailingProfitDivisor(1); },
       451,
       [](const StrategyCommandRecord& r) {
         EXPECT_EQ(r.intArg2, 1);
         EXPECT_EQ(r.intArg3, 2);
       }},
      {"fixed mode with no distance anywhere falls back to 50 ticks",
       [](FutureStrategy& s) { s.trail_stop_tick = 0; }, [](ZRContractStatistics& m) { m.setTrailingStopMode(0); }, 451,
       [](const StrategyCommandRecord& r) {
         // The case clears trail_stop_tick and the fixture leaves init_stop_tick unset, so the
         // last resort of 50 ticks applies and the stop lands at 3500 - 100 = 3400.
         EXPECT_EQ(r.intArg1, 50);
         EXPECT_EQ(r.intArg2, 0);
         EXPECT_DOUBLE_EQ(r.value1, 3500 - 50 * 2);
       }},
      {"fixed mode takes the strategy's fallback distance first",
       [](FutureStrategy& s) {
         // With this second distance present, 12 is sent and the 50 ticks of the case before are
         // not reached.
         s.trail_stop_tick = 0;
         s.init_stop_tick = 12;
       },
       [](ZRContractStatistics& m) { m.setTrailingStopMode(0); }, 451,
       [](const StrategyCommandRecord& r) { EXPECT_EQ(r.intArg1, 12); }},
      {"profit mode keeps the distance and the stop prices",
       [](FutureStrategy& s) {
         // The price of 3470 is the telling one: ten ticks below the ask would give 3480, which
         // equals the trailing price set here, so only value1 can show that the prices were kept
         // and not worked out again.
         s.actual_init_stop_price = 3470;
         s.actual_trail_stop_price = 3480;
       },
       [](ZRContractStatistics& m) { m.setTrailingStopMode(1); }, 451,
       [](const StrategyCommandRecord& r) {
         EXPECT_EQ(r.intArg1, 10);
         EXPECT_EQ(r.intArg2, 1);
         EXPECT_DOUBLE_EQ(r.value1, 3470);
         EXPECT_DOUBLE_EQ(r.value2, 3480);
       }},
      {"fixed mode of an armed stop with a distance re-places it at that distance", none,
       [](ZRContractStatistics& m) { m.setTrailingStopMode(0); }, 451,
       [](const StrategyCommandRecord& r) {
         // The distance is the fixture's own 10 ticks, so the stop goes to 3500 - 20 = 3480.
         EXPECT_EQ(r.intArg1, 10);
         EXPECT_DOUBLE_EQ(r.value1, 3500 - 10 * 2);
       }},
      {"the trailing stop switched on in the rules text", none, [](ZRContractStatistics& m) { m.toggleTrailingStop(); },
       452,
       [](const StrategyCommandRecord& r) {
         // The switches travel as text in the record's blob. Both are checked, so that toggling
         // one cannot silently flip the other.
         EXPECT_NE(blobText(r).find("isA0=1"), std::string::npos) << blobText(r);
         EXPECT_NE(blobText(r).find("isQ1=0"), std::string::npos);
       }},
      {"the second switch switched on, the stop left off", none,
       [](ZRContractStatistics& m) { m.toggleStrategyFlag(); }, 452,
       [](const StrategyCommandRecord& r) {
         EXPECT_NE(blobText(r).find("isA0=0"), std::string::npos) << blobText(r);
         EXPECT_NE(blobText(r).find("isQ1=1"), std::string::npos);
       }},
      {"status 1 as a strategy command of the strategy's account", none,
       [](ZRContractStatistics& m) { m.setStrategyStatus(1); }, 437,
       [](const StrategyCommandRecord& r) {
         EXPECT_EQ(r.header, 24);
         EXPECT_EQ(r.strategyId, kStrategy);
         EXPECT_STREQ(r.userId, "user-1");
         EXPECT_STREQ(r.accountId, "S1");
         EXPECT_STREQ(r.contract, "rb2605");
         // This is the fixture's revision of 7, not its sequence of 5. It holds only because the
         // loop purges and stores the strategy again before the case runs.
         EXPECT_EQ(r.expectedRevision, 7);
         EXPECT_EQ(r.checkRevision, 1);
         EXPECT_EQ(r.intArg1, 1);
       }},
      {"status 3 closes normally", none, [](ZRContractStatistics& m) { m.setStrategyStatus(3); }, 432, {}},
      {"status 2 sends nothing", none, [](ZRContractStatistics& m) { m.setStrategyStatus(2); }, 0, {}},
      {"combine", none, [](ZRContractStatistics& m) { m.comboStrategyPosition(); }, 453, {}},
      {"split 0 splits the whole position", none, [](ZRContractStatistics& m) { m.uncomboStrategyPosition(0); }, 454,
       [](const StrategyCommandRecord& r) { EXPECT_EQ(r.intArg1, 3); }},
      {"split 2", none, [](ZRContractStatistics& m) { m.uncomboStrategyPosition(2); }, 454,
       [](const StrategyCommandRecord& r) { EXPECT_EQ(r.intArg1, 2); }},
      {"split 0 of a flat strategy sends nothing", [](FutureStrategy& s) { s.accumulate_quantity = 0; },
       [](ZRContractStatistics& m) { m.uncomboStrategyPosition(0); }, 0, {}},
      {"the menu's 15 lots", none, [](ZRContractStatistics& m) { EXPECT_TRUE(m.runSplitMenuItem(4321 + 15)); }, 454,
       [](const StrategyCommandRecord& r) { EXPECT_EQ(r.intArg1, 15); }},
      {"the menu's all splits the combined lots", [](FutureStrategy& s) { s.comb_volume = 12; },
       [](ZRContractStatistics& m) { EXPECT_TRUE(m.runSplitMenuItem(4342)); }, 454,
       [](const StrategyCommandRecord& r) { EXPECT_EQ(r.intArg1, 12); }},
      {"another id is no split", none, [](ZRContractStatistics& m) { EXPECT_FALSE(m.runSplitMenuItem(4309)); }, 0, {}},
      {"clear the combination info", none, [](ZRContractStatistics& m) { m.clearStrategyComboInfo(); }, 455, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases work on a copy, so what one of them prepares does not leak into the next through the
    // fixture's strategy.
    auto live = std::make_shared<FutureStrategy>(*strategy);
    c.prepare(*live);
    // A store keeps the revision the cases before raised: each case starts from the strategy afresh.
    purgeClientStrategiesOfAccount("S1");
    storeClientStrategy(kStrategy, live);
    // Taken after prepare, so the comparisons at the end are against the state the command started
    // from and not against the fixture's defaults.
    const FutureStrategy before = *live;
    const std::size_t sent = fake->codes().size();
    c.command(*model);
    // The answer is handed over before anything is compared, so a change made by the answer would
    // show up as well.
    ui.drain();
    const std::vector<uint16_t> codes = fake->codes();
    if (c.code == 0) {
      EXPECT_EQ(codes.size(), sent);
    } else {
      // Exactly one more command, which is also what makes lastRecord() the record of this case. A
      // failure here ends the whole test, not just the case.
      ASSERT_EQ(codes.size(), sent + 1);
      EXPECT_EQ(codes.back(), c.code);
      if (c.check) c.check(lastRecord());
    }
    // Fetched from the registry again, because the stored strategy is what must be unchanged. The
    // fields compared are those the stop and switch commands edit in their copy.
    const std::shared_ptr<FutureStrategy> after = getClientFutureStrategy(kStrategy);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->trail_stop_tick, before.trail_stop_tick);
    EXPECT_EQ(after->trail_stop_type, before.trail_stop_type);
    EXPECT_EQ(after->trail_stop_divisor, before.trail_stop_divisor);
    EXPECT_EQ(after->actual_init_stop_price, before.actual_init_stop_price);
    EXPECT_TRUE(after->ruleSet == before.ruleSet);
    EXPECT_STREQ(after->setting_config, before.setting_config);
  }
  // The streamed operand is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(notices.empty()) << notices.front();
}

TEST_F(StrategyChartCommands, RefusedOrUnboundCommandsSendNothingAndSayWhy) {
  // A trade-locked strategy keeps its orders and stops as they are: every change is stopped and said.
  strategy->is_trade_locked = 1;
  // A copy is stored, so the later edits of the fixture's strategy reach the registry only with
  // the next store.
  storeClientStrategy(kStrategy, std::make_shared<FutureStrategy>(*strategy));
  const std::function<void(ZRContractStatistics&)> changes[] = {
      [](ZRContractStatistics& m) { m.toggleTrailingStop(); },
      [](ZRContractStatistics& m) { m.toggleStrategyFlag(); },
      [](ZRContractStatistics& m) { m.setTrailingStopTicks(8); },
      [](ZRContractStatistics& m) { m.setTrailingStopMode(0); },
      [](ZRContractStatistics& m) { m.setTrailingStopMode(1); },
      [](ZRContractStatistics& m) { m.setTrailingProfitDivisor(3); },
  };
  for (const auto& change : changes) change(*model);
  ui.drain();
  EXPECT_TRUE(sentCodes().empty());
  // One notice for each refused change: a silent refusal fails here just as a command sent in
  // spite of the lock does.
  ASSERT_EQ(notices.size(), std::size(changes));
  for (const std::string& n : notices) EXPECT_EQ(n, utf8ToAcpString("策略已锁定交易, 已拦下本笔"));
  // Round brackets make this as many elements as there are changes, all of value 2. Braces would
  // make a list of two numbers.
  EXPECT_EQ(sounds, std::vector<int32_t>(std::size(changes), 2));
  // One of the equal notices is kept, so the next one is expected at index 1.
  notices.resize(1);

  // An account the front end does not know: the command is not sent and the result says so.
  strategy->is_trade_locked = 0;
  // "GONE" is not in the account list built by SetUp, so no user can be found for the command.
  std::snprintf(strategy->account_id, sizeof strategy->account_id, "GONE");
  storeClientStrategy(kStrategy, std::make_shared<FutureStrategy>(*strategy));
  model->comboStrategyPosition();
  ui.drain();
  EXPECT_TRUE(sentCodes().empty());
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[1].find(utf8ToAcpString("命令未发送")), std::string::npos);

  // No bound strategy, or one the registry does not hold.
  for (int64_t id : {int64_t{0}, int64_t{999}}) {
    // Id 0 means no binding and 999 is an id that was not stored. Both must be silent: the notice
    // count stays at the two from above.
    model->strategyId = id;
    model->setTrailingStopTicks(5);
    model->setStrategyStatus(1);
    model->toggleStrategyFlag();
    model->clearStrategyComboInfo();
  }
  ui.drain();
  EXPECT_TRUE(sentCodes().empty());
  EXPECT_EQ(notices.size(), 2u);
}

// The result handler is fetched from the chart and called directly with the back end's answer,
// without a transport or the queue. Only a success for the strategy that is still bound, on a
// chart whose window is alive, may clear the binding.
TEST_F(StrategyChartCommands, DeletionResultUnbindsOnlyTheBoundStrategyOfALiveChart) {
  struct Case {
    const char* name;
    int32_t result;
    const char* text;
    // The id the handler is made for. It differs from the chart's binding in the case of another
    // strategy.
    int64_t deleted;
    bool windowClosed;
    std::vector<std::string> notices;  // UTF-8
    std::vector<int32_t> sounds;
    bool unbound;
  };
  const Case cases[] = {
      {"a refusal shows the back end's text", 1009, "策略不存在", kStrategy, false, {"策略不存在"}, {2}, false},
      {"another strategy deleted: no notice, binding kept", 0, "", 77, false, {}, {1}, false},
      {"the chart closed meanwhile", 0, "", kStrategy, true, {}, {1}, false},
      {"the bound strategy deleted", 0, "", kStrategy, false, {"删除策略5成功."}, {1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    sounds.clear();
    broadcastPane.broadcasts.clear();
    // Bound again for every case, since a successful deletion clears the binding. The renderer
    // price and index get values unlike their reset state, so that a reset can be told from no
    // change.
    model->strategyId = kStrategy;
    model->strategyRendererPrice = 3490;
    model->strategyRendererIndex = 12;
    // The second argument is the number the success notice shows: 5 gives "删除策略5成功.", not the id
    // 4242.
    ZRContractStatistics::CommandResult result = model->strategyDeletionResult(c.deleted, 5);
    // The window dies after the handler was made and before it runs, as when a chart is closed
    // while the deletion is under way. The success sound is still expected, but no notice and no
    // unbinding.
    if (c.windowClosed) ui.dead.insert(kPaneWindow);
    result(c.result, c.text, "");
    ui.dead.clear();
    std::vector<std::string> expected;
    for (const std::string& n : c.notices) expected.push_back(utf8ToAcpString(n));
    EXPECT_EQ(notices, expected);
    EXPECT_EQ(sounds, c.sounds);
    if (c.unbound) {
      EXPECT_EQ(model->strategyId, 0);
      // NaN does not equal even itself, so this needs isnan and not a comparison.
      EXPECT_TRUE(std::isnan(model->strategyRendererPrice));
      EXPECT_EQ(model->strategyRendererIndex, -1);
      // Stops the test before the entries below are indexed when nothing was broadcast.
      ASSERT_EQ(broadcastPane.broadcasts.size(), 1u);
      EXPECT_EQ(broadcastPane.broadcasts[0].message, 3123u);
      EXPECT_EQ(broadcastPane.broadcasts[0].text, "4242|");
      EXPECT_EQ(broadcastPane.broadcasts[0].types, (std::vector<int32_t>{17, 13, 20}));
      EXPECT_NE(model->shownContract(), nullptr) << "the contract stays shown";
    } else {
      EXPECT_EQ(model->strategyId, kStrategy);
      EXPECT_EQ(model->strategyRendererIndex, 12);
      EXPECT_TRUE(broadcastPane.broadcasts.empty());
    }
  }
}

// The return value of strategyTradesFor tells "no answer yet" (false) from "answered, perhaps with
// no trades" (true). The chart asks the back end again only in the first state, so an empty answer
// must not look like a missing one.
TEST_F(StrategyChartCommands, TradeRecordsAreStoredPerStrategyUntilDroppedOrReplaced) {
  std::vector<ContractStrategyTrade> out;
  EXPECT_FALSE(model->strategyTradesFor(0, out));
  EXPECT_FALSE(model->strategyTradesFor(kStrategy, out));

  // An answer of two records, the second cut short by its sender.
  RecordRows rows;
  rows.rowSize = static_cast<int32_t>(sizeof(ContractStrategyTrade));
  // Room for two full rows, all zero. Only the first is filled below, and the second must still
  // come out as a record.
  rows.data.assign(2 * sizeof(ContractStrategyTrade), 0);
  ContractStrategyTrade first{};
  first.direction = 1;
  first.trade_volume = 2;
  first.trade_price = 3501;
  std::snprintf(first.comb_offset_flag, sizeof first.comb_offset_flag, "OPEN");
  std::memcpy(rows.data.data(), &first, sizeof first);
  std::vector<ContractStrategyTrade> trades = chart::model::tradesFromRows(rows);
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_STREQ(trades[0].comb_offset_flag, "OPEN");
  EXPECT_DOUBLE_EQ(trades[0].trade_price, 3501);

  // Entered by hand in place of a real query; storing the answer has to remove it, or no later
  // query could go out for this strategy.
  model->pendingTradeQueries.insert(kStrategy);
  model->storeStrategyTrades(kStrategy, trades, 0);
  EXPECT_TRUE(model->pendingTradeQueries.empty());
  ASSERT_TRUE(model->strategyTradesFor(kStrategy, out));
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].trade_volume, 2);

  // An empty answer replaces the records and still counts as an answer.
  model->storeStrategyTrades(kStrategy, {}, 0);
  ASSERT_TRUE(model->strategyTradesFor(kStrategy, out));
  EXPECT_TRUE(out.empty());

  // Dropping id 0 must leave the records of the other strategies in place.
  model->dropStrategyTrades(0);
  EXPECT_TRUE(model->strategyTradesFor(kStrategy, out));
  model->dropStrategyTrades(kStrategy);
  EXPECT_FALSE(model->strategyTradesFor(kStrategy, out));

  // The answer of a query asked before a drop (the old books' trades, answered after the books began
  // again) is not kept: the query ends and the next one asks again; one asked after the drop is kept.
  const uint64_t beforeTheDrop = model->strategyTradesDrops[kStrategy];
  model->dropStrategyTrades(kStrategy);
  model->pendingTradeQueries.insert(kStrategy);
  model->storeStrategyTrades(kStrategy, trades, 0, beforeTheDrop);
  EXPECT_FALSE(model->strategyTradesFor(kStrategy, out)) << "an answer from before the drop";
  EXPECT_TRUE(model->pendingTradeQueries.empty());
  model->storeStrategyTrades(kStrategy, {}, 0, beforeTheDrop + 1);
  ASSERT_TRUE(model->strategyTradesFor(kStrategy, out));
  EXPECT_TRUE(out.empty());
}

// A query is held back while one for the same strategy is outstanding and also once its records
// are held, even if they are empty. A refusal therefore must not make the chart ask again and
// again.
TEST_F(StrategyChartCommands, TradeQueryGoesOutOnceAndAClosedChartDropsItsAnswer) {
  // The back end refuses the query: the refusal counts as an empty answer.
  fake->responder = [](const QKCommand& c) {
    return c.code == 416 ? Answering::response(1009, "refused") : Answering::response(0);
  };
  // Counts only code 416 and reads the sent codes anew at each call, so it can be used after every
  // step.
  const auto queries = [&] {
    std::size_t n = 0;
    for (uint16_t code : sentCodes()) n += code == 416 ? 1 : 0;
    return n;
  };
  EXPECT_TRUE(model->requestStrategyTrades(*strategy));
  // Still before the drain, so the first answer waits in the queue and the query counts as
  // pending.
  EXPECT_FALSE(model->requestStrategyTrades(*strategy)) << "a query is outstanding";
  ui.drain();
  // Starts with one record, so that finding it empty afterwards proves the call replaced the
  // contents.
  std::vector<ContractStrategyTrade> out{ContractStrategyTrade{}};
  ASSERT_TRUE(model->strategyTradesFor(kStrategy, out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(model->pendingTradeQueries.empty());
  EXPECT_FALSE(model->requestStrategyTrades(*strategy)) << "the records are held";
  EXPECT_EQ(queries(), 1u);

  // The chart closes before the answer is handed over.
  FutureStrategy other = *strategy;
  // A second id is needed, because the records now held for the first strategy would stop its
  // query.
  other.id = 77;
  EXPECT_TRUE(model->requestStrategyTrades(other));
  // Dead only while the queue is drained: the query has gone out and is counted below, but its
  // answer finds the window closed and must store nothing.
  ui.dead.insert(kPaneWindow);
  ui.drain();
  ui.dead.clear();
  EXPECT_FALSE(model->strategyTradesFor(77, out));
  EXPECT_EQ(queries(), 2u);

  FutureStrategy none = *strategy;
  none.id = 0;
  EXPECT_FALSE(model->requestStrategyTrades(none));
}

// The release of a drag of the bound strategy's overlay sends its command once the strategy map is
// released; the answer is shown, and a refused stop change is undone.
class StrategyOverlayRelease : public StrategyChartCommands {
 protected:
  // The strategy running long at a stop of 3450 with the part hit; a drag step of the price delta.
  void press(int32_t part) {
    // Changes the fixture's strategy and stores it, so a test sets its own fields, such as the
    // lock or the anchor, before calling this. The hit part is written after the store, into the
    // annex that belongs to the stored strategy.
    strategy->status = 1;
    strategy->legs[0].mintick = 2;
    strategy->hhv_price = 3500;
    strategy->trail_stop_tick = 25;
    strategy->actual_init_stop_price = 3440;
    strategy->actual_trail_stop_price = 3450;
    storeClientStrategy(kStrategy, strategy);
    withClientStrategy(kStrategy, [&](FutureStrategy&, ClientStrategyAnnex& a) { a.overlay.hitCode = part; });
  }
  // Plays one mouse step with the left button held. The price delta is given directly, because the
  // plot has no axes to turn pixels into prices.
  void dragBy(double price) {
    withClientStrategy(kStrategy, [&](FutureStrategy& s, ClientStrategyAnnex& a) {
      chart::model::StrategyOverlayDragStep step;
      step.buttons = 0x1;
      step.pixelDelta = {0, 5};
      step.priceDelta = price;
      chart::model::dragStrategyOverlay(s, a, plot, step);
    });
  }
  // A card drag step: the plot has no axes, so the anchor keeps its place while the card moves.
  void dragCard() {
    withClientStrategy(kStrategy, [&](FutureStrategy& s, ClientStrategyAnnex& a) {
      // Set here as well, so a card drag can follow a trigger line release, which left the hit
      // code at 3.
      a.overlay.hitCode = 1;
      chart::model::StrategyOverlayDragStep step;
      step.buttons = 0x1;
      step.pixelDelta = {5, 5};
      chart::model::dragStrategyOverlay(s, a, plot, step);
      s.x = 1719796000;  // where the pointer put it
      s.y = 3333;
    });
  }
  // Called outside withClientStrategy, since the map refuses to be entered twice on the way. The
  // assertion ends only this helper when it fails; the test goes on.
  void release() { ASSERT_TRUE(chart::model::releaseStrategyOverlayById(kStrategy, model.get())); }
  // Registers a trigger line and marks it as the part hit. The id is the same at every call, so a
  // later call puts its line in the place of the earlier one. The action decides how the release
  // sends it: 3 as an add followed by a delete, 1 as an update.
  std::shared_ptr<TriggerOrder> restingLine(int32_t action) {
    auto l = std::make_shared<TriggerOrder>();
    l->id = 9001;
    l->strategy_id = kStrategy;
    l->trigged_action = action;
    // Off the price grid on purpose: with a tick of 2 the neighbouring prices are 3460 and 3462.
    l->y1 = l->y2 = 3461.3;
    std::snprintf(l->account_id, sizeof l->account_id, "S1");
    upsertClientTriggerLine(l);
    withClientStrategy(kStrategy, [](FutureStrategy&, ClientStrategyAnnex& a) {
      a.overlay.hitCode = 3;
      // Index 0, as this is the strategy's only line.
      a.overlay.hitTriggerLine = 0;
    });
    return l;
  }
  void TearDown() override {
    // The base class purges strategies but not trigger lines, so a line left here would show up in
    // the next test.
    purgeClientTriggerLinesOfAccount("S1");
    StrategyChartCommands::TearDown();
  }
  chart::engine::ZRXYPlot plot{"price", nullptr, nullptr, nullptr, nullptr};
};

TEST_F(StrategyOverlayRelease, AStopDragSendsTheNewStopAndARefusalRestoresTheValuesOfItsStart) {
  press(4);
  // Moves the trailing stop from 3450 to 3430, the price expected in the record below.
  dragBy(-20);
  ClientStrategyAnnex annex;
  ASSERT_TRUE(clientStrategyAnnex(kStrategy, &annex));
  EXPECT_EQ(annex.trailStopEditing, 1) << "snapshot pushes keep the edited stop meanwhile";
  fake->responder = [](const QKCommand& c) {
    return Answering::response(c.code == 451 ? -1 : 0, c.code == 451 ? "refused" : "");
  };
  release();
  // The command is sent within the release, before the queue is drained. Only its answer waits.
  EXPECT_EQ(sentCodes(), (std::vector<uint16_t>{451}));
  EXPECT_DOUBLE_EQ(lastRecord().value2, 3430);
  ASSERT_TRUE(clientStrategyAnnex(kStrategy, &annex));
  EXPECT_EQ(annex.trailStopEditing, 0);
  EXPECT_DOUBLE_EQ(getClientFutureStrategy(kStrategy)->actual_trail_stop_price, 3430) << "until the answer";
  // Delivers the refusal. All three stop fields must return to what press() stored: 25 ticks, 3440
  // and 3450.
  ui.drain();
  const std::shared_ptr<FutureStrategy> after = getClientFutureStrategy(kStrategy);
  EXPECT_EQ(after->trail_stop_tick, 25);
  EXPECT_DOUBLE_EQ(after->actual_init_stop_price, 3440);
  EXPECT_DOUBLE_EQ(after->actual_trail_stop_price, 3450);
  ASSERT_FALSE(notices.empty());
  EXPECT_NE(notices.back().find(utf8ToAcpString("refused")), std::string::npos);
}

TEST_F(StrategyOverlayRelease, ALockedStrategyRefusesItsStopAndLinesButNotItsCard) {
  // Set before press(), which stores the strategy and so carries the lock into the registry.
  strategy->is_trade_locked = 1;
  press(4);
  dragBy(-20);
  release();
  restingLine(3);
  release();
  EXPECT_TRUE(sentCodes().empty());
  // One notice for the stop and one for the line. The card's move below is no change of orders, so
  // it is sent under the lock as well.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], utf8ToAcpString("策略已锁定交易, 已拦下本笔"));
  EXPECT_DOUBLE_EQ(getClientFutureStrategy(kStrategy)->actual_trail_stop_price, 3450);
  dragCard();
  release();
  EXPECT_EQ(sentCodes(), (std::vector<uint16_t>{430}));
}

TEST_F(StrategyOverlayRelease, ARefusedAnchorMoveIsShownAndTheCardGoesBack) {
  strategy->x = 1719795600;
  strategy->y = 3500;
  press(1);
  // press() alone made no drag step, so the release has nothing to report to the back end.
  release();
  EXPECT_TRUE(sentCodes().empty()) << "a click without a move sends nothing";
  dragCard();
  fake->responder = [](const QKCommand& c) { return Answering::response(c.code == 430 ? -1 : 0, "stale"); };
  release();
  EXPECT_EQ(sentCodes(), (std::vector<uint16_t>{430}));
  // There is no drain before this: the notice and the restored anchor are expected as soon as the
  // release returns, unlike the answer to a stop command, which waits in the queue.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(getClientFutureStrategy(kStrategy)->x, 1719795600);
  EXPECT_DOUBLE_EQ(getClientFutureStrategy(kStrategy)->y, 3500);
  // Without a responder the fake accepts the command, so the anchor of 3333 stays.
  fake->responder = nullptr;
  dragCard();
  release();
  EXPECT_EQ(notices.size(), 1u) << "a taken anchor shows nothing";
  EXPECT_DOUBLE_EQ(getClientFutureStrategy(kStrategy)->y, 3333);
}

TEST_F(StrategyOverlayRelease, ARestingLineIsAddedOnTheTickBeforeTheOldOneIsDeleted) {
  press(1);
  restingLine(3);
  release();
  // The order is the point: were the old line deleted first, a refused add would leave the
  // strategy with no line at all.
  EXPECT_EQ(sentCodes(), (std::vector<uint16_t>{510, 513}));
  fake->responder = [](const QKCommand& c) { return Answering::response(c.code == 510 ? -1 : 0, "no"); };
  release();
  EXPECT_EQ(sentCodes(), (std::vector<uint16_t>{510, 513, 510})) << "a refused add keeps the old line";
  fake->responder = nullptr;
  restingLine(1);  // a trigger order is updated in place
  release();
  EXPECT_EQ(sentCodes().back(), 512);
}

// The release builds its command from the line on the UI thread while the stream's pushes rewrite
// the registered line on the proxy's thread: from a copy taken under the registry's lock.
TEST_F(StrategyOverlayRelease, SharedDataALineThePushesRewriteIsSentFromACopy) {
  press(1);
  restingLine(1);
  {
    // The pushes rewrite the line for as long as this object lives. The inner block ends them
    // before the results are read.
    proxy_test::TriggerLinePushes pushes(*proxy, {9001});
    pushes.whileReading([&] { release(); }, 50);
  }
  const std::vector<uint16_t> codes = sentCodes();
  // Needed because the count below would also match when nothing was sent, as zero equals zero.
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 512), static_cast<std::ptrdiff_t>(codes.size()));
  EXPECT_EQ(lastRecord().triggerLineId, 9001);
}

}  // namespace
}  // namespace chart_model_test
