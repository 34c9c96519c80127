// The underlying's bars of an option chart: an answer for the underlying shown is taken into the
// chart, one for another contract is dropped, and a contract that is its own underlying asks for none.

#include "chart_pane_fixture.h"

#include <cstring>
#include <memory>

#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/chart_underlying_download.h"

namespace chart_pane_test {
namespace {

using ChartToolbarUnderlyingTest = ChartPaneTest;

TEST_F(ChartToolbarUnderlyingTest, UnderlyingAnswerIsTakenOnlyForTheUnderlyingShown) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4901);
  ASSERT_NE(p, nullptr);
  auto own = rb2410();
  p->setContract(own.get(), 0, -1);
  EXPECT_FALSE(panes::chart::requestUnderlyingDownload(*p)) << "a future is its own underlying";
  EXPECT_FALSE(p->chartModel()->underlyingDownloading);

  auto option = std::make_unique<tillerbay::ZRContract>("ru2501C15000", tillerbay::kContractFutureOption);
  std::strcpy(option->underlying, "ru2501");
  std::strcpy(option->accountId, "A1");
  p->setContract(option.get(), 0, -1);
  const auto underlyingBars = [p] {
    const auto& s = p->chartModel()->underlyingSeries;
    return s ? s->count() : 0;
  };
  ASSERT_EQ(underlyingBars(), 0);
  const KlineContractRef ref{"ru2501", tillerbay::kContractFuture, 0};
  ASSERT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 6, *rampBars(40)), 0);
  p->chartModel()->underlyingDownloading = true;
  panes::chart::onUnderlyingBarsDownloaded(*p, std::make_unique<tillerbay::ZRContract>("hc2410", tillerbay::kContractFuture));
  EXPECT_EQ(underlyingBars(), 0) << "an answer for another contract is dropped";
  EXPECT_FALSE(p->chartModel()->underlyingDownloading);
  panes::chart::onUnderlyingBarsDownloaded(*p, std::make_unique<tillerbay::ZRContract>("ru2501", tillerbay::kContractFuture));
  EXPECT_EQ(underlyingBars(), 40);
  EXPECT_EQ(p->chartModel()->underlyingBars, p->chartModel()->underlyingSeries.get());
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test
