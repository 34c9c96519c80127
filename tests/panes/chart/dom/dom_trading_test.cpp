// Clicks and keys on the order ladder offscreen, on a proxy that answers at once: the refusals, the
// opposite trigger line deleted first, the volume split and limits, the drag of lines, the footer
// cells, and the hot keys.

#include "dom_pane_fixture.h"

#include <atomic>
#include <thread>

#include "app/app_settings.h"
#include "chart/engine/view/chart_view_model.h"
#include "panes/chart/dom/dom_hotkeys.h"
#include "platform/ui/keys.h"

namespace dom_pane_test {
namespace {

namespace dom = panes::chart::dom;
using dom::DomColumn;

// Shared set-up for the order ladder's trading tests. A test puts a strategy and, where needed,
// lines into the client registry, opens a ladder with ladderOn, acts through mouse or key
// messages, waits for the order jobs, then counts the commands sent (510 adds a line, 511 changes
// one, 513 deletes one) and reads the registry or the ladder's rows.
class DomTradingTest : public DomPaneTest {
 protected:
  void SetUp() override {
    DomPaneTest::SetUp();
    // Taken before a test changes anything, because appSettings() is shared by the whole process
    // and the tests overwrite limits and hot keys in it. TearDown writes the values back.
    savedLimit_ = appSettings().nodeOption.m_ctp_single_order_position_upepr_limit;
    savedSettings_ = appSettings();
    answerLineIds();
  }
  void TearDown() override {
    appSettings() = savedSettings_;
    appSettings().nodeOption.m_ctp_single_order_position_upepr_limit = savedLimit_;
    // The hot-key target outlives a single test. It is cleared while the fixture still stands, so
    // that the next test starts without one: the hot-key test first checks that a key is refused
    // when no ladder is the target.
    dom::setHotkeyTarget(nullptr);
    DomPaneTest::TearDown();
  }
  // A ladder on rb2410 at 3500 bound to the strategy.
  CDockingContractDOMWnd* ladderOn(int64_t strategyId) {
    // Returns null when no pane could be made or no frame with rows came within 30 seconds, so
    // callers assert on the result before they use it.
    CDockingContractDOMWnd* p = make();
    if (p == nullptr) return nullptr;
    p->setContract(contract().get(), strategyId, -1);
    feed(p, tick(3500));
    // Clicks are tested against the rows last painted: wait for a frame that holds them.
    const uint64_t frames = p->paintedFrames();
    // The frame count is read before this call, so only a frame finished afterwards ends the wait.
    // An older frame could still hold the rows from before the tick.
    InvalidateRect(p->hwnd(), nullptr, false);
    if (!PumpUntil([&] { return p->paintedFrames() > frames && !p->ladder().rowTicks.empty(); }, 30000)) return nullptr;
    return p;
  }
  // Presses a cell and returns once the order jobs are done, so the counts can be read at once.
  // Only a left press gets a release, and that release carries position 0,0 rather than the
  // cell's. Tests that drag to another row therefore send their own WM_LBUTTONUP through mouse().
  void click(CDockingContractDOMWnd* p, DomColumn role, double tickIndex, UINT message = WM_LBUTTONDOWN) {
    mouse(p, message, cellPoint(p, role, tickIndex));
    if (message == WM_LBUTTONDOWN) SendMessage(p->hwnd(), WM_LBUTTONUP, 0, 0);
    awaitJobs(p);
  }
  // Puts a line straight into the client registry without sending a command, so a later sent(510)
  // counts only what the ladder did. Offset 2 and leg 70 are marks: the drag test looks for both
  // on the moved line.
  static std::shared_ptr<TriggerOrder> standing(int64_t id, int64_t strategyId, int action, double price, int volume) {
    auto l = std::make_shared<TriggerOrder>();
    l->id = id;
    l->strategy_id = strategyId;
    std::strcpy(l->account_id, "A1");
    std::strcpy(l->contract, "rb2410");
    l->horizon_type = 1;
    l->trigged_action = action;
    l->y1 = l->y2 = price;
    l->trigged_position = volume;
    l->trigged_offset = 2;
    l->leg_id = 70;
    upsertClientTriggerLine(l);
    return l;
  }
  int32_t savedLimit_ = 0;
  AppSettings savedSettings_;
};

// Checks two layers: clicks the ladder itself turns down, then orders handed directly to
// submitLineOrder, which the gate turns down. In both, the user gets a notice and no line is
// added.
TEST_F(DomTradingTest, RefusalsAreNoticesAndSendNothing) {
  struct Case {
    const char* name;
    int status, locked, legLocked;
    bool bind;
    const char* text;
  } cases[] = {
      {"no strategy", 1, 0, 0, false, "当前交易窗口没有策略, 请先在策略窗口选择/创建策略!"},
      {"stopped", kStrategyStopTriggered, 0, 0, true, "非活动策略不能进行操作!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The strategy is added in the unbound case too, so that refusal comes from the ladder being
    // bound to 0 and not from an empty strategy list.
    auto s = addStrategy(7, 0, c.status);
    CDockingContractDOMWnd* p = ladderOn(c.bind ? 7 : 0);
    ASSERT_NE(p, nullptr);
    // Notices pile up over the cases, so each case waits for the count to grow before it reads the
    // last one. Otherwise it could compare the text of the case before.
    const size_t before = noticeCount();
    const int lines = sent(510);
    click(p, DomColumn::Bid, 3498);
    ASSERT_TRUE(PumpUntil([&] { return noticeCount() > before; }, 30000));
    EXPECT_EQ(notices().back(), c.text);
    EXPECT_EQ(sent(510), lines);
    DestroyWindow(p->hwnd());
    PumpFor(2);
  }
  // The engine's own refusals come from the order gate, in its order.
  struct Gate {
    // With leg -1 the order covers the whole strategy, and a single locked leg is enough to refuse
    // it. With leg 0 the same lock gives the text about that leg instead.
    int locked, legLocked;
    int32_t leg;
    const char* text;
  } gates[] = {{1, 0, -1, "策略已锁定交易, 已拦下本笔"},
               {0, 1, -1, "策略含锁定腿, 已拦下本笔"},
               {0, 1, 0, "该腿已锁定交易, 已拦下本笔"}};
  for (const Gate& g : gates) {
    SCOPED_TRACE(g.text);
    auto s = addStrategy(7);
    // Both locks are written in each round, zeros included, so a lock from the row before can't
    // decide this one.
    s->is_trade_locked = g.locked;
    s->legs[0].is_trade_locked = g.legLocked;
    storeClientStrategy(7, s);
    dom::DomTradeTarget target;
    // release() gives up the ownership that the shared pointer takes over, so the contract has one
    // owner and is deleted once.
    target.contract = std::shared_ptr<const ZRContract>(contract().release());
    target.strategyId = 7;
    target.legIndex = g.leg;
    dom::DomOrderRequest r;
    r.price = 3498;
    r.volume = 1;
    const size_t before = noticeCount();
    EXPECT_FALSE(dom::submitLineOrder(target, r));
    ASSERT_TRUE(PumpUntil([&] { return noticeCount() > before; }, 30000));
    EXPECT_EQ(notices().back(), g.text);
  }
  EXPECT_EQ(sent(510), 0);
}

TEST_F(DomTradingTest, AnInactiveStrategyRefusesARightClickToo) {
  addStrategy(7, 0, kStrategyStopTriggered);
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  // The right button answers a stopped strategy with a different text from the left button's, so
  // its check needs a test of its own.
  click(p, DomColumn::Ask, 3503, WM_RBUTTONDOWN);
  ASSERT_TRUE(PumpUntil([&] { return noticeCount() > 0; }, 30000));
  EXPECT_EQ(notices().back(), "策略状态不是新建/激活！");
  EXPECT_EQ(sent(510), 0);
}

TEST_F(DomTradingTest, ABuyClickDeletesTheOppositeTriggerLineFirstAndSplitsByTheInstrumentsMaximum) {
  addStrategy(7);
  // With this limit of 5 alone, 12 lots would split into 5, 5 and 2, which is also three orders.
  // Only the volume of 4 on each line shows that the instrument's smaller maximum decided the
  // split.
  appSettings().nodeOption.m_ctp_single_order_position_upepr_limit = 5;
  // A sell trigger at the very price that is clicked. Its delete (513) has to go out before the
  // first add (510), so the test compares the order of the codes and not just their number.
  standing(55, 7, kTriggerActionSell, 3498, 1);
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  p->setQuantity(12);
  click(p, DomColumn::Bid, 3498);
  const std::vector<uint16_t> codes = command_->codes();
  std::vector<uint16_t> lineCodes;
  for (uint16_t c : codes)
    if (c >= 510 && c <= 513) lineCodes.push_back(c);
  EXPECT_EQ(lineCodes, (std::vector<uint16_t>{513, 510, 510, 510}));
  int restingBuys = 0;
  for (const auto& l : lines(7))
    if (l->trigged_action == kTriggerActionRestBuy) {
      ++restingBuys;
      EXPECT_EQ(l->trigged_position, 4);
      EXPECT_EQ(l->y1, 3498);
    }
  EXPECT_EQ(restingBuys, 3);
  // The rows show what the registry holds after the refresh.
  const int row = p->ladder().rowOfTick(3498);
  // rowOfTick gives a negative row for a price the ladder doesn't show, so this must hold before
  // the row is used as an index. The row then adds up the three lines: 3 x 4 = 12.
  ASSERT_GE(row, 0);
  EXPECT_EQ(p->ladder().rowOrders[row].restingBuy, 12);
}

TEST_F(DomTradingTest, AClickKeepsItsSideWhenTheMouseMovesOnBeforeTheSlowedJobRuns) {
  addStrategy(7);
  // Shared so that the responder holds its own reference to the flag and doesn't depend on this
  // local variable.
  auto release = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(command_->mutex);
    command_->responder = [release](const QKCommand& c) {
      while (c.code == 510 && !release->load()) std::this_thread::yield();  // the back end is slow
      return c.code == 510 ? proxy_test::AnsweringCommandTransport::textResponse(0, "", "301")
                           : proxy_test::AnsweringCommandTransport::response(0);
    };
  }
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  // Sent by hand instead of with click(), which waits for the jobs: this job can't finish until
  // release is set further down, so click() would not return.
  mouse(p, WM_LBUTTONDOWN, cellPoint(p, DomColumn::Bid, 3498));
  SendMessage(p->hwnd(), WM_LBUTTONUP, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return sent(510) == 1; }, 30000)) << "the job waits for the back end";
  const POINT ask = cellPoint(p, DomColumn::Ask, 3498);
  // The mouse now rests on the sell side at the same price. A job that looked up the hovered
  // column when it ran, instead of keeping the one clicked, would place a sell.
  SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(ask.x, ask.y));
  release->store(true);
  awaitJobs(p);
  const auto got = lines(7);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->trigged_action, kTriggerActionRestBuy) << "the side of the click, not of the mouse now";
}

// A buy of 10 against a short of 3 can only reduce it and is cut to 3. Against a long of 3 it adds
// to the position, so all 10 are placed.
TEST_F(DomTradingTest, ThePositionLimitsOnlyTheClickThatReducesIt) {
  struct Case {
    int position, placed;
  } cases[] = {{-3, 3}, {3, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // Both cases use strategy 7, so lines left from the first would be added to the sum of the
    // second.
    resetClientTriggerLines();
    addStrategy(7, c.position);
    CDockingContractDOMWnd* p = ladderOn(7);
    ASSERT_NE(p, nullptr);
    appSettings().nodeOption.m_ctp_single_order_position_upepr_limit = 0;
    p->setQuantity(10);
    click(p, DomColumn::Bid, 3497);
    int placed = 0;
    // Adds up the volumes of the lines, so the result doesn't depend on how the order was split.
    for (const auto& l : lines(7)) placed += l->trigged_position;
    EXPECT_EQ(placed, c.placed);
    DestroyWindow(p->hwnd());
    PumpFor(2);
  }
}

TEST_F(DomTradingTest, ARightClickOnTheAskColumnAddsATriggerSellAtOffsetAuto) {
  addStrategy(7);
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  // Set to something other than 0 so that the offset 0 found on the line can't have come from the
  // ladder's own setting.
  p->settings().offsetMode = 2;
  p->setQuantity(2);
  click(p, DomColumn::Ask, 3503, WM_RBUTTONDOWN);
  const auto got = lines(7);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->trigged_action, kTriggerActionSell);
  EXPECT_EQ(got[0]->trigged_offset, 0);
  // The description is held in the system's ANSI code page and has to be converted before it is
  // compared with the UTF-8 literal. It also carries the quantity, here 2.
  EXPECT_STREQ(acpToUtf8(got[0]->trigged_desc), "触卖2手");
}

TEST_F(DomTradingTest, ATriggerClickOnASameSideLineAddsItsUnitsOnceTheBackEndAcceptsThem) {
  // The standing sell has 2 units and the click brings 3. Accepted, the line shows 2 + 3 = 5;
  // refused with -1, it stays at 2, so the client must not add the units ahead of the answer.
  struct Case {
    int64_t answer;
    int32_t units;
  } cases[] = {{0, 5}, {-1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    resetClientTriggerLines();
    addStrategy(7);
    standing(61, 7, kTriggerActionSell, 3503, 2);
    {
      std::lock_guard lock(command_->mutex);
      command_->responder = [answer = c.answer](const QKCommand& q) {
        return proxy_test::AnsweringCommandTransport::response(q.code == 511 ? answer : 0, "");
      };
    }
    CDockingContractDOMWnd* p = ladderOn(7);
    ASSERT_NE(p, nullptr);
    p->setQuantity(3);
    // The count of 511 runs on over both cases, so each case compares with its own starting value.
    const int before = sent(511);
    click(p, DomColumn::Ask, 3503, WM_RBUTTONDOWN);
    EXPECT_EQ(sent(511), before + 1);
    EXPECT_EQ(sent(510), 0) << "the line grows rather than a second one standing beside it";
    const auto got = lines(7);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->trigged_position, c.units) << "the back end's snapshot carries no units";
    const int row = p->ladder().rowOfTick(3503);
    ASSERT_GE(row, 0);
    EXPECT_EQ(p->ladder().rowOrders[row].triggerSell, c.units);
    DestroyWindow(p->hwnd());
    PumpFor(2);
  }
}

TEST_F(DomTradingTest, APressAloneSendsNothingAndADragMovesTheLine) {
  addStrategy(7);
  standing(60, 7, kTriggerActionRestBuy, 3496, 2);
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  mouse(p, WM_LBUTTONDOWN, cellPoint(p, DomColumn::Cancel, 3496));
  awaitJobs(p);
  EXPECT_EQ(sent(513), 0) << "a press only arms";
  EXPECT_EQ(p->cancelPressPrice(), 3496);
  // Released two rows above the press, which makes it a move: one delete of the old line and one
  // add at 3498, with side, volume, leg and offset taken from the old line.
  mouse(p, WM_LBUTTONUP, cellPoint(p, DomColumn::Cancel, 3498));
  awaitJobs(p);
  EXPECT_EQ(sent(513), 1);
  EXPECT_EQ(sent(510), 1);
  const auto got = lines(7);
  ASSERT_FALSE(got.empty());
  const auto& moved = got.back();
  EXPECT_EQ(moved->y1, 3498);
  EXPECT_EQ(moved->trigged_action, kTriggerActionRestBuy);
  EXPECT_EQ(moved->trigged_position, 2);
  EXPECT_EQ(moved->leg_id, 70);
  EXPECT_EQ(moved->trigged_offset, 2);
  // NaN stands for "no press armed". It compares unequal even to itself, so the check needs isnan
  // rather than EXPECT_EQ.
  EXPECT_TRUE(std::isnan(p->cancelPressPrice()));
}

// The stream's thread rewrites a line with each push while the ladder shows it and the cancel column
// deletes it on the UI thread: the ladder and the delete work on copies taken under the registry's
// lock, never on the line a push is writing.
TEST_F(DomTradingTest, SharedDataALineThePushesRewriteIsShownAndCancelledFromACopy) {
  addStrategy(7);
  standing(60, 7, kTriggerActionRestBuy, 3496, 2);
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  TriggerLineSummary s{};
  s.id = 60;
  s.strategy_id = 7;
  std::strcpy(s.account_id, "A1");
  std::strcpy(s.contract, "rb2410");
  s.y1 = s.y2 = 3496;
  s.trigged_action = kTriggerActionRestBuy;
  std::atomic<bool> pushing{true};
  std::atomic<int> pushed{0};
  // The thread works on this function's locals by reference, and from here on it alone writes s.
  // No ASSERT may stand between here and join(): an early return would destroy a joinable thread,
  // which ends the process.
  std::thread stream([&] {
    for (int32_t revision = 1; pushing.load(); ++revision) {
      s.revision = revision;
      proxy_->onTriggerLineSnapshot(s);
      pushed.fetch_add(1);
    }
  });
  // Runs at least 50 refreshes and goes on until 50 pushes have landed, so the two overlap
  // whichever thread is slower. SendMessage returns only after the ladder has handled the event.
  for (int i = 0; i < 50 || pushed.load() < 50; ++i) SendMessage(p->hwnd(), dom::kDomTriggerLineEvent, 60, 0);
  // Cancelled while the pushes still run. Stopping the stream first would leave nothing to collide
  // with the delete.
  click(p, DomColumn::Cancel, 3496);
  pushing.store(false);
  stream.join();
  EXPECT_EQ(sent(513), 1);
}

// A move deletes first and adds second. If the add went out although the delete was refused, the
// old line and the new one would both stand.
TEST_F(DomTradingTest, ADeleteRefusedDuringAMovePlacesNothing) {
  addStrategy(7);
  standing(60, 7, kTriggerActionRestBuy, 3496, 2);
  {
    std::lock_guard lock(command_->mutex);
    command_->responder = [](const QKCommand& c) {
      return proxy_test::AnsweringCommandTransport::response(c.code == 513 ? -1 : 0, c.code == 513 ? "busy" : "");
    };
  }
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  mouse(p, WM_LBUTTONDOWN, cellPoint(p, DomColumn::Cancel, 3496));
  mouse(p, WM_LBUTTONUP, cellPoint(p, DomColumn::Cancel, 3499));
  awaitJobs(p);
  EXPECT_EQ(sent(513), 1);
  EXPECT_EQ(sent(510), 0);
}

TEST_F(DomTradingTest, AReleaseAtThePressPriceCancelsOnce) {
  addStrategy(7);
  standing(60, 7, kTriggerActionRestBuy, 3496, 2);
  // A trigger buy at the same price as the resting buy: the cancel goes by price and takes both
  // kinds, with one delete for each line.
  standing(61, 7, kTriggerActionBuy, 3496, 1);
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  click(p, DomColumn::Cancel, 3496);
  EXPECT_EQ(sent(513), 2) << "each line at the price, once";
  EXPECT_EQ(sent(510), 0);
}

TEST_F(DomTradingTest, TheFooterCancelCellDeletesEveryLine) {
  addStrategy(7);
  standing(60, 7, kTriggerActionRestBuy, 3496, 2);
  standing(61, 7, kTriggerActionSell, 3520, 1);
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  // The press alone acts here. Footer cells don't wait for a release as the rows of the cancel
  // column do.
  mouse(p, WM_LBUTTONDOWN, footerPoint(p, DomColumn::Cancel));
  awaitJobs(p);
  EXPECT_EQ(sent(513), 2);
  EXPECT_TRUE(lines(7).empty()) << "a delete the back end took leaves the ladder at once";
  EXPECT_EQ(p->ladder().totalBuyVolume + p->ladder().totalSellVolume, 0);
}

TEST_F(DomTradingTest, TheLockRefusesClicksFooterCellsAndHotKeys) {
  addStrategy(7);
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  // Button 0 makes this ladder the hot-key target and button 2 turns the lock on. Without the
  // first, the key below would be refused for want of a target and would say nothing about the
  // lock.
  p->onHeaderButton(0);
  p->onHeaderButton(2);
  ASSERT_TRUE(p->isTradeLocked());
  click(p, DomColumn::Bid, 3498);
  mouse(p, WM_LBUTTONDOWN, footerPoint(p, DomColumn::Bid));
  awaitJobs(p);
  MSG key{p->hwnd(), WM_KEYDOWN, VK_SPACE, 0};
  EXPECT_FALSE(dom::handleTradingHotkey(key));
  EXPECT_EQ(sent(510), 0);
  EXPECT_GE(sounds_.load(), 2);
}

TEST_F(DomTradingTest, TheClickLockCoversTheCancelColumn) {
  addStrategy(7);
  standing(60, 7, kTriggerActionRestBuy, 3496, 2);
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  p->onHeaderButton(2);
  ASSERT_TRUE(p->settings().noClick);

  // A click at the line's price (a cancel) and a drag to another row (a move).
  click(p, DomColumn::Cancel, 3496);
  // The second press of this part; with the one inside click() that makes two refusal sounds. A
  // refused press must not arm either, or the release on 3498 would move the line.
  mouse(p, WM_LBUTTONDOWN, cellPoint(p, DomColumn::Cancel, 3496));
  mouse(p, WM_LBUTTONUP, cellPoint(p, DomColumn::Cancel, 3498));
  awaitJobs(p);
  EXPECT_TRUE(std::isnan(p->cancelPressPrice()));
  EXPECT_EQ(sounds_.load(), 2) << "each press plays the refusal";

  // Pressed while unlocked, locked before the release: the release sends nothing either.
  p->onHeaderButton(2);
  ASSERT_FALSE(p->settings().noClick);
  mouse(p, WM_LBUTTONDOWN, cellPoint(p, DomColumn::Cancel, 3496));
  ASSERT_EQ(p->cancelPressPrice(), 3496);
  // Button 2 toggles, so the lock is on again while a press is armed. The release has to check it
  // anew: it drops the armed price, plays the third sound and leaves the line alone.
  p->onHeaderButton(2);
  mouse(p, WM_LBUTTONUP, cellPoint(p, DomColumn::Cancel, 3498));
  awaitJobs(p);
  EXPECT_TRUE(std::isnan(p->cancelPressPrice()));
  EXPECT_EQ(sounds_.load(), 3);
  EXPECT_EQ(sent(510) + sent(511) + sent(513), 0);
  ASSERT_EQ(lines(7).size(), 1u);
  EXPECT_EQ(lines(7).front()->y1, 3496) << "the line stays where it rests";
}

TEST_F(DomTradingTest, HotKeysTradeTheTargetPaneAndSwapInTheReversedView) {
  addStrategy(7);
  CDockingContractDOMWnd* p = ladderOn(7);
  ASSERT_NE(p, nullptr);
  MSG up{p->hwnd(), WM_KEYDOWN, VK_UP, 0};
  ASSERT_FALSE(dom::handleTradingHotkey(up)) << "no target: the key is not taken";
  p->onHeaderButton(0);
  appSettings().domHotkeyBuy = VK_UP;  // no modifier: the synthetic key state holds none
  appSettings().domHotkeySell = VK_DOWN;
  appSettings().domHotkeyPriceMode = VK_HOME;
  appSettings().domHotkeyAddTickInc = VK_PRIOR;
  // No extra ticks, so the prices are the plain opposite ones: with the book around 3500, a buy
  // goes to 3501 and a sell to 3499.
  p->settings().addTick = 0;
  ASSERT_TRUE(dom::handleTradingHotkey(up));
  awaitJobs(p);
  auto got = lines(7);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->trigged_action, kTriggerActionRestBuy);
  EXPECT_EQ(got[0]->y1, 3501) << "the opposite price: ask1";
  ::chart::engine::setChartReversedView(true);
  // The same key in the reversed view places a resting sell at the best bid. The second line is
  // read after the view has been set back, which doesn't change a line already placed.
  ASSERT_TRUE(dom::handleTradingHotkey(up));
  awaitJobs(p);
  ::chart::engine::setChartReversedView(false);
  got = lines(7);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1]->trigged_action, kTriggerActionRestSell);
  EXPECT_EQ(got[1]->y1, 3499);
  MSG home{p->hwnd(), WM_KEYDOWN, VK_HOME, 0};
  // The key switches the price mode between 0 and 1, so two presses lead back to the start. No
  // wait for jobs is needed, because the setting has changed when the call returns.
  ASSERT_TRUE(dom::handleTradingHotkey(home));
  EXPECT_EQ(p->settings().priceMode, 1);
  ASSERT_TRUE(dom::handleTradingHotkey(home));
  EXPECT_EQ(p->settings().priceMode, 0);
  // The upper end of the extra ticks. One more step leaves the value at 100000, yet the key still
  // counts as taken.
  p->settings().addTick = 100000;
  MSG inc{p->hwnd(), WM_KEYDOWN, VK_PRIOR, 0};
  ASSERT_TRUE(dom::handleTradingHotkey(inc));
  EXPECT_EQ(p->settings().addTick, 100000);
}

}  // namespace
}  // namespace dom_pane_test
