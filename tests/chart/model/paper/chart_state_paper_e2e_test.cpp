// The chart state's indicators against the real back end in one process: read while no back end
// runs, they are kept and written back as they were; once the back end answers, the system
// indicators of the program database join their lists and compute over the chart's bars.

#include <gtest/gtest.h>

#include "app/kestrune_app.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart_model_fixture.h"
#include "loopback_proxy.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/transport_factory.h"

namespace chart_model_test {
namespace {

TEST(ChartStatePaperEndToEnd, IndicatorsReadBeforeTheBackEndJoinOnceItAnswers) {
  TestPane pane;
  Json::Value& chart = pane.state["chart"];
  Json::Value ema(Json::objectValue), vol(Json::objectValue), macd(Json::objectValue);
  ema["indicator"] = "EMA";
  ema["periods"].append(0);
  ema["periods"].append(10);
  vol["indicator"] = "VOL";
  macd["indicator"] = "MACD";
  chart["primaryIndicatorList"].append(ema);
  chart["secondIndicatorList"].append(vol);
  chart["secondIndicatorList"].append(macd);

  ZRContractStatistics model(&pane);  // formulas from the client proxy
  ASSERT_EQ(clientProxy(), nullptr);
  model.readChartState();
  EXPECT_TRUE(model.primaryIndicatorNames.empty());
  EXPECT_EQ(model.unresolvedPrimary.size(), 1u);
  EXPECT_EQ(model.unresolvedSecondary.size(), 2u);
  model.saveChartState();
  EXPECT_EQ(pane.state["chart"]["primaryIndicatorList"][0], ema);
  EXPECT_EQ(pane.state["chart"]["secondIndicatorList"].size(), 2u);

  transport_test::PaperLoopbackBoot paper;
  ASSERT_NO_FATAL_FAILURE(paper.boot());
  auto proxy = proxy_test::installLoopbackProxy(29771, 29772);
  ASSERT_TRUE(proxy);
  setSignedInUserId("chart-e2e");
  EXPECT_EQ(proxy->ensureSystemIndicators("chart-e2e"), 0);
  std::vector<double> closes;
  for (int i = 0; i < 60; ++i) closes.push_back(3500 + (i % 9) * 3);
  model.baseSeries = minuteBars(closes);
  EXPECT_EQ(model.resolveUnresolvedIndicators(), 3);
  EXPECT_EQ(model.primaryIndicatorNames, std::vector<std::string>{"EMA"});
  EXPECT_EQ(model.secondaryIndicatorNames, (std::vector<std::string>{"VOL", "MACD"}));
  EXPECT_EQ(model.indicatorPeriods["EMA"], (std::set<int32_t>{0, 10}));
  ASSERT_EQ(model.primaryFormulaInstances.size(), 1u);
  EXPECT_FALSE(model.primaryFormulaInstances[0]->content().empty());
  EXPECT_EQ(model.primaryFormulaInstances[0]->is_primary, 1);
  ASSERT_EQ(model.secondaryResults.size(), 2u);
  for (const auto& r : model.secondaryResults) {
    ASSERT_FALSE(r->outputs.empty()) << r->name;
    EXPECT_EQ(r->outputs[0]->mainSeries->count(), 60) << r->name;
  }
  EXPECT_FALSE(model.primaryResults.empty());
  EXPECT_EQ(pane.count(chart::model::kChartModelChanged), 1);
  model.saveChartState();
  EXPECT_EQ(pane.state["chart"]["primaryIndicatorList"][0]["indicator"].asString(), "EMA");
  EXPECT_EQ(pane.state["chart"]["secondIndicatorList"].size(), 2u);

  setSignedInUserId("");
  backendShutdown();
  TransportFactory::shutdownLoopback();
  proxy_test::uninstallLoopbackProxy();
  proxy.reset();
}

}  // namespace
}  // namespace chart_model_test
