// The chart's left press: which button or object it lands on (the order decides overlaps), the KAMA,
// EMA and minimum-volume menus, and the toolbar and price-plot buttons driven through the pane.

#include "chart_pane_fixture.h"

#include <algorithm>

#include "ui/controls/popup_menu_clicks.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/overlays/overlay_shape_factory.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/model/zr_contract_statistics.h"
#include "db/zr_formula.h"
#include "panes/chart/chart_toolbar.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/period_select_wnd.h"

namespace chart_pane_test {
namespace {

using chart::engine::D2DXYChartView;
using chart::engine::ZRCombinedDomainXYPlot;
using chart::engine::ZRXYPlot;
using panes::chart::ChartPressContext;
using panes::chart::ChartPressTarget;
using platform::gfx::PointF;
using platform::gfx::RectF;

// --- the hit test over a view laid out by hand ---

// A 900 × 560 view: toolbar 0..30 with the seven items and the link button, the drawing column at the
// left, a price plot 30..400 with one legend row and its buttons, a sub-plot 400..540 titled "VOL".
struct LaidOutView {
  D2DXYChartView view{nullptr, nullptr};
  chart::model::ZRContractStatistics model{nullptr};

  // The rectangles are given by hand, so the hit test runs without a window or a drawn frame. The
  // coordinates in the test's cases are picked from these numbers, and moving a rectangle here
  // means checking the cases again.
  LaidOutView() {
    view.toolbarRect = {0, 0, 900, 30};
    // The items are 60 apart and 59 wide: item 1 covers 60 to 119, so the press at x 90 is the
    // period, and item 6 starts at 360, so x 370 is the new menu.
    for (int i = 0; i < 7; ++i) view.toolbarItemRects[static_cast<size_t>(i)] = RectF{i * 60.0f, 0, i * 60.0f + 59, 30};
    view.linkButtonRect = {870, 0, 900, 30};
    view.showLeftToolBar = true;
    // The tools are 30 apart from y 40 on. Tool 9 covers 310 to 339, which is where the press at y
    // 320 lands.
    for (int i = 0; i < 12; ++i) view.toolRects.push_back(RectF{0, 40.0f + i * 30, 30, 69.0f + i * 30});
    view.extraToolRects = {RectF{0, 40, 30, 69}};  // a favourite over the first tool group
    view.plot = std::make_unique<ZRCombinedDomainXYPlot>();
    auto price = std::make_unique<ZRXYPlot>();
    price->plotRect = {40, 30, 900, 400};
    // The inner rectangle leaves room on two sides of the plot: right of 820 is the value axis,
    // pressed at x 850, and below 390 is the plot's own date strip, pressed at y 395.
    price->innerRect = {40, 30, 820, 390};
    price->dataRect = {40, 30, 780, 390};
    chart::engine::IndicatorRow row;
    row.name = "MA";
    // The four icons are 18 wide and 20 apart. The cases press the first at x 110 (hide), the
    // third at 150 (more) and the fourth at 170 (delete).
    for (int k = 0; k < 4; ++k) {
      int32_t* r = row.icons[k];
      r[0] = 100 + 20 * k, r[1] = 60, r[2] = 118 + 20 * k, r[3] = 76;
    }
    price->indicatorRows.push_back(row);
    price->domToggleRect = {750, 34, 766, 50};
    price->fenxinButtonRect = {640, 34, 670, 50};
    price->lineBreakButtonRect = {674, 34, 704, 50};
    price->trendChannelButtonRect = {708, 34, 738, 50};
    price->endMarkerRect[0] = 760, price->endMarkerRect[1] = 370, price->endMarkerRect[2] = 780,
    price->endMarkerRect[3] = 390;
    auto volume = std::make_unique<ZRXYPlot>();
    volume->plotRect = {40, 400, 900, 560};
    // The strip from 540 to 560 belongs to the last sub-plot, so a press at y 550 is on the date
    // axis, while the same kind of strip under the price plot is not.
    volume->innerRect = {40, 400, 820, 540};
    volume->dataRect = {40, 400, 780, 540};
    // The title case presses at x 60, left of the 90 set here.
    volume->titleBox[0] = 90;
    volume->closeButtonRect[0] = 750, volume->closeButtonRect[1] = 400, volume->closeButtonRect[2] = 766,
    volume->closeButtonRect[3] = 416;
    view.plot->subplots.push_back(std::move(price));
    view.plot->subplots.push_back(std::move(volume));
    // This list starts at the sub-plot below the price plot: its entry 0 names sub-plot 1, which
    // is why the title press reports index 1 with "VOL".
    model.secondaryIndicatorNames = {"VOL"};
  }
};

// The text metrics of the chart elements need the UI platform.
class ChartToolbarPress : public UiTest {};

// Many of the points lie in more than one area or are tried under several hover states, so the
// cases pin down the order of the checks as well as the rectangles. Changing the order in
// hitTestChartPress changes which of them win.
TEST_F(ChartToolbarPress, TargetsFollowTheDispatchOrder) {
  LaidOutView laid;
  struct Case {
    const char* what;
    PointF at;
    ChartPressContext context;
    ChartPressTarget target;
    int32_t index;
    const char* name;
  };
  // The contexts are states the hit test is told about rather than works out from the point: the
  // eraser mode, and what the pointer hovers over. Hover kind 0 is used for a strategy overlay,
  // with and without being draggable, and 2 for the auto-trade line.
  ChartPressContext eraser;
  eraser.eraserMode = true;
  ChartPressContext onStrategy;
  onStrategy.hoverKind = 0;
  onStrategy.strategyOverlayDraggable = true;
  ChartPressContext onFixedStrategy;
  onFixedStrategy.hoverKind = 0;
  ChartPressContext onAlgoLine;
  onAlgoLine.hoverKind = 2;
  // Read together, the cases give this order: a favourite beats the eraser, and the eraser beats
  // the toolbar. A draggable strategy overlay beats the legend, the legend beats the auto-trade
  // line, and that line beats the study buttons. A strategy overlay that cannot be dragged lets
  // the press through to the legend.
  const Case cases[] = {
      {"a favourite over a tool group", {15, 50}, {}, ChartPressTarget::FavouriteTool, 0, ""},
      {"the lock button", {15, 320}, {}, ChartPressTarget::ToolColumn, 9, ""},
      {"the eraser takes the toolbar's presses", {90, 15}, eraser, ChartPressTarget::Eraser, -1, ""},
      {"but not the favourites'", {15, 50}, eraser, ChartPressTarget::FavouriteTool, 0, ""},
      {"the legend's more icon", {150, 70}, {}, ChartPressTarget::LegendMore, -1, "MA"},
      {"the legend's delete icon", {170, 70}, onFixedStrategy, ChartPressTarget::LegendDelete, -1, "MA"},
      {"a draggable strategy overlay over the legend", {150, 70}, onStrategy, ChartPressTarget::StrategyOverlay, -1, ""},
      {"the legend before the auto-trade line", {110, 70}, onAlgoLine, ChartPressTarget::LegendHide, -1, "MA"},
      {"the auto-trade line elsewhere", {400, 200}, onAlgoLine, ChartPressTarget::AutoTradeLine, -1, ""},
      {"a sub-plot's title", {60, 405}, {}, ChartPressTarget::SubplotTitle, 1, "VOL"},
      {"the DOM column button", {758, 40}, {}, ChartPressTarget::DomColumnToggle, -1, ""},
      {"the fractal study button", {650, 40}, {}, ChartPressTarget::FenxinStudy, -1, ""},
      {"the line-break study button", {690, 40}, {}, ChartPressTarget::LineBreakStudy, -1, ""},
      {"the trend-channel study button", {720, 40}, {}, ChartPressTarget::TrendChannelStudy, -1, ""},
      {"the auto-trade line before a study button", {650, 40}, onAlgoLine, ChartPressTarget::AutoTradeLine, -1, ""},
      {"back to the latest bar", {770, 380}, {}, ChartPressTarget::LatestBar, -1, ""},
      {"the contract name", {30, 15}, {}, ChartPressTarget::ContractName, 0, ""},
      {"the period", {90, 15}, {}, ChartPressTarget::Period, 1, ""},
      {"the new menu", {370, 15}, {}, ChartPressTarget::New, 6, ""},
      {"the link group", {880, 15}, {}, ChartPressTarget::LinkGroup, -1, ""},
      {"the toolbar off its buttons", {600, 15}, {}, ChartPressTarget::Toolbar, -1, ""},
      {"the price plot's value axis", {850, 200}, {}, ChartPressTarget::ValueAxis, -1, ""},
      {"the last sub-plot's date axis", {400, 550}, {}, ChartPressTarget::DateAxis, -1, ""},
      {"the price plot's own date strip", {400, 395}, {}, ChartPressTarget::Elsewhere, -1, ""},
      {"a sub-plot's close button", {758, 408}, {}, ChartPressTarget::Elsewhere, 1, ""},
      {"the data area", {400, 200}, {}, ChartPressTarget::Elsewhere, -1, ""},
  };
  for (const Case& c : cases) {
    const panes::chart::ChartPress press = panes::chart::hitTestChartPress(laid.view, &laid.model, c.context, c.at);
    EXPECT_EQ(press.target, c.target) << c.what;
    // An index of -1 and an empty name mean that the target has none. The close button is the case
    // to note: its target is Elsewhere, but the index still tells which sub-plot was pressed.
    EXPECT_EQ(press.index, c.index) << c.what;
    EXPECT_EQ(press.name, c.name) << c.what;
  }
  laid.view.showLeftToolBar = false;
  // The same point gave the lock button above, and the tool rectangles are still there; the flag
  // alone takes the column out of the test.
  EXPECT_EQ(panes::chart::hitTestChartPress(laid.view, &laid.model, {}, {15, 320}).target, ChartPressTarget::Elsewhere)
      << "a hidden column takes no press";
  // No plot (no data, or too few bars at the period): only the contract name, the link group and the
  // period (which leads to a period with bars) work.
  laid.view.plot->subplots.clear();
  // Only the target is compared in this round. The chart type at x 150 is still inside its item's
  // rectangle but now counts as bare toolbar.
  for (const Case& c : {Case{"contract", {30, 15}, {}, ChartPressTarget::ContractName, 0, ""},
                        Case{"link", {880, 15}, {}, ChartPressTarget::LinkGroup, -1, ""},
                        Case{"period", {90, 15}, {}, ChartPressTarget::Period, 1, ""},
                        Case{"chart type", {150, 15}, {}, ChartPressTarget::Toolbar, -1, ""},
                        Case{"plot", {400, 200}, {}, ChartPressTarget::Elsewhere, -1, ""}})
    EXPECT_EQ(panes::chart::hitTestChartPress(laid.view, &laid.model, {}, c.at).target, c.target) << c.what;
}

TEST(ChartToolbarMenus, AverageLegendsAndMinimumVolumeItems) {
  const auto kama = panes::chart::kamaLegendMenu(60, 2.5);
  std::vector<int32_t> ids;
  for (const auto& e : kama) ids.push_back(e.id);
  // Lengths and exponents share one list of ids. A length is its own id, 0 switches the line off
  // and -1 is the separator, while an exponent is stored as 1000 plus ten times its value, so 1025
  // stands for 2.5.
  EXPECT_EQ(ids, (std::vector<int32_t>{10, 20, 30, 60, 90, 120, 180, 240, 300, 360, 0, -1, 1020, 1025, 1030, 1040}));
  EXPECT_TRUE(kama[3].ticked);
  EXPECT_EQ(kama[13].text, std::string(utf8ToAcp("指数")) + " 2.5");
  // Two ticks show at once, one for the length (60 at position 3) and one for the exponent (2.5 at
  // position 13).
  EXPECT_TRUE(kama[13].ticked);
  EXPECT_FALSE(kama[12].ticked);
  const auto ema = panes::chart::emaLegendMenu(0);
  ASSERT_EQ(ema.size(), 9u);
  EXPECT_EQ(ema.back().text, utf8ToAcp("关闭"));
  EXPECT_TRUE(ema.back().ticked) << "length 0 ticks 关闭";

  chart::model::ZRContractStatistics model(nullptr);
  // The second argument chooses the line the pick applies to: false for the EMA, true for the
  // KAMA.
  panes::chart::applyAverageLegendPick(model, false, 0);
  EXPECT_EQ(model.emaN, 0);
  panes::chart::applyAverageLegendPick(model, true, 1025);
  EXPECT_DOUBLE_EQ(model.kamaPower, 2.5);
  // The 60 is the length the model starts with, since nothing in this test sets one.
  EXPECT_EQ(model.kamaN, 60) << "an exponent leaves the length";
  // The separator's id must not be taken for a length, so the pick leaves the model as it was.
  panes::chart::applyAverageLegendPick(model, true, -1);  // the separator
  EXPECT_EQ(model.kamaN, 60);

  const auto volumes = panes::chart::minVolumeMenu(5);
  ASSERT_EQ(volumes.size(), 11u);
  EXPECT_EQ(volumes.back().id, 10000);
  // Exactly one entry may be ticked, and the check below shows that it is the one at position 3,
  // for a volume of 5.
  EXPECT_EQ(std::count_if(volumes.begin(), volumes.end(), [](const auto& e) { return e.ticked; }), 1);
  EXPECT_TRUE(volumes[3].ticked);
}

// --- through the pane ---

std::map<std::string, std::pair<std::string, int32_t>>& testFormulas() {
  // The loader handed to the model is a plain function without captures, so the tests pass it
  // their formulas through this static map. Each name leads to the formula text and its is_primary
  // value.
  static std::map<std::string, std::pair<std::string, int32_t>> formulas;
  return formulas;
}

// The first argument is ignored. A name that is not in the map gives null, which is how the last
// test gets an unknown formula.
std::unique_ptr<ZRFormula> testFormula(const char*, const char* name) {
  const auto found = testFormulas().find(name);
  if (found == testFormulas().end()) return nullptr;
  auto formula = std::make_unique<ZRFormula>(name, found->second.first.c_str(), "");
  formula->setType(1);
  formula->is_primary = found->second.second;
  return formula;
}

class ChartToolbarTest : public ChartPaneTest {
 protected:
  void SetUp() override {
    ChartPaneTest::SetUp();
    // Assigning the whole map drops whatever an earlier test left in it. Both formulas have
    // is_primary 0, which puts each in a sub-plot of its own instead of the price plot.
    testFormulas() = {{"VOL", {"VV:VOL;", 0}}, {"VOLB", {"W:VOL*2;", 0}}};
  }
  void TearDown() override {
    testFormulas().clear();
    ChartPaneTest::TearDown();
  }
  // The order matters: the 80 bars are written to the disk cache and the formula loader is set
  // before the contract is, so both are in place when the chart loads. GoogleTest's ASSERT macros
  // need a void function, so this one returns null and leaves the ASSERT to the test.
  CDockingContractChartWnd* openBoundChart(int paneId) {
    const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
    EXPECT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 6, *rampBars(80)), 0);
    pushAccount("A1", 1);
    CDockingContractChartWnd* p = openChart(paneId);
    if (p == nullptr) return nullptr;
    p->chartModel()->setFormulaLoader(&testFormula);
    p->setContract(rb2410().get(), 0, -1);
    painted(p);
    return p;
  }
  // Waits for a frame drawn after now, so the rectangles are those of the current state.
  static void painted(CDockingContractChartWnd* p) {
    const uint64_t frames = p->composedFrames();
    InvalidateRect(p->hwnd(), nullptr, false);
    // The plot is tested first because there may be none until the contract's bars have arrived.
    ASSERT_TRUE(PumpUntil([&] { return p->chartView()->plot != nullptr && p->composedFrames() > frames; }, 30000));
  }
  // Sends the button-down alone, so what the tests see is the effect of the press and not of a
  // release.
  static void press(CDockingContractChartWnd* p, const RectF& r) {
    const int x = static_cast<int>((r.left + r.right) / 2), y = static_cast<int>((r.top + r.bottom) / 2);
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, MAKELPARAM(x, y));
  }
  // The section is read anew at each call, so a test sees what has been saved by then.
  static Json::Value chartState(CDockingContractChartWnd* p) { return p->readStateSection("chart"); }
};

TEST_F(ChartToolbarTest, DrawingToolbarButtonShowsAndHidesTheColumnAndSavesIt) {
  CDockingContractChartWnd* p = openBoundChart(4301);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->chartView()->toolRects.empty()) << "hidden until asked for";
  const float plotLeft = p->chartView()->plot->subplots.front()->plotRect.left;
  // Item 4 shows and hides the drawing column. The flag and the saved state change with the press
  // itself, but the rectangles follow only with the next frame, hence the painted call before they
  // are counted.
  press(p, p->chartView()->toolbarItemRects[4]);
  EXPECT_TRUE(p->chartView()->showLeftToolBar);
  EXPECT_TRUE(chartState(p)["showLeftToolBar"].asBool());
  painted(p);
  EXPECT_EQ(p->chartView()->toolRects.size(), 12u);
  EXPECT_GT(p->chartView()->plot->subplots.front()->plotRect.left, plotLeft) << "the column takes its room";
  press(p, p->chartView()->toolbarItemRects[4]);
  EXPECT_FALSE(chartState(p)["showLeftToolBar"].asBool());
  painted(p);
  EXPECT_TRUE(p->chartView()->toolRects.empty());
  closeChart(p);
}

TEST_F(ChartToolbarTest, ChartTypeMenuEntersAndLeavesRenko) {
  CDockingContractChartWnd* p = openBoundChart(4302);
  ASSERT_NE(p, nullptr);
  struct Case {
    int32_t item, type;
  };
  // The brick size is set before renko is chosen, so the first bricks are already built with it.
  p->chartModel()->renkoTick = 1;  // bricks of one tick: the ramp's bars make enough of them
  // The menu ids are 100 plus the chart type. Going from 2 to 1 to 0 makes each pick after the
  // first a real change, so its wait cannot be met by the type left from the round before.
  for (const Case c : {Case{102, 2}, Case{101, 1}, Case{100, 0}}) {
    press(p, p->chartView()->toolbarItemRects[2]);
    ASSERT_NE(ui::controls::CPopupMenuWnd::currentMenu, nullptr);
    const auto& items = ui::controls::CPopupMenuWnd::currentMenu->items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_STREQ(items[2].icon, "chart_renko");
    // The items are checked before this click, since the reference to them is good only as long as
    // the menu exists.
    ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(c.item));
    ASSERT_TRUE(PumpUntil([&] { return p->chartModel()->chartRenderType == c.type; }, 30000)) << c.type;
    EXPECT_EQ(chartState(p)["chartRenderType"].asInt(), c.type);
    painted(p);  // the bricks are drawn too
    // The ramp has 80 bars, so any other count means that bricks are shown; when renko is left,
    // the 80 bars must be back.
    EXPECT_EQ(p->chartModel()->displaySeries->count() != 80, c.type == 2) << "bricks only in renko";
  }
  closeChart(p);
}

TEST_F(ChartToolbarTest, PeriodPickerSwitchesTheChartsPeriod) {
  CDockingContractChartWnd* p = openBoundChart(4303);
  ASSERT_NE(p, nullptr);
  press(p, p->chartView()->toolbarItemRects[1]);
  // The picker is found as the window that holds the mouse capture. If another kind of window has
  // it, the cast gives null and the test stops here.
  auto* picker = dynamic_cast<ui::controls::CPopupPeriodSelectWnd*>(platform::ui::Window::fromHandle(GetCapture()));
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->currentPeriod, 6);
  const RECT five = picker->cellRects[8];  // "5分钟"
  SendMessage(picker->hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM((five.left + five.right) / 2, (five.top + five.bottom) / 2));
  // The period is not expected to have changed when the click returns, so the test pumps messages
  // until it has.
  ASSERT_TRUE(PumpUntil([&] { return p->chartModel()->periodType == 8; }, 30000));
  EXPECT_EQ(chartState(p)["periodType"].asInt(), 8);
  EXPECT_EQ(p->busyCount(), 0) << "the period guard is down again";
  closeChart(p);
}

TEST_F(ChartToolbarTest, FavouriteToolPressNeverStartsAPan) {
  CDockingContractChartWnd* p = openBoundChart(4304);
  ASSERT_NE(p, nullptr);
  const RectF price = p->chartView()->plot->subplots.front()->dataRect;
  // The rectangle is put over the data area by hand and pressed without waiting for a frame, since
  // a new layout could replace it. A press at this place would otherwise be one that may pan.
  p->chartView()->extraToolRects = {RectF{price.left + 10, price.top + 10, price.left + 40, price.top + 40}};
  press(p, p->chartView()->extraToolRects[0]);
  EXPECT_FALSE(p->pointer.pressed);
  // A rectangle without size, so that press hits exactly this point, which lies clear of the
  // favourite.
  press(p, RectF{price.left + 200, price.top + 100, price.left + 200, price.top + 100});
  EXPECT_TRUE(p->pointer.pressed) << "a press on the data area may pan";
  // The packed coordinates are 16 bits each, so the -3 arrives as a negative number only if it is
  // read back as signed; read as unsigned it would be 65533. The press before left the flag true,
  // so false here shows that this press cleared it.
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, MAKELPARAM(100, -3));
  EXPECT_FALSE(p->pointer.pressed) << "a press above the client area is not the chart's";
  closeChart(p);
}

TEST_F(ChartToolbarTest, DeleteAllDrawingsAsksAndTheEmptyListIsSaved) {
  CDockingContractChartWnd* p = openBoundChart(4305);
  ASSERT_NE(p, nullptr);
  chart::model::ZRContractStatistics* model = p->chartModel();
  auto shape = tillerbay::createOverlayShape(1, 1.0);
  ASSERT_NE(shape, nullptr);
  model->overlayList.shapes.push_back(std::move(shape));
  // The shape was put straight into the list, so it has to be saved by hand before the stored
  // state can show it.
  model->saveOverlays();
  const std::string key = model->shownContract()->displayKey();
  ASSERT_EQ(chartState(p)["overlaysByContract"][key].size(), 1u);
  panes::chart::toggleDrawingToolbar(*p);
  // The tool rectangles exist only after a frame has been laid out with the column shown.
  painted(p);
  ASSERT_GE(p->chartView()->toolRects.size(), 12u);
  // Cancel comes first and must leave the shape in place, so that the second round still has
  // something to delete.
  for (const int32_t answer : {ui::controls::ConfirmCancel, ui::controls::ConfirmOk}) {
    press(p, p->chartView()->toolRects[11]);
    auto* confirm = dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(GetActiveWindow()));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text, utf8ToAcp("确定删除所有绘图对象?"));
    const ui::controls::ZRRoundButton* button = nullptr;
    // The codes in buttons and the windows in roundButtons run in parallel, so the index of the
    // wanted answer also gives the button to click.
    for (size_t i = 0; i < confirm->buttons.size(); ++i)
      if (confirm->buttons[i].code == answer) button = &confirm->roundButtons[i];
    ASSERT_NE(button, nullptr);
    RECT r{};
    // The rectangle is in screen coordinates, unlike those passed to press, because the click is
    // made as pointer input and not sent to a window.
    GetWindowRect(button->hwnd(), &r);
    // The handle is copied before the click, since the confirm object must not be touched once its
    // window is gone.
    const HWND h = confirm->hwnd();
    platform::ui::testing::Click(1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(h); }, 30000));  // the answer is handled as the window goes
    EXPECT_EQ(model->overlayList.shapes.empty(), answer == ui::controls::ConfirmOk) << answer;
  }
  EXPECT_EQ(chartState(p)["overlaysByContract"][key].size(), 0u) << "deleted for good";
  // Nothing to delete: no question.
  press(p, p->chartView()->toolRects[11]);
  EXPECT_EQ(dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(GetActiveWindow())), nullptr);
  closeChart(p);
}

TEST_F(ChartToolbarTest, RenkoSizeAndStepStayPositive) {
  CDockingContractChartWnd* p = openBoundChart(4306);
  ASSERT_NE(p, nullptr);
  chart::model::ZRContractStatistics* model = p->chartModel();
  model->renkoTick = 1;
  model->renkoTickStep = 1;
  // One step of 1 down from 1 would give 0, so the change is refused and the old size stays.
  panes::chart::changeRenkoSize(*p, -1);
  EXPECT_EQ(model->renkoTick, 1) << "0 is not above 0";
  // One step up gives 1 + 1 = 2, and the new size is saved at once.
  panes::chart::changeRenkoSize(*p, 1);
  EXPECT_EQ(model->renkoTick, 2);
  EXPECT_EQ(chartState(p)["renkoTick"].asInt(), 2);
  // A step of 0 is not taken either; without a positive step the size buttons would change
  // nothing.
  panes::chart::setRenkoStep(*p, 0);
  EXPECT_EQ(model->renkoTickStep, 1);
  panes::chart::setRenkoStep(*p, 7);
  EXPECT_EQ(chartState(p)["renkoTickStep"].asInt(), 7);
  closeChart(p);
}

TEST_F(ChartToolbarTest, MinimumVolumePickIsStoredPerContractAndNeverBelowOne) {
  CDockingContractChartWnd* p = openBoundChart(4307);
  ASSERT_NE(p, nullptr);
  const std::string key = p->chartModel()->shownContract()->displayKey();
  // The wait is for the exact number picked, so the second round cannot pass on the 20 left by the
  // first.
  for (const int32_t pick : {20, 1}) {
    panes::chart::showMinVolumeMenu(*p, RectF{300, 200, 340, 216});
    ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(pick));
    ASSERT_TRUE(PumpUntil([&] { return p->chartModel()->domMinVolume == pick; }, 30000)) << pick;
    // The value is kept under the contract's key in a section of its own, apart from the chart's
    // settings.
    EXPECT_EQ(p->readStateSection("byContract")[key]["minVolume"].asInt(), pick);
  }
  // After the pick of 1, a value of 0 must leave the model at 1.
  panes::chart::setMinVolume(*p, 0);
  EXPECT_EQ(p->chartModel()->domMinVolume, 1);
  closeChart(p);
}

TEST_F(ChartToolbarTest, ClosingTheBottomSubplotMovesTheDateAxisUp) {
  CDockingContractChartWnd* p = openBoundChart(4308);
  ASSERT_NE(p, nullptr);
  chart::model::ZRContractStatistics* model = p->chartModel();
  model->addIndicator(testFormula(nullptr, "VOL"));
  model->addIndicator(testFormula(nullptr, "VOLB"));
  {
    // The calculation, the weights and the rebuilt plot belong together and change under one hold
    // of the mutex.
    std::lock_guard lock(model->seriesMutex);
    model->calculateAll(0);
    // One weight for each of the three sub-plots: the price plot and the two volume formulas.
    model->weights = {100, 30, 30};
    p->chartView()->buildChart();
  }
  painted(p);
  // A reference to the plot's own list, so its size after the press is the new one.
  const auto& subs = p->chartView()->plot->subplots;
  ASSERT_EQ(subs.size(), 3u);
  // Only the lowest sub-plot carries the date axis, and that is still the one below this.
  EXPECT_FALSE(subs[1]->showDateAxis);
  // Kept to show that the remaining sub-plot is the same object afterwards and was not built anew.
  const ZRXYPlot* upper = subs[1].get();
  // This points into the sub-plot that is about to be closed. Its four values are copied into the
  // rectangle before the press, and it must not be read after it.
  const int32_t* close = subs[2]->closeButtonRect;
  press(p, RectF{static_cast<float>(close[0]), static_cast<float>(close[1]), static_cast<float>(close[2]),
                 static_cast<float>(close[3])});
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[1].get(), upper);
  EXPECT_TRUE(subs[1]->showDateAxis);
  EXPECT_EQ(model->secondaryIndicatorNames, std::vector<std::string>{"VOL"});
  EXPECT_EQ(chartState(p)["secondIndicatorList"].size(), 1u);
  EXPECT_EQ(p->busyCount(), 0);
  painted(p);
  closeChart(p);
}

TEST_F(ChartToolbarTest, UnknownFormulaIsRefusedWithItsNotice) {
  CDockingContractChartWnd* p = openBoundChart(4309);
  ASSERT_NE(p, nullptr);
  // The loader knows no "NOPE" and returns null, so a notice opens and no indicator is added.
  panes::chart::addIndicatorByName(*p, "NOPE");
  auto* notice = dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(GetActiveWindow()));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text, utf8ToAcp("公式不存在"));
  EXPECT_TRUE(p->chartModel()->secondaryIndicatorNames.empty());
  // The handle is taken while the notice still exists, and the test waits for the window to go
  // before it closes the chart.
  const HWND h = notice->hwnd();
  SendMessage(h, WM_KEYDOWN, platform::ui::VK_ESCAPE, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(h); }, 30000));
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test
