#include "panes/chart/chart_pushed_messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_spread_record.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_record_maps.h"

namespace panes::chart {

namespace pui = platform::ui;
using ::chart::model::ZRContractStatistics;
using tillerbay::ZRAutoTradeData;
using tillerbay::ZRContract;

namespace {

constexpr int kRealtimeLayer = 2;
constexpr int32_t kMaxCombinationLegs = 4;

void releaseRecord(pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<ZRAutoTradeData*>(l); }

bool sameText(const char* a, size_t aSize, const char* b) { return std::strncmp(a, b, aSize) == 0; }

// A spread maker the chart takes up while it shows none: one made from the chart's strategy, or one
// over the two legs of the priced combination the chart shows.
bool adoptsSpreadMaker(const CDockingContractChartWnd& pane, const ZRAutoTradeData& record) {
  if (record.type != kSpreadMakerAlgorithm) return false;
  const SpreadMakerSection spread = spreadMakerSection(record);
  const ZRContractStatistics* model = pane.chartModel();
  if (model->strategyId != 0 && model->strategyId == spread.sourceStrategyId) return true;
  const ZRContract* c = pane.contract();
  if (c == nullptr || !c->isMultiLeg || c->legList.size() != 2 || !c->legList[0] || !c->legList[1]) return false;
  if (c->legList[0]->priceMode == 0 && c->legList[1]->priceMode == 0) return false;
  return sameText(record.contract, sizeof record.contract, c->legList[0]->contract) &&
         sameText(spread.contractB, sizeof spread.contractB, c->legList[1]->contract);
}

void showRecord(CDockingContractChartWnd& pane, const ZRAutoTradeData& record, bool another) {
  if (another) {
    ZRContractStatistics* model = pane.chartModel();
    std::lock_guard lock(model->seriesMutex);
    model->panelAnchorPrice = 0;
    model->selectedTier = -1;
    model->panelHitCode = ::chart::engine::kPanelNothing;
    model->panelHitItem = -1;
  }
  setAutoTradeRecord(pane, record);
  pane.markLayerDirty(kRealtimeLayer);
  if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
}

}  // namespace

void listenToAutoTrades(CDockingContractChartWnd& pane) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  pui::SetPostedPayloadReleaser(kChartAutoTradePushed, &releaseRecord);
  const pui::HWND window = pane.hwnd();
  proxy->setAutotradeListener(reinterpret_cast<TypedSub::Key>(window), [window](const unsigned char* record) {
    auto copy = std::make_unique<ZRAutoTradeData>();
    std::memcpy(static_cast<void*>(copy.get()), record, sizeof *copy);
    if (pui::IsWindow(window) && pui::PostMessage(window, kChartAutoTradePushed, 0, reinterpret_cast<pui::LPARAM>(copy.get())))
      copy.release();  // the pane's handler owns it now
  });
}

void onAutoTradeRecordPushed(CDockingContractChartWnd& pane, std::unique_ptr<ZRAutoTradeData> pushed) {
  if (!pushed || pane.pointer.levelDragged || pane.chartModel() == nullptr) return;
  if (const ZRAutoTradeData* held = shownAutoTrade(pane)) {
    if (held->id == pushed->id) showRecord(pane, *pushed, false);
    return;  // another auto-trade does not replace the shown one
  }
  if (adoptsSpreadMaker(pane, *pushed)) showRecord(pane, *pushed, true);
}

bool onCombinationRecordChanged(CDockingContractChartWnd& pane, int64_t id) {
  ZRContractStatistics* model = pane.chartModel();
  ZRContract* contract = const_cast<ZRContract*>(pane.contract());
  if (model == nullptr || contract == nullptr || !contract->isMultiLeg || id == 0) return false;
  if (id != std::strtoll(contract->GUID, nullptr, 10) && id != model->strategyId) return false;
  const std::optional<MultilegContractSummary> record = clientMultilegContractMap().get(id);
  if (!record) return false;
  const int32_t legs = std::min({record->leg_count, kMaxCombinationLegs, static_cast<int32_t>(contract->legList.size())});
  bool changed = false;
  for (int32_t i = 0; i < legs; ++i) {
    const int32_t mode = record->priceModes[i];
    for (ZRContract* c : {contract, model->shownContract()}) {
      if (c == nullptr || i >= static_cast<int32_t>(c->legList.size()) || !c->legList[static_cast<size_t>(i)] ||
          c->legList[static_cast<size_t>(i)]->priceMode == mode)
        continue;
      c->legList[static_cast<size_t>(i)]->priceMode = mode;
      changed = true;
    }
  }
  if (changed) pane.postToPane(kChartDataDownloaded, 0);
  return changed;
}

}  // namespace panes::chart
