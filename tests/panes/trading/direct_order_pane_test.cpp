// The direct order pane offscreen, on a proxy with scripted answers: the account preselected from the
// contract's stamp and the logged-in accounts, clicks on the form and on the depth levels, the order
// a submit sends (302) or the notice that refuses it, the back end's refusal shown as a notice, a re-bind that keeps the form but not the price
// or the depth, its tick subscriptions, and the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/trading/direct/direct_order_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "shared/records/qk_tick.h"
#include "trading_pane_fixture.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingCTPTradeDirectlyWnd;
namespace pt = panes::trading;

// The largest double stands for a depth level without a price. A click on such a level must change
// neither the price nor the side.
constexpr double kEmpty = std::numeric_limits<double>::max();

// The stamp is the account id the contract carries; empty means none. Callers pass the result on
// as a temporary, which is destroyed at the end of that statement, so nothing may hold on to its
// address.
std::unique_ptr<tillerbay::ZRContract> contractOf(const char* code, const char* name, const char* stamp = "") {
  auto c = std::make_unique<tillerbay::ZRContract>(code, tillerbay::kContractFuture);
  std::snprintf(c->contractName, sizeof c->contractName, "%s", utf8ToAcpString(name).c_str());
  std::snprintf(c->exchange, sizeof c->exchange, "SHFE");
  std::snprintf(c->accountId, sizeof c->accountId, "%s", stamp);
  c->minTick = 1;
  c->multiplier = 10;
  return c;
}

// Asks 3481 .. 3485 (the fifth level empty), bids 3480 .. 3476.
QKTick depthTick(const char* code) {
  QKTick t{};
  std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", code);
  // The receive time must not be zero here: the pane takes a record with a zero time for a
  // snapshot, which ranks below a tick.
  t.receiveTimeSec = 1718600000;
  t.askPrice1 = 3481;
  t.askVolume1 = 11;
  t.bidPrice1 = 3480;
  t.bidVolume1 = 21;
  // The best level has fields of its own and the arrays hold levels two to five. At i = 0 the ask
  // is 3482 with volume 12 and the bid 3479 with 22; at i = 3 the bid is 3476 with 25.
  for (int i = 0; i < 4; ++i) {
    t.askPrice[i] = 3482 + i;
    t.askVolume[i] = 12 + i;
    t.bidPrice[i] = 3479 - i;
    t.bidVolume[i] = 22 + i;
  }
  // This has to follow the loop, which has just put 3485 and volume 15 into the fifth ask.
  t.askPrice[3] = kEmpty;
  t.askVolume[3] = 0;
  return t;
}

POINT centreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class DirectOrderPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    pt::registerDirectOrderPaneType();
    // Both accounts are in the account list but not logged in; each test logs in the ones it
    // needs. The account 9009, used below, is left out of the list on purpose to test that case.
    listAccount("8001", "主账户");
    listAccount("7001", "");
    NoticeServices capture;
    // The notice is only read, and the caller's pointer is left as it was. Returning true reports
    // it as posted. The lambda holds the fixture's address, so TearDown takes the services back
    // before anything else.
    capture.postToMainWindow = [this](std::unique_ptr<UiNotice>& n) {
      notices_.emplace_back(n->level, acpToUtf8(n->text));
      return true;
    };
    installNoticeServices(capture);
  }
  void TearDown() override {
    installNoticeServices({});
    TradingPaneTest::TearDown();
    // The account list is shared by the process and may not exist, hence the check before it is
    // emptied.
    if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
  }
  CDockingCTPTradeDirectlyWnd* open(const tillerbay::ZRContract& c, RECT r = RECT{0, 0, 800, 370}) {
    auto* p = make<CDockingCTPTradeDirectlyWnd>(pt::kDirectOrderPaneType, r);
    if (p == nullptr) return nullptr;
    p->openForContract(c);
    // The first paint lays out the form, so that hits() gives usable rectangles as soon as open
    // returns.
    repaint(p);
    return p;
  }
  static void repaint(CDockingCTPTradeDirectlyWnd* p) {
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
  }
  static void click(CDockingCTPTradeDirectlyWnd* p, POINT at) {
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(at.x, at.y));
    SendMessage(p->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    // Painting after each click brings the hit rectangles and the drawn form up to date for the
    // next step.
    repaint(p);
  }
  // Copies out the order commands, code 302, under the mutex, so that the caller can look through
  // them without the lock and without the pane's other commands.
  std::vector<QKCommand> orders() {
    std::lock_guard<std::mutex> guard(command_->mutex);
    std::vector<QKCommand> out;
    for (const QKCommand& c : command_->sent)
      if (c.code == 302) out.push_back(c);
    return out;
  }
  std::vector<std::pair<int32_t, std::string>> notices_;
};

TEST_F(DirectOrderPaneTest, TheAccountIsTheLoggedInStampElseTheOnlyLoggedInAccount) {
  // A stamp counts only if its account is both logged in and listed; otherwise a single logged-in
  // account is taken. In the last case the stamp 9009 fails for want of a listing and two accounts
  // are logged in, so none is chosen.
  const struct {
    std::vector<const char*> loggedIn;
    const char* stamp;
    const char* expected;
  } cases[] = {
      {{}, "", ""},
      {{"8001"}, "", "8001"},
      {{"8001", "7001"}, "", ""},
      {{"8001", "7001"}, "7001", "7001"},
      {{"8001"}, "7001", "8001"},          // the stamped account is not logged in
      {{"8001", "9009"}, "9009", ""},      // logged in but not in the account list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.loggedIn.size() << " logged in, stamp \"" << c.stamp << "\"");
    // The proxy is the same for all the cases, so the three accounts are logged out first; a login
    // left from the case before would change the count.
    for (const char* a : {"8001", "7001", "9009"}) {
      QKAccountListUpdate u{};
      std::snprintf(u.accountId, sizeof u.accountId, "%s", a);
      u.kind = 2;
      proxy_->onAccountListUpdate(u);
    }
    for (const char* a : c.loggedIn) logIn(a);
    EXPECT_EQ(CDockingCTPTradeDirectlyWnd::pickDefaultAccount(*contractOf("rb2410", "螺纹钢2410", c.stamp)), c.expected);
  }
}

TEST_F(DirectOrderPaneTest, ClicksSetTheFormAndPricedDepthLevelsPickPriceAndSide) {
  logIn("8001");
  CDockingCTPTradeDirectlyWnd* p = open(*contractOf("rb2410", "螺纹钢2410"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->side(), 1);
  EXPECT_EQ(p->offset(), 1);
  EXPECT_EQ(p->quantity(), 1);
  EXPECT_EQ(p->price(), 0);
  EXPECT_EQ(p->accountId(), "8001");
  pt::DirectOrderHits h = p->hits();
  // The rectangles are fixed for a pane of 800 by 370 at scale 1.0; a change of layout shows up
  // here before the clicks start to miss.
  EXPECT_EQ(h.submit.right, 370);
  EXPECT_EQ(h.priceCells[0].left, 470);
  EXPECT_EQ(h.priceCells[9].bottom, 350);

  // Before the first tick the depth cells do nothing.
  click(p, centreOf(h.priceCells[4]));
  EXPECT_EQ(p->price(), 0);

  // The clicks build on one another: each button changes only its own half of the form. Side is 1
  // for buy and -1 for sell; offset is 1 for open, -1 for close and -2 for close today, so after
  // sell and closeToday the form stands at -1, -2.
  const struct {
    RECT pt::DirectOrderHits::*button;
    int side, offset;
  } toggles[] = {{&pt::DirectOrderHits::sell, -1, 1},        {&pt::DirectOrderHits::closeToday, -1, -2},
                 {&pt::DirectOrderHits::close, -1, -1},      {&pt::DirectOrderHits::buy, 1, -1},
                 {&pt::DirectOrderHits::open, 1, 1}};
  for (const auto& t : toggles) {
    click(p, centreOf(h.*t.button));
    EXPECT_EQ(p->side(), t.side);
    EXPECT_EQ(p->offset(), t.offset);
  }

  p->onTick(depthTick("rb2410"));
  repaint(p);
  h = p->hits();
  // The cells run from the fifth ask at index 0 through the best ask at 4 and the best bid at 5 to
  // the fifth bid at 9. A click on a price sets a buy and one on a volume a sell, both at that
  // level's price. The two clicks on the empty fifth ask therefore leave 3476 and buy from the
  // click before.
  const struct {
    const char* what;
    RECT cell;
    double price;
    int side;
  } levels[] = {
      {"卖一's price", h.priceCells[4], 3481, 1},
      {"买一's volume", h.volumeCells[5], 3480, -1},
      {"买五's price", h.priceCells[9], 3476, 1},
      {"卖五's volume without a price", h.volumeCells[0], 3476, 1},
      {"卖五's price without a price", h.priceCells[0], 3476, 1},
      {"卖四's volume", h.volumeCells[1], 3484, -1},
  };
  for (const auto& l : levels) {
    SCOPED_TRACE(l.what);
    click(p, centreOf(l.cell));
    EXPECT_EQ(p->price(), l.price);
    EXPECT_EQ(p->side(), l.side);
  }
  const pt::DirectOrderDepth d = p->depth();
  EXPECT_EQ(d.prices[0], kEmpty);
  EXPECT_EQ(d.volumes[4], 11);
  EXPECT_EQ(d.volumes[9], 25);
}

// A market snapshot carries no receive time: it fills the wait for the first tick, shown and
// clicked as a tick's depth, and one answered after a tick never stands over it.
TEST_F(DirectOrderPaneTest, ASnapshotsDepthIsShownUntilATickAndNeverOverOne) {
  logIn("8001");
  QKTick snapshot = depthTick("rb2410");
  snapshot.receiveTimeSec = 0;
  // The snapshot's best ask is ten above the tick's, so the price shown tells which of the two the
  // pane kept.
  snapshot.askPrice1 = 3491;
  const struct {
    const char* what;
    std::vector<QKTick> ticks;
    double ask1;  // 卖一's price the depth shows and its click picks
  } cases[] = {
      {"a snapshot alone", {snapshot}, 3491},
      {"a snapshot, then a tick", {snapshot, depthTick("rb2410")}, 3481},
      {"a tick, then a snapshot answered late", {depthTick("rb2410"), snapshot}, 3481},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDockingCTPTradeDirectlyWnd* p = open(*contractOf("rb2410", "螺纹钢2410"));
    ASSERT_NE(p, nullptr);
    for (const QKTick& t : c.ticks) p->onTick(t);
    repaint(p);
    EXPECT_EQ(p->depth().prices[4], c.ask1);
    click(p, centreOf(p->hits().priceCells[4]));
    EXPECT_EQ(p->price(), c.ask1);
    EXPECT_EQ(p->side(), 1);
    // Each case has a new pane, since one that has had a tick would no longer show a snapshot.
    DestroyWindow(p->hwnd());
  }
}

TEST_F(DirectOrderPaneTest, ASubmitSendsOneLimitOrderOrANoticeAndNothing) {
  logIn("8001");
  logIn("7001");
  CDockingCTPTradeDirectlyWnd* p = open(*contractOf("rb2410", "螺纹钢2410"));
  ASSERT_NE(p, nullptr);
  const RECT submit = p->hits().submit;
  EXPECT_EQ(p->accountId(), "") << "two accounts and no stamp: none preselected";
  // The account is checked before the price: both are missing here, and the first notice names
  // only the account. The next submit, with the account chosen, reaches the price check.
  click(p, centreOf(submit));
  p->chooseAccount("7001");
  click(p, centreOf(submit));  // no price chosen
  EXPECT_TRUE(orders().empty());

  p->onTick(depthTick("rb2410"));
  repaint(p);
  const pt::DirectOrderHits h = p->hits();
  // The form's signs become the order's flags: side 1 and -1 go out as direction 0 and 1, and
  // offset 1, -1 and -2 as 0, 1 and 2. The second case closes by the volume of the second bid, so
  // it sells 7 at 3479; the third buys 100 at 3478 as close today.
  const struct {
    RECT pt::DirectOrderHits::*offset;
    RECT depthCell;
    int quantity;
    int32_t direction, offsetFlag;
    double price;
  } cases[] = {{&pt::DirectOrderHits::open, h.priceCells[4], 1, 0, 0, 3481},
               {&pt::DirectOrderHits::close, h.volumeCells[6], 7, 1, 1, 3479},
               {&pt::DirectOrderHits::closeToday, h.priceCells[7], 100, 0, 2, 3478}};
  for (const auto& c : cases) {
    // The offset is set before the depth click, which sets the side and price but leaves the
    // offset alone.
    click(p, centreOf(h.*c.offset));
    click(p, centreOf(c.depthCell));
    p->chooseQuantity(c.quantity);
    click(p, centreOf(submit));
  }
  const std::vector<QKCommand> sent = orders();
  ASSERT_EQ(sent.size(), 3u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(sent[i].accountId, "7001");
    EXPECT_STREQ(sent[i].contract, "rb2410");
    EXPECT_STREQ(sent[i].exchange, "SHFE");
    EXPECT_EQ(sent[i].direction, cases[i].direction);
    EXPECT_EQ(sent[i].offsetFlag, cases[i].offsetFlag);
    EXPECT_EQ(sent[i].price, cases[i].price);
    EXPECT_EQ(sent[i].volume, cases[i].quantity);
  }

  // The chosen account logs out: a notice, nothing sent, the account picked again (the only one left).
  QKAccountListUpdate out{};
  std::snprintf(out.accountId, sizeof out.accountId, "7001");
  // Kind 2 logs the account out. The pane still holds 7001 until the next submit, which finds it
  // gone, sends nothing and picks again: 8001 is then the only account logged in.
  out.kind = 2;
  proxy_->onAccountListUpdate(out);
  click(p, centreOf(submit));
  EXPECT_EQ(orders().size(), 3u);
  EXPECT_EQ(p->accountId(), "8001");
  // Three notices for three refused submits, in order; the three orders that were sent added none.
  EXPECT_EQ(notices_, (std::vector<std::pair<int32_t, std::string>>{
                          {3, "请先选择下单账户!"}, {3, "请先选择下单价格!"}, {3, "下单账户未登录或已关闭, 请重新选择!"}}));
}

TEST_F(DirectOrderPaneTest, ARefusedOrderIsANoticeWithTheAnswersTextAndAnAcceptedOneShowsNothing) {
  logIn("8001");
  CDockingCTPTradeDirectlyWnd* p = open(*contractOf("rb2410", "螺纹钢2410"));
  ASSERT_NE(p, nullptr);
  p->onTick(depthTick("rb2410"));
  repaint(p);
  click(p, centreOf(p->hits().priceCells[4]));
  const POINT submit = centreOf(p->hits().submit);

  // Accepted: its job ends without a word.
  click(p, submit);
  // Waiting for the job to end makes the silence count: a wrong notice for the accepted order
  // would otherwise be able to come later and be mixed up with the first refusal.
  ASSERT_TRUE(PumpUntil([&] { return !qk_frontend_tasks::hasUnfinishedJob(p); }, 30000));

  // For 2001, 1009 and 1010 a fixed text replaces the technical message. For -1 the answer's own
  // message is shown, and if that is empty, a general text with the code.
  const struct {
    int32_t code;
    const char* message;
    const char* shown;
  } cases[] = {{2001, "contract=rb2410", "找不到该合约"},
               {1009, "price=0", "参数不正确, 请检查后重试"},
               {1010, "ReqOrderInsert rt=-3 ref=12", "报单发送失败"},
               {-1, "风控: 超过单笔上限", "风控: 超过单笔上限"},
               {-1, "", "操作未成功(错误码 -1)"}};
  std::vector<std::pair<int32_t, std::string>> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    {
      std::lock_guard<std::mutex> guard(command_->mutex);
      // The case is captured by value because the responder stays installed after this pass of the
      // loop, when the loop's reference is gone. It is set under the mutex as the transport may be
      // answering on another thread.
      command_->responder = [c](const QKCommand&) { return proxy_test::AnsweringCommandTransport::response(c.code, c.message); };
    }
    click(p, submit);
    expected.emplace_back(3, c.shown);
    EXPECT_TRUE(PumpUntil([&] { return notices_.size() >= expected.size(); }, 30000));
  }
  EXPECT_EQ(notices_, expected);
  // Five refused orders and the accepted one make six: a refusal comes after sending, so each of
  // them was sent once.
  EXPECT_EQ(orders().size(), std::size(cases) + 1);
}

TEST_F(DirectOrderPaneTest, ARebindKeepsTheFormButNotThePriceOrDepthAndMovesTheTicks) {
  logIn("8001");
  CDockingCTPTradeDirectlyWnd* p = open(*contractOf("rb2410", "螺纹钢2410"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->title(), u"CTP下单-rb2410");
  EXPECT_GE(p->tickWindowHandle(), 1u);
  // As checked here, 0 means the pane is subscribed with no ticks dropped, and -1 that it has no
  // subscription for that code.
  EXPECT_EQ(proxy_->ticks().droppedFor(p, 0, "rb2410"), 0) << "the bound contract's ticks are subscribed";
  p->onTick(depthTick("rb2410"));
  repaint(p);
  click(p, centreOf(p->hits().sell));
  click(p, centreOf(p->hits().close));
  // This click is the last to touch the side: it takes the best bid, 3480, and turns the sell
  // chosen above back into a buy.
  click(p, centreOf(p->hits().priceCells[5]));
  p->chooseQuantity(5);
  ASSERT_EQ(p->price(), 3480);

  p->openForContract(*contractOf("hc2410", "热卷2410"));
  repaint(p);
  EXPECT_EQ(p->title(), u"CTP下单-hc2410");
  EXPECT_EQ(p->contractCode(), "hc2410");
  EXPECT_EQ(p->side(), 1) << "a depth click set buy";
  EXPECT_EQ(p->offset(), -1);
  EXPECT_EQ(p->quantity(), 5);
  EXPECT_EQ(p->price(), 0) << "the old contract's price is not offered for the new one";
  EXPECT_EQ(p->depth().tickTime, 0);
  // The old subscription has to go along with the new one being made, or ticks of rb2410 would
  // still be sent to a pane showing hc2410.
  EXPECT_EQ(proxy_->ticks().droppedFor(p, 0, "rb2410"), -1);
  EXPECT_EQ(proxy_->ticks().droppedFor(p, 0, "hc2410"), 0);

  // mayClose does more than answer: it also ends the tick subscriptions, so it is called once the
  // pane is really to be closed.
  EXPECT_TRUE(p->mayClose());
  EXPECT_EQ(proxy_->ticks().droppedFor(p, 0, "hc2410"), -1) << "closing drops the pane's ticks";
  EXPECT_FALSE(p->saveInLayout());
}

TEST_F(DirectOrderPaneTest, PicturesAtBothScales) {
  logIn("8001");
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 800, 370}, "direct_order_pane"}, {{1400, 100, 2200, 470}, "direct_order_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingCTPTradeDirectlyWnd* p = open(*contractOf("rb2410", "螺纹钢2410"), c.where);
    ASSERT_NE(p, nullptr);
    p->onTick(depthTick("rb2410"));
    repaint(p);
    // The price click comes after the tick, since a depth cell without data does nothing. The
    // picture then shows a buy at 3481, close today, quantity 12.
    click(p, centreOf(p->hits().priceCells[4]));
    click(p, centreOf(p->hits().closeToday));
    p->chooseQuantity(12);
    const POINT over = centreOf(p->hits().volumeCells[6]);
    // The hover is made by a message alone, with the real pointer far outside, so the highlighted
    // cell is the second bid's volume at both scales.
    SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
    repaint(p);
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
