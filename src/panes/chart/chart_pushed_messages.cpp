/*
 * Carries pushed records from the client proxy to the chart pane in two steps. The listeners,
 * keyed by the pane's window, copy what they need and post it, touching the window handle but not
 * the pane. The handlers then compare ids or accounts with what the chart shows and redraw, reload
 * or ask the proxy for a fresh record. A record asked for comes back through the auto-trade
 * listener, so a search begun by loadMultiLegAutoTrades ends in onAutoTradeRecordPushed, which
 * decides whether the chart takes the record up.
 */
#include "panes/chart/chart_pushed_messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_spread_record.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "transport/proxy/client_proxy.h"
#include "contract/frontend_account_list.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_trade_records.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/chunk_assembly.h"
#include "transport/proxy/client_record_maps.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/sender_records.h"

namespace panes::chart {

namespace pui = platform::ui;
using ::chart::model::ZRContractStatistics;
using tillerbay::ZRAutoTradeData;
using tillerbay::ZRContract;

namespace {

constexpr int kRealtimeLayer = 2;
// Caps the leg index used on the combination record's price modes, whatever leg count the record
// states.
constexpr int32_t kMaxCombinationLegs = 4;

// The cast must name the type listenToAutoTrades allocates for this message; a payload of another
// type needs its own releaser, as accounts have below.
void releaseRecord(pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<ZRAutoTradeData*>(l); }
void releaseAccount(pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<std::string*>(l); }

// The bound is the size of a, a fixed array that may be full and carry no terminator; at most that
// many characters are compared.
bool sameText(const char* a, size_t aSize, const char* b) { return std::strncmp(a, b, aSize) == 0; }

// A spread maker the chart takes up while it shows none: one made from the chart's strategy, or one
// over the two legs of the priced combination the chart shows.
bool adoptsSpreadMaker(const CDockingContractChartWnd& pane, const ZRAutoTradeData& record) {
  if (record.type != kSpreadMakerAlgorithm) return false;
  const SpreadMakerSection spread = spreadMakerSection(record);
  const ZRContractStatistics* model = pane.chartModel();
  // Zero means no strategy on either side, so without the first test an unbound chart would match
  // a maker that was made without a strategy.
  if (model->strategyId != 0 && model->strategyId == spread.sourceStrategyId) return true;
  const ZRContract* c = pane.contract();
  if (c == nullptr || !c->isMultiLeg || c->legList.size() != 2 || !c->legList[0] || !c->legList[1]) return false;
  // One priced leg is enough; a combination whose two price modes are both 0 takes up no maker by
  // its legs.
  if (c->legList[0]->priceMode == 0 && c->legList[1]->priceMode == 0) return false;
  // Leg order counts: the record's own contract is leg A and contractB is leg B, so a maker over
  // the same legs the other way round is not taken up.
  return sameText(record.contract, sizeof record.contract, c->legList[0]->contract) &&
         sameText(spread.contractB, sizeof spread.contractB, c->legList[1]->contract);
}

// With another set, the panel anchor, the selected tier and the panel hit are reset, as they refer
// to what was shown before. A newer copy of the same auto-trade leaves them alone, so the user's
// selection survives each push. The lock covers the reset alone and is released before
// setAutoTradeRecord runs.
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
  // The lambdas capture the window handle by value, not the pane, because they can run on the
  // stream thread while the pane changes or closes on the UI thread.
  const pui::HWND window = pane.hwnd();
  proxy->setAutotradeListener(reinterpret_cast<TypedSub::Key>(window), [window](const unsigned char* record) {
    auto copy = std::make_unique<ZRAutoTradeData>();
    std::memcpy(static_cast<void*>(copy.get()), record, sizeof *copy);
    // The copy stays with the unique_ptr until the post succeeds; if the window is gone or the
    // post fails, it is freed here.
    if (pui::IsWindow(window) && pui::PostMessage(window, kChartAutoTradePushed, 0, reinterpret_cast<pui::LPARAM>(copy.get())))
      copy.release();  // the pane's handler owns it now
  });
  const auto key = reinterpret_cast<TypedSub::Key>(window);
  // A status needs no heap copy: its leading eight bytes are the auto-trade's id, which fits in
  // wParam. The id is read with memcpy because the record arrives as an untyped pointer.
  proxy->listeners().setSlot(key, kSlotAutotradeStatus, [window](const void* record) {
    int64_t id = 0;
    std::memcpy(&id, record, sizeof id);
    if (id != 0 && pui::IsWindow(window))
      pui::PostMessage(window, kChartAutoTradeStatusPushed, static_cast<pui::WPARAM>(id), 0);
  });
  pui::SetPostedPayloadReleaser(kChartAccountLoggedIn, &releaseAccount);
  proxy->listeners().setSlot(key, kSlotAccountList, [window](const void* record) {
    const auto* update = static_cast<const QKAccountListUpdate*>(record);
    // Only updates of kind 1 that name an account go on; the rest of the list traffic is dropped
    // on this thread.
    if (update == nullptr || update->kind != 1 || update->accountId[0] == '\0' || !pui::IsWindow(window)) return;
    auto account =
        std::make_unique<std::string>(update->accountId, ::strnlen(update->accountId, sizeof update->accountId));
    if (pui::PostMessage(window, kChartAccountLoggedIn, 0, reinterpret_cast<pui::LPARAM>(account.get())))
      account.release();  // the pane's handler owns it now
  });
}

void onAccountLoggedInForAutoTrades(CDockingContractChartWnd& pane, const std::string& account) {
  const ZRAutoTradeData* shown = shownAutoTrade(pane);
  if (shown == nullptr) return;
  // The stored account is a fixed array, so its length is bounded by the array size before the two
  // are compared.
  if (account != std::string(shown->accountId, ::strnlen(shown->accountId, sizeof shown->accountId))) return;
  if (QKClientProxy* proxy = clientProxy()) proxy->queryAutotrade(shown->id, account.c_str());
}

void listenToTrades(CDockingContractChartWnd& pane) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const pui::HWND window = pane.hwnd();
  proxy->setTradeListener(reinterpret_cast<TypedSub::Key>(window), [window](const QKTradeData&) {
    // The trade's content is not used; its arrival alone asks for the rebuild.
    if (pui::IsWindow(window)) pui::PostMessage(window, kChartRebuild, 1, 0);
  });
}

void onAutoTradeRecordPushed(CDockingContractChartWnd& pane, std::unique_ptr<ZRAutoTradeData> pushed) {
  // A push during a drag is dropped, not queued: taking it up would replace the tiers whose prices
  // the user is moving.
  if (!pushed || pane.pointer.levelDragged || pane.chartModel() == nullptr) return;
  if (const ZRAutoTradeData* held = shownAutoTrade(pane)) {
    if (held->id == pushed->id) showRecord(pane, *pushed, false);
    return;  // another auto-trade does not replace the shown one
  }
  if (adoptsSpreadMaker(pane, *pushed)) showRecord(pane, *pushed, true);
}

void onAutoTradeStatusPushed(CDockingContractChartWnd& pane, int64_t autoTradeId) {
  const ZRAutoTradeData* shown = shownAutoTrade(pane);
  if (shown == nullptr || shown->id != autoTradeId) return;
  // The pushed message holds just the id, so the state is looked up for the shown record here, on
  // the UI thread.
  const AutoTradeLiveStatus live = autoTradeLiveStatus(*shown);
  {
    ZRContractStatistics* model = pane.chartModel();
    std::lock_guard lock(model->seriesMutex);
    model->autoTradeEnabled = live.running;
    model->autoTradeRunning = live.canOpen;
  }
  pane.markLayerDirty(kRealtimeLayer);
  if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
}

std::vector<int64_t> spreadMakersOverLeg(const RecordRows& rows, const std::string& legCode) {
  std::vector<int64_t> ids;
  // Rows shorter than the record would be read past their end by the copy below, so such a list
  // gives no ids. Longer rows are accepted and their leading part is read.
  if (rows.rowSize < static_cast<int32_t>(sizeof(ZRAutoTradeData))) return ids;
  for (std::size_t k = 0; k < rows.count(); ++k) {
    ZRAutoTradeData r;
    std::memcpy(static_cast<void*>(&r), rows.row(k), sizeof r);
    if (r.type == kSpreadMakerAlgorithm && legCode == std::string(r.contract, ::strnlen(r.contract, sizeof r.contract)))
      ids.push_back(r.id);
  }
  return ids;
}

void loadMultiLegAutoTrades(CDockingContractChartWnd& pane) {
  QKClientProxy* proxy = clientProxy();
  const ZRContract* c = pane.contract();
  const ZRContractStatistics* model = pane.chartModel();
  if (proxy == nullptr || c == nullptr || model == nullptr || shownAutoTrade(pane) != nullptr || !c->isMultiLeg ||
      c->legList.empty() || !c->legList[0])
    return;
  // A combination with no priced leg is not a spread chart, and nothing is asked for it.
  const bool priced = std::any_of(c->legList.begin(), c->legList.end(), [](const auto& l) { return l && l->priceMode != 0; });
  if (!priced) return;
  std::string account, user = c->userId;
  // The bound strategy's account is preferred; the combination's own account serves when there is
  // no strategy or it names none.
  if (model->strategyId != 0)
    if (const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(model->strategyId))
      account.assign(s->account_id, ::strnlen(s->account_id, sizeof s->account_id));
  if (account.empty()) account = c->accountId;
  if (account.empty())
    if (const CTPAccount* found = tillerbay::findAccountById(c->accountId)) {
      account.assign(found->id, ::strnlen(found->id, sizeof found->id));
      user.assign(found->user_id, ::strnlen(found->user_id, sizeof found->user_id));
    }
  if (account.empty()) return;
  const std::string leg = c->legList[0]->contract;
  // The answers arrive after this function has returned, so the callback owns copies of the
  // account and leg and fetches the proxy again. Only leg A is matched here; adoptsSpreadMaker
  // checks leg B or the source strategy when the record arrives. If several makers fit, the first
  // to arrive is shown and the later ones are ignored.
  for (const int32_t list : {0, 1})
    proxy->queryAutotrades(user.c_str(), account.c_str(), list, [account, leg](const RecordRows& rows, int32_t status) {
      QKClientProxy* p = clientProxy();
      if (status != 0 || p == nullptr) return;
      for (const int64_t id : spreadMakersOverLeg(rows, leg)) p->queryAutotrade(id, account.c_str());
    });
}

void onStrategyChangedForAutoTrades(CDockingContractChartWnd& pane, int64_t strategyId) {
  const ZRContractStatistics* model = pane.chartModel();
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(strategyId);
  if (model == nullptr || !strategy) return;
  if (strategyId == model->strategyId && shownAutoTrade(pane) == nullptr) loadMultiLegAutoTrades(pane);
  if (const ZRAutoTradeData* shown = shownAutoTrade(pane); shown != nullptr && shown->id == strategy->autotrade_id) {
    pane.markLayerDirty(kRealtimeLayer);
    if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
  }
}

bool onCombinationRecordChanged(CDockingContractChartWnd& pane, int64_t id) {
  ZRContractStatistics* model = pane.chartModel();
  ZRContract* contract = const_cast<ZRContract*>(pane.contract());
  if (model == nullptr || contract == nullptr || !contract->isMultiLeg || id == 0) return false;
  // The id may name the combination itself, by its GUID read as a decimal number, or the chart's
  // strategy. Zero was refused above because a GUID that is not a number also reads as 0.
  if (id != std::strtoll(contract->GUID, nullptr, 10) && id != model->strategyId) return false;
  const std::optional<MultilegContractSummary> record = clientMultilegContractMap().get(id);
  if (!record) return false;
  // The smallest of the three bounds wins: a record with 6 legs against a contract with 3 copies 3
  // modes. A negative count copies none.
  const int32_t legs = std::min({record->leg_count, kMaxCombinationLegs, static_cast<int32_t>(contract->legList.size())});
  bool changed = false;
  for (int32_t i = 0; i < legs; ++i) {
    const int32_t mode = record->priceModes[i];
    // The pane's contract and the model's shown contract may be separate objects, so both are
    // brought up to date. If they are the same object, the second pass finds the mode already
    // equal and skips it.
    for (ZRContract* c : {contract, model->shownContract()}) {
      if (c == nullptr || i >= static_cast<int32_t>(c->legList.size()) || !c->legList[static_cast<size_t>(i)] ||
          c->legList[static_cast<size_t>(i)]->priceMode == mode)
        continue;
      c->legList[static_cast<size_t>(i)]->priceMode = mode;
      changed = true;
    }
  }
  // Posted once after the loop, so several changed legs cause a single reload.
  if (changed) pane.postToPane(kChartDataDownloaded, 0);
  return changed;
}

}  // namespace panes::chart
