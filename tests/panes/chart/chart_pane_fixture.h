/*
 * Builds and takes down the surroundings a chart pane needs, and makes repeatable bar series for
 * it to draw. SetUp swaps shared state (query executor, Direct3D context, client proxy, contract
 * table, account list, pane services) and TearDown puts it back or clears it, so a derived test
 * only has to open panes. The usual path is bars into the disk cache, then pushAccount, openChart
 * and setContract, then pumping messages until a frame is composed, with closeChart at the end.
 * openChartOver runs that path up to the drawn frame in one call.
 */
#pragma once
// The chart pane's offscreen fixture: a workspace in a main window with the real chart pane registered
// for type 12, a client proxy whose commands are answered at once and whose account pushes the test
// feeds, one trading account "A1" listed (user "u1", CTP) and one-minute rb2410 bars in a scratch disk
// cache. No query executor: no job starts behind the test's back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/kestrune_app.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "shared/records/contract_trade_info.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "db/async_db_writer.h"
#include "os_test_dir.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/paint.h"
#include "platform/ui/ui_fixture.h"
#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"

namespace chart_pane_test {

using namespace kestrune_ui_test;

using panes::chart::CDockingContractChartWnd;
using platform::ui::testing::PumpUntil;

// One-minute rb2410 bars from 2024-07-01 09:00 whose closes repeat a ramp of `period` values around
// 3500 (highs and lows `spread` away).
inline std::unique_ptr<tillerbay::ZROHLCDataSerial> rampBars(int32_t n, int32_t period = 7, double spread = 2) {
  // The 6 is the series' own period, the value the cache writes below also use for one-minute
  // bars; the parameter `period` is only the length of the ramp. With 7 the integer half is 3, so
  // the closes run from 3497 to 3503 and start over at bar 7. An even length is lopsided: 4 gives
  // 3498 to 3501.
  auto s = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, n);
  for (int32_t i = 0; i < n; ++i) {
    const double c = 3500 + (i % period) - period / 2;
    s->setBar(i, 1719795600 + i * 60, c, c + spread, c - spread, c, 100 + i);
  }
  s->updateRange(0, n - 1);
  return s;
}

class ChartPaneTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Taken out first, so that nothing set up below can find an executor; the old pointer is kept
    // for TearDown to store back.
    savedExecutor_ = g_async_query_executor.exchange(nullptr);
    // A context that already exists is used as it is, and TearDown destroys only one that was
    // created here.
    ownGlobal_ = tillerbay::d3dGlobalContext() == nullptr;
    if (ownGlobal_) {
      ASSERT_TRUE(tillerbay::createD3DGlobalContext());
    }
    panes::chart::registerContractChartPaneType();
    tillerbay::KlineDiskCache::instance().setRoot(dir_.str());
    auto command = std::make_unique<proxy_test::AnsweringCommandTransport>();
    // The raw pointer is taken before the move, because `command` is empty afterwards.
    // sentCommands reads through it, so it is good only while proxy_ keeps the transport alive.
    command_ = command.get();
    proxy_ = std::make_unique<QKClientProxy>(std::move(command), std::make_unique<proxy_test::FakeStreamTransport>());
    installClientProxy(proxy_.get());
    auto table = std::make_shared<tillerbay::ContractTable>(16);
    ContractTradeInfo* info = table->findOrAcquire("rb2410");
    // Zeroed so that the fields not set below read as 0 and do not depend on what the table handed
    // out.
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    info->kind = tillerbay::kContractFuture;
    std::strcpy(info->contract, "rb2410");
    std::strcpy(info->name, utf8ToAcp("螺纹钢2410"));
    info->multiplier = 10;
    info->minTick = 1;
    tillerbay::replaceFrontendContractTable(0, table);
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto account = std::make_unique<CTPAccount>();
    std::strcpy(account->id, "A1");
    std::strcpy(account->user_id, "u1");
    account->exchange_type = 0;
    tillerbay::frontendAccountList->push_back(std::move(account));
    main_ = &top(RECT{0, 0, kWidth, kHeight});
    savedServices_ = ui::docking::paneBaseServices();
    // A copy is changed while savedServices_ keeps the untouched set for TearDown. The lambda
    // holds the window handle by value and so does not reach back into the fixture.
    ui::docking::PaneBaseServices services = savedServices_;
    services.mainFrameWindow = [h = main_->hwnd()] { return h; };
    ui::docking::installPaneBaseServices(services);
    // The test's name makes the key, and with it the folder, distinct for each test. The folder is
    // emptied before the workspace is created, so that state saved by an earlier run of the same
    // test cannot affect this one.
    key_ = std::string("chart_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder());
    ws_ = ui::docking::QKWorkspaceList::instance().createWorkspace(key_, u"C", main_->hwnd(), 31800);
    ASSERT_NE(ws_, nullptr);
    MoveWindow(ws_->manager.hwnd(), 0, 0, kWidth, kHeight, false);
    ws_->setVisible(true);
  }
  void TearDown() override {
    // The workspace goes first, while the proxy, the accounts, the contract tables and the
    // Direct3D context are still there for its panes. The pump then handles messages the removal
    // left in the queue, and the folder is deleted after that, so files written on the way out go
    // too.
    ui::docking::QKWorkspaceList::instance().removeWorkspace(ws_);
    platform::ui::testing::PumpFor(1);
    std::filesystem::remove_all(folder());
    ui::docking::installPaneBaseServices(savedServices_);
    // Uninstalled before it is destroyed, since what was installed is a plain pointer into proxy_.
    installClientProxy(nullptr);
    proxy_.reset();
    tillerbay::clearAccountList(*tillerbay::frontendAccountList);
    tillerbay::frontendAccountList.reset();
    tillerbay::resetFrontendContractTables();
    if (ownGlobal_) tillerbay::destroyD3DGlobalContext();
    g_async_query_executor.store(savedExecutor_);
    UiTest::TearDown();
  }
  CDockingContractChartWnd* openChart(int paneId) {
    // The cast gives null when no pane was made or it is of another class; nothing is docked then,
    // and the caller has to check.
    auto* p = dynamic_cast<CDockingContractChartWnd*>(
        ui::docking::createPaneByType(ui::docking::kChartPaneType, u"chart", paneId, ws_->manager.hwnd()));
    if (p != nullptr) ws_->manager.dockPane(p, nullptr, 0.5f);
    return p;
  }
  // A chart of rb2410 over those one-minute bars (written to the disk cache), drawn once.
  CDockingContractChartWnd* openChartOver(int paneId, const tillerbay::ZROHLCDataSerial& bars) {
    const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
    // EXPECT and not ASSERT, because gtest's fatal checks cannot be used in a function that
    // returns a value. The bars and the account are in place before setContract, so that the load
    // can find them.
    EXPECT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 6, bars), 0);
    pushAccount("A1", 1);
    CDockingContractChartWnd* p = openChart(paneId);
    if (p == nullptr) return nullptr;
    p->setContract(rb2410().get(), 0, -1);
    // Read before the repaint is asked for, so the wait below ends on a frame composed after this
    // point and not on an earlier one.
    const uint64_t frames = p->composedFrames();
    platform::ui::InvalidateRect(p->hwnd(), nullptr, false);
    EXPECT_TRUE(PumpUntil([&] { return p->chartView()->plot != nullptr && p->composedFrames() > frames; }, 30000));
    return p;
  }
  void closeChart(CDockingContractChartWnd* p) {
    // A refusal fails the test but returns only from this helper, not from the test body. Once the
    // pane is closed and the messages are pumped, p must not be used again.
    ASSERT_TRUE(p->canClose());
    p->closePane();
    platform::ui::testing::PumpFor(1);
  }
  void pushAccount(const char* account, int32_t kind) {
    QKAccountListUpdate u{};
    std::strcpy(u.accountId, account);
    u.kind = kind;
    // Calls the proxy's handler directly, so the update does not pass through the fake stream
    // transport.
    proxy_->onAccountListUpdate(u);
  }
  // rb2410 stamped with the account A1.
  static std::unique_ptr<tillerbay::ZRContract> rb2410() {
    auto c = std::make_unique<tillerbay::ZRContract>("rb2410", tillerbay::kContractFuture);
    std::snprintf(c->contractName, sizeof c->contractName, "%s", utf8ToAcp("螺纹钢2410"));
    std::strcpy(c->accountId, "A1");
    std::strcpy(c->userId, "u1");
    c->minTick = 1;
    c->multiplier = 10;
    return c;
  }
  // n bars of the period from 2024-07-01 09:00 China time, one a minute (a day apart for the day
  // period), a walk of whole ticks around 3500.
  static std::unique_ptr<tillerbay::ZROHLCDataSerial> walkBars(int32_t n, int32_t period = 6) {
    auto s = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", period, n);
    // The times are 32-bit sums: at a day's spacing i can reach 4950 before 1719795600 + i * 86400
    // passes 2147483647.
    const int32_t spacing = period == 16 ? 86400 : 60;
    double price = 3500;
    uint32_t seed = 2024;
    for (int32_t i = 0; i < n; ++i) {
      // The unsigned product wraps modulo 2^32, and the fixed seed gives the same bars on each
      // call, which lets a test rebuild the series and compare with it. Steps run from -6 to 6.
      // For bar 0 the seed becomes 131874305: the step is 2012 % 13 - 6 = 4, so it opens at 3500
      // and closes at 3504, with high 3506, low 3497 and volume 225.
      seed = seed * 1103515245u + 12345u;
      const double step = static_cast<double>((seed >> 16) % 13) - 6;
      const double open = price, close = price + step;
      s->setBar(i, 1719795600 + i * spacing, open, std::max(open, close) + static_cast<double>((seed >> 8) % 4),
                std::min(open, close) - static_cast<double>((seed >> 12) % 4), close,
                static_cast<int32_t>(100 + (seed >> 20) % 900));
      price = close;
    }
    s->updateRange(0, n - 1);
    return s;
  }
  int sentCommands(uint16_t code) const {
    int n = 0;
    for (uint16_t c : command_->codes()) n += c == code ? 1 : 0;
    return n;
  }
  std::filesystem::path folder() const { return std::filesystem::path(appRootDir()) / "data" / "window" / key_; }
  static Json::Value bindingOf(CDockingContractChartWnd* p) {
    // The qualified name calls the base class's own reader, without virtual dispatch.
    return p->ui::docking::CDockingWndZRBase::readStateSection("binding");
  }

  static constexpr int kWidth = 900, kHeight = 560;
  OsTestDir dir_;
  std::unique_ptr<QKClientProxy> proxy_;
  proxy_test::AnsweringCommandTransport* command_ = nullptr;
  Recorder* main_ = nullptr;
  ui::docking::QKWorkspace* ws_ = nullptr;
  std::string key_;

 private:
  ui::docking::PaneBaseServices savedServices_;
  AsyncQueryExecutor* savedExecutor_ = nullptr;
  bool ownGlobal_ = false;
};

}  // namespace chart_pane_test
