/*
 * Drives an order-ladder pane against a client proxy with fake transports, so a test can feed
 * ticks, click cells and count the commands that result. A hidden recorder window receives what
 * the proxy posts and hands ticks and functions back on the UI thread, which is why the helpers
 * pump messages before they look at results. Setup installs the process-wide services before the
 * contract, the account and the workspace that rely on them, and teardown takes the windows down
 * before the proxy. Notices and sounds are collected in members that tests read through locked or
 * atomic access.
 */
#pragma once
// The order ladder's offscreen fixture: a client proxy whose commands are answered at once (through a
// responder the test may set), a UI poster that runs the proxy's posted functions, tick wake-ups and
// notices on the UI thread, the drawing context of the chart engine, one trading account "A1" (user
// "u1", CTP) logged in, rb2410 (tick 1, at most 4 lots an order) in the contract table, and strategies
// the test puts into the client strategy map.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "app/kestrune_app.h"
#include "chart/engine/render/d3d_global_context.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/chart/dom/dom_settings.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "proxy_test_support.h"
#include "settings_ui_fixture.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/contract_proxy_view.h"
#include "transport/proxy/ui_thread_poster.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"

namespace dom_pane_test {

using namespace settings_ui_test;
using kestrune_ui_test::Recorder;
using panes::chart::dom::CDockingContractDOMWnd;
using platform::ui::testing::PumpUntil;
using tillerbay::ZRContract;

class WindowPoster : public UiThreadPoster {
 public:
  HWND window = nullptr;
  // A window that has been destroyed counts as missing even though the handle is still set.
  bool windowExists() const override { return window != nullptr && IsWindow(window); }
  bool post(uint32_t message, uintptr_t wParam, void* lParam) override {
    // The result of PostMessage is passed on, so the caller learns when the message was not queued
    // and the pointer in lParam was not handed over.
    return PostMessage(window, message, wParam, reinterpret_cast<LPARAM>(lParam));
  }
};

class DomPaneTest : public SettingsUiTest {
 protected:
  static constexpr const char* kWorkspaceKey = "dom-pane-test";

  void SetUp() override {
    SettingsUiTest::SetUp();
    // A context that already exists is shared and left alone; the flag makes TearDown destroy only
    // one created here.
    ownGlobal_ = tillerbay::d3dGlobalContext() == nullptr;
    if (ownGlobal_) {
      ASSERT_TRUE(tillerbay::createD3DGlobalContext());
    }
    Recorder& sink = top(RECT{0, 0, 10, 10});
    sink.handler = [this](UINT m, WPARAM w, LPARAM l, LRESULT& r) {
      if (m == kPostedFunctionMessage) {
        // The message carries the posted function in lParam, and it runs here on the thread that
        // pumps this window.
        runPostedUiFunction(reinterpret_cast<void*>(l));
      } else if (m == tillerbay::kUiNoticeMessage) {
        // The posted pointer is owned from here on, so the notice is freed once its text has been
        // copied into the list.
        std::unique_ptr<UiNotice> notice(reinterpret_cast<UiNotice*>(l));
        std::lock_guard lock(noticeMutex_);
        notices_.emplace_back(acpToUtf8(notice->text));
      } else if (m == kTickWakeMessage && proxy_) {
        // A non-zero wParam names the one subscriber to deliver to; zero wakes all of them.
        // Without a proxy the message falls through as unhandled.
        if (w != 0) proxy_->ticks().deliverToSubscriber(static_cast<int64_t>(w));
        else proxy_->ticks().deliverToAllSubscribers();
      } else {
        return false;
      }
      r = 0;
      return true;
    };
    // The poster needs its window before it is installed below, since it reports no window while
    // the handle is null.
    poster_.window = sink.hwnd();
    NoticeServices notices;
    // Notices that come this way skip the message queue: the text is recorded at once, the notice
    // is consumed and true reports it as taken. The lock is the one the window handler uses for
    // the same list.
    notices.postToMainWindow = [this](std::unique_ptr<UiNotice>& n) {
      std::lock_guard lock(noticeMutex_);
      notices_.emplace_back(acpToUtf8(n->text));
      n.reset();
      return true;
    };
    // Only sounds of kind 2 are counted; others leave the counter as it is.
    notices.playNotifySound = [this](int32_t kind) { sounds_.fetch_add(kind == 2 ? 1 : 0); };
    installNoticeServices(notices);
    installUiThreadPoster(&poster_);
    auto command = std::make_unique<proxy_test::AnsweringCommandTransport>();
    // The raw pointer is taken before ownership moves into the proxy, and it stays valid only
    // until the proxy is reset in TearDown.
    command_ = command.get();
    proxy_ = std::make_unique<QKClientProxy>(std::move(command), std::make_unique<proxy_test::FakeStreamTransport>());
    installClientProxy(proxy_.get());
    tillerbay::installContractClientProxy(&clientProxyContractView());
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    // Pane state and window defaults left on disk or in memory by an earlier run would otherwise
    // leak into this test.
    std::filesystem::remove_all(stateFolder());
    panes::chart::dom::resetWindowDefaults();
    std::filesystem::remove(panes::chart::dom::windowDefaultsPath());
    listContract();
    // logIn writes to the account list and notifies the proxy, so both must exist by now.
    logIn("A1", "主账户");
    panes::chart::dom::registerDomPaneType();
    host_ = &top(RECT{0, 0, 420, 640});
    ws_ = ui::docking::QKWorkspaceList::instance().createWorkspace(kWorkspaceKey, u"Test", host_->hwnd(), 4713);
    ASSERT_NE(ws_, nullptr);
    MoveWindow(ws_->manager.hwnd(), 0, 0, 420, 640, false);
    ws_->setVisible(true);
  }
  void TearDown() override {
    // Windows made by makeAt live outside the workspace, so removing the workspace would not
    // destroy them.
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    ui::docking::QKWorkspaceList::instance().removeWorkspace(ws_);
    // Messages still queued by the closing windows are handled while the proxy and the services
    // are installed.
    PumpFor(5);
    std::filesystem::remove_all(stateFolder());
    std::filesystem::remove(panes::chart::dom::windowDefaultsPath());
    panes::chart::dom::resetWindowDefaults();
    // Trigger lines and strategies live in process-wide stores and would be seen by the next test.
    resetClientTriggerLines();
    purgeClientStrategiesOfAccount("A1");
    tillerbay::installContractClientProxy(nullptr);
    // The global pointer is cleared before the proxy dies so that nothing can reach it through a
    // dangling pointer.
    installClientProxy(nullptr);
    proxy_.reset();
    installUiThreadPoster(nullptr);
    installNoticeServices({});
    tillerbay::clearAccountList(*tillerbay::frontendAccountList);
    tillerbay::frontendAccountList.reset();
    tillerbay::resetFrontendContractTables();
    if (ownGlobal_) tillerbay::destroyD3DGlobalContext();
    SettingsUiTest::TearDown();
  }
  static std::filesystem::path stateFolder() {
    return std::filesystem::path(appRootDir()) / "data" / "window" / kWorkspaceKey;
  }
  void logIn(const char* account, const char* name) {
    auto a = std::make_unique<CTPAccount>();
    std::snprintf(a->id, sizeof a->id, "%s", account);
    std::snprintf(a->user_id, sizeof a->user_id, "u1");
    std::snprintf(a->account_name, sizeof a->account_name, "%s", utf8ToAcp(name));
    a->exchange_type = 0;
    // The account is in the list before the update is announced, so a listener that looks it up
    // can find it.
    tillerbay::frontendAccountList->push_back(std::move(a));
    QKAccountListUpdate u{};
    std::snprintf(u.accountId, sizeof u.accountId, "%s", account);
    u.kind = 1;
    proxy_->onAccountListUpdate(u);
  }
  static void listContract() {
    auto table = std::make_shared<tillerbay::ContractTable>(16);
    // Both codes share tick, multiplier and order limit; the first letter alone picks exchange and
    // name, so a further code needs its own case here and in contract().
    for (const char* code : {"rb2410", "m2409"}) {
      ContractTradeInfo* i = table->acquire(code);
      std::snprintf(i->contract, sizeof i->contract, "%s", code);
      i->kind = tillerbay::kContractFuture;
      std::snprintf(i->exchange, sizeof i->exchange, "%s", code[0] == 'r' ? "SHFE" : "DCE");
      std::snprintf(i->name, sizeof i->name, "%s", utf8ToAcp(code[0] == 'r' ? "螺纹钢2410" : "豆粕2409"));
      i->minTick = 1;
      i->multiplier = 10;
      i->maxLimitOrderVolume = 4;
    }
    tillerbay::replaceFrontendContractTable(0, table);
  }
  static std::unique_ptr<ZRContract> contract(const char* code = "rb2410") {
    auto c = std::make_unique<ZRContract>(code, tillerbay::kContractFuture);
    std::snprintf(c->contractName, sizeof c->contractName, "%s", utf8ToAcp(code[0] == 'r' ? "螺纹钢2410" : "豆粕2409"));
    std::snprintf(c->exchange, sizeof c->exchange, "%s", code[0] == 'r' ? "SHFE" : "DCE");
    std::strcpy(c->accountId, "A1");
    std::strcpy(c->userId, "u1");
    c->minTick = 1;
    c->multiplier = 10;
    return c;
  }
  // A plain strategy of A1 on rb2410 in the client strategy map.
  std::shared_ptr<FutureStrategy> addStrategy(int64_t id, int32_t position = 0, int32_t status = kStrategyNormal) {
    auto s = std::make_shared<FutureStrategy>();
    s->id = id;
    // The sequence is the last two digits of the id, so 107 gives 7.
    s->sequence = static_cast<int32_t>(id % 100);
    std::strcpy(s->account_id, "A1");
    std::strcpy(s->user_id, "u1");
    s->status = status;
    s->accumulate_quantity = position;
    // The direction is the sign of the position, with 0 for a flat strategy.
    s->direction = position > 0 ? 1 : position < 0 ? -1 : 0;
    s->leg_count = 1;
    s->legs[0].id = id * 10;
    std::strcpy(s->legs[0].contract, "rb2410");
    storeClientStrategy(id, s);
    strategies_.push_back(id);
    return s;
  }
  CDockingContractDOMWnd* make(int id = 1301) {
    auto* p = dynamic_cast<CDockingContractDOMWnd*>(
        ui::docking::createPaneByType(ui::docking::kDomPaneType, u"交易", id, ws_->manager.hwnd()));
    if (p != nullptr) ws_->manager.dockPane(p, nullptr, 0.5f);
    PumpFor(2);
    return p;
  }
  // A pane alone in a top-level window at a screen rectangle (the second screen is at 1.5).
  CDockingContractDOMWnd* makeAt(RECT r, int id) {
    auto& host = top(r);
    auto* p = dynamic_cast<CDockingContractDOMWnd*>(
        ui::docking::createPaneByType(ui::docking::kDomPaneType, u"交易", id, host.hwnd()));
    if (p == nullptr) return nullptr;
    // Recorded so that TearDown destroys the window; make() does not need this because the
    // workspace holds its pane.
    made_.push_back(p->hwnd());
    MoveWindow(p->hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    // Paints at once instead of waiting for the message loop, so the pane has been drawn when the
    // test gets it.
    UpdateWindow(p->hwnd());
    return p;
  }
  // A tick of rb2410 around `last` with five levels a tick apart.
  static QKTick tick(double last, const char* code = "rb2410", int64_t second = 1719801000) {
    QKTick t{};
    std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", code);
    t.lastPrice = last;
    t.bidPrice1 = last - 1;
    t.askPrice1 = last + 1;
    t.bidVolume1 = 10;
    t.askVolume1 = 20;
    // The arrays hold levels two to five, after the separate first level. A last price of 3500
    // gives bids 3499, then 3498 to 3495 with volumes 11 to 14, and asks 3501, then 3502 to 3505
    // with volumes 21 to 24.
    for (int i = 0; i < 4; ++i) {
      t.bidPrice[i] = last - 2 - i;
      t.askPrice[i] = last + 2 + i;
      t.bidVolume[i] = 11 + i;
      t.askVolume[i] = 21 + i;
    }
    t.upperLimitPrice = last + 200;
    t.lowerLimitPrice = last - 200;
    t.receiveTimeSec = second;
    t.exchangeType = 0;
    return t;
  }
  // Pushes a tick as the stream would and waits until the pane took it.
  void feed(CDockingContractDOMWnd* p, QKTick t) {
    proxy_->ticks().onTickPush(t);
    // The tick is recognised by its second alone, so a later tick needs a different second; with
    // the same one the wait ends at once, perhaps before the pane has taken it.
    ASSERT_TRUE(PumpUntil([&] { return p->lastTickTime() == static_cast<uint64_t>(t.receiveTimeSec); }, 30000));
  }
  // Answers 510 with new ids from 101 up; every other command with 0.
  void answerLineIds() {
    std::lock_guard lock(command_->mutex);
    // The counter sits behind a shared pointer because an atomic cannot be copied while a stored
    // callable must be; copies of the responder then go on with the same ids, 101, 102 and so on.
    command_->responder = [next = std::make_shared<std::atomic<int>>(101)](const QKCommand& c) {
      if (c.code == 510)
        return proxy_test::AnsweringCommandTransport::textResponse(0, "", std::to_string(next->fetch_add(1)));
      return proxy_test::AnsweringCommandTransport::response(0);
    };
  }
  // Waits until the pane's jobs have run.
  static void awaitJobs(CDockingContractDOMWnd* p) {
    ASSERT_TRUE(PumpUntil([&] { return !qk_frontend_tasks::hasUnfinishedJob(p->hwnd()); }, 30000));
    // A finished job may have posted follow-up messages, which get a moment to be handled here.
    PumpFor(2);
  }
  static std::vector<std::shared_ptr<TriggerOrder>> lines(int64_t strategyId) {
    return getClientTriggerLinesOfStrategy(strategyId);
  }
  int sent(uint16_t code) const {
    int n = 0;
    for (uint16_t c : command_->codes()) n += c == code ? 1 : 0;
    return n;
  }
  std::vector<std::string> notices() {
    // A copy is returned under the lock, so the caller can read it while further notices arrive.
    std::lock_guard lock(noticeMutex_);
    return notices_;
  }
  size_t noticeCount() {
    std::lock_guard lock(noticeMutex_);
    return notices_.size();
  }
  // The client point of a row's cell in a column role.
  static POINT cellPoint(CDockingContractDOMWnd* p, panes::chart::dom::DomColumn role, double tickIndex) {
    const auto& c = p->columns();
    // The role must belong to the current column mode: index() gives -1 for an absent one, which
    // is no valid position in the boundaries.
    const int col = c.index(role);
    // Rows count downwards from the top tick, so with 1012 on top tick 1000 is row 12.
    const int row = static_cast<int>(p->ladder().topTick - tickIndex);
    const float b = static_cast<float>(p->barHeight());
    // Two bars lie above the rows and row 0 starts one row height higher than their lower edge.
    // With a bar of 30, rows of 20 and no offset, row 12 is centred at 60 + 11 * 20 + 10 = 290.
    const int y = static_cast<int>(2 * b + static_cast<float>(p->ladder().offsetPx) +
                                   static_cast<float>((row - 1) * p->ladder().rowPx) + p->ladder().rowPx / 2.0f);
    // The middle between two boundaries is used because a boundary itself belongs to no column.
    return POINT{(c.x[col] + c.x[col + 1]) / 2, y};
  }
  // The client point of a footer cell.
  static POINT footerPoint(CDockingContractDOMWnd* p, panes::chart::dom::DomColumn role) {
    RECT client{};
    GetClientRect(p->hwnd(), &client);
    const auto& c = p->columns();
    const int col = c.index(role);
    // The footer is one bar high at the bottom of the client area, so half a bar up is its middle.
    return POINT{(c.x[col] + c.x[col + 1]) / 2, client.bottom - p->barHeight() / 2};
  }
  static void mouse(CDockingContractDOMWnd* p, UINT message, POINT at) {
    // The move goes first so that the pane knows the pointer's place before the button message.
    // Both are sent, not posted, so the pane has handled them on return.
    SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    // The 1 is MK_LBUTTON, set only for a left press; other messages carry no button state.
    SendMessage(p->hwnd(), message, message == WM_LBUTTONDOWN ? 1 : 0, MAKELPARAM(at.x, at.y));
  }

  std::unique_ptr<QKClientProxy> proxy_;
  // Borrowed from the proxy, which owns the transport.
  proxy_test::AnsweringCommandTransport* command_ = nullptr;
  WindowPoster poster_;
  Recorder* host_ = nullptr;
  ui::docking::QKWorkspace* ws_ = nullptr;
  std::vector<HWND> made_;
  std::vector<int64_t> strategies_;
  std::mutex noticeMutex_;
  std::vector<std::string> notices_;
  std::atomic<int> sounds_{0};
  bool ownGlobal_ = false;
};

}  // namespace dom_pane_test
