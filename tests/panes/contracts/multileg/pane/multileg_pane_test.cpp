// The multi-leg property pane offscreen on a proxy with scripted answers: binding with its caption,
// strategy snapshot and tick subscriptions, the ticks, a strategy announced in the link group or
// changed at the back end, the simulation sliders, the kept state and the once-a-second restore of a
// binding whose strategy went away.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/frontend_tasks.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/strategy_contract.h"
#include "contract_select_fixture.h"
#include "core/code_page.h"
#include "panes/contracts/multileg/historical_volatility.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/os/debug_output.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/multi_leg_contracts.h"
#include "transport/proxy/strategy_command_record.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/popups/strategy_comb_list_wnd.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_refs.h"

namespace contract_select_test {
namespace {

using panes::contracts::multileg_pane::CDockingMultiLegPropertyWnd;
using panes::contracts::multileg_pane::kUnset;
namespace ml = panes::contracts::multileg_pane;

// Source literals here are UTF-8, while captions, long names and diagnostic lines are compared in
// the process's narrow code page. Expected texts go through this conversion first; a raw literal
// with Chinese characters would not match. The byte counts in the rename test rely on two bytes a
// character, which holds in GBK.
std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

// Collects what reaches the debugger output while it lives.
class Lines : public platform::os::DebugSink {
 public:
  // The sink goes live inside this initializer. `previous_` is declared after `mutex` and `lines`,
  // so both are already constructed if a line arrives at once; moving it above them would break
  // that. The destructor puts the earlier sink back before the members die, so nested instances
  // have to end in reverse order.
  Lines() : previous_(platform::os::installDebugSink(this)) {}
  ~Lines() override { platform::os::installDebugSink(previous_); }
  void write(std::string_view text) noexcept override {
    const std::lock_guard<std::mutex> lock(mutex);
    lines.emplace_back(text);
  }
  // Counts lines that contain `part`, not occurrences within a line. It takes the same lock as
  // write(), since lines may arrive from another thread while a case is counting.
  int count(const std::string& part) {
    const std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  std::mutex mutex;
  std::vector<std::string> lines;

 private:
  platform::os::DebugSink* previous_;
};

// The helpers share fixture state: `closes` feeds the day-bar loader of makePane, `strategy_` and
// `contract_` keep what boundPane bound so that a case can store variants of it, and `workspaces_`
// lists what TearDown has to take apart. A pane's services are replaced right after it is made and
// before the first binding, because binding starts the volatility job that uses them.
class MultiLegPaneTest : public ContractSelectTest {
 protected:
  void SetUp() override {
    ContractSelectTest::SetUp();
    ml::registerMultiLegPropertyPaneType();
    // The volatility cache outlives a single case. Without clearing it, a pane could take the
    // figure computed from another case's closes for the same underlying instead of asking its own
    // loader.
    multileg::clearHistoricalVolatilityCache();
  }
  void TearDown() override {
    for (QKWorkspace* ws : workspaces_) {
      // The key is copied out because it is still needed after the workspace has been removed, to
      // delete the directory its state was saved in.
      const std::string key = ws->key;
      QKWorkspaceList::instance().removeWorkspace(ws);
      std::filesystem::remove_all(std::filesystem::path(appRootDir()) / "data" / "window" / key);
    }
    // The client strategy map is shared by the whole process, so strategies stored for both test
    // accounts are purged here; otherwise a later case could find an id it never stored.
    for (const char* a : {"A1", "A2"}) purgeClientStrategiesOfAccount(a);
    ContractSelectTest::TearDown();
  }

  // A pane in a workspace of its own whose manager fills a top window at `where` (one on the
  // right-hand monitor is drawn at 1.5), docked in a frame with its caption when `docked`. Its clock
  // stands at `now`; the underlying's day closes are `volatilityCloses`.
  CDockingMultiLegPropertyWnd* inWorkspaceAt(RECT where, int id, bool docked, std::int64_t now) {
    const std::string key = "multileg-" + std::to_string(id);
    std::filesystem::remove_all(std::filesystem::path(appRootDir()) / "data" / "window" / key);  // no state of an earlier run
    // The number grows with the count of workspaces made so far, so a case that opens several gets
    // a different one for each. The workspace is recorded for TearDown straight away, before a
    // later step can return early.
    QKWorkspace* ws = QKWorkspaceList::instance().createWorkspace(key, u"T", topAt(where),
                                                                  4720 + static_cast<int>(workspaces_.size()));
    if (ws == nullptr) return nullptr;
    workspaces_.push_back(ws);
    MoveWindow(ws->manager.hwnd(), 0, 0, where.right - where.left, where.bottom - where.top, false);
    ws->setVisible(true);
    auto* p = static_cast<CDockingMultiLegPropertyWnd*>(createPaneByType(ml::kMultiLegPaneType, u"组合", id, ws->manager.hwnd()));
    if (p == nullptr) return nullptr;
    made_.push_back(p->hwnd());
    // The scripted fetch reports that nothing was found, so prices come from the ticks a case
    // pushes. It is set before the cache below is built from these services; keep that order, so
    // that the new cache does not start out with the real download.
    p->snapshotServices.fetch = [](const std::vector<std::string>&, std::vector<tillerbay::MarketSnapshotRecord>&) {
      return false;
    };
    p->dailyCloseLoader = [](const std::string&) -> std::optional<std::vector<double>> { return volatilityCloses(); };
    p->replaceSnapshotCache(std::make_unique<panes::contracts::SnapshotTickCache>(p->snapshotServices));
    p->clock = [now] { return now; };
    // A docked pane is placed by the manager, which gives it a frame with a caption. Otherwise the
    // pane is sized by hand to fill the top window, so that its client coordinates start at the
    // corner of `where`.
    if (docked) {
      ws->manager.dockPane(p, nullptr, 1.0f);
    } else {
      MoveWindow(p->hwnd(), 0, 0, where.right - where.left, where.bottom - where.top, false);
      ShowWindow(p->hwnd(), SW_SHOW);
    }
    return p;
  }
  static std::vector<double> volatilityCloses() {
    std::vector<double> closes;
    // The closes repeat 3600, 3630, 3630 ten times. They are fixed and do move, so the volatility
    // is the same on each run and differs from that of a flat series.
    for (int i = 0; i < 30; ++i) closes.push_back(i % 3 == 0 ? 3600.0 : 3630.0);
    return closes;
  }
  // Until the volatility job's answer is in (the recalculation it posts runs before any picture is taken).
  void awaitVolatility(CDockingMultiLegPropertyWnd* p) {
    const double expected = multileg::historicalVolatility(volatilityCloses());
    // Exact comparison of the doubles is right here, as both sides come from the same function
    // over the same closes. Both conditions are needed: the job may have ended while its posted
    // answer has not run yet. A failed ASSERT leaves this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(PumpUntil([&] { return !qk_frontend_tasks::hasUnfinishedJob(p) && p->historicalVolatility == expected; }, 30000))
        << p->historicalVolatility << " " << expected;
  }
  std::vector<QKWorkspace*> workspaces_;

  CDockingMultiLegPropertyWnd* makePane(int id = 2101) {
    auto* p = static_cast<CDockingMultiLegPropertyWnd*>(
        createPaneByType(ml::kMultiLegPaneType, u"组合", id, ws_->manager.hwnd()));
    if (p == nullptr) return nullptr;
    made_.push_back(p->hwnd());
    // No download leaves the test: snapshots are not found, day bars come from `closes`.
    p->snapshotServices.fetch = [](const std::vector<std::string>&, std::vector<tillerbay::MarketSnapshotRecord>&) {
      return false;
    };
    // The loader reads `closes` when it is called, not when the pane is made, so a case can fill
    // the vector before binding and replace it between two bindings. An empty vector stands for a
    // failed load and yields no closes at all.
    p->dailyCloseLoader = [this](const std::string&) -> std::optional<std::vector<double>> {
      if (closes.empty()) return std::nullopt;
      return closes;
    };
    p->replaceSnapshotCache(std::make_unique<panes::contracts::SnapshotTickCache>(p->snapshotServices));
    MoveWindow(p->hwnd(), 0, 0, 700, 420, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    return p;
  }

  // A strategy of account A1 on a bought 3500 call and a sold 3600 call of IF2406, stored in the map.
  std::shared_ptr<FutureStrategy> storeStrategy(int64_t id, int legs = 2, const char* account = "A1") {
    auto s = std::make_shared<FutureStrategy>();
    s->id = id;
    s->sequence = 7;
    std::snprintf(s->user_id, sizeof s->user_id, "u-%s", account);
    std::snprintf(s->account_id, sizeof s->account_id, "%s", account);
    std::snprintf(s->underlying, sizeof s->underlying, "IF2406");
    std::snprintf(s->strategy_name, sizeof s->strategy_name, "spread");
    s->is_multi_leg = 1;
    const char* codes[] = {"IO2406-C-3500", "IO2406-C-3600", "IO2406-C-3700"};
    for (int i = 0; i < legs; ++i) {
      FutureStrategyLeg& l = s->legs[i];
      std::snprintf(l.contract, sizeof l.contract, "%s", codes[i]);
      l.direction = i == 0 ? 1 : -1;
      l.num = 1;
      l.multiplier = 300;
      l.mintick = 0.2;
      l.average_cost_price = 100.0 + i;
    }
    s->leg_count = legs;
    storeClientStrategy(id, s);
    return getClientFutureStrategy(id);
  }
  // The unique_ptr takes over the combination that strategyContract returns. It can be null, which
  // is why callers check it before they bind.
  std::unique_ptr<tillerbay::ZRContract> contractOf(const std::shared_ptr<FutureStrategy>& s) {
    return std::unique_ptr<tillerbay::ZRContract>(tillerbay::strategyContract(s.get()));
  }
  // A pane bound to strategy `id` of the logged-in account A1 (`strategy_`) and its combination (`contract_`).
  CDockingMultiLegPropertyWnd* boundPane(int64_t id) {
    // The login comes first, so that the account is already known when the strategy is bound. The
    // strategy and its combination stay in fixture members, because later steps of a case build on
    // them. A null result means that the pane or the combination could not be made, and callers
    // assert on it.
    logIn("A1", 0);
    CDockingMultiLegPropertyWnd* p = makePane();
    strategy_ = storeStrategy(id);
    contract_ = contractOf(strategy_);
    if (p == nullptr || !contract_) return nullptr;
    p->bindCombination(nullptr, contract_.get(), strategy_);
    return p;
  }
  // Counts over everything sent since the case began, so totals add up across bindings. Cases that
  // look at one step only note the length of the list first and examine what follows it.
  int sent(uint16_t code) {
    const std::vector<uint16_t> codes = command_->codes();
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
  }
  // Fields not set here are zero. The three prices differ in the calls below, so an assertion can
  // tell which side of the quote a value was taken from.
  static QKTick tickOf(const char* code, double last, double bid, double ask) {
    QKTick t{};
    std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", code);
    t.lastPrice = last;
    t.bidPrice1 = bid;
    t.askPrice1 = ask;
    t.exchangeType = 0;
    return t;
  }
  // Until the binding's volatility job has ended and its answer has run on the UI thread.
  void awaitBindingJob(CDockingMultiLegPropertyWnd* p) {
    ASSERT_TRUE(PumpUntil([&] { return !qk_frontend_tasks::hasUnfinishedJob(p); }, 30000));
    bool answered = false;  // posted after the job's answer, so run after it
    postUiFunction([&answered] { answered = true; });
    ASSERT_TRUE(PumpUntil([&] { return answered; }, 30000));
  }
  // IF2406 and both calls of a bound pane ticked; once valued from them, the curve is fixed at 2024-06-10
  // 18:00 China time with the underlying at 3600 and the calls at 119.8 and 60.2. Without the second
  // call's tick that leg has no price at all. The binding's volatility job ends first: its answer sets
  // the price point again from the last prices, and must not land after the fixed one.
  void tickAndFixPrices(CDockingMultiLegPropertyWnd* p, bool secondCall = true) {
    ASSERT_NO_FATAL_FAILURE(awaitBindingJob(p));
    // The bought 3500 call closes at its bid of 119.8 and the sold 3600 call at its ask of 60.2,
    // and the fixed price point below uses these same figures. Waiting for the last ticked leg's
    // price makes sure that the ticks are handled before the point is fixed; one handled later
    // could overwrite it.
    std::vector<QKTick> ticks = {tickOf("IF2406", 3600.0, 3599.8, 3600.2), tickOf("IO2406-C-3500", 120.0, 119.8, 120.2)};
    if (secondCall) ticks.push_back(tickOf("IO2406-C-3600", 60.0, 59.8, 60.2));
    for (QKTick& t : ticks) proxy_->ticks().onTickPush(t);
    ASSERT_TRUE(PumpUntil([&] { return p->legPrices[secondCall ? 1 : 0] != 0; }, 30000)) << p->recalculations();
    // The setter is called with the hover mutex held, as at its other calls in these tests.
    // 1717999200 is 06:00 UTC on 2024-06-10, so 14:00 in China, and equals kFixedNow. With no
    // second tick its leg is passed as 0, which stands for no price.
    const std::lock_guard<std::recursive_mutex> lock(p->hoverMutex());
    p->_set_fly_price(1717999200, 3600.0, 119.8, secondCall ? 60.2 : 0.0, 0, 0);
  }
  std::vector<double> closes;  // the underlying's day closes, oldest first
  std::shared_ptr<FutureStrategy> strategy_;
  std::unique_ptr<tillerbay::ZRContract> contract_;

  // The title is held in UTF-16; converted to UTF-8 it can be compared directly with the literals
  // in this source.
  static std::string title(const CDockingMultiLegPropertyWnd* p) {
    std::string out;
    platform::os::utf16ToUtf8(p->title(), out);
    return out;
  }
};

TEST_F(MultiLegPaneTest, RebindingKeepsOneStrategySnapshotAndAnotherStrategyUnsubscribesTheOldFirst) {
  logIn("A1", 0);
  CDockingMultiLegPropertyWnd* p = makePane();
  ASSERT_NE(p, nullptr);
  auto s1 = storeStrategy(11);
  auto s2 = storeStrategy(12);
  auto c = contractOf(s1);
  ASSERT_NE(c, nullptr);
  // The combination of the first strategy serves all three bindings, so what changes between them
  // is the strategy alone. Binding the same one again must not send a second 470, nor a 471 in
  // between.
  p->bindCombination(nullptr, c.get(), s1);
  p->bindCombination(nullptr, c.get(), s1);
  EXPECT_EQ(sent(470), 1) << "the same strategy twice keeps its one subscription";
  EXPECT_EQ(sent(471), 0);
  const std::size_t before = command_->codes().size();
  p->bindCombination(nullptr, c.get(), s2);
  const std::vector<uint16_t> codes = command_->codes();
  // Looks only at the commands after the switch; the whole list would find the 470 of the first
  // binding and get the order wrong.
  const std::vector<uint16_t> after(codes.begin() + static_cast<std::ptrdiff_t>(before), codes.end());
  const auto unsub = std::find(after.begin(), after.end(), 471), sub = std::find(after.begin(), after.end(), 470);
  ASSERT_NE(unsub, after.end());
  ASSERT_NE(sub, after.end());
  EXPECT_LT(unsub - after.begin(), sub - after.begin()) << "471 for the old id goes before 470 for the new";
  EXPECT_EQ(p->subscribedStrategyId(), 12);
  EXPECT_EQ(p->strategyLegCount(), 2);
  EXPECT_NE(p->contract(), c.get()) << "the pane holds its own copy";
  ASSERT_NE(p->boundContractOriginal(), nullptr);
  EXPECT_EQ(p->legAverageCosts[1], 101.0) << "the strategy legs' average costs";
  EXPECT_FALSE(p->legSlotVacant[1]);
  EXPECT_TRUE(p->legSlotVacant[2]);
  EXPECT_GT(proxy_->ticks().subscriberCount(), 0u);

  // Three nulls unbind the pane. By now 471 has gone out twice, once for strategy 11 at the switch
  // and once for 12 here. A leg count of -1 tells a pane without a strategy from one whose
  // strategy has no legs.
  p->bindCombination(nullptr, nullptr, nullptr);
  EXPECT_EQ(p->contract(), nullptr);
  EXPECT_EQ(p->subscribedStrategyId(), 0);
  EXPECT_EQ(sent(471), 2);
  EXPECT_EQ(proxy_->ticks().subscriberCount(), 0u) << "unbinding leaves no tick subscription";
  EXPECT_EQ(title(p), "组合");
  EXPECT_EQ(p->strategyLegCount(), -1);
}

TEST_F(MultiLegPaneTest, TheCaptionNamesTheAccountOnlyWhenSeveralAreLoggedIn) {
  EXPECT_EQ(ml::multiLegCaption("", nullptr), gbk("组合"));
  FutureStrategy s{};
  s.sequence = 7;
  EXPECT_EQ(ml::multiLegCaption("", &s), gbk("组合-策略7"));
  EXPECT_EQ(ml::multiLegCaption(gbk("主账户"), &s), gbk("组合-主账户-策略7"));

  struct Case {
    const char* second;  // another logged-in account, or null
    const char* name;    // display name of A1
    const char* caption;
  };
  // One account needs no name in the caption. With two, the display name of the strategy's account
  // is used, and an empty one falls back to the account id, here A1.
  const Case cases[] = {{nullptr, "", "组合-策略7"}, {"A2", "主账户", "组合-主账户-策略7"}, {"A2", "", "组合-A1-策略7"}};
  for (const Case& k : cases) {
    // The account list is global, so each round starts with a new one; a login left from the round
    // before would make a single account look like several.
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    logIn("A1", 0, gbk(k.name).c_str());
    if (k.second != nullptr) logIn(k.second, 0);
    CDockingMultiLegPropertyWnd* p = makePane();
    ASSERT_NE(p, nullptr);
    auto strategy = storeStrategy(21);
    auto c = contractOf(strategy);
    ASSERT_NE(c, nullptr);
    p->bindCombination(nullptr, c.get(), strategy);
    EXPECT_EQ(title(p), k.caption) << (k.second ? k.second : "one account");
    DestroyWindow(p->hwnd());
    if (k.second != nullptr) {
      QKAccountListUpdate u{};
      std::snprintf(u.accountId, sizeof u.accountId, "%s", k.second);
      u.kind = 0;
      proxy_->onAccountListUpdate(u);
    }
  }
}

TEST_F(MultiLegPaneTest, TicksSetTheUnderlyingAndTheClosingSidePriceOfEachLeg) {
  CDockingMultiLegPropertyWnd* p = boundPane(31);
  ASSERT_NE(p, nullptr);
  // The binding's volatility answer sets the price point from the last prices: it comes first.
  ASSERT_NO_FATAL_FAILURE(awaitBindingJob(p));
  EXPECT_TRUE(p->subscribedExtraCodes().empty()) << "the legs' underlying is the combination's own";
  EXPECT_EQ(p->snapshotRequestCodes().count("IF2406"), 1u);
  EXPECT_EQ(p->snapshotRequestCodes().count("IO2406-C-3600"), 1u);
  QKTick u = tickOf("IF2406", 3600.0, 3599.8, 3600.2), a = tickOf("IO2406-C-3500", 120.0, 119.8, 120.2),
         b = tickOf("IO2406-C-3600", 60.0, 59.8, 60.2);
  proxy_->ticks().onTickPush(u);
  proxy_->ticks().onTickPush(a);
  proxy_->ticks().onTickPush(b);
  // Ticks are pushed here and handled later on the message loop, so the case waits for both the
  // underlying and the last leg before it reads prices. Leg 0 needs no wait of its own, as its
  // tick was pushed ahead of leg 1's.
  ASSERT_TRUE(PumpUntil([&] { return p->legPrices[1] != 0 && p->underlyingPrice != 0; }, 30000));
  EXPECT_EQ(p->underlyingPrice, 3600.0);
  EXPECT_EQ(p->payoffModel().underlyingPrice, 3600.0) << "not simulated: the model takes the live price";
  EXPECT_EQ(p->legPrices[0], 119.8) << "a bought leg closes at the bid";
  EXPECT_EQ(p->legPrices[1], 60.2) << "a sold leg closes at the ask";
  // Kind 2 returns the ask, 120.2. An unknown kind or an empty code gives NaN rather than 0, so
  // that a missing price cannot pass for a real one.
  EXPECT_EQ(p->lookupPrice("IO2406-C-3500", 2), 120.2);
  EXPECT_TRUE(std::isnan(p->lookupPrice("IO2406-C-3500", 3)));
  EXPECT_TRUE(std::isnan(p->lookupPrice("", 0)));
}

TEST_F(MultiLegPaneTest, TheNanDiagnosticOfTheTickHandlerIsWrittenAtMostOncePerSecond) {
  logIn("A1", 0);
  CDockingMultiLegPropertyWnd* p = makePane();
  ASSERT_NE(p, nullptr);
  auto s = storeStrategy(41);
  auto c = contractOf(s);
  ASSERT_NE(c, nullptr);
  // Legs whose contracts have no multiplier and ticks without prices make the combination's price 0 / 0.
  for (const char* code : {"IO2406-C-3500", "IO2406-C-3600"}) tillerbay::frontendContractTable(0)->find(code)->multiplier = 0;
  p->bindCombination(nullptr, c.get(), s);
  Lines lines;
  // The diagnostic is written at most once a wall-clock second in the whole program (an earlier case may
  // have written one this second): the ticks come again until the line is written.
  ASSERT_TRUE(PumpUntil([&] {
    for (const char* code : {"IO2406-C-3500", "IO2406-C-3600"}) {
      QKTick t = tickOf(code, 0, 0, 0);
      proxy_->ticks().onTickPush(t);
    }
    return lines.count(gbk("[nan-diag] 写点后")) > 0;
  }, 30000));
  // These calls go straight to the handler, without the message loop, so the fifty take very
  // little time. The upper bound is 2 and not 1 because the clock can step to the next second
  // between the line already seen and the end of the loop.
  for (int i = 0; i < 50; ++i) p->onTick(QKTick{});
  const int seen = lines.count(gbk("[nan-diag] 写点后"));
  EXPECT_GE(seen, 1);
  EXPECT_LE(seen, 2) << "fifty ticks within a second or two log once per wall-clock second";
}

TEST_F(MultiLegPaneTest, AStrategyAnnouncedInTheGroupBindsAndAnUnknownOneBindsNothing) {
  logIn("A1", 0);
  CDockingMultiLegPropertyWnd* p = makePane();
  ASSERT_NE(p, nullptr);
  storeStrategy(51);
  // The text carries the strategy id before the bar, and WPARAM 1 means selected, 0 deselected.
  // The test makes a new strdup copy for each message and does not free it itself, so a string
  // literal or a reused buffer is no substitute.
  SendMessage(p->hwnd(), ml::kLinkedStrategyMessage, 1, reinterpret_cast<LPARAM>(strdup("999|x")));
  EXPECT_EQ(p->contract(), nullptr) << "999 is not in the strategy map";
  SendMessage(p->hwnd(), ml::kLinkedStrategyMessage, 1, reinterpret_cast<LPARAM>(strdup("51|x")));
  ASSERT_NE(p->contract(), nullptr);
  ASSERT_NE(p->strategy(), nullptr);
  EXPECT_EQ(p->strategy()->id, 51);
  SendMessage(p->hwnd(), ml::kLinkedStrategyMessage, 0, reinterpret_cast<LPARAM>(strdup("51|x")));
  EXPECT_NE(p->contract(), nullptr) << "a deselection keeps the combination";
  EXPECT_EQ(p->strategy(), nullptr) << "but drops the strategy";
  EXPECT_EQ(p->subscribedStrategyId(), 0);
}

TEST_F(MultiLegPaneTest, AChangedStrategyKeepsTheSimulationUnlessItsLegCountChanged) {
  CDockingMultiLegPropertyWnd* p = boundPane(61);
  ASSERT_NE(p, nullptr);
  const auto& s = strategy_;
  p->simConfigIncrements[0] = 2;
  const uint64_t generation = p->bindingGeneration();
  // The notice text is the bare id, without the bar used by the link message. As there, each one
  // gets its own strdup copy.
  auto notice = [&](const char* text) { SendMessage(p->hwnd(), ml::kStrategyChangedMessage, 0, reinterpret_cast<LPARAM>(strdup(text))); };

  // The change is made on a copy that is stored as a new record. Editing the shared object in
  // place would also alter what the pane already holds, and the check that notice 62 is ignored
  // would prove nothing.
  FutureStrategy changed = *s;
  std::snprintf(changed.strategy_name, sizeof changed.strategy_name, "renamed");
  storeClientStrategy(61, std::make_shared<FutureStrategy>(changed));
  notice("62");
  EXPECT_STREQ(p->strategy()->strategy_name, "spread") << "another strategy's notice is ignored";
  notice("61");
  EXPECT_STREQ(p->strategy()->strategy_name, "renamed");
  EXPECT_EQ(p->bindingGeneration(), generation) << "same legs: the record is replaced, no rebind";
  EXPECT_EQ(p->simConfigIncrements[0], 2);

  // The same id now has three legs, so the record cannot just be swapped: leg slots, subscriptions
  // and simulated lots belong to the old shape. The generation rises and the simulated increment
  // of 2 is dropped.
  storeStrategy(61, 3);
  notice("61");
  EXPECT_GT(p->bindingGeneration(), generation) << "a third leg rebinds the pane";
  EXPECT_EQ(p->strategyLegCount(), 3);
  ASSERT_NE(p->contract(), nullptr);
  EXPECT_EQ(p->contract()->legList.size(), 3u) << "the combination is the strategy's, its new leg included";
  EXPECT_EQ(p->simConfigIncrements[0], 0);
}

TEST_F(MultiLegPaneTest, ThePriceSliderAtItsEndsSimulatesHalfAndOneAndAHalfTimesTheUnderlying) {
  CDockingMultiLegPropertyWnd* p = boundPane(71);
  ASSERT_NE(p, nullptr);
  p->underlyingPrice = 3600.0;
  struct Case {
    double value, simulated;
  } const cases[] = {{-0.5, 1800.0}, {0.5, 5400.0}, {0.0, 3600.0}};
  for (const Case& k : cases) {
    // The slider's value is an offset as a fraction of the live price: 3600 * (1 - 0.5) = 1800 and
    // 3600 * (1 + 0.5) = 5400. Setting the value and sending the message stands in for a drag,
    // with the window handle in WPARAM telling the pane which slider moved.
    p->priceSlider().value = k.value;
    SendMessage(p->hwnd(), ml::kSliderMovedMessage, reinterpret_cast<WPARAM>(p->priceSlider().hwnd()), 0);
    EXPECT_DOUBLE_EQ(p->simulatedUnderlyingPrice, k.simulated) << k.value;
  }
  // Unlike the price slider, this one holds the volatility itself, so 0.35 is taken over without
  // any base.
  p->volSlider().value = 0.35;
  SendMessage(p->hwnd(), ml::kSliderMovedMessage, reinterpret_cast<WPARAM>(p->volSlider().hwnd()), 0);
  EXPECT_DOUBLE_EQ(p->simulatedVolatility, 0.35);
  EXPECT_EQ(p->simulatedDate, 0) << "the date slider was not moved";

  // The release posts the recalculation, which values the curves under the simulated volatility.
  const uint64_t before = p->recalculations();
  // Moving only stores the simulated value; the curves follow on release. The model then takes
  // 0.35 as one volatility for the legs and 3600 as the price, because the last price position
  // tried was 0.
  SendMessage(p->hwnd(), ml::kSliderReleasedMessage, reinterpret_cast<WPARAM>(p->volSlider().hwnd()), 0);
  ASSERT_TRUE(PumpUntil([&] { return p->recalculations() > before; }, 30000));
  EXPECT_TRUE(p->payoffModel().useCommonIV);
  EXPECT_DOUBLE_EQ(p->payoffModel().combinationIV, 0.35);
  EXPECT_DOUBLE_EQ(p->payoffModel().underlyingPrice, 3600.0);
}

TEST_F(MultiLegPaneTest, NanLegPricesFromAChartAreRefusedAndLoggedAtMostOncePerSecond) {
  CDockingMultiLegPropertyWnd* p = boundPane(81);
  ASSERT_NE(p, nullptr);
  Lines lines;
  {
    const std::lock_guard<std::recursive_mutex> lock(p->hoverMutex());
    // One NaN leg price refuses the whole call: the valid time and the valid 120 of the first leg
    // are not stored either. Two log lines are allowed because the twenty calls may straddle a
    // second.
    for (int i = 0; i < 20; ++i) p->_set_fly_price(1718000000, 3600.0, 120.0, NAN, 0, 0);
  }
  const int refused = lines.count(gbk("_set_fly_price 拦截"));
  EXPECT_GE(refused, 1);
  EXPECT_LE(refused, 2);
  EXPECT_EQ(p->priceTime, 0) << "nothing was stored";
  EXPECT_EQ(p->legPrices[0], 0.0);

  const uint64_t before = p->recalculations();
  {
    const std::lock_guard<std::recursive_mutex> lock(p->hoverMutex());
    // A valid call stores the raw time and recalculates once before it returns, hence the exact
    // count. 1718000000 is 13 minutes and 20 seconds past the hour, so the valuation time drops
    // back 800 seconds to 1717999200.
    p->_set_fly_price(1718000000, 3600.0, 120.0, 60.0, 0, 0);
  }
  EXPECT_EQ(p->priceTime, 1718000000);
  EXPECT_EQ(p->legPrices[1], 60.0);
  EXPECT_EQ(p->recalculations(), before + 1);
  EXPECT_EQ(p->payoffModel().valuationTime, 1717999200) << "valued at the whole hour in China time";
}

TEST_F(MultiLegPaneTest, KeptStateOutsideItsRangesIsIgnoredAndTheRestRoundTrips) {
  CDockingMultiLegPropertyWnd* p = makePane();
  ASSERT_NE(p, nullptr);
  Json::Value state(Json::objectValue);
  Json::Value& c = state["combination"];
  c["greekDisplayMode"] = "cash";
  c["greekCashMode"] = "pnl";
  c["greekCashUnit"] = "yuan";
  // Each entry is judged on its own: a width past the limit, a string where a boolean belongs and
  // axis modes outside the known range leave their defaults in place, while the valid entries
  // beside them are taken.
  c["greekAddedWidth"] = 40000;
  c["greekAddedHeight"] = 36.5;
  c["usePosition"] = true;
  c["greeksExpanded"] = "yes";
  c["xAxis"] = 5;
  c["yAxis"] = -1;
  p->loadState(state);
  EXPECT_EQ(p->greekDisplay.greekDisplayMode, 1);
  EXPECT_EQ(p->greekDisplay.greekCashMode, 1);
  EXPECT_EQ(p->greekDisplay.greekCashUnit, 1);
  EXPECT_EQ(p->greekAddedWidth, 0.0) << "40000 is past 32768";
  EXPECT_EQ(p->greekAddedHeight, 36.5);
  EXPECT_TRUE(p->usePosition);
  EXPECT_FALSE(p->greeksExpanded) << "not a boolean: kept";
  EXPECT_EQ(p->payoffModel().xAxis, 0) << "5 is no x mode: kept";
  EXPECT_EQ(p->payoffModel().yAxis, 0);

  Json::Value saved(Json::objectValue);
  p->saveState(saved);
  EXPECT_EQ(saved["combination"]["greekDisplayMode"].asString(), "cash");
  EXPECT_EQ(saved["combination"]["greekCashMode"].asString(), "pnl");
  EXPECT_EQ(saved["combination"]["greekCashUnit"].asString(), "yuan");
  EXPECT_TRUE(saved["combination"]["usePosition"].asBool());
  EXPECT_EQ(saved["combination"]["greekAddedHeight"].asDouble(), 36.5);
  // Loading an object without entries is not a no-op: the display modes and the added size go back
  // to their defaults instead of keeping what the first load set.
  p->loadState(Json::Value(Json::objectValue));
  EXPECT_EQ(p->greekDisplay.greekDisplayMode, 0) << "the modes start from their defaults";
  EXPECT_EQ(p->greekAddedHeight, 0.0);
}

TEST_F(MultiLegPaneTest, ABindingWhoseStrategyWentAwayIsRememberedAndRestoredWhenItComesBack) {
  CDockingMultiLegPropertyWnd* p = boundPane(91);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->rememberedBinding().empty());

  // Purging the map takes the strategy from under the bound pane. The pane gets no message about
  // it here; its own timer finds out, so the case waits for the combination to go. The id is kept
  // twice, in memory for the retry and in the saved state.
  purgeClientStrategiesOfAccount("A1");
  ASSERT_TRUE(PumpUntil([&] { return p->contract() == nullptr; }, 30000)) << "the timer gives the binding up";
  ASSERT_FALSE(p->rememberedBinding().empty());
  EXPECT_EQ(p->rememberedBinding()["strategyId"].asInt64(), 91);
  EXPECT_EQ(p->readStateSection("binding")["strategyId"].asInt64(), 91) << "kept in the pane's state";

  storeStrategy(91);
  ASSERT_TRUE(PumpUntil([&] { return p->contract() != nullptr; }, 30000)) << "rebound within a second or so";
  ASSERT_NE(p->strategy(), nullptr);
  EXPECT_EQ(p->strategy()->id, 91);
  EXPECT_TRUE(p->rememberedBinding().empty());
  // The remembered binding is emptied once it has been restored, but the saved state still names
  // the strategy, as it is the current binding again.
  EXPECT_EQ(p->readStateSection("binding")["strategyId"].asInt64(), 91);
}

TEST_F(MultiLegPaneTest, ALinkBroadcastBindsThePaneAndAStrategyOfAnotherAccountValuesNoPositions) {
  logIn("A1", 0);
  CDockingMultiLegPropertyWnd* p = makePane();
  ASSERT_NE(p, nullptr);
  auto mine = storeStrategy(101);
  auto c = contractOf(mine);
  ASSERT_NE(c, nullptr);
  // The position is put on a copy which replaces the stored record, and the link then carries the
  // record read back from the map. The link's contract is a plain pointer to `c`, which therefore
  // has to live through the call.
  FutureStrategy withPosition = *mine;
  withPosition.legs[0].accumulate_quantity = 3;
  storeClientStrategy(101, std::make_shared<FutureStrategy>(withPosition));
  ui::docking::PaneLinkBinding link;
  link.contract = c.get();
  link.strategy = getClientFutureStrategy(101);
  p->onPaneLink(ui::docking::kLinkMultiLegs, link);
  ASSERT_NE(p->contract(), nullptr);
  p->refreshValuationInputs();
  ASSERT_EQ(p->greekCache().lastInputs.size(), 2u);
  EXPECT_EQ(p->greekCache().lastInputs[0].netPosition, 3.0) << "the strategy's own account: its position counts";

  // A2 is not the account the pane is logged in with, so its 5 lots must not be counted. NaN
  // rather than 0 marks the position as unknown, which is not the same as holding nothing.
  auto other = storeStrategy(102, 2, "A2");
  FutureStrategy foreign = *other;
  foreign.legs[0].accumulate_quantity = 5;
  storeClientStrategy(102, std::make_shared<FutureStrategy>(foreign));
  p->bindCombination(nullptr, c.get(), getClientFutureStrategy(102));
  p->refreshValuationInputs();
  ASSERT_EQ(p->greekCache().lastInputs.size(), 2u);
  EXPECT_TRUE(std::isnan(p->greekCache().lastInputs[0].netPosition)) << "another account contributes no position";
}

TEST_F(MultiLegPaneTest, TheUnderlyingsVolatilityArrivesFromAJobAndMovesTheVolatilitySlider) {
  logIn("A1", 0);
  // Closes alternate between 100 and 102 and are in place before the binding starts the job. The
  // pane's starting value of 0.1 must differ from the result, otherwise the case could not tell
  // whether an answer had arrived.
  for (int i = 0; i < 30; ++i) closes.push_back(i % 2 == 0 ? 100.0 : 102.0);
  const double expected = multileg::historicalVolatility(closes);
  CDockingMultiLegPropertyWnd* p = makePane();
  ASSERT_NE(p, nullptr);
  auto s = storeStrategy(111);
  auto c = contractOf(s);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(p->historicalVolatility, 0.1) << "until the job answers";
  const uint64_t before = p->recalculations();
  p->bindCombination(nullptr, c.get(), s);
  ASSERT_TRUE(PumpUntil([&] { return p->recalculations() > before && p->payoffModel().combinationIV == expected; }, 30000));
  EXPECT_DOUBLE_EQ(p->historicalVolatility, expected);
  EXPECT_DOUBLE_EQ(p->payoffModel().combinationIV, expected) << "not simulated: the curves take it";
  EXPECT_FALSE(p->payoffModel().useCommonIV);
  EXPECT_TRUE(PumpUntil([&] { return p->volSlider().value == expected; }, 30000))
      << "the slider moves to the volatility the curves took: " << p->volSlider().value;

  // An answer for a binding that was replaced meanwhile is dropped.
  closes.assign(30, 100.0);
  // The cache has to be emptied, or the rebinding could be served from it and no job would run.
  // The pane is then unbound at once, so the job answers for a binding that is gone. Thirty equal
  // closes have no moves, unlike the alternating ones, so an answer applied too late would show in
  // the volatility.
  multileg::clearHistoricalVolatilityCache();
  p->bindCombination(nullptr, c.get(), s);
  p->bindCombination(nullptr, nullptr, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !qk_frontend_tasks::hasUnfinishedJob(p); }, 30000));
  PumpFor(5);  // the job's posted answer is handled
  EXPECT_DOUBLE_EQ(p->historicalVolatility, expected);
}

// Packs a point the way mouse messages carry it, x in the low word and y in the high word. Masking
// x keeps the sign bits of a negative value from spilling into y.
LPARAM at(int x, int y) { return static_cast<LPARAM>((y & 0xFFFF) << 16 | (x & 0xFFFF)); }
// Aiming at the middle keeps clicks off the borders, which belong to no cell. For an empty
// rectangle it would be just a corner point, so several cases first assert that the target has a
// width.
LPARAM centre(const RECT& r) { return at((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
// Painting also lays out the pane: the rectangles that the cases click are recorded while it
// draws. Paint after each resize or toggle and before reading them, otherwise a click goes to
// where the control used to be. UpdateWindow paints at once instead of waiting for the message
// loop.
void paintNow(CDockingMultiLegPropertyWnd* p) {
  InvalidateRect(p->hwnd(), nullptr, false);
  UpdateWindow(p->hwnd());
}
// The width of a GBK text in the pane's font.
int textWidth(CDockingMultiLegPropertyWnd* p, const std::string& text) {
  HDC dc = GetDC(p->hwnd());
  const int w = static_cast<int>(
      chart::engine::getCachedTextExtent(dc, text.c_str(), chart::engine::getUIScaleFontSet()->fonts[chart::engine::Normal]).cx);
  ReleaseDC(p->hwnd(), dc);
  return w;
}

TEST_F(MultiLegPaneTest, PointerHoverFindsTheCellAndAMoveAtTheTopEdgeOnlyMovesThePointer) {
  CDockingMultiLegPropertyWnd* p = boundPane(141);
  ASSERT_NE(p, nullptr);
  MoveWindow(p->hwnd(), 0, 0, 900, 420, false);
  paintNow(p);
  const RECT units = multileg::legColumnRect(p->widths, p->legRowRects[1], 5);
  SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, centre(units));
  EXPECT_EQ(p->hoverLegRow(), 1);
  EXPECT_EQ(p->hoverColumn(), 5);
  // The combination's row has columns like a leg row but is no leg, so the column is found and the
  // leg is -1.
  const RECT total = multileg::legColumnRect(p->widths, p->totalRowRect, 2);
  SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, centre(total));
  EXPECT_EQ(p->hoverLegRow(), -1) << "the combination row";
  EXPECT_EQ(p->hoverColumn(), 2);
  // At y 0 the pointer position is stored but the hit test is skipped, so column 2 from the step
  // before remains. Leaving the window resets the position to -1.
  SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, at(30, 0));
  EXPECT_EQ(p->mouseX, 30.0f);
  EXPECT_EQ(p->hoverColumn(), 2) << "y 0: the hover stays";
  SendMessage(p->hwnd(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(p->mouseX, -1.0f);
}

TEST_F(MultiLegPaneTest, ClicksSwitchTheBasisTheGreekPanelTheSimulationAndTheFollowedPane) {
  CDockingMultiLegPropertyWnd* p = boundPane(151);
  ASSERT_NE(p, nullptr);
  MoveWindow(p->hwnd(), 0, 0, 1200, 420, false);
  paintNow(p);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->positionHeaderRect));
  EXPECT_TRUE(p->usePosition);
  EXPECT_TRUE(p->readStateSection("state")["combination"]["usePosition"].asBool()) << "saved at once";
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->legCountHeaderRect));
  EXPECT_FALSE(p->usePosition);

  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->greeksToggleRect));
  EXPECT_TRUE(p->greeksExpanded);
  paintNow(p);
  ASSERT_GT(p->greekSelectorRects[2].right, p->greekSelectorRects[2].left);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->greekSelectorRects[2]));
  // Selector 2 picks the cash unit, which has no meaning while unit Greeks are shown, so the pick
  // is dropped. After selector 0 has switched to cash, the same pick is accepted and saved.
  p->pickGreekSelector(2, 1);
  EXPECT_EQ(p->greekDisplay.greekCashUnit, 0) << "the unit selector ignores picks while unit Greeks show";
  p->pickGreekSelector(0, 1);
  p->pickGreekSelector(2, 1);
  EXPECT_EQ(p->greekDisplay.greekDisplayMode, 1);
  EXPECT_EQ(p->greekDisplay.greekCashUnit, 1);
  EXPECT_EQ(p->readStateSection("state")["combination"]["greekCashUnit"].asString(), "yuan");

  // Both are set before the panel is shown, to tell the two directions of the toggle apart.
  // Showing clears the price and volatility and keeps the date, hiding clears the date too. An
  // unset date is 0, an unset price or volatility is kUnset.
  p->simulatedDate = 1718000000;
  p->simulatedUnderlyingPrice = 3700;
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->simulationToggleRect));
  EXPECT_TRUE(p->simulationVisible);
  EXPECT_EQ(p->simulatedUnderlyingPrice, kUnset) << "shown: the price and volatility start unset";
  EXPECT_EQ(p->simulatedDate, 1718000000) << "but the date stays";
  RECT slider{};
  GetWindowRect(p->priceSlider().hwnd(), &slider);
  EXPECT_GE(slider.right - slider.left, 60);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->simulationToggleRect));
  EXPECT_FALSE(p->simulationVisible);
  EXPECT_EQ(p->simulatedDate, 0) << "hidden: the whole simulation is reset";

  paintNow(p);
  EXPECT_EQ(multileg::hoverPriceFollower(), nullptr);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->followToggleRect));
  // The follower is registered under its interface type. The cast matters, because the address of
  // a base class inside the pane need not be the address of the pane itself. Unsubscribing has to
  // clear the registration, or it would point at a closed pane.
  EXPECT_EQ(multileg::hoverPriceFollower(), static_cast<multileg::HoverPriceFollower*>(p));
  p->unsubscribe();
  EXPECT_EQ(multileg::hoverPriceFollower(), nullptr) << "closing gives the registration up";
}

TEST_F(MultiLegPaneTest, AResizeKeepsTheSimulatedPriceAndVolatilityAndOnlyTheResetClearsThem) {
  CDockingMultiLegPropertyWnd* p = boundPane(161);
  ASSERT_NE(p, nullptr);
  MoveWindow(p->hwnd(), 0, 0, 1200, 420, false);
  paintNow(p);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->simulationToggleRect));
  ASSERT_TRUE(p->simulationVisible);
  p->underlyingPrice = 3600.0;
  // A position of 0.25 on 3600 gives 3600 * 1.25 = 4500, the figure the resizes below must leave
  // alone. The live price is set by hand, as no tick was pushed.
  p->priceSlider().value = 0.25;
  SendMessage(p->hwnd(), ml::kSliderMovedMessage, reinterpret_cast<WPARAM>(p->priceSlider().hwnd()), 0);
  p->volSlider().value = 0.35;
  SendMessage(p->hwnd(), ml::kSliderMovedMessage, reinterpret_cast<WPARAM>(p->volSlider().hwnd()), 0);
  ASSERT_DOUBLE_EQ(p->simulatedUnderlyingPrice, 4500.0);
  ASSERT_DOUBLE_EQ(p->simulatedVolatility, 0.35);

  RECT before{};
  GetWindowRect(p->priceSlider().hwnd(), &before);
  // The first size is narrower and taller than the pane was and the second wider and lower, so the
  // sliders are moved and resized in both directions. Moving them from code must not be taken for
  // a drag by the user.
  for (const RECT size : {RECT{0, 0, 900, 480}, RECT{0, 0, 1300, 400}}) {
    MoveWindow(p->hwnd(), size.left, size.top, size.right, size.bottom, true);
    EXPECT_DOUBLE_EQ(p->simulatedUnderlyingPrice, 4500.0) << size.right;
    EXPECT_DOUBLE_EQ(p->simulatedVolatility, 0.35) << size.right;
  }
  RECT after{};
  GetWindowRect(p->priceSlider().hwnd(), &after);
  EXPECT_NE(after.right, before.right) << "the sliders followed the new size";

  paintNow(p);
  ASSERT_GT(p->simulationResetRect.right, p->simulationResetRect.left);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->simulationResetRect));
  EXPECT_EQ(p->simulatedUnderlyingPrice, kUnset);
  EXPECT_EQ(p->simulatedVolatility, kUnset);
}

TEST_F(MultiLegPaneTest, AnAxisModeIsKeptAndTheWheelZoomsTheCurve) {
  CDockingMultiLegPropertyWnd* p = boundPane(161);
  ASSERT_NE(p, nullptr);
  MoveWindow(p->hwnd(), 0, 0, 900, 420, false);
  p->underlyingPrice = 3600;
  {
    const std::lock_guard<std::recursive_mutex> lock(p->hoverMutex());
    p->_set_fly_price(1717999200, 3600.0, 119.8, 60.2, 0, 0);
  }
  paintNow(p);
  const uint64_t before = p->recalculations();
  // The first argument selects the axis, 1 for x and 2 for y, and the second the mode. The call
  // recalculates once before it returns and saves the mode at once, so both can be checked without
  // waiting.
  p->setAxisMode(2, 2);
  EXPECT_EQ(p->payoffModel().yAxis, 2);
  EXPECT_EQ(p->recalculations(), before + 1);
  EXPECT_EQ(p->readStateSection("state")["combination"]["yAxis"].asInt(), 2);
  const double zoom = p->payoffModel().zoom;
  SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, centre(p->chartRect));
  // Wheel messages carry screen coordinates, unlike mouse moves, so the chart's middle is
  // converted first. The high word of WPARAM holds the distance, and 120 is one notch away from
  // the user.
  POINT screen{(p->chartRect.left + p->chartRect.right) / 2, (p->chartRect.top + p->chartRect.bottom) / 2};
  ClientToScreen(p->hwnd(), &screen);
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, at(screen.x, screen.y));
  EXPECT_NE(p->payoffModel().zoom, zoom) << "the wheel over the chart zooms";
}

// The strategy command record a command carries.
StrategyCommandRecord recordOf(const QKCommand& c) {
  StrategyCommandRecord r{};
  std::memcpy(&r, c.payload, std::min<std::size_t>(sizeof r, static_cast<std::size_t>(c.payloadLength)));
  return r;
}

class MultiLegPaneLegEditTest : public MultiLegPaneTest {
 protected:
  // Answers 616/617/619 with the legs of `contract_` as the back end would store them, the lots of
  // leg intArg1 set to intArg2 for 617; 602 with the id "7001"; everything else with 0.
  void answerLikeTheBackEnd() {
    // The legs in the answer come from the fixture's `contract_`, not from the pane's working
    // copy. A lots edit is therefore seen in the pane after the answer only because 617 puts
    // intArg2 into the leg named by intArg1. The loop stops at four legs even if the list is
    // longer. The leg commands return the id inside the payload structure, while 602 returns it as
    // text.
    command_->responder = [this](const QKCommand& c) {
      if (c.code == 617 || c.code == 616 || c.code == 619) {
        const StrategyCommandRecord r = recordOf(c);
        MultilegAnswer a{};
        a.id = 7001;
        a.multiLeg = 1;
        a.legCount = static_cast<int32_t>(contract_->legList.size());
        for (int i = 0; i < a.legCount && i < 4; ++i) {
          const tillerbay::ZRContractLeg& l = *contract_->legList[i];
          MultilegAnswerLeg& out = a.legs[i];
          out.sequence = i;
          out.contractType = l.contractType;
          out.direction = l.direction;
          out.num = c.code == 617 && i == r.intArg1 ? r.intArg2 : l.num;
          out.priceMode = l.priceMode;
          out.multiplier = l.multiplier;
          out.minTick = l.minTick;
          std::snprintf(out.contract, sizeof out.contract, "%s", l.contract);
        }
        return proxy_test::AnsweringCommandTransport::response(0, "", &a, static_cast<int32_t>(sizeof a));
      }
      if (c.code == 602) return proxy_test::AnsweringCommandTransport::response(0, "7001");
      return proxy_test::AnsweringCommandTransport::response(0);
    };
  }
  // The start is clamped to the length of the list, so an index past the end yields an empty
  // result instead of an invalid iterator.
  std::vector<uint16_t> codesSince(std::size_t from) {
    const std::vector<uint16_t> all = command_->codes();
    return std::vector<uint16_t>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
  }
};

TEST_F(MultiLegPaneLegEditTest, AFlippedDirectionIsSentWithTheStrategyAndStoredWithTheCombination) {
  CDockingMultiLegPropertyWnd* p = boundPane(171);
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(tickAndFixPrices(p));
  ASSERT_EQ(p->legPrices[1], 60.2) << "the sold leg closes at its ask";
  answerLikeTheBackEnd();
  // Everything sent by binding and ticking lies before this index, so the first code after it is
  // the first the toggle caused.
  const std::size_t from = command_->codes().size();
  p->toggleLegDirection(1);
  EXPECT_EQ(p->contract()->legList[1]->direction, 1) << "the sold leg is bought now";
  // The working copy changes at once, but the confirmed copy, the pending flag and the closing
  // price follow only when the store has been answered. The leg's quote is 59.8 to 60.2: sold it
  // closed at 60.2, bought it closes at 59.8.
  ASSERT_TRUE(PumpUntil([&] { return p->storesApplied() == 1; }, 30000));
  const std::vector<uint16_t> sent = codesSince(from);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0], 611) << "the strategy's leg first";
  EXPECT_NE(std::find(sent.begin(), sent.end(), 602), sent.end()) << "then the combination is stored";
  EXPECT_FALSE(p->legEditPending[1]);
  EXPECT_EQ(p->boundContractOriginal()->legList[1]->direction, 1) << "the confirmed copy follows";
  EXPECT_EQ(p->legPrices[1], 59.8) << "bought now, the leg closes at its bid";
  const std::vector<uint16_t> after = codesSince(from);
  EXPECT_NE(std::find(after.begin(), after.end(), 412), after.end()) << "the stored edit asks for the strategy again";
}

TEST_F(MultiLegPaneLegEditTest, OfTwoQuickLotsEditsOnlyTheSecondAnswerRebuildsTheLegs) {
  CDockingMultiLegPropertyWnd* p = boundPane(181);
  ASSERT_NE(p, nullptr);
  answerLikeTheBackEnd();
  const std::size_t from = command_->codes().size();
  // The leg has one lot, so asking for 3 leaves a pending change of 2. The pick of 5 comes before
  // any message is pumped, so the first answer cannot have been handled yet.
  p->pickLegLots(0, 3);
  EXPECT_TRUE(p->legEditPending[0]);
  EXPECT_EQ(p->simConfigIncrements[0], 2) << "pending until the back end answers";
  p->pickLegLots(0, 5);
  EXPECT_EQ(codesSince(from), std::vector<uint16_t>{617}) << "the second waits for the first's answer";
  ASSERT_TRUE(PumpUntil([&] { return p->legResultsApplied() >= 1; }, 30000));
  // The extra pumping gives a wrongly applied first answer time to show up in the counter. Two 617
  // commands go out in total, one answer counts as superseded, and the leg ends at 5 with nothing
  // pending.
  PumpFor(5);
  EXPECT_EQ(p->legResultsApplied(), 1u) << "the first answer is not applied";
  EXPECT_EQ(p->lotsAnswersSuperseded(), 1u);
  EXPECT_EQ(p->contract()->legList[0]->num, 5);
  EXPECT_EQ(p->simConfigIncrements[0], 0);
  EXPECT_FALSE(p->legEditPending[0]);
  const std::vector<uint16_t> sent = codesSince(from);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 617), 2);
  EXPECT_EQ(p->contract()->GUID, std::string("7001"));

  // The same value again still asks the back end.
  p->pickLegLots(0, 5);
  ASSERT_TRUE(PumpUntil([&] { return p->legResultsApplied() == 2; }, 30000));
  const std::vector<uint16_t> again = codesSince(from);
  EXPECT_EQ(std::count(again.begin(), again.end(), 617), 3);
}

TEST_F(MultiLegPaneLegEditTest, OneLegIsEditedAtATimeAndLotsKeepTheirFloor) {
  CDockingMultiLegPropertyWnd* p = boundPane(191);
  ASSERT_NE(p, nullptr);
  answerLikeTheBackEnd();
  // Replaces the responder set just above, so from here on commands are answered with error 5. The
  // refused lots change on leg 1 stays pending, and that is what blocks leg 0.
  command_->responder = [](const QKCommand&) { return proxy_test::AnsweringCommandTransport::response(5, "busy"); };
  p->pickLegLots(1, 2);
  ASSERT_TRUE(PumpUntil([&] { return hasNotice("busy"); }, 30000)) << "the refusal is told";
  ASSERT_TRUE(p->legEditPending[1]) << "refused by the back end: the change stays pending";
  const std::size_t from = command_->codes().size();
  p->toggleLegDirection(0);
  p->applyLegPriceMode(0, 1);  // the menu itself is refused; a direct pick still sets the mode
  EXPECT_EQ(p->contract()->legList[0]->direction, 1) << "leg 0 stays while leg 1 is pending";
  // Toggling the direction would have sent a 611 of its own. A sum of exactly one for 611 and 602
  // therefore shows that the toggle sent nothing and the price basis went out.
  const std::vector<uint16_t> sent = codesSince(from);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 611) + std::count(sent.begin(), sent.end(), 602), 1)
      << "only the price basis went out";
  p->simConfigIncrements[1] = 0;
  p->legEditPending[1] = false;

  // Floors: a leg the strategy holds a position in keeps one lot when the combination has others.
  FutureStrategy held = *getClientFutureStrategy(191);
  held.legs[0].accumulate_quantity = 2;
  storeClientStrategy(191, std::make_shared<FutureStrategy>(held));
  struct Case {
    int leg, lots;
    bool accepted;
  } const cases[] = {{0, 0, false}, {1, 0, true}};
  // With two legs, the held leg 0 has a floor of one lot, so 0 is refused before anything is sent.
  // Leg 1 holds no position and may go to 0.
  for (const Case& k : cases) {
    // The responder still refuses, so an accepted edit stays pending; without this reset one case
    // could block the edit of the next.
    for (int i = 0; i < ml::kLegSlots; ++i) p->legEditPending[i] = false, p->simConfigIncrements[i] = 0;
    const std::size_t before = command_->codes().size();
    p->pickLegLots(k.leg, k.lots);
    const std::vector<uint16_t> out = codesSince(before);
    EXPECT_EQ(std::count(out.begin(), out.end(), 617) == 1, k.accepted) << "leg " << k.leg << " to " << k.lots;
  }
}

TEST_F(MultiLegPaneLegEditTest, ThePriceBasisGoesWithTheStrategyOrAloneAndARemovedLegIsStored) {
  CDockingMultiLegPropertyWnd* p = boundPane(201);
  ASSERT_NE(p, nullptr);
  answerLikeTheBackEnd();
  std::size_t from = command_->codes().size();
  p->applyLegPriceMode(1, 2);
  EXPECT_EQ(p->contract()->legList[1]->priceMode, 2);
  EXPECT_EQ(codesSince(from), std::vector<uint16_t>{611});

  auto c = contractOf(strategy_);
  // Bound without a strategy, the same edit has no strategy leg to go to, so 619 addresses the
  // combination itself instead of 611.
  p->bindCombination(nullptr, c.get(), nullptr);
  from = command_->codes().size();
  p->applyLegPriceMode(0, 1);
  std::vector<uint16_t> sent = codesSince(from);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 619), 1) << "without a strategy the combination's own command";

  p->bindCombination(nullptr, c.get(), getClientFutureStrategy(201));
  from = command_->codes().size();
  // Earlier steps may already have raised the counter, so the wait compares with its present value
  // and not with a fixed number.
  const uint64_t stores = p->storesApplied();
  p->removeLeg(1);
  EXPECT_EQ(p->contract()->legList.size(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return p->storesApplied() > stores; }, 30000));
  sent = codesSince(from);
  const auto dropped = std::find(sent.begin(), sent.end(), 612), stored = std::find(sent.begin(), sent.end(), 602);
  ASSERT_NE(dropped, sent.end()) << "the strategy drops the leg";
  ASSERT_NE(stored, sent.end());
  EXPECT_LT(dropped - sent.begin(), stored - sent.begin()) << "before the combination is stored";
  EXPECT_EQ(p->boundContractOriginal()->legList.size(), 1u);
  // A combination cannot become empty. The removal before left one leg, so this call changes
  // nothing.
  p->removeLeg(0);
  EXPECT_EQ(p->contract()->legList.size(), 1u) << "the last leg stays";
}

TEST_F(MultiLegPaneLegEditTest, APickedLegContractIsRefusedAcrossExchangesOrAccounts) {
  CDockingMultiLegPropertyWnd* p = boundPane(211);
  ASSERT_NE(p, nullptr);
  answerLikeTheBackEnd();
  struct Case {
    uint32_t combinationKind, pickedKind;
    const char* account;  // of the picked contract
    const char* pickerAccount;
    const char* refusal;  // UTF-8 text of the refusal, or null: 616 goes out
  } const cases[] = {
      {1, 4, "A1", "", "不能跨交易所选择合约: 组合各腿必须属于同一账户的交易所"},
      {0, 4, "A1", "", nullptr},  // a combination of kind 0 takes any kind
      {0, 0, "A2", "", "不能跨账户选择合约: 组合各腿必须属于同一账户"},
      {0, 0, "", "A2", "不能跨账户选择合约: 组合各腿必须属于同一账户"},
      {0, 0, "", "", nullptr},
  };
  for (const Case& k : cases) {
    // Each case binds a clone with its own exchange kind, which leaves `contract_` as it is for
    // the scripted answers and for the next case.
    std::unique_ptr<tillerbay::ZRContract> combination(contract_->clone());
    combination->exchange_type = k.combinationKind;
    p->bindCombination(nullptr, combination.get(), strategy_);
    tillerbay::ZRContract picked("IO2406-C-3700", 3);
    picked.exchange_type = k.pickedKind;
    std::snprintf(picked.accountId, sizeof picked.accountId, "%s", k.account);
    // Earlier notices are dropped, because two cases expect the same refusal text and the second
    // would otherwise pass on the notice of the first.
    notices_.clear();
    const std::size_t from = command_->codes().size();
    // Opening the menu is what records leg 1 as the target; the picked contract arrives later
    // without a leg number. A2 is refused both as the contract's own account and as the picker's
    // account, while two empty accounts are accepted.
    p->showLegContractMenu(1);
    EXPECT_EQ(p->pickerLeg(), 1);
    p->onLegContractPicked(picked, k.pickerAccount);
    const std::vector<uint16_t> sent = codesSince(from);
    const bool setLeg = std::find(sent.begin(), sent.end(), 616) != sent.end();
    if (k.refusal != nullptr) {
      EXPECT_FALSE(setLeg) << k.refusal;
      EXPECT_TRUE(PumpUntil([&] { return hasNotice(k.refusal); }, 30000)) << "the refusal is told";
    } else {
      EXPECT_TRUE(setLeg) << "picked kind " << k.pickedKind << " account '" << k.account << "'";
    }
  }

  Lines lines;
  p->openCombinationKline();
  EXPECT_EQ(lines.count("[COMBO-KLINE] sid=211 legs=2"), 1);
}

// A click on a leg's lock icon asks the back end to lock the leg when it is free and to free it when
// it is locked (458 with the leg's id).
TEST_F(MultiLegPaneLegEditTest, TheLockIconOfALegTogglesItsTradeLock) {
  CDockingMultiLegPropertyWnd* p = boundPane(175);
  ASSERT_NE(p, nullptr);
  MoveWindow(p->hwnd(), 0, 0, 1200, 420, false);
  struct Case {
    int32_t locked, sent;
  } cases[] = {{0, 1}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locked);
    // A changed copy is stored and the pane painted again, so the icon that is clicked stands for
    // the state under test. The leg gets id 1752 because the command names the leg by its id, not
    // by its place in the table.
    auto s = std::make_shared<FutureStrategy>(*getClientFutureStrategy(175));
    s->legs[1].id = 1752;
    s->legs[1].is_trade_locked = c.locked;
    storeClientStrategy(175, s);
    paintNow(p);
    const RECT lock = multileg::legColumnRect(p->widths, p->legRowRects[1], 11);
    ASSERT_GT(lock.right, lock.left);
    const std::size_t before = command_->codes().size();
    // The pointer is moved onto the icon first, and the click follows only once column 11 is
    // hovered. The command's intArg1 is the wanted state, the opposite of the current one: 1 locks
    // a free leg and 0 frees a locked one.
    SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, centre(lock));
    ASSERT_EQ(p->hoverColumn(), 11);
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(lock));
    SendMessage(p->hwnd(), WM_LBUTTONUP, 0, centre(lock));
    ASSERT_TRUE(PumpUntil([&] { return command_->codes().size() > before; }, 30000));
    const QKCommand sent = command_->last();
    EXPECT_EQ(sent.code, 458);
    const StrategyCommandRecord r = recordOf(sent);
    EXPECT_STREQ(r.text1, "1752");
    EXPECT_EQ(r.intArg1, c.sent);
  }
}

TEST_F(MultiLegPaneLegEditTest, ARenameGoesToTheStrategyOrFirstStoresTheCombinationAndIsCutAtACharacter) {
  CDockingMultiLegPropertyWnd* p = boundPane(221);
  ASSERT_NE(p, nullptr);
  answerLikeTheBackEnd();
  std::string longName;
  // In GBK the character takes two bytes, so 64 of them make 128. The limit is 127 bytes, which
  // would split the last character, so 63 whole ones remain, 126 bytes.
  for (int i = 0; i < 64; ++i) longName += gbk("汉");  // 128 bytes
  std::size_t from = command_->codes().size();
  p->applyRename(longName);
  ASSERT_TRUE(PumpUntil([&] { return p->renamesSent() == 1; }, 30000));
  std::vector<uint16_t> sent = codesSince(from);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], 450);
  EXPECT_EQ(sent[1], 615) << "after the strategy took the name";
  EXPECT_EQ(std::strlen(p->contract()->longName), 126u) << "cut before the character that would pass 127 bytes";
  // The last two commands are 450 and 615, so the one before the last holds the name sent to the
  // strategy. It must be cut in the same way as the combination's own long name.
  const StrategyCommandRecord named = recordOf(command_->sent[command_->sent.size() - 2]);
  EXPECT_EQ(std::strlen(named.text1), 126u);

  // Without a strategy a combination that is not stored yet is converted first (614).
  auto plain = contractOf(strategy_);
  // A combination that is not yet a stored multi-leg one has no id to rename. 614 converts it and
  // returns the new id, 8801, as four payload bytes; only then can 615 go out.
  plain->isMultiLeg = false;
  p->bindCombination(nullptr, plain.get(), nullptr);
  command_->responder = [](const QKCommand& c) {
    if (c.code == 614) return proxy_test::AnsweringCommandTransport::response(0, "", "8801", 4);
    return proxy_test::AnsweringCommandTransport::response(0);
  };
  from = command_->codes().size();
  p->applyRename(gbk("价差"));
  // The counter runs on from the first rename, hence 2.
  ASSERT_TRUE(PumpUntil([&] { return p->renamesSent() == 2; }, 30000));
  sent = codesSince(from);
  const auto converted = std::find(sent.begin(), sent.end(), 614), renamed = std::find(sent.begin(), sent.end(), 615);
  ASSERT_NE(converted, sent.end());
  ASSERT_NE(renamed, sent.end());
  EXPECT_LT(converted - sent.begin(), renamed - sent.begin());
  EXPECT_TRUE(p->contract()->isMultiLeg);
  EXPECT_STREQ(p->contract()->GUID, "8801");
  EXPECT_EQ(std::string(p->contract()->longName), gbk("价差"));
}

TEST_F(MultiLegPaneTest, ToolTipsExplainTheFieldsTheCellsAndTheDisabledSelectors) {
  CDockingMultiLegPropertyWnd* p = boundPane(231);
  ASSERT_NE(p, nullptr);
  // At this width the Greek block fits beside the other columns, so the cells tested below are
  // laid out without scrolling.
  MoveWindow(p->hwnd(), 0, 0, 1400, 420, false);
  p->greeksExpanded = true;
  paintNow(p);
  auto tip = [&](const RECT& r) {
    return p->toolTipUtf8(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  const struct {
    RECT where;
    const char* starts;
  } cases[] = {
      {p->nameRect, "策略名称，单击可以修改"},
      {p->greeksToggleRect, "显示期权字母值"},
      {p->addLegRect, "单击新增一条腿，最多4腿"},
      {multileg::legColumnRect(p->widths, p->legRowRects[0], 1), "腿合约: IO2406-C-3500"},
      {multileg::legColumnRect(p->widths, p->legRowRects[1], 10), "单击可以更换本腿合约，或删除本腿"},
      {multileg::legColumnRect(p->widths, p->totalRowRect, 7), "组合的持仓盈亏 = SUM(腿合约的持仓盈亏)"},
      {p->greekSelectorRects[2], "切换为现金化后生效。\n1万元=10,000元"},
      {multileg::legColumnRect(p->widths, p->headerRowRect, 17), "IV（%）\n"},
      {multileg::legColumnRect(p->widths, p->totalRowRect, 17), "IV（%）\n"},
  };
  // Searching backwards from position 0 can only match at the very start, so this is a test of how
  // the text begins. The remainder of each tip is left open and printed on failure.
  for (const auto& k : cases) EXPECT_EQ(tip(k.where).rfind(k.starts, 0), 0u) << k.starts << " | " << tip(k.where);
  EXPECT_EQ(p->toolTipUtf8(POINT{p->chartRect.left + 40, p->chartRect.bottom - 5}), "") << "the curve has none";
  EXPECT_EQ(p->multiLegToolTipText(POINT{(p->nameRect.left + p->nameRect.right) / 2, (p->nameRect.top + p->nameRect.bottom) / 2}),
            u"策略名称，单击可以修改");
}

// A pane in its own top window at `where` (a window on the right-hand monitor is drawn at 1.5).
CDockingMultiLegPropertyWnd* openAt(MultiLegPaneTest& t, RECT where, int id, std::vector<HWND>& made) {
  // The pane's parent is a top window of its own instead of the workspace, so the pane can stand
  // on either monitor. Its loader gives no closes, so the volatility job ends without a figure and
  // the pane keeps its default.
  auto* p = static_cast<CDockingMultiLegPropertyWnd*>(
      createPaneByType(ml::kMultiLegPaneType, u"组合", id, t.topAt(where)));
  if (p == nullptr) return nullptr;
  made.push_back(p->hwnd());
  p->snapshotServices.fetch = [](const std::vector<std::string>&, std::vector<tillerbay::MarketSnapshotRecord>&) {
    return false;
  };
  p->dailyCloseLoader = [](const std::string&) -> std::optional<std::vector<double>> { return std::nullopt; };
  MoveWindow(p->hwnd(), 0, 0, where.right - where.left, where.bottom - where.top, false);
  ShowWindow(p->hwnd(), SW_SHOW);
  return p;
}

// The sign a P&L cell was drawn with: +1 in the profit red, -1 in the loss green, 0 in neither or both.
int drawnSign(const std::vector<uint32_t>& pixels, int width, const RECT& cell) {
  int red = 0, green = 0;
  // The cell is clipped to the picture on the left, top and right, and the index check below
  // covers rows under its last line. The limits on both channels let grey and white text count as
  // neither colour: red 200 with green 40 is profit, red 200 with green 200 is nothing.
  for (int y = std::max(0, static_cast<int>(cell.top)); y < cell.bottom; ++y)
    for (int x = std::max(0, static_cast<int>(cell.left)); x < std::min(static_cast<int>(cell.right), width); ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      if (i >= pixels.size()) continue;
      const int r = static_cast<int>((pixels[i] >> 16) & 0xFF), g = static_cast<int>((pixels[i] >> 8) & 0xFF);
      if (r > 160 && g < 110) ++red;
      if (g > 120 && r < 110) ++green;
    }
  // A cell with both colours gives 0 as well, so a figure drawn partly in the wrong colour, or a
  // neighbour reaching into the cell, fails the comparison.
  return red > 0 && green == 0 ? 1 : (green > 0 && red == 0 ? -1 : 0);
}

// 持盈 is the held position's result and 浮盈 the whole strategy's, as on the chart's card: per leg
// and on the combination's row, each cell in the colour of its own figure's sign.
TEST_F(MultiLegPaneTest, HeldAndFloatingColumnsShowTheHeldPositionsAndTheWholeStrategysResults) {
  logIn("A1", 0);
  strategy_ = storeStrategy(161);
  contract_ = contractOf(strategy_);
  CDockingMultiLegPropertyWnd* p = openAt(*this, RECT{0, 0, 1200, 300}, 2601, made_);
  ASSERT_NE(p, nullptr);
  p->bindCombination(nullptr, contract_.get(), strategy_);
  // The shown results live in the annex beside the strategy record, so they are set there after
  // binding and picked up by the next paint. In each row the held and the floating figure have
  // opposite signs, and the two legs are opposite to each other, so swapped columns or rows would
  // show.
  ASSERT_TRUE(withClientStrategy(161, [](FutureStrategy&, ClientStrategyAnnex& a) {
    a.floatProfitShown = 120;  // the held position's
    a.closeProfitShown = -30;  // the whole strategy's
    a.legShown[0][0] = 80, a.legShown[0][1] = -20;
    a.legShown[1][0] = -40, a.legShown[1][1] = 50;
  }));
  paintNow(p);
  int width = 0;
  const std::vector<uint32_t> pixels = platform::ui::testing::KeptClientPixels(p->hwnd(), &width);
  ASSERT_FALSE(pixels.empty());
  const struct {
    RECT row;
    int held, floating;
    const char* what;
  } cases[] = {{p->legRowRects[0], 1, -1, "leg 1"},
               {p->legRowRects[1], -1, 1, "leg 2"},
               {p->totalRowRect, 1, -1, "combination"}};
  for (const auto& k : cases) {
    const RECT held = multileg::legColumnRect(p->widths, k.row, 7);
    const RECT floating = multileg::legColumnRect(p->widths, k.row, 8);
    EXPECT_EQ(drawnSign(pixels, width, held), k.held) << k.what << " 持盈";
    EXPECT_EQ(drawnSign(pixels, width, floating), k.floating) << k.what << " 浮盈";
  }
}

TEST_F(MultiLegPaneTest, ANarrowViewScrollsTheTableAndAWideOneShowsItWhole) {
  CDockingMultiLegPropertyWnd* p = boundPane(121);
  ASSERT_NE(p, nullptr);
  p->greeksExpanded = true;
  // The name label normally starts at x 5, so scrolling by 40 moves it left of that, while the
  // chart keeps the full width of the view. Once the pane is wide enough, the bar must also return
  // to 0; a leftover position would keep the header shifted with no bar to bring it back.
  MoveWindow(p->hwnd(), 0, 0, 260, 300, false);
  InvalidateRect(p->hwnd(), nullptr, false);
  UpdateWindow(p->hwnd());
  ASSERT_TRUE(p->scrollBarShown) << "the Greek block does not fit in 260 pixels";
  EXPECT_GT(p->scrollBar().maximum(), 255);
  p->scrollBar().scrollTo(40);
  InvalidateRect(p->hwnd(), nullptr, false);
  UpdateWindow(p->hwnd());
  EXPECT_LT(p->nameLabelRect.left, 5) << "the header block moves with the scroll position";
  EXPECT_EQ(p->chartRect.left, 0) << "the chart does not";
  MoveWindow(p->hwnd(), 0, 0, 1600, 400, false);
  InvalidateRect(p->hwnd(), nullptr, false);
  UpdateWindow(p->hwnd());
  EXPECT_FALSE(p->scrollBarShown);
  EXPECT_EQ(p->scrollBar().position(), 0) << "everything fits: back to the start";
  EXPECT_EQ(p->nameLabelRect.left, 5);
  EXPECT_TRUE(p->legRowRects[1].bottom > p->legRowRects[1].top);
  // An unused leg slot gets a rectangle without height, so no point can hit it.
  EXPECT_EQ(p->legRowRects[2].bottom, p->legRowRects[2].top) << "two legs: the third slot is empty";
  EXPECT_GT(p->addLegRect.right, p->addLegRect.left) << "fewer than four legs: a leg may be added";
  EXPECT_GT(p->greekSelectorRects[0].right, p->greekSelectorRects[0].left);
}

// The frame a floating pane sits in: a top window of the test standing for the mini frame.
struct FloatingHost {
  // The window is captured by value, so the lookup stays valid after the constructor returns. It
  // answers for any pane with this one frame, holding one pane and not maximised.
  explicit FloatingHost(HWND window) {
    ui::docking::FloatingFrameLookup lookup;
    lookup.frameOf = [window](ui::docking::QKDockingPane*) { return window; };
    lookup.paneCount = [](HWND) { return 1; };
    lookup.maximised = [](HWND) { return false; };
    ui::docking::installFloatingFrameLookup(std::move(lookup));
  }
  // An empty lookup is installed, not the one that was there before, so two hosts must not
  // overlap. The host has to outlive the clicks that resize the frame.
  ~FloatingHost() { ui::docking::installFloatingFrameLookup({}); }
};

TEST_F(MultiLegPaneTest, AFloatingFrameGrowsWithTheGreekPanelAndShrinksBackAtOneAndAHalf) {
  logIn("A1", 0);
  const RECT where{1500, 150, 2100, 550};
  CDockingMultiLegPropertyWnd* p = openAt(*this, where, 2301, made_);
  ASSERT_NE(p, nullptr);
  const HWND frame = GetParent(p->hwnd());
  const FloatingHost host(frame);
  strategy_ = storeStrategy(241);
  contract_ = contractOf(strategy_);
  p->bindCombination(nullptr, contract_.get(), strategy_);
  paintNow(p);
  ASSERT_FLOAT_EQ(p->widths.scale, 1.5f) << "the right-hand monitor";
  RECT before{};
  GetWindowRect(frame, &before);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->greeksToggleRect));
  ASSERT_TRUE(p->greeksExpanded);
  RECT grown{};
  GetWindowRect(frame, &grown);
  const int dw = (grown.right - grown.left) - (before.right - before.left);
  const int dh = (grown.bottom - grown.top) - (before.bottom - before.top);
  EXPECT_GT(dw, 0) << "the Greek block's room";
  // The growth is stored divided by the scale, so that 300 pixels at 1.5 are kept as 200. Hiding
  // the panel takes back exactly this amount and then sets it to 0, otherwise repeated toggling
  // would let the frame creep.
  EXPECT_NEAR(p->greekAddedWidth, dw / 1.5, 1e-9) << "kept at 96 DPI";
  EXPECT_NEAR(p->greekAddedHeight, dh / 1.5, 1e-9);
  // The first click changed the layout, so the toggle's rectangle has to be recorded again before
  // the second click.
  paintNow(p);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->greeksToggleRect));
  RECT back{};
  GetWindowRect(frame, &back);
  EXPECT_EQ(back.right - back.left, before.right - before.left) << "hiding gives the width back";
  EXPECT_EQ(back.bottom - back.top, before.bottom - before.top);
  EXPECT_EQ(p->greekAddedWidth, 0.0);

  const int height = back.bottom - back.top;
  paintNow(p);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->simulationToggleRect));
  GetWindowRect(frame, &back);
  EXPECT_EQ(back.bottom - back.top, height + p->simulationAreaHeight()) << "the simulation area adds its rows";
}

TEST_F(MultiLegPaneTest, PicturesOfABoundCombinationWithItsGreeksAtBothScales) {
  // The pointer is parked away from the windows, so that no hover highlight gets into the
  // pictures.
  SetCursorPos(3000, 3000);
  logIn("A1", 0);
  auto s = storeStrategy(131);
  auto c = contractOf(s);
  ASSERT_NE(c, nullptr);
  const struct {
    RECT where;
    // The second window measures 1140 by 375, which is 760 by 250 at 1.5, so both pictures show
    // the same layout.
    const char* picture;
  } cases[] = {{{0, 0, 760, 250}, "multileg_greeks"}, {{1400, 100, 2540, 475}, "multileg_greeks_150"}};
  int id = 2201;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.picture);
    CDockingMultiLegPropertyWnd* p = openAt(*this, k.where, id++, made_);
    ASSERT_NE(p, nullptr);
    p->greeksExpanded = true;
    p->bindCombination(nullptr, c.get(), s);
    ASSERT_NO_FATAL_FAILURE(tickAndFixPrices(p));
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
    expectPicture(k.where, k.picture, 40, 800);
    // Each pane is closed before the next is opened, so that it cannot appear in the other's
    // picture.
    DestroyWindow(p->hwnd());
  }
}

// The cash Greeks with the price-basis column and the simulation panel's sliders, in a view too
// narrow for the table: the scroll bar shows and is scrolled to its end, at both scales.
TEST_F(MultiLegPaneTest, PicturesOfTheCashGreeksThePriceBasisAndTheSimulationInANarrowViewAtBothScales) {
  SetCursorPos(3000, 3000);
  logIn("A1", 0);
  auto s = storeStrategy(141);
  auto c = contractOf(s);
  ASSERT_NE(c, nullptr);
  const struct {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 560, 380}, "multileg_cash_narrow"}, {{1400, 100, 2240, 670}, "multileg_cash_narrow_150"}};
  int id = 2501;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.picture);
    CDockingMultiLegPropertyWnd* p = openAt(*this, k.where, id++, made_);
    ASSERT_NE(p, nullptr);
    p->bindCombination(nullptr, c.get(), s);
    ASSERT_NO_FATAL_FAILURE(tickAndFixPrices(p));
    {
      // The display fields are changed under the hover mutex, like the price point in
      // tickAndFixPrices.
      const std::lock_guard<std::recursive_mutex> lock(p->hoverMutex());
      p->greekDisplay.greekDisplayMode = 1;
      p->priceModeColumn = true;
    }
    paintNow(p);
    // Each toggle moves the controls after it, so the pane is painted between the two clicks to
    // record their new places.
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->greeksToggleRect));
    paintNow(p);
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->simulationToggleRect));
    paintNow(p);
    ASSERT_TRUE(p->greeksExpanded);
    ASSERT_TRUE(p->simulationVisible);
    ASSERT_TRUE(p->scrollBarShown) << "the cash Greeks do not fit";
    // The date slider sits on the date row, whose reset cell the paint recorded.
    RECT slider{};
    GetWindowRect(p->dateSlider().hwnd(), &slider);
    // The slider's rectangle is in screen coordinates and the reset cell's in those of the pane,
    // so the pane's origin is subtracted. A difference of 3 pixels covers rounding at the larger
    // scale.
    POINT origin{0, 0};
    ClientToScreen(p->hwnd(), &origin);
    const int rowMiddle = (p->simulationResetRect.top + p->simulationResetRect.bottom) / 2;
    EXPECT_NEAR((slider.top + slider.bottom) / 2 - origin.y, rowMiddle, 3);
    p->scrollBar().scrollTo(p->scrollBar().maximum());
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
    expectPicture(k.where, k.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

// The price basis toggle is a labelled button: a click anywhere on its label shows the column, a
// second hides it again.
TEST_F(MultiLegPaneTest, ThePriceBasisToggleIsALabelledButtonTakingAPlainClick) {
  SetCursorPos(3000, 3000);
  logIn("A1", 0);
  auto s = storeStrategy(141);
  auto c = contractOf(s);
  ASSERT_NE(c, nullptr);
  CDockingMultiLegPropertyWnd* p = openAt(*this, RECT{0, 0, 640, 300}, 2601, made_);
  ASSERT_NE(p, nullptr);
  p->bindCombination(nullptr, c.get(), s);
  paintNow(p);
  // The rectangle is copied before the first click, and the same point serves both clicks, so the
  // button must not move when the column it controls appears.
  const RECT toggle = p->priceColumnToggleRect;
  ASSERT_GT(toggle.right - toggle.left, 24) << "wide enough for its label";
  const LPARAM onLabel = MAKELPARAM(toggle.left + 4, (toggle.top + toggle.bottom) / 2);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, onLabel);
  SendMessage(p->hwnd(), WM_LBUTTONUP, 0, onLabel);
  EXPECT_TRUE(p->priceModeColumn);
  paintNow(p);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, onLabel);
  SendMessage(p->hwnd(), WM_LBUTTONUP, 0, onLabel);
  EXPECT_FALSE(p->priceModeColumn);
  DestroyWindow(p->hwnd());
}

// A leg the worker marked expired shows its code greyed and marked "(已到期)", and its column grows
// to fit; a mark beyond the combination's legs, or a pane without strategy, shows none.
TEST_F(MultiLegPaneTest, AnExpiredLegIsMarkedAndItsCodeColumnGrowsToFitTheMark) {
  SetCursorPos(3000, 3000);
  logIn("A1", 0);
  const RECT where{0, 0, 640, 150};
  struct Case {
    int32_t mask;
    bool withStrategy, grows;
    const char* picture;  // kept reference, or null
  } const cases[] = {{0, true, false, nullptr},
                     {0b10, true, true, "multileg_expired_leg"},
                     {0b100, true, false, nullptr},
                     {0b10, false, false, nullptr}};
  int id = 2401;
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << k.mask << (k.withStrategy ? " with" : " without") << " strategy");
    // The same number serves as strategy id and pane id, and it is raised only when the pane is
    // opened. Each round so has a strategy record that no earlier round has touched.
    auto s = storeStrategy(id);
    s->blockedLegs = k.mask;
    storeClientStrategy(id, s);
    auto c = contractOf(s);
    ASSERT_NE(c, nullptr);
    CDockingMultiLegPropertyWnd* p = openAt(*this, where, id++, made_);
    ASSERT_NE(p, nullptr);
    p->bindCombination(nullptr, c.get(), k.withStrategy ? s : nullptr);
    // The width is read before the first paint, because painting is what widens the column. The
    // marked text needs 10 pixels more than its own width.
    const int before = p->widths.legCodeWidth;
    paintNow(p);
    const int marked = textWidth(p, gbk("IO2406-C-3600(已到期)"));
    if (k.grows) EXPECT_GE(p->widths.legCodeWidth, marked + 10) << "the marked code fits its column";
    else EXPECT_EQ(p->widths.legCodeWidth, before);
    if (k.picture != nullptr) expectPicture(where, k.picture, 40, 400);
    DestroyWindow(p->hwnd());
  }
}

// A click on the combination's type lists the strategy's declared margin combinations at the cursor;
// a strategy without any opens nothing.
TEST_F(MultiLegPaneTest, TheCombinationTypeListsTheStrategysDeclaredMarginCombinations) {
  CDockingMultiLegPropertyWnd* p = boundPane(231);
  ASSERT_NE(p, nullptr);
  MoveWindow(p->hwnd(), 0, 0, 1200, 420, false);
  struct Case {
    int32_t count;
    bool opens;
  } const cases[] = {{0, false}, {2, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    auto s = std::make_shared<FutureStrategy>(*getClientFutureStrategy(231));
    s->combCount = k.count;
    for (int i = 0; i < k.count; ++i) {
      // Both records name the same pair of legs and differ in volume, 1 and 2, so checking the
      // second record's volume shows that the list kept their order.
      std::snprintf(s->combs[i].comb_instrument_id, sizeof s->combs[i].comb_instrument_id, "IO2406-C-3500&IO2406-C-3600");
      s->combs[i].comb_volume = i + 1;
    }
    storeClientStrategy(231, s);
    paintNow(p);
    ASSERT_GT(p->groupCountRect.right, p->groupCountRect.left) << "the type is drawn";
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->groupCountRect));
    SendMessage(p->hwnd(), WM_LBUTTONUP, 0, centre(p->groupCountRect));
    const HWND shown = p->combinationRecordsWindow();
    // A handle alone is not enough, since it could belong to a window that has been closed; the
    // popup counts as open only while its window exists.
    ASSERT_EQ(shown != nullptr && IsWindow(shown), k.opens);
    if (!k.opens) continue;
    auto* list = dynamic_cast<ui::controls::CPopupStrategyCombListWnd*>(Window::fromHandle(shown));
    ASSERT_NE(list, nullptr);
    // The number is the strategy's sequence, 7, not its id of 231.
    EXPECT_EQ(list->strategyNumber, 7);
    ASSERT_EQ(list->records.size(), 2u);
    EXPECT_EQ(list->records[1].comb_volume, 2);
    DestroyWindow(shown);
  }
}


// 2024-06-10 14:00 China time, four days and some hours before the calls' expiry: a pane whose clock
// stands there values, dates and counts the days left the same on every run.
constexpr std::int64_t kFixedNow = 1717999200;

POINT middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
POINT screenOf(HWND h, POINT p) {
  ClientToScreen(h, &p);
  return p;
}
// A menu or tip can reach beyond the pane, so pictures are taken of the smallest rectangle that
// holds both windows.
RECT unionOf(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
const RECT kAtOne{0, 0, 760, 250}, kAtOneAndAHalf{1400, 100, 2540, 475};

// The tool-tips of the cash Greek cells, shown by the pane's own tip window once the pointer rests on
// a cell: a leg without any price says which value it lacks, the combination's total names the leg
// missing from it.
TEST_F(MultiLegPaneTest, PicturesOfTheGreekCellToolTipsWithTheirGapsAtBothScales) {
  logIn("A1", 0);
  auto s = storeStrategy(251);
  auto c = contractOf(s);
  ASSERT_NE(c, nullptr);
  const struct {
    RECT where;
    int legRow;  // -1: the combination
    int greek;   // 0 Delta … 4 IV
    const char* says;
    const char* picture;
  } cases[] = {
      {kAtOne, 1, 2, "\n选定取价口径的期权价格不可用\n", "multileg_tip_leg_gap"},
      {kAtOne, -1, 0, "\n合计不完整，缺失腿：2 ", "multileg_tip_total_gap"},
      {kAtOneAndAHalf, 1, 2, "\n选定取价口径的期权价格不可用\n", "multileg_tip_leg_gap_150"},
      {kAtOneAndAHalf, -1, 0, "\n合计不完整，缺失腿：2 ", "multileg_tip_total_gap_150"},
  };
  int id = 2601;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.picture);
    SetCursorPos(3000, 3000);
    CDockingMultiLegPropertyWnd* p = openAt(*this, k.where, id++, made_);
    ASSERT_NE(p, nullptr);
    p->clock = [] { return kFixedNow; };
    p->greeksExpanded = true;
    p->greekDisplay.greekDisplayMode = 1;
    p->bindCombination(nullptr, c.get(), s);
    // Passing false leaves out the tick of the second call. That is the gap under test: its own
    // cells lack a price, and the totals name it as leg 2, counting from 1.
    ASSERT_NO_FATAL_FAILURE(tickAndFixPrices(p, false));
    paintNow(p);
    const RECT row = k.legRow < 0 ? p->totalRowRect : p->legRowRects[k.legRow];
    const RECT cell = multileg::legColumnRect(p->widths, row, multileg::kFirstGreekColumn + k.greek);
    ASSERT_GT(cell.right, cell.left);
    const std::string text = p->toolTipUtf8(middle(cell));
    EXPECT_NE(text.find(k.says), std::string::npos) << text;
    EXPECT_NE(text.find("估值日期：2024-06-10"), std::string::npos) << text;
    ui::controls::ZRSelfDrawToolTipManager* tips = ui::controls::currentToolTipManager();
    ASSERT_NE(tips, nullptr);
    // The current manager is the one created last. The check makes sure that it belongs to this
    // pane before its delay is changed.
    ASSERT_EQ(tips->owner, p->hwnd()) << "the pane made the last manager";
    tips->showDelaySeconds = 0;
    const POINT at = screenOf(p->hwnd(), middle(cell));
    // The real cursor and the mouse message are set to the same point, so the tip finds the
    // pointer at rest over the cell whether it asks the system or goes by the message.
    SetCursorPos(at.x, at.y);
    uit::MouseMove(at);
    const HWND tip = tips->tipWindow.hwnd();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip); }, 30000)) << "the tip shows where the pointer rests";
    RECT shown{};
    GetWindowRect(tip, &shown);
    expectPicture(unionOf(k.where, shown), k.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

// The curve's axis menus opened by clicks on their titles, with the current mode checked; a pick in
// the menu sets the mode.
TEST_F(MultiLegPaneTest, PicturesOfTheAxisMenusOpenAtBothScales) {
  logIn("A1", 0);
  auto s = storeStrategy(261);
  auto c = contractOf(s);
  ASSERT_NE(c, nullptr);
  const struct {
    RECT where;
    int kind;  // 1 the x axis, 2 the y axis
    const char* picture;
  } cases[] = {{kAtOne, 1, "multileg_x_axis_menu"},
               {kAtOne, 2, "multileg_y_axis_menu"},
               {kAtOneAndAHalf, 1, "multileg_x_axis_menu_150"},
               {kAtOneAndAHalf, 2, "multileg_y_axis_menu_150"}};
  int id = 2701;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.picture);
    SetCursorPos(3000, 3000);
    // In a workspace: the menu's answer finds the pane through its PaneRef.
    CDockingMultiLegPropertyWnd* p = inWorkspaceAt(k.where, id++, false, kFixedNow);
    ASSERT_NE(p, nullptr);
    p->bindCombination(nullptr, c.get(), s);
    ASSERT_NO_FATAL_FAILURE(tickAndFixPrices(p));
    ASSERT_NO_FATAL_FAILURE(awaitVolatility(p));
    // The x axis keeps mode 0 while y is set to 3, so each menu has a different item to tick.
    // Picking the second item then really changes the mode in both menus.
    p->setAxisMode(2, 3);  // Gamma: the y menu checks another item than its first
    paintNow(p);
    // The axis titles are drawn by the chart, which records their rectangles while painting; hence
    // the paint before this line.
    const RECT title = k.kind == 1 ? p->payoffChart().xModeRect : p->payoffChart().yModeRect;
    ASSERT_GT(title.right, title.left);
    uit::Click(1, screenOf(p->hwnd(), middle(title)));
    ui::controls::CPopupMenuWnd* menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      menu = ui::controls::CPopupMenuWnd::currentMenu;
      return menu != nullptr && IsWindowVisible(menu->hwnd());
    }, 30000));
    // The x menu offers five modes and the y menu seven, listed in mode order, so an item's index
    // equals the mode it sets.
    ASSERT_EQ(menu->items.size(), k.kind == 1 ? 5u : 7u);
    const int current = k.kind == 1 ? 0 : 3;
    for (std::size_t i = 0; i < menu->items.size(); ++i)
      EXPECT_EQ(menu->items[i].ticked, static_cast<int>(i) == current) << i;
    RECT shown{};
    GetWindowRect(menu->hwnd(), &shown);
    expectPicture(unionOf(k.where, shown), k.picture, 40, 800);
    uit::Click(1, screenOf(menu->hwnd(), middle(menu->itemRect(1))));
    EXPECT_TRUE(PumpUntil([&] { return (k.kind == 1 ? p->payoffModel().xAxis : p->payoffModel().yAxis) == 1; }, 30000))
        << "the second item sets mode 1";
    EXPECT_EQ(p->readStateSection("state")["combination"][k.kind == 1 ? "xAxis" : "yAxis"].asInt(), 1);
    DestroyWindow(p->hwnd());
  }
}

// The simulation sliders dragged past both ends of their tracks: the date to today and to the last
// whole day before expiry, the price to half and one and a half times the underlying, the volatility
// to 0 and 100 %.
TEST_F(MultiLegPaneTest, PicturesOfTheSimulationSlidersDraggedToBothEndsAtBothScales) {
  logIn("A1", 0);
  auto s = storeStrategy(271);
  auto c = contractOf(s);
  ASSERT_NE(c, nullptr);
  const RECT one{0, 0, 640, 420}, oneAndAHalf{1400, 100, 2360, 730};
  const struct {
    RECT where;
    bool high;
    const char* picture;
  } cases[] = {{one, false, "multileg_sliders_low"},
               {one, true, "multileg_sliders_high"},
               {oneAndAHalf, false, "multileg_sliders_low_150"},
               {oneAndAHalf, true, "multileg_sliders_high_150"}};
  int id = 2801;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.picture);
    SetCursorPos(3000, 3000);
    CDockingMultiLegPropertyWnd* p = openAt(*this, k.where, id++, made_);
    ASSERT_NE(p, nullptr);
    p->clock = [] { return kFixedNow; };
    p->bindCombination(nullptr, c.get(), s);
    ASSERT_NO_FATAL_FAILURE(tickAndFixPrices(p));
    paintNow(p);
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 1, centre(p->simulationToggleRect));
    ASSERT_TRUE(p->simulationVisible);
    paintNow(p);
    for (ui::controls::CRangeSlider* slider : {&p->dateSlider(), &p->priceSlider(), &p->volSlider()}) {
      // A slider paints on its own, and until then its thumb has no rectangle to grab.
      ASSERT_TRUE(PumpUntil([&] { return slider->thumbRect.right > slider->thumbRect.left; }, 30000)) << "painted";
      RECT track{};
      GetWindowRect(slider->hwnd(), &track);
      const POINT from = screenOf(slider->hwnd(), middle(slider->thumbRect));
      // The drag ends 40 pixels beyond the track, so the value must be held at the slider's limit
      // instead of running on with the pointer.
      const POINT to{k.high ? track.right + 40 : track.left - 40, from.y};
      // The count is read before the button goes down, so a recalculation caused by this drag
      // cannot be missed.
      const uint64_t before = p->recalculations();
      uit::MouseDown(1, from);
      uit::MouseMove(to);
      uit::MouseUp(1, to);
      ASSERT_TRUE(PumpUntil([&] { return p->recalculations() > before; }, 30000)) << "the release revalues the curves";
      EXPECT_EQ(slider->value, k.high ? slider->maxValue : slider->minValue);
    }
    // The low end of the date is now itself, and the high end lies 4 * 86400 = 345600 seconds
    // later. The price ends are half and one and a half times 3600.
    EXPECT_EQ(p->simulatedDate, k.high ? kFixedNow + 4 * 86400 : kFixedNow);
    EXPECT_DOUBLE_EQ(p->simulatedUnderlyingPrice, k.high ? 5400.0 : 1800.0);
    EXPECT_DOUBLE_EQ(p->simulatedVolatility, k.high ? 1.0 : 0.0);
    expectPicture(k.where, k.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

// Legs of different multipliers show the "倍数" column between the P&L and the contract-pick cells.
TEST_F(MultiLegPaneTest, PicturesOfTheMultiplierColumnWhenTheLegsMultipliersDifferAtBothScales) {
  logIn("A1", 0);
  auto s = storeStrategy(281);
  // The second leg gets 10 against the first leg's 300, in the strategy and again in the
  // combination's leg, so both sources agree that the multipliers differ.
  s->legs[1].multiplier = 10;
  storeClientStrategy(281, s);
  auto c = contractOf(s);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->legList.size(), 2u);
  c->legList[1]->multiplier = 10;
  const struct {
    RECT where;
    const char* picture;
  } cases[] = {{kAtOne, "multileg_multiplier_column"}, {kAtOneAndAHalf, "multileg_multiplier_column_150"}};
  int id = 2901;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.picture);
    SetCursorPos(3000, 3000);
    CDockingMultiLegPropertyWnd* p = openAt(*this, k.where, id++, made_);
    ASSERT_NE(p, nullptr);
    p->clock = [] { return kFixedNow; };
    p->bindCombination(nullptr, c.get(), s);
    ASSERT_NO_FATAL_FAILURE(tickAndFixPrices(p));
    paintNow(p);
    const RECT multiplier = multileg::legColumnRect(p->widths, p->legRowRects[1], 9);
    ASSERT_GT(multiplier.right, multiplier.left) << "the column is shown";
    // Only the table is compared, from the header row to two pixels below the combination's row.
    // The row rectangles are relative to the pane, so the window's top is added to get screen
    // positions.
    expectPicture(RECT{k.where.left, k.where.top + p->headerRowRect.top, k.where.right, k.where.top + p->totalRowRect.bottom + 2},
                  k.picture, 40, 400);
    DestroyWindow(p->hwnd());
  }
}

// The caption of a docked pane names the account, by its display name, between the combination and
// the strategy's number when several accounts are logged in.
TEST_F(MultiLegPaneTest, PicturesOfTheCaptionNamingTheAccountAtBothScales) {
  logIn("A1", 0, gbk("主账户").c_str());
  logIn("A2", 0);
  auto s = storeStrategy(291);
  auto c = contractOf(s);
  ASSERT_NE(c, nullptr);
  const struct {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 600, 130}, "multileg_caption"}, {{1400, 100, 2300, 295}, "multileg_caption_150"}};
  int id = 3001;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.picture);
    SetCursorPos(3000, 3000);
    // Docking is needed here, because the caption is drawn by the frame around a docked pane and
    // not by the pane itself.
    CDockingMultiLegPropertyWnd* p = inWorkspaceAt(k.where, id++, true, kFixedNow);
    ASSERT_NE(p, nullptr);
    p->bindCombination(nullptr, c.get(), s);
    EXPECT_EQ(title(p), "组合-主账户-策略7");
    ASSERT_NO_FATAL_FAILURE(tickAndFixPrices(p));
    ASSERT_NO_FATAL_FAILURE(awaitVolatility(p));
    paintNow(p);
    expectPicture(k.where, k.picture, 40, 400);
  }
}

}  // namespace
}  // namespace contract_select_test
