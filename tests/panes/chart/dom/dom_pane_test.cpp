// The order ladder offscreen: binding and its persistence (a contract without its table entry yet
// included), the title, the settings and the window
// defaults, ticks and centring, the header buttons and the tool-tips.

#include "dom_pane_fixture.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "app/hotkey_code.h"
#include "panes/chart/dom/dom_hotkeys.h"
#include "paperctp/sample_calendar.h"
#include "ui/docking/pane_binding_json.h"

namespace dom_pane_test {
namespace {

namespace dom = panes::chart::dom;

TEST_F(DomPaneTest, AnotherStrategyOnTheSameContractOnlyMovesTheSnapshotSubscription) {
  addStrategy(7);
  addStrategy(8);
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  p->setContract(contract().get(), 7, -1);
  feed(p, tick(3500));
  const size_t subscribers = proxy_->ticks().subscriberCount();
  const double top = p->ladder().topTick;
  const int unsubscribed = sent(471), subscribed = sent(470);
  p->setContract(contract().get(), 8, -1);
  EXPECT_EQ(sent(471), unsubscribed + 1);
  EXPECT_EQ(sent(470), subscribed + 1);
  EXPECT_EQ(proxy_->ticks().subscriberCount(), subscribers);
  EXPECT_EQ(p->ladder().topTick, top) << "the rows keep their prices";
  EXPECT_EQ(p->strategyId(), 8);
  EXPECT_NE(p->lastTickTime(), 0u);
  const Json::Value binding = p->ui::docking::CDockingWndZRBase::readStateSection("binding");
  EXPECT_EQ(binding["strategyId"].asInt64(), 8) << binding.toStyledString();
}

TEST_F(DomPaneTest, CloseTodayStaysForShfeAndBecomesCloseForDce) {
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  p->settings().offsetMode = 3;
  p->setContract(contract("rb2410").get(), 0, -1);
  EXPECT_EQ(p->settings().offsetMode, 3);
  p->setContract(contract("m2409").get(), 0, -1);
  EXPECT_EQ(p->settings().offsetMode, 2);
}

TEST_F(DomPaneTest, TheTitleNamesAccountStrategyAndLegWhileTwoAccountsAreLoggedIn) {
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(acpToUtf8(p->caption().c_str()), std::string("交易"));
  EXPECT_EQ(p->elidedTitle(), "选择合约");
  p->setContract(contract().get(), 0, -1);
  EXPECT_EQ(acpToUtf8(p->caption().c_str()), std::string("交易-螺纹钢2410"));
  auto s = addStrategy(7);
  s->leg_count = 2;
  storeClientStrategy(7, s);
  logIn("A2", "副账户");
  p->setContract(contract().get(), 7, 1);
  EXPECT_EQ(acpToUtf8(p->caption().c_str()), std::string("交易-主账户-策略7-腿2"));
}

TEST_F(DomPaneTest, ABindingWhoseAccountLogsOutStaysRememberedAndComesBackWithIt) {
  addStrategy(7);
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  p->setContract(contract().get(), 7, -1);
  QKAccountListUpdate out{};
  std::strcpy(out.accountId, "A1");
  out.kind = 2;
  proxy_->onAccountListUpdate(out);
  ASSERT_TRUE(PumpUntil([&] { return p->contract() == nullptr; }, 30000));
  const Json::Value kept = p->ui::docking::CDockingWndZRBase::readStateSection("binding");
  EXPECT_EQ(kept["strategyId"].asInt64(), 7) << "the saved binding is never overwritten by an empty one";
  EXPECT_FALSE(p->rememberedBinding().empty());
  PumpFor(30);  // a few of the timer's retries while the account is away
  EXPECT_EQ(p->ui::docking::CDockingWndZRBase::readStateSection("binding")["strategyId"].asInt64(), 7);
  QKAccountListUpdate in{};
  std::strcpy(in.accountId, "A1");
  in.kind = 1;
  proxy_->onAccountListUpdate(in);
  addStrategy(7);  // the back end publishes the account's strategies again after its login
  ASSERT_TRUE(PumpUntil([&] { return p->contract() != nullptr; }, 30000));
  EXPECT_EQ(p->strategyId(), 7);
  EXPECT_TRUE(p->rememberedBinding().empty());
}

// The binding as the window-state file keeps it, read back as after a restart.
Json::Value throughTheFile(const Json::Value& binding) {
  Json::Value reread;
  Json::CharReaderBuilder reader;
  std::string errors;
  std::istringstream text(Json::writeString(Json::StreamWriterBuilder(), binding));
  EXPECT_TRUE(Json::parseFromStream(reader, text, &reread, &errors)) << errors;
  return reread;
}

TEST_F(DomPaneTest, ABindingOfAContractWithoutItsTableEntryComesBackAfterALogInAndAfterARestart) {
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  // rb2501 has no table entry yet: the pane's descriptor knows neither its tick nor its multiplier.
  auto bound = contract("rb2501");
  bound->minTick = bound->multiplier = std::numeric_limits<double>::quiet_NaN();
  p->setContract(bound.get(), 0, -1);
  ASSERT_NE(p->contract(), nullptr);

  int64_t strategyId = -1;
  int32_t legIndex = 0;
  const std::unique_ptr<ZRContract> restored = ui::docking::readBindingJson(
      throughTheFile(p->ui::docking::CDockingWndZRBase::readStateSection("binding")), strategyId, legIndex);
  ASSERT_NE(restored, nullptr) << "after a restart";
  EXPECT_STREQ(restored->contract, "rb2501");
  EXPECT_TRUE(std::isnan(restored->minTick)) << "unknown, not 0";

  QKAccountListUpdate out{};
  std::strcpy(out.accountId, "A1");
  out.kind = 2;
  proxy_->onAccountListUpdate(out);
  ASSERT_TRUE(PumpUntil([&] { return p->contract() == nullptr; }, 30000));
  QKAccountListUpdate in{};
  std::strcpy(in.accountId, "A1");
  in.kind = 1;
  proxy_->onAccountListUpdate(in);
  ASSERT_TRUE(PumpUntil([&] { return p->contract() != nullptr; }, 30000)) << "bound again after the log-in";
  EXPECT_STREQ(p->contract()->contract, "rb2501");
}

TEST_F(DomPaneTest, ABindingIsReadBackWhateverTheDefaultLegsTickAndMultiplierWere) {
  const double unknown = std::numeric_limits<double>::quiet_NaN();
  const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
  // The descriptor's default leg keeps what it was made with (unknown numbers) whatever the
  // contract learns later.
  const struct {
    double minTick, multiplier;
  } cases[] = {{unknown, unknown}, {1, 10}, {0.5, unknown}, {0.2, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.minTick << " / " << c.multiplier);
    auto bound = contract("rb2501");
    bound->minTick = c.minTick;
    bound->multiplier = c.multiplier;
    const Json::Value written = ui::docking::writeBindingJson(bound.get(), 0, -1);
    for (const Json::Value& binding : {written, throughTheFile(written)}) {
      int64_t strategyId = -1;
      int32_t legIndex = 0;
      const std::unique_ptr<ZRContract> restored = ui::docking::readBindingJson(binding, strategyId, legIndex);
      ASSERT_NE(restored, nullptr);
      EXPECT_TRUE(same(restored->minTick, c.minTick)) << restored->minTick;
      EXPECT_TRUE(same(restored->multiplier, c.multiplier)) << restored->multiplier;
      ASSERT_EQ(restored->legList.size(), 1u);
      EXPECT_TRUE(same(restored->legList.front()->minTick, c.minTick)) << "the default leg takes the contract's numbers";
      EXPECT_TRUE(same(restored->legList.front()->multiplier, c.multiplier));
    }
  }
}

TEST_F(DomPaneTest, StrategyLinksBindOnlyAStrategyOfTheContractsAccountAndContract) {
  addStrategy(7);
  auto other = addStrategy(9);
  std::strcpy(other->legs[0].contract, "m2409");
  storeClientStrategy(9, other);
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  p->setContract(contract().get(), 0, -1);
  auto link = [&](WPARAM selected, const char* text) {
    SendMessage(p->hwnd(), dom::kDomStrategyLink, selected, reinterpret_cast<LPARAM>(strdup(text)));
  };
  link(1, "9|other");
  EXPECT_EQ(p->strategyId(), 0) << "a strategy of another contract is refused";
  link(1, "7|mine");
  EXPECT_EQ(p->strategyId(), 7);
  link(0, "9|other");
  EXPECT_EQ(p->strategyId(), 7) << "a deselection unbinds only the bound id";
  link(0, "7|mine");
  EXPECT_EQ(p->strategyId(), 0);
}

TEST_F(DomPaneTest, SettingsAndRowHeightsPersistWithinTheirRanges) {
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->settings().rowHeight, 28);
  p->setRowHeight(101);
  EXPECT_EQ(p->settings().rowHeight, 100);
  p->setRowHeight(11);
  EXPECT_EQ(p->settings().rowHeight, 12);
  p->setRowHeight(40);
  // The next new ladder starts at the last height; a saved height of its own wins.
  CDockingContractDOMWnd* next = make(1302);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->settings().rowHeight, 40);
  const Json::Value dom = p->ui::docking::CDockingWndZRBase::readStateSection("state")["dom"];
  EXPECT_EQ(dom["rowHeight"].asInt(), 40);
}

TEST_F(DomPaneTest, AReadOnlyWindowDefaultsFileIsLoggedAndTheHeightStillApplies) {
  const std::filesystem::path file = dom::windowDefaultsPath();
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::create_directories(file);  // a folder in its place: the write cannot replace it
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  p->setRowHeight(30);
  EXPECT_EQ(p->settings().rowHeight, 30);
  EXPECT_EQ(p->ladder().rowPx, 30);
  std::filesystem::remove_all(file);
}

TEST_F(DomPaneTest, TheFirstTickCentresTheLadderAndFillsTheBook) {
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  p->setContract(contract().get(), 0, -1);
  EXPECT_EQ(p->lastTickTime(), 0u);
  feed(p, tick(3500));
  EXPECT_EQ(p->ladder().centreTick, 3500);
  EXPECT_EQ(p->book().askTick[0], 3501);
  EXPECT_EQ(p->book().bidTick[0], 3499);
  EXPECT_EQ(p->book().askTick[4], 3505);
  EXPECT_EQ(p->book().bidVolume[1], 11);
  EXPECT_EQ(p->ladder().rowTicks.front(), p->ladder().topTick);
  // A tick with a negative validity word, or of another exchange kind, changes nothing.
  QKTick bad = tick(3600, "rb2410", 1719801001);
  bad.volumeDelta = -1;
  p->onTick(bad);
  EXPECT_EQ(p->lastTickTime(), 1719801001u);
  EXPECT_EQ(p->book().askTick[0], 3501);
  QKTick foreign = tick(3700, "rb2410", 1719801002);
  foreign.exchangeType = 1;
  p->onTick(foreign);
  EXPECT_EQ(p->lastTickTime(), 1719801001u);
  EXPECT_EQ(p->book().askTick[0], 3501);
}

// The simulated market's replay begun again starts its volumes over: its first tick, earlier than the
// last one the ladder took (or the first since the ladder was blanked), is applied though its volume
// change is negative; a later tick whose volume went down is still not.
TEST_F(DomPaneTest, TraderDayTheLadderTakesTheFirstTickOfAReplayBegunAgain) {
  const struct {
    const char* name;
    int64_t before;  // the time of a tick taken first, 0 for none
    int64_t second;
    bool applied;
  } cases[] = {
      {"earlier than the last tick", 1719801000, 1719800000, true},
      {"first since the contract was set", 0, 1719800000, true},
      {"later than the last tick", 1719801000, 1719801001, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDockingContractDOMWnd* p = make();
    ASSERT_NE(p, nullptr);
    auto simulated = contract();
    simulated->exchange_type = 4;
    p->setContract(simulated.get(), 0, -1);
    if (c.before != 0) {
      QKTick first = tick(3600, "rb2410", c.before);
      first.exchangeType = 4;
      feed(p, first);
      ASSERT_EQ(p->book().askTick[0], 3601);
    }
    QKTick again = tick(3500, "rb2410", c.second);
    again.exchangeType = 4;
    again.volumeDelta = -4000;
    p->onTick(again);
    EXPECT_EQ(p->lastTickTime(), static_cast<uint64_t>(c.second));
    EXPECT_EQ(p->book().askTick[0], c.applied ? 3501 : 3601);
    DestroyWindow(p->hwnd());
    PumpFor(2);
  }
}

// A day's volume starts over at its trading day's first tick, so that tick's volume change is
// negative: the ladder takes it, at the night session's open as at the day session's of a contract
// without a night; within one trading day (a night running into the next morning too) a later tick
// whose volume went down is still not taken.
TEST_F(DomPaneTest, TheLadderTakesTheFirstTickOfANewTradingDayThoughItsVolumeWentDown) {
  using paperCTP::chinaToUtcSeconds;
  const struct {
    const char* name;
    int64_t before;
    int64_t next;
    bool applied;
  } cases[] = {
      {"the night session's open", chinaToUtcSeconds(20240701, 150000), chinaToUtcSeconds(20240701, 210000), true},
      {"the next morning without a night", chinaToUtcSeconds(20240701, 150000), chinaToUtcSeconds(20240702, 90000),
       true},
      {"after Friday's night on Monday morning", chinaToUtcSeconds(20240705, 230000),
       chinaToUtcSeconds(20240708, 90000), false},
      {"past midnight of the same night", chinaToUtcSeconds(20240701, 235959), chinaToUtcSeconds(20240702, 5),
       false},
      {"a second later", chinaToUtcSeconds(20240701, 103000), chinaToUtcSeconds(20240701, 103001), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDockingContractDOMWnd* p = make();
    ASSERT_NE(p, nullptr);
    p->setContract(contract().get(), 0, -1);
    feed(p, tick(3600, "rb2410", c.before));
    ASSERT_EQ(p->book().askTick[0], 3601);
    QKTick next = tick(3500, "rb2410", c.next);
    next.volumeDelta = -120000;
    p->onTick(next);
    EXPECT_EQ(p->book().askTick[0], c.applied ? 3501 : 3601);
    DestroyWindow(p->hwnd());
    PumpFor(2);
  }
}

// A market snapshot (no receive time) answered after ticks came is older than what the ladder shows:
// it neither blanks the ladder nor takes its book back.
TEST_F(DomPaneTest, ASnapshotAnsweredAfterATickLeavesTheLadderAsTheTickSetIt) {
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  p->setContract(contract().get(), 0, -1);
  QKTick snapshot = tick(3400, "rb2410", 0);
  p->onTick(snapshot);
  EXPECT_EQ(p->book().askTick[0], 3401) << "a snapshot stands in until the first tick";
  feed(p, tick(3500));
  p->onTick(snapshot);
  EXPECT_EQ(p->lastTickTime(), 1719801000u);
  EXPECT_EQ(p->book().askTick[0], 3501);
}

// A tick the simulated exchange's replay played before it began again is not shown, however it
// reaches the ladder; one it has played in this run is.
TEST_F(DomPaneTest, TheLadderTakesNoTickTheReplayPlayedBeforeItBeganAgain) {
  const int owner = 0;
  paperCTP::ReplayPosition position;
  position.lastTickSecondsUtc = 1719800000;
  paperCTP::publishReplayPosition(&owner, position);
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  auto simulated = contract();
  simulated->exchange_type = 4;
  p->setContract(simulated.get(), 0, -1);
  const struct {
    int64_t second;
    double last;
    uint64_t shownTime;  // the last tick time and best ask the ladder shows after the tick
    int32_t shownAsk;
  } ticks[] = {{1719801000, 3520, 0, 0}, {1719800000, 3500, 1719800000, 3501}};
  for (const auto& t : ticks) {
    QKTick replayed = tick(t.last, "rb2410", t.second);
    replayed.exchangeType = 4;
    p->onTick(replayed);
    EXPECT_EQ(p->lastTickTime(), t.shownTime) << t.second;
    EXPECT_EQ(p->book().askTick[0], t.shownAsk) << t.second;
  }
  paperCTP::clearReplayPosition(&owner);
}

// Begun again (重新开始: the books start afresh, the replay's new run follows), the replay has played
// nothing of its new run yet: the stored tick of the earlier run, its last played, is not shown (nor
// a market snapshot, the earlier run's book too); the new run's first tick is.
TEST_F(DomPaneTest, TraderDayTheLadderShowsNoBookOfTheEarlierRunBeforeTheNewRunsFirstTick) {
  const int owner = 0;
  paperCTP::ReplayPosition position;
  position.lastTickSecondsUtc = 1719801000;
  paperCTP::publishReplayPosition(&owner, position);
  paperCTP::markReplayBegunAgain();
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  auto simulated = contract();
  simulated->exchange_type = 4;
  p->setContract(simulated.get(), 0, -1);
  for (const int64_t second : {int64_t{1719801000}, int64_t{0}}) {
    QKTick earlier = tick(3600, "rb2410", second);
    earlier.exchangeType = 4;
    p->onTick(earlier);
    EXPECT_EQ(p->lastTickTime(), 0u) << second;
    EXPECT_EQ(p->book().askTick[0], 0) << second;
  }
  paperCTP::publishReplayTick(&owner, 1719800000, 0);
  EXPECT_FALSE(paperCTP::replayPosition().begunAgain);
  QKTick first = tick(3500, "rb2410", 1719800000);
  first.exchangeType = 4;
  first.volumeDelta = -4000;
  p->onTick(first);
  EXPECT_EQ(p->lastTickTime(), 1719800000u);
  EXPECT_EQ(p->book().askTick[0], 3501);
  paperCTP::clearReplayPosition(&owner);
}

TEST_F(DomPaneTest, WithoutAMinimumTickTheLadderAppliesNoTick) {
  auto table = tillerbay::frontendContractTable(0);
  {
    std::lock_guard lock(tillerbay::frontendContractTablesMutex());
    table->find("rb2410")->minTick = 0;
  }
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  auto c = contract();
  c->minTick = 0;
  p->setContract(c.get(), 0, -1);
  feed(p, tick(3500));
  EXPECT_EQ(p->book().askTick[0], 0) << "not applied";
  EXPECT_FALSE(p->ladder().pricesFilled);
}

TEST_F(DomPaneTest, AutoCentringOnTheUpperLimitStaysThereWhateverThePriceDoes) {
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  p->settings().centerBasis = 3;
  p->setContract(contract().get(), 0, -1);
  feed(p, tick(3500, "rb2410", 1));
  EXPECT_EQ(p->ladder().centreTick, 3700);
  feed(p, tick(3450, "rb2410", 2));
  EXPECT_EQ(p->ladder().centreTick, 3650) << "the limit of the new tick";
  EXPECT_FALSE(p->ladder().animating);
  // Without automatic centring a newly bound ladder centres on the last price whatever the basis.
  p->settings().autoCenter = false;
  p->setContract(contract("m2409").get(), 0, -1);
  feed(p, tick(3100, "m2409", 3));
  EXPECT_EQ(p->ladder().centreTick, 3100);
}

TEST_F(DomPaneTest, ANearPriceScrollsOnTheTimerAndTheWheelMovesThreeTicks) {
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  p->setContract(contract().get(), 0, -1);
  feed(p, tick(3500, "rb2410", 1));
  feed(p, tick(3503, "rb2410", 2));
  EXPECT_TRUE(p->ladder().animating);
  ASSERT_TRUE(PumpUntil([&] { return !p->ladder().animating; }, 30000));
  EXPECT_EQ(p->ladder().centreTick, 3502);
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(p->ladder().centreTick, 3505);
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), 0);
  EXPECT_EQ(p->ladder().centreTick, 3502);
}

// Where the ladder holds still while the price moves: with automatic centring off, and with it on
// while the mouse is over the rows; with it on and the mouse off the rows a far price jumps the ladder
// and a near one scrolls it.
TEST_F(DomPaneTest, TicksMoveTheLadderOnlyWithAutomaticCentringAndTheMouseOffTheRows) {
  struct Case {
    bool autoCenter, mouseOverRows;
    double move;  // ticks the price moves, each tick of the run
    bool follows;
  } cases[] = {
      {false, false, 1, false}, {false, false, 3, false}, {false, false, 40, false}, {false, true, 40, false},
      {true, true, 1, false},   {true, true, 3, false},   {true, true, 40, false},    {true, false, 40, true},
  };
  int second = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "auto " << c.autoCenter << " over rows " << c.mouseOverRows << " move " << c.move);
    CDockingContractDOMWnd* p = make();
    ASSERT_NE(p, nullptr);
    p->settings().autoCenter = c.autoCenter;
    p->setContract(contract().get(), 0, -1);
    // Bound, the ladder centres on the contract's last price (the stored tick of the case before) and
    // comes to rest.
    feed(p, tick(3500, "rb2410", second++));
    ASSERT_TRUE(PumpUntil([&] { return !p->ladder().animating; }, 30000));
    const double centre = p->ladder().centreTick;
    if (c.mouseOverRows) {
      const int y = static_cast<int>(2 * p->barHeight()) + 3 * p->ladder().rowPx + p->ladder().rowPx / 2;
      // Called directly: the offscreen pointer is not over the pane, so the base's leave tracking
      // would take the hover away at once.
      p->onMouseMove(20, y);
      ASSERT_GE(p->hover().row, 0);
    }
    double price = 3500;
    for (int k = 0; k < 5; ++k) {
      price += c.move;
      feed(p, tick(price, "rb2410", second++));
    }
    if (c.follows) {
      EXPECT_TRUE(p->ladder().centreTick == price || p->ladder().animating) << p->ladder().centreTick;
    } else {
      EXPECT_EQ(p->ladder().centreTick, centre);
      EXPECT_FALSE(p->ladder().animating);
    }
    DestroyWindow(p->hwnd());
  }
}

TEST_F(DomPaneTest, HotKeyButtonMovesBetweenPanesAndTheHeaderButtonsKeepTheirLimits) {
  CDockingContractDOMWnd* a = make(1301);
  CDockingContractDOMWnd* b = make(1302);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  a->setContract(contract().get(), 0, -1);
  b->setContract(contract().get(), 0, -1);
  a->onHeaderButton(0);
  EXPECT_EQ(dom::hotkeyTarget(), a);
  b->onHeaderButton(0);
  EXPECT_EQ(dom::hotkeyTarget(), b);
  b->onHeaderButton(0);
  EXPECT_EQ(dom::hotkeyTarget(), nullptr);
  a->onHeaderButton(0);
  DestroyWindow(a->hwnd());
  PumpFor(3);
  EXPECT_EQ(dom::hotkeyTarget(), nullptr) << "a closed target is forgotten";
  b->onHeaderButton(2);
  EXPECT_TRUE(b->settings().noClick);
  EXPECT_TRUE(b->isTradeLocked());
  b->onHeaderButton(2);
  EXPECT_FALSE(b->settings().noClick);
  const bool centring = b->settings().autoCenter;
  b->onHeaderButton(1);
  EXPECT_NE(b->settings().autoCenter, centring);
}

TEST_F(DomPaneTest, ToolTipsNameWhatLiesUnderThePoint) {
  CDockingContractDOMWnd* p = make();
  ASSERT_NE(p, nullptr);
  p->setContract(contract().get(), 0, -1);
  p->setLadderMode(2);
  auto centre = [](const platform::gfx::RectF& r) {
    return std::pair<int, int>{static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)};
  };
  const auto& h = p->header();
  auto [bx, by] = centre(h.buttons[0]);
  const std::string keys = p->tooltipText(bx, by);
  char up[64];
  formatHotkeyText(0x10026, up);
  EXPECT_NE(keys.find(std::string(acpToUtf8(up)) + "买入"), std::string::npos) << keys;
  EXPECT_NE(keys.find("当前下单价: 对手价+5"), std::string::npos) << keys;
  auto [nx, ny] = centre(h.name);
  EXPECT_EQ(p->tooltipText(nx, ny), "单击选择合约");
  auto [rx, ry] = centre(h.buttons[3]);
  EXPECT_EQ(p->tooltipText(rx, ry), "行高放大");
  const int b = p->barHeight();
  const auto& c = p->columns();
  const int bid = c.index(dom::DomColumn::Bid);
  EXPECT_EQ(p->tooltipText((c.x[bid] + c.x[bid + 1]) / 2, b + b / 2), "在该列左键单击挂单买入，右键单击添加触发线买入")
      << "the seven-column layout keeps the hints";
  RECT client{};
  GetClientRect(p->hwnd(), &client);
  const int cancel = c.index(dom::DomColumn::Cancel);
  EXPECT_EQ(p->tooltipText((c.x[cancel] + c.x[cancel + 1]) / 2, client.bottom - b / 2),
            "左键单击全部挂单撤单，全部触发线删除");
  EXPECT_EQ(p->tooltipText((c.x[bid] + c.x[bid + 1]) / 2, client.bottom / 2), "");
}

}  // namespace
}  // namespace dom_pane_test
