// The position pane on the real back end with the paper CTP, in this process: a filled order becomes
// a position row, and "从持仓创建策略" with 3 lots creates the strategy through the back end (438),
// fetches it (412), keeps it in the front end's strategy mirror and announces it (3123) to the
// strategy list panes of the pane's link group only (stand-ins that record what they receive).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "paper_front_end.h"
#include "paper_trading_steps.h"
#include "panes/trading/positions/position_pane.h"
#include "platform/ui/menu.h"
#include "platform/ui/testing.h"
#include "settings_ui_fixture.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/strategy_engine.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/docking/pane_type_registry.h"

namespace {

using namespace settings_ui_test;
using panes::trading::CDockingCTPPositionWnd;
using panes::trading::PositionRow;
using platform::ui::testing::PumpUntil;

// A strategy list pane stand-in: keeps the texts of the announcements it receives.
class AnnouncementsPane : public ui::docking::CDockingWndZRBase {
 public:
  AnnouncementsPane() { setPaneType(panes::trading::kStrategyListPaneType); }
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override {
    if (m == platform::ui::WM_CREATE) return OnCreate(w, l);
    if (m == panes::trading::kStrategyAnnounceMessage) {
      // The message carries its text as a raw malloc'd pointer in lParam and the receiver owns it:
      // it is copied into heard first, then freed. Reading it after the free, or leaving the free
      // out, would break the test under a memory checker.
      char* text = reinterpret_cast<char*>(l);
      heard.push_back(std::to_string(w) + ":" + text);
      std::free(text);
      return 0;
    }
    return CDockingWndZRBase::windowProc(m, w, l);
  }
  // One entry for each announcement, in order of arrival, as "<wParam>:<text>". The test counts
  // announcements by its size.
  std::vector<std::string> heard;
};

class PositionPanePaperTest : public SettingsUiTest {
 protected:
  // The menu responder, the worker's engine factory and the account list are global to the
  // process, so they are cleared here even when the test stopped at a failed assertion.
  void TearDown() override {
    platform::ui::SetMenuTestResponder({});
    setWorkerEngineFactory(nullptr);
    tillerbay::frontendAccountList.reset();
    SettingsUiTest::TearDown();
  }
};

// Lots of the first long rb2410 row the pane shows, or 0 when there is none, so the value works as
// a baseline before any fill.
int32_t longLots(CDockingCTPPositionWnd* p) {
  for (const PositionRow& r : p->displayRows())
    if (r.contract == "rb2410" && r.direction == 0) return r.totalPosition;
  return 0;
}

TEST_F(PositionPanePaperTest, AFillBecomesAPositionAndAStrategyIsMadeFromIt) {
  settings_paper_test::PaperFrontEnd front;
  // A fatal assertion inside a helper only returns from that helper. The wrapper ends the test
  // here as well, before it uses a front end that did not boot.
  ASSERT_NO_FATAL_FAILURE(front.boot(29793, 29794));
  QKClientProxy* proxy = front.proxy.get();
  installStrategyEngine();  // the account's worker runs the strategy engine
  // The signed-in user's paper account, in the front end's account list as the login list puts it.
  proxy->setSignedInUser(kLocalUserId);
  // The account has to be listed before the menu is used: the pane makes no strategy for a
  // position whose account is not in this list.
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto account = std::make_unique<CTPAccount>();
  std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
  std::snprintf(account->user_id, sizeof account->user_id, "%s", kLocalUserId);
  account->exchange_type = 4;
  tillerbay::frontendAccountList->push_back(std::move(account));
  ASSERT_NO_FATAL_FAILURE(paper_trading_steps::logInPaperAccount(front));

  panes::trading::registerPositionPaneType();
  ui::docking::registerPaneType(panes::trading::kStrategyListPaneType, [] { return new AnnouncementsPane; }, true, false);
  // Counted before the pane exists, so that a higher count later can be put down to the pane's own
  // subscription.
  const std::size_t subscriptions = TransportFactory::streamServer()->subscriptionCount();
  auto& host = top(RECT{0, 0, 1000, 220});
  auto* p = static_cast<CDockingCTPPositionWnd*>(
      createPaneByType(panes::trading::kPositionPaneType, u"positions", 1015, host.hwnd()));
  ASSERT_NE(p, nullptr);
  MoveWindow(p->hwnd(), 0, 0, 1000, 220, false);
  ShowWindow(p->hwnd(), SW_SHOW);
  auto* sameGroup = static_cast<AnnouncementsPane*>(
      createPaneByType(panes::trading::kStrategyListPaneType, u"strategies", 1017, host.hwnd()));
  auto* otherGroup = static_cast<AnnouncementsPane*>(
      createPaneByType(panes::trading::kStrategyListPaneType, u"strategies 2", 1018, host.hwnd()));
  ASSERT_NE(sameGroup, nullptr);
  ASSERT_NE(otherGroup, nullptr);
  otherGroup->setLinkGroup(p->linkGroup() + 1);
  ASSERT_TRUE(paper_trading_steps::awaitStreamSubscriptions(subscriptions))
      << "the pane's subscription to positions reached the back end";
  // The fill is awaited as a rise of 3 over this baseline. The refusal text further down is
  // stricter: it names 3 lots held in all, which holds only if the account started flat.
  const int32_t before = longLots(p);

  const QKResponse placed = paper_trading_steps::placeRb2410(proxy, 3800, 3);  // above the best ask: fills
  ASSERT_EQ(placed.result, 0) << placed.message;
  ASSERT_TRUE(PumpUntil([&] {
    // The queue has to be drained on each poll, since the pane's rows change only as queued UI
    // work is run.
    front.drainUi();
    return longLots(p) >= before + 3;
  }, 60000)) << "the fill shows as a long position, " << longLots(p) << " lots";

  EXPECT_TRUE(PumpUntil([&] { return proxy->ticks().droppedFor(p, 4, "rb2410") >= 0; }, 30000))
      << "the position's contract is subscribed for the ticks that mark it";

  // Table rows count from 1 below the header, so index 0 of the shown rows is row 1, and 0 is left
  // to mean that no row was found.
  int row = 0;
  const auto rows = p->displayRows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].contract == "rb2410" && rows[i].direction == 0) row = static_cast<int>(i) + 1;
  ASSERT_GT(row, 0);
  // Stands in for the user's choice. The first item's id is the handle of its submenu, where index
  // 2 is the third entry, 3 lots. Returning 0 picks nothing, and the wait for the announcement
  // then fails.
  platform::ui::SetMenuTestResponder([](HMENU menu) -> UINT {
    platform::ui::MenuItemInfo item{};
    if (!platform::ui::GetMenuItem(menu, 0, &item)) return 0;
    platform::ui::MenuItemInfo three{};
    if (!platform::ui::GetMenuItem(reinterpret_cast<HMENU>(item.id), 2, &three)) return 0;
    return static_cast<UINT>(three.id);
  });
  const RECT cell = p->table().cellRect(row, 1);
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  SendMessage(p->table().hwnd(), WM_MOUSEMOVE, 0, at);
  SendMessage(p->table().hwnd(), WM_RBUTTONDOWN, 0x0002, at);
  SendMessage(p->table().hwnd(), WM_RBUTTONUP, 0, at);
  // The announcement is the last step of the chain, so once it is heard the fetched strategy can
  // be looked up in the mirror without another wait.
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return !sameGroup->heard.empty();
  }, 60000)) << "the new strategy was announced";
  ASSERT_EQ(sameGroup->heard.size(), 1u);
  const std::string& heard = sameGroup->heard[0];
  ASSERT_EQ(heard.rfind("1:", 0), 0u) << heard;
  // The text is "<id>|<account>" after the "1:" prefix. For "1:57|acc" the bar is at 4, so the id
  // is the 2 characters from position 2, "57", and the account starts at 5.
  const std::size_t bar = heard.find('|');
  ASSERT_NE(bar, std::string::npos) << heard;
  EXPECT_EQ(heard.substr(bar + 1), kPaperAccountId);
  const int64_t id = std::stoll(heard.substr(2, bar - 2));
  ASSERT_GT(id, 0);
  const std::shared_ptr<FutureStrategy> kept = getClientFutureStrategy(id);
  ASSERT_NE(kept, nullptr) << "the fetched strategy is in the front end's mirror";
  EXPECT_EQ(std::string(kept->account_id), kPaperAccountId);
  EXPECT_TRUE(otherGroup->heard.empty()) << "another link group hears nothing";

  // The three lots are the strategy's now: one more strategy of them would hold lots with no position
  // behind them, and is refused in words.
  tillerbay::ZRContract contract("rb2410", 2);
  contract.exchange_type = 4;
  std::snprintf(contract.userId, sizeof contract.userId, "%s", kLocalUserId);
  std::snprintf(contract.accountId, sizeof contract.accountId, "%s", kPaperAccountId);
  FutureStrategy blank{};
  std::snprintf(blank.user_id, sizeof blank.user_id, "%s", kLocalUserId);
  std::snprintf(blank.account_id, sizeof blank.account_id, "%s", kPaperAccountId);
  int32_t refusedCode = 0;
  std::string refusal;
  bool answered = false;
  // Sent through the proxy and not the pane's menu, so that the back end's own check is what
  // answers. The arguments ask for a long strategy of 1 lot at 3800.
  proxy->sendStrategyCreateFromPosition(&contract, &blank, 1, 1, 3800, [&](int32_t code, const char* message, const char*) {
    refusedCode = code;
    // The message may come as null, which a std::string must not be assigned from.
    refusal = message != nullptr ? message : "";
    answered = true;
  });
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return answered;
  }, 60000)) << "the second strategy's command was answered";
  EXPECT_NE(refusedCode, 0);
  // The numbers follow from the steps above: 3 lots held less 3 taken by the first strategy leave
  // 0 free, and 1 is asked for.
  EXPECT_NE(refusal.find("rb2410 多仓未归属策略的只有0手(账户持仓3手, 策略已占3手), 请求1手"), std::string::npos) << refusal;
  EXPECT_EQ(sameGroup->heard.size(), 1u) << "no second strategy was announced";

  // The panes go while the front end, a local of this test, is still alive: they use its proxy,
  // and it is destroyed before the fixture's TearDown runs.
  DestroyWindow(sameGroup->hwnd());
  DestroyWindow(otherGroup->hwnd());
  DestroyWindow(p->hwnd());
  // The mirror outlives this test's front end, so the account's strategies are taken out for the
  // tests that follow.
  purgeClientStrategiesOfAccount(kPaperAccountId);
}

}  // namespace
