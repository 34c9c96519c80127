#pragma once
// What the tests of the panes that link to charts share: a chart pane standing in for the real one
// (type 12, implementing ChartPaneLink) and a workspace in a main window holding one of them, with the
// pane base's main window installed, the process-wide drawing context made and no query executor, so
// no job starts behind the test's back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/kestrune_app.h"
#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/zr_contract.h"
#include "db/async_db_writer.h"
#include "formula/chart_link/chart_pane_link.h"
#include "platform/ui/ui_fixture.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"

namespace kestrune_ui_test {

// A chart pane standing in for the real one: 60 day bars over a data area inset from its client.
class TestChartPane : public ui::docking::CDockingWndZRBase, public tillerbay::ChartPaneLink {
 public:
  TestChartPane() : contract("RB2410", tillerbay::kContractFuture), bars("rb2410", 16, 60), axis(nullptr, 0, 59) {
    contract.minTick = 1;
    for (int32_t i = 0; i < 60; ++i) bars.setBar(i, kFirstDay + i * 86400, 3500, 3510, 3490, 3505, 100);
    bars.updateRange(0, 59);
    axis.bindSeries(&bars);
    boundContract = &contract;
  }
  const char* className() const override { return "TestChartPane"; }
  bool firstPlotArea(platform::gfx::RectF& dataArea, const chart::engine::ZRDateAxis*& dateAxis) const override {
    RECT c{};
    GetClientRect(hwnd(), &c);
    dataArea = platform::gfx::RectF{40.0f, 30.0f, c.right - 60.0f, c.bottom - 40.0f};
    dateAxis = &axis;
    return true;
  }
  void storePatternAnchorMark(std::int64_t time, const std::string& label) override {
    markTime = time;
    markLabel = label;
  }
  static constexpr int32_t kFirstDay = 1717200000;  // 2024-06-01 08:00 China time
  tillerbay::ZRContract contract;
  tillerbay::ZROHLCDataSerial bars;
  chart::engine::ZRDateAxis axis;
  std::int64_t markTime = 0;
  std::string markLabel;
};

class ChartWorkspaceTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    savedExecutor_ = g_async_query_executor.exchange(nullptr);
    ownGlobal_ = tillerbay::d3dGlobalContext() == nullptr;
    if (ownGlobal_) {
      ASSERT_TRUE(tillerbay::createD3DGlobalContext());
    }
    static const bool registered = [] {
      ui::docking::registerPaneType(ui::docking::kChartPaneType, [] { return new TestChartPane; }, true, false);
      return true;
    }();
    (void)registered;
    main_ = &top(RECT{0, 0, width_, height_});
    savedServices_ = ui::docking::paneBaseServices();
    ui::docking::PaneBaseServices services = savedServices_;
    services.mainFrameWindow = [h = main_->hwnd()] { return h; };
    ui::docking::installPaneBaseServices(services);
    key_ = std::string("link_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder());
    ws_ = ui::docking::QKWorkspaceList::instance().createWorkspace(key_, u"L", main_->hwnd(), 31700);
    ASSERT_NE(ws_, nullptr);
    MoveWindow(ws_->manager.hwnd(), 0, 0, width_, height_, false);
    ws_->setVisible(true);
    chart_ = openChart(3301);
    ASSERT_NE(chart_, nullptr);
  }
  void TearDown() override {
    ui::docking::QKWorkspaceList::instance().removeWorkspace(ws_);
    platform::ui::testing::PumpFor(1);
    std::filesystem::remove_all(folder());
    ui::docking::installPaneBaseServices(savedServices_);
    if (ownGlobal_) tillerbay::destroyD3DGlobalContext();
    g_async_query_executor.store(savedExecutor_);
    UiTest::TearDown();
  }
  TestChartPane* openChart(int paneId) {
    auto* p = static_cast<TestChartPane*>(
        ui::docking::createPaneByType(ui::docking::kChartPaneType, u"chart", paneId, ws_->manager.hwnd()));
    if (p != nullptr) ws_->manager.dockPane(p, nullptr, 0.5f);
    return p;
  }
  // A pane of a registered type docked beside the chart.
  template <class Pane>
  Pane* openPane(int type, int paneId) {
    auto* p = static_cast<Pane*>(ui::docking::createPaneByType(type, u"pane", paneId, ws_->manager.hwnd()));
    if (p != nullptr) ws_->manager.dockPane(p, nullptr, 0.5f);
    return p;
  }
  std::filesystem::path folder() const { return std::filesystem::path(appRootDir()) / "data" / "window" / key_; }
  // A point of the chart pane's client area in another window's client coordinates.
  POINT onChart(HWND other, int x, int y) {
    POINT p{x, y};
    ClientToScreen(chart_->hwnd(), &p);
    ScreenToClient(other, &p);
    return p;
  }
  // The x of 40 % across the chart's plot, and the bar time there.
  std::pair<int, std::int32_t> barAtPlot() {
    platform::gfx::RectF area{};
    const chart::engine::ZRDateAxis* axis = nullptr;
    chart_->firstPlotArea(area, axis);
    const int x = static_cast<int>(area.left + (area.right - area.left) * 0.4f);
    return {x, axis->pixelToTime(x, area)};
  }
  int width_ = 900, height_ = 520;  // of the main window and the workspace; set before SetUp
  Recorder* main_ = nullptr;
  ui::docking::PaneBaseServices savedServices_;
  std::string key_;
  ui::docking::QKWorkspace* ws_ = nullptr;
  TestChartPane* chart_ = nullptr;
  bool ownGlobal_ = false;
  AsyncQueryExecutor* savedExecutor_ = nullptr;
};

}  // namespace kestrune_ui_test
