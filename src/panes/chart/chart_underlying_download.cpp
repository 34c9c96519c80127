/*
 * Fetches the underlying's bars in a background job and brings them into the chart once the job
 * reports back. The message carries just a contract, which tells whose bars arrived; the bars
 * themselves are read from the disk cache on the UI thread. The model's underlyingDownloading flag
 * spans the whole trip: raised before the post, lowered by the answer or by a refused post.
 */
#include "panes/chart/chart_underlying_download.h"

#include <cstring>
#include <mutex>

#include "app/frontend_tasks.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/series_sources.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/trace_print_utf8.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/os/clock.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"

namespace panes::chart {

namespace pui = platform::ui;
using ::chart::model::ZRContractStatistics;
using tillerbay::ZRContract;

namespace {

constexpr int32_t kUnderlyingPeriods[] = {16, 6, 2};  // day, one minute, five seconds

// Frees the lParam contract of a message whose handler does not get to run.
void releaseUnderlying(pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<ZRContract*>(l); }

}  // namespace

bool requestUnderlyingDownload(CDockingContractChartWnd& pane) {
  const ZRContract* contract = pane.contract();
  ZRContractStatistics* model = pane.chartModel();
  if (contract == nullptr || model == nullptr || pane.closing() || contract->underlying[0] == '\0' ||
      std::strcmp(contract->underlying, contract->contract) == 0 || model->underlyingDownloading)
    return false;
  // A future option has a future as its underlying, so both future kinds give a future; other
  // kinds give a stock.
  const uint32_t kind = contract->contractType == tillerbay::kContractFuture ||
                                contract->contractType == tillerbay::kContractFutureOption
                            ? tillerbay::kContractFuture
                            : tillerbay::kContractStock;
  auto underlying = std::make_shared<ZRContract>(contract->underlying, kind);
  underlying->exchange_type = contract->exchange_type;
  model->underlyingDownloading = true;
  TracePrintUtf8("[标的下载] 起线程 underlying=%s type=%d ex=%d (本合约=%s)\n", underlying->contract,
                 static_cast<int>(kind), static_cast<int>(underlying->exchange_type), contract->contract);
  pui::SetPostedPayloadReleaser(kChartUnderlyingDownloaded, &releaseUnderlying);
  const pui::HWND window = pane.hwnd();
  // The job captures the window handle and a shared contract, not the pane, so it does not depend
  // on the pane still existing when it runs.
  const auto posted = qk_frontend_tasks::post(window, [window, underlying] {
    const int64_t start = platform::os::steadyMs();
    for (int32_t period : kUnderlyingPeriods) underlying->downloadChartData(period, 0);
    TracePrintUtf8("[标的下载] 完成 underlying=%s 耗时=%ums\n", underlying->contract,
                   static_cast<unsigned>(platform::os::steadyMs() - start));
    // The clone stays owned here until the post succeeds; after that the message's receiver owns
    // it, and on failure it is freed.
    std::unique_ptr<ZRContract> copy(underlying->clone());
    if (pui::PostMessage(window, kChartUnderlyingDownloaded, 0, reinterpret_cast<pui::LPARAM>(copy.get())))
      copy.release();
  });
  if (posted == qk_frontend_tasks::PostResult::Posted) return true;
  model->underlyingDownloading = false;
  return false;
}

void onUnderlyingBarsDownloaded(CDockingContractChartWnd& pane, std::unique_ptr<ZRContract> received) {
  ZRContractStatistics* model = pane.chartModel();
  // Lowered ahead of the checks below, so that a dropped answer still lets a new request through.
  if (model != nullptr) model->underlyingDownloading = false;
  const ZRContract* contract = pane.contract();
  if (pane.closing() || contract == nullptr || model == nullptr) return;
  if (received == nullptr || std::strcmp(contract->underlying, received->contract) != 0) {
    TracePrintUtf8("[标的下载] 回包丢弃(期间切了合约) 回包=%s 当前标的=%s\n",
                   received != nullptr ? received->contract : "(null)", contract->underlying);
    return;
  }
  const ZRContract* shown = model->shownContract();
  std::unique_ptr<tillerbay::ZROHLCDataSerial> bars =
      shown != nullptr ? ::chart::model::loadUnderlyingSeriesFromDiskCache(*shown, model->periodType) : nullptr;
  if (!bars || bars->count() == 0) {
    TracePrintUtf8("[标的下载] 重载标的序列 %s underlying=%s\n", "仍为空", contract->underlying);
  } else {
    bars->updateRange();
    {
      std::lock_guard lock(model->seriesMutex);
      // Copying into an existing series keeps the object at its address; a new one is moved in
      // only when there was none. underlyingBars is set again either way.
      if (model->underlyingSeries) model->underlyingSeries->copyFrom(*bars);
      else model->underlyingSeries = std::move(bars);
      model->underlyingBars = model->underlyingSeries.get();
      // Implied volatility is built for option contracts only, and after the underlying bars it is
      // derived from.
      if (contract->contractType == tillerbay::kContractStockOption ||
          contract->contractType == tillerbay::kContractFutureOption)
        model->buildImpliedVolSeries();
    }
    TracePrintUtf8("[标的下载] 重载标的序列 %s underlying=%s\n", "成功", contract->underlying);
    if (::chart::engine::D2DXYChartView* view = pane.chartView()) {
      // The first lock ended with its block; the view's plots need the mutex again because they
      // are built over the same series.
      std::lock_guard lock(model->seriesMutex);
      view->addUnderlyingLine(model->underlyingOn);
      view->addImpliedVolatilityPlot(model->showImpliedVol);
    }
    pane.markAllLayersDirty();
  }
  if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
}

}  // namespace panes::chart
