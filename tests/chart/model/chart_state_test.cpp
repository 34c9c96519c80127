// The chart state in the pane's "chart" object: values read only with their type and range, the
// indicator lists written back as read, bad input that loses nothing, and the drawings of one
// contract saved beside the others'.

#include <gtest/gtest.h>

#include <json/reader.h>

#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/model/overlays/overlay_shape_factory.h"
#include "chart/model/overlays/vwap_tool.h"
#include "chart_model_fixture.h"

namespace chart_model_test {
namespace {

// A parse error fails the test but still returns a value, so the caller runs on. The reader's
// default settings accept a root that is plain text or a list, which the bad input test relies on.
Json::Value parse(const char* text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const std::string s(text);
  EXPECT_TRUE(reader->parse(s.data(), s.data() + s.size(), &value, &errors)) << errors;
  return value;
}

class ChartStateTest : public ChartModelTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, since the model is then built on its pane.
    ChartModelTest::SetUp();
    formulaLibrary()["MACD"] = {"DIF:EMA(C,12)-EMA(C,26);", "", 1};
    // N has the default 5, so the 9 used in the tests can only come from the saved state.
    formulaLibrary()["EMA"] = {"E:EMA(C,N);", "[{\"name\":\"N\",\"value\":5,\"defaultValue\":5}]", 1};
    formulaLibrary()["VOL"] = {"V:VOL;", "", 0};
    model = std::make_unique<ZRContractStatistics>(&pane);
    model->setFormulaLoader(&libraryFormula);
  }
  // Replaces the whole chart object before reading; nothing from an earlier call stays in the
  // pane, though the model keeps what it has already read.
  void read(const char* chart) {
    pane.state["chart"] = parse(chart);
    model->readChartState();
  }

  std::unique_ptr<ZRContractStatistics> model;
};

TEST_F(ChartStateTest, ScalarsAreReadOnlyWithTheirTypeAndRange) {
  // A refused value leaves the default, and each key is judged on its own: with renkoTick 8 and
  // renkoTickStep -1 the tick becomes 8 while the step stays 5. A flag must be a real bool, so
  // isHandleStrategy 0 leaves it true. A space of 120.4 is cut to 120, and domColumnOn also
  // switches rightSpace2Enabled.
  struct Case {
    const char* chart;
    const char* label;
    std::function<bool(const ZRContractStatistics&)> holds;
  } cases[] = {
      {R"({"chartRenderType": 5})", "render type 5 is candles", [](auto& m) { return m.chartRenderType == 0; }},
      {R"({"chartRenderType": 2})", "render type 2", [](auto& m) { return m.chartRenderType == 2; }},
      {R"({"chartRenderType": "2"})", "render type as text", [](auto& m) { return m.chartRenderType == 0; }},
      {R"({"renkoTick": 0})", "renko tick 0 kept", [](auto& m) { return m.renkoTick == 5; }},
      {R"({"renkoTick": 8, "renkoTickStep": -1})", "renko", [](auto& m) { return m.renkoTick == 8 && m.renkoTickStep == 5; }},
      {R"({"m_right_space1": 1000001})", "space too wide", [](auto& m) { return m.m_right_space1 == 75; }},
      {R"({"m_right_space1": 120.4, "m_right_space2": 30})", "spaces", [](auto& m) { return m.m_right_space1 == 120 && m.m_right_space2 == 30; }},
      {R"({"kamaN": 10001, "emaN": 20})", "averages", [](auto& m) { return m.kamaN == 60 && m.emaN == 20; }},
      {R"({"kamaPower": 0.5})", "power below 1", [](auto& m) { return m.kamaPower == 2.0; }},
      {R"({"kamaPower": 3})", "power", [](auto& m) { return m.kamaPower == 3.0; }},
      {R"({"periodType": 10, "dataSerialBegin": 50, "dataSerialEnd": 2})", "window",
       [](auto& m) { return m.periodType == 10 && m.dataSerialBegin == 50 && m.dataSerialEnd == 2; }},
      {R"({"periodType": 19})", "19 is no period", [](auto& m) { return m.periodType == 6; }},
      {R"({"periodType": -3})", "below the codes", [](auto& m) { return m.periodType == 6; }},
      {R"({"periodType": 21})", "past the codes", [](auto& m) { return m.periodType == 6; }},
      {R"({"periodType": 20})", "a year", [](auto& m) { return m.periodType == 20; }},
      {R"({"isHandleStrategy": 0, "showLeftToolBar": true})", "flags", [](auto& m) { return m.isHandleStrategy && m.showLeftToolBar; }},
      {R"({"strategyName": 7})", "name not text", [](auto& m) { return m.strategyName.empty(); }},
      {R"({"domColumnOn": true, "domSpacing": 0.1})", "depth column",
       [](auto& m) { return m.domColumnOn && m.rightSpace2Enabled && m.domSpacing == 0.1f; }},
      {R"({"domColumnOn": 1, "domSpacing": 20.5})", "depth column flag not a bool, spacing too wide",
       [](auto& m) { return !m.domColumnOn && !m.rightSpace2Enabled && m.domSpacing == 5; }},
      {R"({"domSpacing": "2"})", "spacing as text", [](auto& m) { return m.domSpacing == 5; }},
  };
  for (const Case& c : cases) {
    // A new model for each case, because a refused value leaves the field as it was: a value
    // accepted in an earlier case would otherwise stand where the default is expected.
    model = std::make_unique<ZRContractStatistics>(&pane);
    model->setFormulaLoader(&libraryFormula);
    read(c.chart);
    EXPECT_TRUE(c.holds(*model)) << c.label;
  }
}

TEST_F(ChartStateTest, IndicatorListsAreWrittenBackAsTheyWereRead) {
  read(R"({
    "primaryIndicatorList": [
      {"indicator": "EMA", "params": {"N": 9, "X": "no"}, "periods": [0, 10], "periodOrder": [10, 0], "hidden": true},
      {"indicator": "MACD", "periods": [0], "legendValuesOff": true},
      {"indicator": ""}, 7],
    "secondIndicatorList": [{"indicator": "VOL", "period": 0}],
    "secondIndicatorWeight": [{"weight": 0}, {"weight": -3}],
    "indicatorStyleOverrides": {"EMA": {"E": {"c": -1, "w": -1, "t": -1}, "F": {"w": 2}}, "MACD": 3},
    "foreign": "kept"})");
  // The entry with an empty name and the bare number 7 are skipped without stopping the rest of
  // the list.
  EXPECT_EQ(model->primaryIndicatorNames, (std::vector<std::string>{"EMA", "MACD"}));
  // X is dropped because its value is text; N keeps the saved 9.
  EXPECT_EQ(model->indicatorParams["EMA"], (std::map<std::string, double>{{"N", 9}}));
  EXPECT_EQ(model->indicatorPeriods["EMA"], (std::set<int32_t>{0, 10}));
  EXPECT_EQ(model->indicatorPeriods.count("MACD"), 0u);  // {0} is not stored
  EXPECT_EQ(model->indicatorPeriods.count("VOL"), 0u);   // period 0 is not stored
  EXPECT_EQ(model->hiddenIndicators, (std::set<std::string>{"EMA"}));
  // Neither 0 nor -3 is a usable weight. Two weights were saved but there is one secondary
  // indicator, so one weight remains, at 100.
  EXPECT_EQ(model->secondIndicatorWeights, std::vector<double>{100.0});
  // In a style, -1 means not set. E has nothing set and is dropped, F stays for its width, and the
  // 3 saved for MACD is no object and is ignored.
  ASSERT_EQ(model->indicatorStyleOverrides["EMA"].size(), 1u);
  EXPECT_EQ(model->indicatorStyleOverrides["EMA"]["F"], (chart::model::LineStyle{-1, 2, -1}));

  model->saveChartState();
  const Json::Value& chart = pane.state["chart"];
  // Saving updates the existing chart object, so keys the model does not know survive.
  EXPECT_EQ(chart["foreign"].asString(), "kept");
  const Json::Value& ema = chart["primaryIndicatorList"][0];
  EXPECT_EQ(ema["indicator"].asString(), "EMA");
  EXPECT_EQ(ema["params"]["N"].asDouble(), 9);
  EXPECT_EQ(ema["periods"].size(), 2u);
  // The saved order is 10 before 0. The set in indicatorPeriods sorts its members and cannot hold
  // that, so the order has to be carried separately.
  EXPECT_EQ(ema["periodOrder"][0].asInt(), 10);
  EXPECT_TRUE(ema["hidden"].asBool());
  const Json::Value& macd = chart["primaryIndicatorList"][1];
  // A period list holding just 0 was not stored on reading, so it is not written back either; the
  // same goes for the single period 0 of VOL.
  EXPECT_FALSE(macd.isMember("periods"));
  EXPECT_TRUE(macd["legendValuesOff"].asBool());
  EXPECT_FALSE(chart["secondIndicatorList"][0].isMember("period"));
  EXPECT_EQ(chart["secondIndicatorWeight"][0]["weight"].asDouble(), 100.0);
  EXPECT_EQ(chart["indicatorStyleOverrides"]["EMA"]["F"]["w"].asInt(), 2);
  // Unset style fields are left out instead of being written as -1.
  EXPECT_FALSE(chart["indicatorStyleOverrides"]["EMA"]["F"].isMember("c"));
  EXPECT_FALSE(chart["indicatorStyleOverrides"]["EMA"].isMember("E"));

  // Read again from what was written: the same lists.
  ZRContractStatistics again(&pane);
  again.setFormulaLoader(&libraryFormula);
  again.readChartState();
  EXPECT_EQ(again.primaryIndicatorNames, model->primaryIndicatorNames);
  EXPECT_EQ(again.indicatorPeriods, model->indicatorPeriods);
  EXPECT_EQ(again.indicatorStyleOverrides, model->indicatorStyleOverrides);
}

TEST_F(ChartStateTest, BadInputAndAMissingBackEndLoseNothing) {
  // A malformed chart object is ignored whole.
  for (const char* bad : {R"("text")", R"([1, 2])", R"({"primaryIndicatorList": {"indicator": "EMA"}})"}) {
    // The third input is an object, but its indicator list is an object where an array belongs.
    // The same model serves all three, since an ignored read changes nothing in it.
    read(bad);
    EXPECT_EQ(model->kamaN, 60) << bad;
    EXPECT_TRUE(model->primaryIndicatorNames.empty()) << bad;
  }
  // Formulas the back end cannot give yet stay as they were read and are written back unchanged.
  formulaLibrary().erase("EMA");
  read(R"({"primaryIndicatorList": [{"indicator": "EMA", "params": {"N": 9}, "periods": [10]},
                                     {"indicator": "MACD"}],
           "secondIndicatorList": [{"indicator": "VOL", "period": 8}]})");
  EXPECT_EQ(model->primaryIndicatorNames, std::vector<std::string>{"MACD"});
  model->saveChartState();
  const Json::Value& list = pane.state["chart"]["primaryIndicatorList"];
  // The unresolved entry is written after the resolved ones: EMA was read at position 0 and is
  // saved at position 1, behind MACD. Without this a save made too early would delete the user's
  // indicator.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["indicator"].asString(), "EMA");
  EXPECT_EQ(list[1]["params"]["N"].asDouble(), 9);
  EXPECT_EQ(list[1]["periods"][0].asInt(), 10);
  // Once the back end answers, the indicator joins its list with its settings.
  formulaLibrary()["EMA"] = {"E:EMA(C,N);", "[{\"name\":\"N\",\"value\":5,\"defaultValue\":5}]", 1};
  // Returns how many indicators were resolved. EMA joins at the end of the list, so the order
  // matches the one just saved.
  EXPECT_EQ(model->resolveUnresolvedIndicators(), 1);
  EXPECT_EQ(model->primaryIndicatorNames, (std::vector<std::string>{"MACD", "EMA"}));
  // The saved 9 wins over the formula's default of 5.
  EXPECT_EQ(model->indicatorParams["EMA"]["N"], 9);
  EXPECT_TRUE(model->unresolvedPrimary.empty());
}

TEST_F(ChartStateTest, DrawingsOfOneContractAreSavedBesideTheOthersAndUnreadableOnesAreKept) {
  // Of the five drawings of rb2410, the first loads. The one with a text line width and the one
  // with the unknown code 9999 are set aside, and the last two, without a numeric code, are
  // dropped.
  pane.state["chart"] = parse(R"({"overlaysByContract": {
      "B_B": [{"shapeType": 1}], "C_C": [{"shapeType": 2}],
      "rb2410_rb2410": [
        {"shapeType": 1, "lineWidth": 3, "pointsList": [{"x": 1714957260, "y": 3500}, {"x": 1714957500, "y": 3510}]},
        {"shapeType": 1, "lineWidth": "2"}, {"shapeType": 9999, "mine": true}, {"shapeType": "x"}, {"noType": 1}]}})");
  // The last argument is the price tick, which the loaded shape must take over.
  auto rb = future("rb2410", 10, 2);
  model->setShownContract(rb.get());
  model->loadOverlays();
  ASSERT_EQ(model->overlayList.shapes.size(), 1u);
  EXPECT_EQ(model->overlayList.shapes[0]->lineWidth, 3);
  EXPECT_EQ(model->overlayList.shapes[0]->priceTick, 2);  // the contract's tick
  EXPECT_EQ(model->overlays, &model->overlayList);
  // A string "lineWidth" and an unknown tool are kept as saved; elements without a code go.
  ASSERT_EQ(model->unreadableOverlays.size(), 2u);

  // A new drawing joins the loaded one, to show where it lands relative to the entries set aside.
  model->overlayList.shapes.push_back(tillerbay::createOverlayShape(11));
  model->saveOverlays();
  const Json::Value& all = pane.state["chart"]["overlaysByContract"];
  EXPECT_EQ(all["B_B"][0]["shapeType"].asInt(), 1);
  EXPECT_EQ(all["C_C"][0]["shapeType"].asInt(), 2);
  const Json::Value& mine = all[rb->displayKey()];
  // 1 loaded + 1 new + 2 set aside = 4. The live shapes are written first and the unreadable ones
  // after them, unchanged.
  ASSERT_EQ(mine.size(), 4u);
  EXPECT_EQ(mine[0]["shapeType"].asInt(), 1);
  EXPECT_EQ(mine[0]["pointsList"].size(), 2u);
  EXPECT_EQ(mine[1]["shapeType"].asInt(), 11);
  EXPECT_EQ(mine[2]["lineWidth"].asString(), "2");
  EXPECT_TRUE(mine[3]["mine"].asBool());

  // Clearing also discards the entries set aside; otherwise the next save would bring those two
  // back and the size below would be 2.
  model->clearOverlays();
  model->saveOverlays();
  // An empty array is written in place of the old one; skipping the write for an empty list would
  // leave the deleted drawings in the state.
  EXPECT_TRUE(pane.state["chart"]["overlaysByContract"][rb->displayKey()].isArray());
  EXPECT_EQ(pane.state["chart"]["overlaysByContract"][rb->displayKey()].size(), 0u);
}

}  // namespace
}  // namespace chart_model_test

namespace chart_model_test {
namespace {

TEST_F(ChartStateTest, AVwapLoadedWithTheContractBeforeItsBarsIsComputedOnceTheBarsLoad) {
  auto rb = future("rb2410", 10, 1);
  Json::Value vwap(Json::objectValue), point(Json::objectValue);
  vwap["shapeType"] = 11;
  point["x"] = cst(9, 5);
  // append stores a copy, so the same point can be given another time and appended again.
  vwap["pointsList"].append(point);
  point["x"] = cst(9, 20);
  vwap["pointsList"].append(point);
  pane.state["chart"]["overlaysByContract"][rb->displayKey()].append(vwap);
  // Must match the period the bars are written under below, or the reload would not find them.
  model->periodType = 6;
  model->setShownContract(rb.get());
  model->loadOverlays();
  ASSERT_EQ(model->overlayList.shapes.size(), 1u);
  // The cast relies on code 11 creating this shape type. The reference is used again after the
  // reload, so the reload must compute the existing shape and not replace it.
  const auto& loaded = static_cast<const tillerbay::ZROverlayShapeVWAP&>(*model->overlayList.shapes[0]);
  EXPECT_FALSE(loaded.vwapSeriesSet.average) << "no bars yet";
  // The bars are written only now, after the drawing was loaded, so that the load had nothing to
  // compute from.
  writeBars(*rb, 6, *minuteBars(std::vector<double>(30, 3500)));
  model->loadDataSerialFromFileAndCalculate();
  ASSERT_TRUE(loaded.vwapSeriesSet.average) << "the reload computes the drawing over its bars";
  // Every bar is at 3500, so the weighted average is 3500 whatever the volumes are.
  EXPECT_EQ(loaded.vwapSeriesSet.average->values[loaded.vwapSeriesSet.average->count() - 1], 3500);
}

}  // namespace
}  // namespace chart_model_test
