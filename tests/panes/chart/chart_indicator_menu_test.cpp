// An indicator's legend menu (periods by the chart's period, arrangement and visibility for main-chart
// indicators), the formula settings' parameter rows and how typed values are read back, and the
// settings dialog applied through the pane: a width-only style override and its removal.

#include "chart_pane_fixture.h"

#include "../../mainframe/popup_menu_clicks.h"

#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "db/zr_formula.h"
#include "panes/chart/chart_indicator_menu.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/formula/indicator_setting_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/property_grid_item.h"
#include "ui/controls/popups/property_grid_wnd.h"

namespace chart_pane_test {
namespace {

using panes::chart::IndicatorMenuItem;
using ui::controls::PropertyGridItem;

// The tests go from the menu as a list built from a model, through the conversion of formula
// parameters to property rows and back, to both used in an open chart pane. itemWithId searches a
// menu depth first and returns a pointer into the list or null, so the list must outlive the
// result. For the pane tests a formula and its result are put into the model by hand, and
// drawMaWithWidth supplies the renderer from which the dialog reads the shown style. That renderer
// has to be there before the dialog opens, and has to be made again after a rebuild of the plot.
const IndicatorMenuItem* itemWithId(const std::vector<IndicatorMenuItem>& items, int32_t id) {
  for (const IndicatorMenuItem& i : items) {
    if (i.id == id) return &i;
    if (const IndicatorMenuItem* sub = itemWithId(i.submenu, id)) return sub;
  }
  return nullptr;
}

// Takes the top level alone; a submenu is checked by passing its own list.
std::vector<int32_t> topIds(const std::vector<IndicatorMenuItem>& items) {
  std::vector<int32_t> ids;
  for (const IndicatorMenuItem& i : items) ids.push_back(i.id);
  return ids;
}

TEST(ChartIndicatorMenu, ItemsByListAndTheChartsPeriod) {
  chart::model::ZRContractStatistics model(nullptr);
  model.periodType = 8;  // five minutes
  model.primaryIndicatorNames = {"MA"};
  model.secondaryIndicatorNames = {"VOL"};
  // Period ids are 1000 plus the period number, so this set ticks 1000 and 1010. The 0 stands for
  // the chart's own period.
  model.indicatorPeriods["MA"] = {0, 10};
  model.hiddenIndicators = {"MA"};
  model.legendValuesOff = {"MA"};
  const auto main = panes::chart::indicatorLegendMenu(model, "MA");
  ASSERT_EQ(main.front().text, utf8ToAcp("周期"));
  EXPECT_EQ(topIds(main.front().submenu), (std::vector<int32_t>{1000, 1006, 1008, 1010, 1011, 1016}));
  struct Case {
    int32_t id;
    bool ticked, disabled;
  };
  // The chart is on period 8, so the finer 1006 is disabled while 1008 and the coarser periods
  // stay open. Id 2 is ticked because MA is hidden, and id 4 is not ticked because MA's legend
  // values are off.
  for (const Case c : {Case{1000, true, false}, Case{1006, false, true}, Case{1008, false, false},
                       Case{1010, true, false}, Case{1016, false, false}, Case{2, true, false}, Case{4, false, false}}) {
    const IndicatorMenuItem* item = itemWithId(main, c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->ticked, c.ticked) << c.id;
    EXPECT_EQ(item->disabled, c.disabled) << c.id;
  }
  EXPECT_EQ(itemWithId(main, 1006)->text, utf8ToAcp("1分钟"));
  // Both submenu heads have id 0, so they are reached by position; itemWithId would return the
  // first of them.
  EXPECT_EQ(topIds(main), (std::vector<int32_t>{0, 0, -1, 2, 4, 3, -1, 1}));
  EXPECT_EQ(main[1].text, utf8ToAcp("排列"));
  EXPECT_EQ(topIds(main[1].submenu), (std::vector<int32_t>{2000, 2001, 2002, 2003}));
  // A sub-chart indicator: periods (its own only, when it has no set) and the settings.
  const auto sub = panes::chart::indicatorLegendMenu(model, "VOL");
  EXPECT_EQ(topIds(sub), (std::vector<int32_t>{0, -1, 1}));
  EXPECT_TRUE(itemWithId(sub, 1000)->ticked);
}

// Value and default are set alike, so the parameter starts out as the formula defines it. snprintf
// cuts a name that is too long and still ends it with a null character.
ZRFormulaParam param(const char* name, double value, double minValue, double maxValue) {
  ZRFormulaParam p;
  std::snprintf(p.name, sizeof p.name, "%s", name);
  p.value = p.defaultValue = value;
  p.minValue = minValue;
  p.maxValue = maxValue;
  return p;
}

// The largest finite double stands for a side without a bound. The label then leaves that side
// out: 2 and kOpen give M (≥2).
constexpr double kOpen = 1.7976931348623157e308;

TEST(ChartIndicatorMenu, ParameterRowsByValueAndBounds) {
  struct Case {
    ZRFormulaParam p;
    int32_t kind;
    const char* label;  // UTF-8
    int32_t minValue, maxValue;
    const char* text;
  };
  // A row is of kind Int when the value and the closed bounds are whole numbers that fit. 0.5
  // fails by its value, 3 by its bound 9.5, and 5e9 by its size, so these become text rows. In an
  // Int row an open side turns into 1073741823 or -1073741824, which is 2^30 - 1 or -2^30.
  const Case cases[] = {
      {param("N", 14, 1, 100), ui::controls::Int, "N (1~100)", 1, 100, ""},
      {param("N", 0.5, 1, 100), ui::controls::Text, "N (1~100)", 0, 0, "0.5"},
      {param("M", 3, 2, kOpen), ui::controls::Int, "M (≥2)", 2, 1073741823, ""},
      {param("M", 3, -kOpen, 9.5), ui::controls::Text, "M (≤9.5)", 0, 0, "3"},
      {param("K", 7, -kOpen, kOpen), ui::controls::Int, "K", -1073741824, 1073741823, ""},
      {param("K", 5e9, -kOpen, kOpen), ui::controls::Text, "K", 0, 0, "5e+09"},
  };
  for (const Case& c : cases) {
    const std::vector<PropertyGridItem> rows = panes::chart::formulaParameterRows({c.p});
    ASSERT_EQ(rows.size(), 1u);
    const PropertyGridItem& row = rows[0];
    EXPECT_EQ(row.id, 0);
    EXPECT_EQ(row.kind, c.kind) << c.label;
    EXPECT_EQ(acpToUtf8(row.label), std::string(c.label));
    if (c.kind == ui::controls::Int) {
      EXPECT_EQ(row.intValue, static_cast<int32_t>(c.p.value)) << c.label;
      EXPECT_EQ(row.minValue, c.minValue) << c.label;
      EXPECT_EQ(row.maxValue, c.maxValue) << c.label;
    } else {
      EXPECT_STREQ(row.value, c.text) << c.label;
    }
  }
  // A formula without parameters still yields one row, a read-only remark with id 900, so the
  // number of rows is not the number of parameters.
  const std::vector<PropertyGridItem> none = panes::chart::formulaParameterRows({});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].id, 900);
  EXPECT_TRUE(none[0].readOnly);
  EXPECT_EQ(acpToUtf8(none[0].value), std::string("该公式没有定义参数"));
}

TEST(ChartIndicatorMenu, TypedParametersAreClampedAndOnlyCompleteNumbersTaken) {
  struct Case {
    const char* typed;
    double stored;
    bool reported;
  };
  // 500 lies above the maximum and is stored as 100, and -3 becomes 1. Blanks around 42.5 are
  // accepted. 12abc has text after its number and 1e999 overflows a double, so both leave the old
  // 0.5 in place. The result is true when the typed text was altered or refused.
  for (const Case c : {Case{"500", 100, true}, Case{"-3", 1, true}, Case{" 42.5 ", 42.5, false}, Case{"12abc", 0.5, true},
                       Case{"", 0.5, true}, Case{"1e999", 0.5, true}}) {
    // The start value 0.5 is not whole, which makes N a text row; a whole value would make an Int
    // row, which is read from intValue.
    std::vector<ZRFormulaParam> params{param("N", 0.5, 1, 100)};
    std::vector<PropertyGridItem> rows = panes::chart::formulaParameterRows(params);
    rows[0].setValue(c.typed);
    EXPECT_EQ(panes::chart::readFormulaParameters(rows, params), c.reported) << c.typed;
    EXPECT_DOUBLE_EQ(params[0].value, c.stored) << c.typed;
  }
  // An integer row past a bound is clamped without a report.
  std::vector<ZRFormulaParam> params{param("N", 14, 1, 100)};
  std::vector<PropertyGridItem> rows = panes::chart::formulaParameterRows(params);
  rows[0].intValue = 300;
  EXPECT_FALSE(panes::chart::readFormulaParameters(rows, params));
  EXPECT_DOUBLE_EQ(params[0].value, 100);
}

// --- the dialog through the pane ---

class ChartIndicatorMenuTest : public ChartPaneTest {
 protected:
  void SetUp() override {
    ChartPaneTest::SetUp();
    // The type is registered before a test can make the callback below ask createPaneByType for
    // it.
    panes::chart_formula::registerIndicatorSettingPaneType();
    savedHost_ = panes::chart::chartPaneHost();
    panes::chart::ChartPaneHost host = savedHost_;
    host.openOrActivatePane = [this](int type, const char16_t* title, const RECT& at) -> ui::docking::QKDockingPane* {
      // A dialog opened again gets the window of the first time, so grid() then refers to the same
      // pane with its rows filled anew.
      if (settings_ != nullptr) return settings_;
      auto* pane = ui::docking::createPaneByType(type, title, 4499, ws_->manager.hwnd());
      if (pane != nullptr) ws_->manager.floatPane(pane, at, true);
      settings_ = dynamic_cast<panes::chart_formula::CDockingIndicatorSettingWnd*>(pane);
      return pane;
    };
    panes::chart::installChartPaneHost(host);
  }
  // The callback holds this and uses ws_, so it is taken out before the base class tears down what
  // it relies on.
  void TearDown() override {
    panes::chart::installChartPaneHost(savedHost_);
    ChartPaneTest::TearDown();
  }
  // A chart with the main-chart formula "MA" (parameter N 14 in 1..100) whose one output "M" the price
  // plot draws with a renderer of width 1.
  CDockingContractChartWnd* chartWithMa(int paneId) {
    pushAccount("A1", 1);
    CDockingContractChartWnd* p = openChart(paneId);
    if (p == nullptr) return nullptr;
    p->setContract(rb2410().get(), 0, -1);
    chart::model::ZRContractStatistics& m = *p->chartModel();
    auto formula = std::make_unique<ZRFormula>(
        "MA", "M:MA(C,N);", "[{\"name\":\"N\",\"value\":14,\"defaultValue\":14,\"maxValue\":100,\"minValue\":1}]");
    // The name, the formula and the result go into three lists in step, so MA has the same index
    // in each.
    m.primaryIndicatorNames.push_back("MA");
    // The move leaves formula null; from here on the tests reach the formula through
    // primaryFormulaInstances.
    m.primaryFormulaInstances.push_back(std::move(formula));
    auto result = std::make_unique<chart::model::IndicatorResult>();
    result->name = "MA";
    auto out = std::make_unique<ZRFormulaOutput>();
    out->text = out->name = "M";
    out->mainSeries = std::make_shared<tillerbay::ZRXYDataSeries>("M", 6, 3, 1.0);
    result->outputs.push_back(std::move(out));
    m.primaryResults.push_back(std::move(result));
    return p;
  }
  // The renderer the dialog reads the shown style from, as the chart would draw the override.
  static void drawMaWithWidth(CDockingContractChartWnd* p, int32_t width) {
    auto& view = *p->chartView();
    // Missing parts are created because a chart without bars has no plot. Clearing both lists
    // below lets a test call this again and still have exactly one renderer, with the new width.
    if (!view.plot) view.plot = std::make_unique<chart::engine::ZRCombinedDomainXYPlot>();
    if (view.plot->subplots.empty()) view.plot->subplots.push_back(std::make_unique<chart::engine::ZRXYPlot>());
    auto& first = *view.plot->subplots.front();
    first.renderers.clear();
    first.series.clear();
    auto r = std::make_unique<chart::engine::ZRXYLineRenderer>();
    r->title = "MA";
    r->lineIndex = 0;
    r->lineWidth = width;
    r->color = 0x00FFFF;
    r->hidden = true;  // drawn by nobody here: the dialog only reads its style
    // The null entry keeps series as long as renderers, with one entry for each renderer.
    first.series.push_back(nullptr);
    first.renderers.push_back(std::move(r));
  }
  // Null until a dialog has been opened. row() uses the result without a check, so a test must
  // assert grid() first.
  ui::controls::CPopupPropertyGridWnd* grid() const { return settings_ ? settings_->propertyGrid : nullptr; }
  // Returns a pointer into the grid's rows, or null for an id that is not there. Look the row up
  // again after the dialog is opened anew, since the rows may have been replaced.
  PropertyGridItem* row(int32_t id) const {
    for (PropertyGridItem& r : grid()->rows)
      if (r.id == id) return &r;
    return nullptr;
  }

  // Set by the host callback. It stays null while no dialog has been asked for, which the
  // unknown-name test relies on.
  panes::chart_formula::CDockingIndicatorSettingWnd* settings_ = nullptr;

 private:
  panes::chart::ChartPaneHost savedHost_;
};

TEST_F(ChartIndicatorMenuTest, WidthOnlyOverrideIsStoredAndRemovedWhenSetBack) {
  CDockingContractChartWnd* p = chartWithMa(4401);
  ASSERT_NE(p, nullptr);
  drawMaWithWidth(p, 1);
  panes::chart::openFormulaSettings(*p, "MA", 1);
  ASSERT_NE(grid(), nullptr);
  EXPECT_EQ(grid()->currentTab, 1);
  ASSERT_NE(row(0), nullptr);
  EXPECT_EQ(acpToUtf8(row(0)->label), std::string("N (1~100)"));
  ASSERT_NE(row(2000), nullptr);
  EXPECT_FALSE(row(2000)->showMoveButtons) << "one period instance: nothing to move";
  ASSERT_NE(row(1001), nullptr);
  // Rows 1000 and 1001 are the colour and the width of output M. Their start values come from the
  // renderer, not from the formula, hence 0x00FFFF and 1.
  EXPECT_EQ(acpToUtf8(row(1000)->label), std::string("M 颜色"));
  EXPECT_EQ(row(1000)->color, 0x00FFFFu);
  EXPECT_EQ(row(1001)->intValue, 1);
  row(1001)->intValue = 3;
  grid()->finish(3);  // "应用"
  const auto& overrides = p->chartModel()->indicatorStyleOverrides;
  ASSERT_EQ(overrides.count("MA"), 1u);
  // The width is stored alone: -1 marks a part left to the formula, so a later change of the
  // formula's colour would still show. The key joins the output's name and its index.
  EXPECT_EQ(overrides.at("MA").at("M@0"), (chart::model::LineStyle{-1, 3, -1}));
  EXPECT_EQ(p->readStateSection("chart")["indicatorStyleOverrides"]["MA"].size(), 1u);

  drawMaWithWidth(p, 3);  // the chart now draws the override
  panes::chart::openFormulaSettings(*p, "MA", 1);
  EXPECT_EQ(row(1001)->intValue, 3);
  // Width 1 is what was drawn before the override. Nothing then differs from the formula's own
  // style, so the entry for MA is erased and no record of bare -1 values is kept.
  row(1001)->intValue = 1;
  grid()->finish(3);
  EXPECT_EQ(p->chartModel()->indicatorStyleOverrides.count("MA"), 0u) << "back to the formula's own style";
  closeChart(p);
}

TEST_F(ChartIndicatorMenuTest, OutOfRangeTextIsStoredClampedWithItsNotice) {
  CDockingContractChartWnd* p = chartWithMa(4402);
  ASSERT_NE(p, nullptr);
  // The value 0.5 makes N a text row.
  p->chartModel()->primaryFormulaInstances.back()->parameters[0].value = 0.5;
  panes::chart::openFormulaSettings(*p, "MA", 0);
  ASSERT_NE(grid(), nullptr);
  ASSERT_EQ(row(0)->kind, ui::controls::Text);
  row(0)->setValue("500");
  grid()->finish(3);
  // The value is filed under the formula's name and then the parameter's. operator[] would insert
  // 0 for a missing entry, so a value that was not stored fails the check as 0.
  EXPECT_DOUBLE_EQ(p->chartModel()->indicatorParams["MA"]["N"], 100);
  auto* notice = dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(GetActiveWindow()));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(acpToUtf8(notice->text.c_str()), std::string("有参数超出公式定义的取值范围, 已按上下界修正"));
  // Taken before Esc is sent, because the notice object may be gone once its window has closed.
  const HWND h = notice->hwnd();
  SendMessage(h, WM_KEYDOWN, platform::ui::VK_ESCAPE, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(h); }, 30000));
  closeChart(p);
}

TEST_F(ChartIndicatorMenuTest, SubChartFormulaOffersNoStyleAndAnUnknownNameOpensNothing) {
  CDockingContractChartWnd* p = chartWithMa(4403);
  ASSERT_NE(p, nullptr);
  chart::model::ZRContractStatistics& m = *p->chartModel();
  m.secondaryIndicatorNames.push_back("VOL");
  m.secondaryFormulaInstances.push_back(std::make_unique<ZRFormula>("VOL", "V:VOL;", ""));
  // The unknown name comes first, while settings_ is still null; after VOL has opened the pane,
  // the pointer could no longer show whether this call opened one.
  panes::chart::openFormulaSettings(*p, "NOPE", 0);
  EXPECT_EQ(settings_, nullptr);
  // VOL sits in the secondary lists, so row 901 with its remark replaces the style rows from 1000
  // on. The parameter remark 900 is found as well although tab 1 was asked for: the grid holds the
  // rows of both tabs at once.
  panes::chart::openFormulaSettings(*p, "VOL", 1);
  ASSERT_NE(grid(), nullptr);
  ASSERT_NE(row(900), nullptr) << "no parameters";
  ASSERT_NE(row(901), nullptr);
  EXPECT_EQ(acpToUtf8(row(901)->value), std::string("样式设置仅支持主图公式"));
  EXPECT_EQ(row(1000), nullptr);
  closeChart(p);
}

TEST_F(ChartIndicatorMenuTest, LegendMenuCommandsEditTheChartAndItsSavedState) {
  CDockingContractChartWnd* p = chartWithMa(4404);
  ASSERT_NE(p, nullptr);
  drawMaWithWidth(p, 1);
  chart::model::ZRContractStatistics& m = *p->chartModel();
  panes::chart::showIndicatorLegendMenu(*p, "MA", platform::gfx::RectF{100, 60, 118, 76});
  // This command goes through the open menu and its effect is waited for. The later ones call
  // onIndicatorLegendMenuCommand directly and are checked straight after the call.
  ASSERT_TRUE(mainframe_test::clickOpenMenuItem(4));  // "显示输出值" off
  ASSERT_TRUE(PumpUntil([&] { return m.legendValuesOff.count("MA") == 1; }, 30000));
  // MA is the one main-chart indicator, so its saved record is at index 0.
  const Json::Value saved = p->readStateSection("chart")["primaryIndicatorList"][0];
  EXPECT_TRUE(saved["legendValuesOff"].asBool());
  drawMaWithWidth(p, 1);  // the binding's rebuild found no bars and took the plot down meanwhile
  panes::chart::onIndicatorLegendMenuCommand(*p, "MA", 2);  // "隐藏"
  EXPECT_EQ(m.hiddenIndicators.count("MA"), 1u);
  EXPECT_TRUE(p->chartView()->plot->subplots.front()->renderers.front()->hidden);
  EXPECT_TRUE(p->readStateSection("chart")["primaryIndicatorList"][0]["hidden"].asBool());
  // A sub-chart indicator on a five-minute chart: a finer period is ignored, a coarser one taken.
  m.periodType = 8;
  m.secondaryIndicatorNames.push_back("VOL");
  m.secondaryFormulaInstances.push_back(std::make_unique<ZRFormula>("VOL", "V:VOL;", ""));
  // Id 1006 asks for period 6 on a chart of period 8. The command itself has to refuse it, since a
  // direct call does not pass the disabled menu entry.
  panes::chart::onIndicatorLegendMenuCommand(*p, "VOL", 1006);
  EXPECT_EQ(m.indicatorPeriods.count("VOL"), 0u);
  panes::chart::onIndicatorLegendMenuCommand(*p, "VOL", 1010);
  // The chosen period takes the place of the chart's own: the set is {10}, not {0, 10}.
  EXPECT_EQ(m.indicatorPeriods["VOL"], std::set<int32_t>{10});
  // Choosing the own period erases the entry for VOL and does not store {0}, so an absent entry
  // and the chart's own period mean the same.
  panes::chart::onIndicatorLegendMenuCommand(*p, "VOL", 1000);
  EXPECT_EQ(m.indicatorPeriods.count("VOL"), 0u) << "back to the chart's own period";
  // The name leaves the model and the line leaves the plot in one command; otherwise the chart
  // would go on drawing an indicator it no longer lists.
  panes::chart::onIndicatorLegendMenuCommand(*p, "MA", 3);  // "删除"
  EXPECT_TRUE(m.primaryIndicatorNames.empty());
  EXPECT_TRUE(p->chartView()->plot->subplots.front()->renderers.empty());
  EXPECT_EQ(p->busyCount(), 0);
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test
