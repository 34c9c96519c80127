// The strategy list pane on the real back end with the paper CTP, in this process: a strategy made
// from a filled position ("从持仓创建策略", 3 lots) is announced to the list pane of the position pane's
// link group only, which lists it; "强制删除" after 是 force-closes it through the back end (431).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contract/frontend_account_list.h"
#include "paper_front_end.h"
#include "paper_trading_steps.h"
#include "panes/trading/positions/position_pane.h"
#include "panes/trading/strategies/strategy_cells.h"
#include "panes/trading/strategies/strategy_list_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "proxy_test_support.h"
#include "settings_ui_fixture.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/strategy_engine.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/proxy_messages.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/pane_type_registry.h"

namespace {

using namespace settings_ui_test;
using panes::trading::CDockingCTPPositionWnd;
using panes::trading::CDockingCTPStrategyWnd;
using panes::trading::PositionRow;
using platform::ui::testing::PumpUntil;

// The fixture clears the process-wide pieces that the test sets up and builds panes of any
// registered type inside one host window. Strategies left in the client cache are not handled
// here; the test purges those itself at its end.
class StrategyListPanePaperTest : public SettingsUiTest {
 protected:
  // This runs even when an ASSERT ends the test early, so the menu responder and the account list
  // cannot reach the next test in the same process. The base class is torn down last.
  void TearDown() override {
    platform::ui::SetMenuTestResponder({});
    setWorkerEngineFactory(nullptr);
    tillerbay::frontendAccountList.reset();
    SettingsUiTest::TearDown();
  }
  template <class Pane>
  Pane* make(int type, const char16_t* title, int id, HWND host, int top) {
    // The cast is unchecked, so the type must be the one registered for Pane and must be
    // registered beforehand. Callers have to test the result for null.
    auto* p = static_cast<Pane*>(createPaneByType(type, title, id, host));
    if (p == nullptr) return nullptr;
    // Panes are 200 high, and the test stacks them at 0, 210 and 420. The last one therefore ends
    // at 620, exactly the height of the host.
    MoveWindow(p->hwnd(), 0, top, 1000, 200, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    return p;
  }
};

// Clicks the middle of a cell. SendMessage returns only after the window has handled the message,
// so callers can look for the menu's effects straight away. The move comes first so that the table
// has the pointer position before the button goes down.
void rightClick(ui::controls::ZRTableScrollViewWnd& table, int row, int column) {
  const RECT cell = table.cellRect(row, column);
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  SendMessage(table.hwnd(), WM_MOUSEMOVE, 0, at);
  SendMessage(table.hwnd(), WM_RBUTTONDOWN, 0x0002, at);
  SendMessage(table.hwnd(), WM_RBUTTONUP, 0, at);
}

// Looks only at what the pane shows now; a strategy that is in the client cache but not in the
// pane counts as not listed.
bool lists(CDockingCTPStrategyWnd* p, int64_t id) {
  const std::vector<int64_t> ids = p->visibleIds();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(StrategyListPanePaperTest, AStrategyMadeFromAPositionIsListedAndForceClosed) {
  settings_paper_test::PaperFrontEnd front;
  // A fatal assertion inside a helper only leaves that helper. The macro turns it into a stop
  // here, before the proxy is used.
  ASSERT_NO_FATAL_FAILURE(front.boot(29795, 29796));
  QKClientProxy* proxy = front.proxy.get();
  installStrategyEngine();
  proxy->setSignedInUser(kLocalUserId);
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto account = std::make_unique<CTPAccount>();
  std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
  std::snprintf(account->user_id, sizeof account->user_id, "%s", kLocalUserId);
  account->exchange_type = 4;
  tillerbay::frontendAccountList->push_back(std::move(account));
  ASSERT_NO_FATAL_FAILURE(paper_trading_steps::logInPaperAccount(front));

  panes::trading::registerPositionPaneType();
  panes::trading::registerStrategyListPaneType();
  // Taken before any pane exists, so that the wait further down has a baseline without the panes'
  // own subscriptions.
  const std::size_t subscriptions = TransportFactory::streamServer()->subscriptionCount();
  auto& host = top(RECT{0, 0, 1000, 620});
  auto* positions = make<CDockingCTPPositionWnd>(panes::trading::kPositionPaneType, u"positions", 1015, host.hwnd(), 0);
  auto* same = make<CDockingCTPStrategyWnd>(panes::trading::kStrategyListPaneType, u"strategies", 1017, host.hwnd(), 210);
  auto* other = make<CDockingCTPStrategyWnd>(panes::trading::kStrategyListPaneType, u"strategies 2", 1018, host.hwnd(), 420);
  ASSERT_NE(positions, nullptr);
  ASSERT_NE(same, nullptr);
  ASSERT_NE(other, nullptr);
  // Only this pane is moved to another link group. The first strategy pane keeps its default,
  // which has to equal the position pane's group for the announcement to reach it.
  other->setLinkGroup(positions->linkGroup() + 1);
  ASSERT_TRUE(paper_trading_steps::awaitStreamSubscriptions(subscriptions));

  const QKResponse placed = paper_trading_steps::placeRb2410(proxy, 3800, 3);  // above the best ask: fills
  ASSERT_EQ(placed.result, 0) << placed.message;
  // Zero means not found yet. Table rows count from 1, so the display row at index 0 becomes row
  // 1.
  int row = 0;
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    const auto rows = positions->displayRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].contract == "rb2410" && rows[i].direction == 0 && rows[i].totalPosition >= 3) row = static_cast<int>(i) + 1;
    return row > 0;
  }, 60000)) << "the fill shows as a long position";

  // Later steps compare with this count, so the pane need not be empty at the start.
  const std::size_t listedBefore = same->visibleIds().size();
  // The first entry of the position menu is a submenu, and its id field holds the submenu's
  // handle. Index 2 in there is the third entry, which stands for 3 lots. Returning 0 chooses
  // nothing. The responder must be in place before the click that opens the menu.
  platform::ui::SetMenuTestResponder([](HMENU menu) -> UINT {
    platform::ui::MenuItemInfo item{};
    if (!platform::ui::GetMenuItem(menu, 0, &item)) return 0;
    platform::ui::MenuItemInfo three{};
    if (!platform::ui::GetMenuItem(reinterpret_cast<HMENU>(item.id), 2, &three)) return 0;
    return static_cast<UINT>(three.id);
  });
  rightClick(positions->table(), row, 1);
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return same->visibleIds().size() > listedBefore;
  }, 60000)) << "the new strategy is listed";
  // A newly announced strategy is appended, so the last id is the new one.
  const int64_t id = same->visibleIds().back();
  ASSERT_GT(id, 0);
  const std::shared_ptr<FutureStrategy> made = getClientFutureStrategy(id);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::string(made->account_id), kPaperAccountId);
  // Asked only after the pane in the same group has listed the strategy, when the announcement has
  // already gone out.
  EXPECT_FALSE(lists(other, id)) << "another link group hears nothing";

  // Force close: the question, 是, then the back end closes it (the mirror's status leaves 1).
  platform::ui::SetMenuTestResponder([](HMENU menu) -> UINT {
    // The entry is matched by its text as well as its place. Any other menu yields 0, no question
    // opens, and the check for the confirm window then fails.
    platform::ui::MenuItemInfo item{};
    return platform::ui::GetMenuItem(menu, 0, &item) && item.text == u"强制删除" ? static_cast<UINT>(item.id) : 0;
  });
  const std::vector<int64_t> shown = same->visibleIds();
  // Turns the position in the list into a table row: index 0 is row 1. This holds because a single
  // account is shown, without header rows between the strategies.
  const int listRow = static_cast<int>(std::find(shown.begin(), shown.end(), id) - shown.begin()) + 1;
  rightClick(same->table(), listRow, panes::trading::kStratName);
  auto* ask = dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow()));
  ASSERT_NE(ask, nullptr);
  // The answer is given through the window's own callback instead of a button click, so the window
  // must still exist at this point and is destroyed afterwards.
  ask->onResult(ui::controls::ConfirmYes);
  DestroyWindow(ask->hwnd());
  // The strategy-changed notices go to the list panes as the main frame hands them on (2816).
  const auto route = [&] {
    for (const proxy_test::QueuePoster::Message& m : front.ui.drain()) {
      if (m.message != kMsgStrategyNotice) {
        proxy_test::QueuePoster::discard({m});
        continue;
      }
      const char* text = static_cast<const char*>(m.lParam);
      for (CDockingCTPStrategyWnd* pane : {same, other}) {
        // Each pane gets its own heap copy because the receiver of the message takes ownership of
        // the text. The extra byte is for the terminator.
        char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
        std::strcpy(copy, text);
        // Ownership passes only when the post succeeds; otherwise the copy is still ours to free.
        if (!PostMessage(pane->hwnd(), panes::trading::kStrategyChangedMessage, 0, reinterpret_cast<LPARAM>(copy)))
          std::free(copy);
      }
      std::free(m.lParam);
    }
  };
  // Each pass routes the queued notices first, since without them the list pane would keep the
  // row. The record is looked up afresh every time, and both the cache and the pane must agree
  // before the wait ends.
  EXPECT_TRUE(PumpUntil([&] {
    route();
    const std::shared_ptr<FutureStrategy> now = getClientFutureStrategy(id);
    return now != nullptr && now->status != 1 && !lists(same, id);
  }, 60000)) << "the back end force-closed the strategy and it left the active list";

  // The panes go while the front end is still alive, because it is a local that is destroyed when
  // the test returns. The cached strategies outlive both and are purged last.
  DestroyWindow(same->hwnd());
  DestroyWindow(other->hwnd());
  DestroyWindow(positions->hwnd());
  purgeClientStrategiesOfAccount(kPaperAccountId);
}

}  // namespace
