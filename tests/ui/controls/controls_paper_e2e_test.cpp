// The account drop-down and a strategy's toast against the real back end on the simulated CTP, in one
// process: the paper account logs in, the drop-down lists it after "全部账户" with "模拟回测", and a
// pick reports its id; a toast for a strategy of that account, clicked, links the chart and DOM panes
// of its link group.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "loopback_proxy.h"
#include "platform/os/code_page.h"
#include "proxy_test_support.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/transport_factory.h"
#include "ui/controls/popups/account_select_wnd.h"
#include "ui/controls/popups/toast_notify_wnd.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"
#include "ui_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace kestrune_ui_test;
using namespace ui::controls;
using namespace ui::docking;

class LinkedTestPane : public QKDockingPane, public PaneLinkTarget {
 public:
  std::vector<int64_t> strategies;
  void onPaneLink(int, const PaneLinkBinding& b) override { strategies.push_back(b.strategyId); }
};

constexpr int kChartType = 12, kDomType = 13;

void pump(proxy_test::QueuePoster& ui) { proxy_test::QueuePoster::discard(ui.drain()); }

class AccountPickerPaperTest : public UiTest {};

TEST_F(AccountPickerPaperTest, AccountPickerAndToastNotifyServeThePaperAccount) {
  static bool once = [] {
    registerPaneType(kChartType, [] { return new LinkedTestPane; }, true, false);
    registerPaneType(kDomType, [] { return new LinkedTestPane; }, true, false);
    return true;
  }();
  (void)once;
  auto& main = top(RECT{0, 0, 800, 600});
  PaneBaseServices services;
  services.mainFrameWindow = [h = main.hwnd()] { return h; };
  installPaneBaseServices(services);
  QKWorkspace* ws = QKWorkspaceList::instance().createWorkspace("controls_e2e", u"E2E", main.hwnd(), 31250);
  ASSERT_NE(ws, nullptr);
  MoveWindow(ws->manager.hwnd(), 0, 0, 800, 600, false);
  ws->setVisible(true);
  QKWorkspaceList::instance().current = ws;
  auto* chart = static_cast<LinkedTestPane*>(createPaneByType(kChartType, u"chart", 3001, ws->manager.hwnd()));
  ws->manager.dockPane(chart, nullptr, 0.5f);
  auto* dom = static_cast<LinkedTestPane*>(createPaneByType(kDomType, u"dom", 3002, ws->manager.hwnd()));
  ws->manager.dockPane(dom, nullptr, 0.5f);

  {
    transport_test::PaperLoopbackBoot paper;
    ASSERT_NO_FATAL_FAILURE(paper.boot());
    proxy_test::QueuePoster ui;
    auto proxy = proxy_test::installLoopbackProxy(29483, 29484);
    ASSERT_TRUE(proxy) << "the loopback clients connected";
    std::string text;
    int32_t code = 0;
    ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
    ASSERT_TRUE(uit::PumpUntil([&] {
      pump(ui);
      return proxy->isAccountLoggedIn(kPaperAccountId);
    }, 30000)) << "the simulated account logged in";

    // The login list's record of the account: the local simulated kind.
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto account = std::make_unique<CTPAccount>();
    std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
    account->exchange_type = 4;
    tillerbay::frontendAccountList->push_back(std::move(account));

    std::vector<std::string> picks;
    CPopupAccountSelectWnd* list =
        CPopupAccountSelectWnd::show(POINT{100, 100}, "", [&](const char* id) { picks.push_back(id); }, true);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 2u);
    EXPECT_EQ(list->items[0].accountId, "");
    EXPECT_EQ(list->items[1].accountId, kPaperAccountId);
    EXPECT_EQ(list->items[1].kindLabel, platform::os::utf8ToGbk("模拟回测"));
    const HWND h = list->hwnd();
    SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(40, list->rowHeight + 5));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(picks, std::vector<std::string>{kPaperAccountId});

    // A strategy of the account, shown by its toast.
    FutureStrategy strategy;
    strategy.id = 880001;
    std::snprintf(strategy.account_id, sizeof strategy.account_id, "%s", kPaperAccountId);
    strategy.leg_count = 1;
    strategy.legs[0].id = 1;
    std::snprintf(strategy.legs[0].contract, sizeof strategy.legs[0].contract, "rb2410");
    strategy.legs[0].num = 1;
    strategy.legs[0].direction = 0;
    storeClientStrategy(strategy.id, std::make_shared<FutureStrategy>(strategy));
    CToastNotifyWnd* card = CToastNotifyWnd::show(u"触发", u"rb2410", strategy.id, 0, true, {}, 0);
    ASSERT_NE(card, nullptr);
    SendMessage(card->hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(card->width / 2, card->textTop + 2));
    EXPECT_TRUE(CToastNotifyWnd::openToasts().empty());
    EXPECT_EQ(chart->strategies, std::vector<int64_t>{strategy.id});
    EXPECT_EQ(dom->strategies, std::vector<int64_t>{strategy.id});

    tillerbay::frontendAccountList.reset();
    proxy->StopAccount(kPaperAccountId, 4);
    backendShutdown();
    TransportFactory::shutdownLoopback();
    proxy_test::uninstallLoopbackProxy();
    pump(ui);
    proxy.reset();
  }
  QKWorkspaceList::instance().removeWorkspace(ws);
  installPaneBaseServices(PaneBaseServices{});
}

}  // namespace
