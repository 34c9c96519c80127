/*
 * Runs a chart pane: binds a contract, and perhaps a strategy, to the window, and turns window
 * messages, ticks and timers into changes of the chart model and its view. setContract clones the
 * contract, switches the model and posts a download job; the job posts contracts back, and
 * onChartDataDownloaded then reloads the bars and rebuilds the view. Jobs work on copies and a
 * window handle, not on the pane. The model's seriesMutex is held wherever the view is built or
 * laid out with a model present. A binding that cannot be shown yet waits in rememberedBinding_
 * and is retried from the timer.
 */
#include "panes/chart/contract_chart_pane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "app/ui_scale.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/dom_column_painter.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "chart/engine/render/layer_compositor.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/contract_quotes.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "panes/chart/chart_caption.h"
#include "panes/chart/chart_strategy_access.h"
#include "panes/chart/chart_tool_tips.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/os/clock.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_binding_json.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/theme_manager.h"

namespace panes::chart {

namespace pui = platform::ui;
namespace ud = ui::docking;
using ::chart::model::ZRContractStatistics;
using tillerbay::ZRContract;

namespace {

// Shortest time between two attempts of onTimerMessage to restore a remembered binding.
constexpr uint64_t kBindingRetryMs = 1000;
constexpr pui::COLORREF kReversedViewAccent = 0x2828DC;

uint64_t tickCountMs() { return static_cast<uint64_t>(platform::os::steadyMs()); }

// Posts a contract to the window; the contract is freed when the post fails.
void postContract(pui::HWND window, pui::UINT message, pui::WPARAM w, std::unique_ptr<ZRContract> contract) {
  // Once the post succeeds the pointer belongs to the receiving handler, so it is not touched here
  // again.
  ZRContract* raw = contract.release();
  if (!pui::IsWindow(window) || !pui::PostMessage(window, message, w, reinterpret_cast<pui::LPARAM>(raw))) delete raw;
}

}  // namespace

// Periods the full download fetches for a contract kind, in download order. An unknown kind gets
// an empty list, so its job fetches bars in the first stage alone.
std::vector<int32_t> defaultChartPeriods(uint32_t contractKind) {
  switch (contractKind) {
    case 0:
    case 4:
    case 6:
      return {16, 8};
    case 1:
    case 2:
    case 3:
      return {16, 6, 2};
    default:
      return {};
  }
}

// Picks the one period to fetch first so the chart can show something early: 9 gives 6, 4 gives 2,
// and anything outside 2 to 15 gives 16.
int32_t firstStagePeriod(int32_t period) {
  if (period >= 6 && period <= 15) return 6;
  if (period >= 2 && period <= 5) return 2;
  return 16;
}

// Body of the download job, run away from the UI thread and touching no pane state. With
// firstStage it reports twice: wParam 0 after the period that matters for the current view, wParam
// 1 after the full list. Without it, only the second report is sent.
void downloadChartDataJob(pui::HWND window, std::unique_ptr<ZRContract> contract, int32_t period, bool firstStage,
                          bool refresh) {
  const uint8_t whole = refresh ? 1 : 0;
  const int64_t start = platform::os::steadyMs();
  auto elapsed = [start] { return static_cast<unsigned>(platform::os::steadyMs() - start); };
  TracePrintUtf8("[图表下载] 进入 contract=%s type=%d isMultiLeg=%d 腿数=%zu period=%d invalidWnd=%d\n",
                 contract ? contract->contract : "(null)", contract ? static_cast<int>(contract->contractType) : -1,
                 contract ? static_cast<int>(contract->isMultiLeg) : -1, contract ? contract->legList.size() : 0, period,
                 firstStage ? 1 : 0);
  if (!contract) return;
  if (firstStage) {
    const int32_t first = firstStagePeriod(period);
    contract->downloadChartData(first, whole);
    tillerbay::fetchComboLegQuotes(*contract);
    TracePrintUtf8("[图表下载] 阶段1(周期 %d)完成 累计=%ums\n", first, elapsed());
    // A clone is sent because this contract is still filled by the downloads below while the UI
    // thread reads the first report.
    postContract(window, kChartDataDownloaded, 0, std::unique_ptr<ZRContract>(contract->clone()));
  }
  for (int32_t p : defaultChartPeriods(contract->contractType)) contract->downloadChartData(p, whole);
  tillerbay::fetchComboLegQuotes(*contract);
  TracePrintUtf8("[图表下载] 全部完成 contract=%s 总耗时=%ums\n", contract->contract, elapsed());
  // The last use of the contract, so it is handed over without another copy. wParam 1 tells the
  // pane that the download is finished.
  postContract(window, kChartDataDownloaded, 1, std::move(contract));
}

CDockingContractChartWnd::CDockingContractChartWnd() {
  setPaneType(ud::kChartPaneType);
  rememberFloatingGeometry = true;
}

CDockingContractChartWnd::~CDockingContractChartWnd() {
  // The view points at the model and the model back at the view, so the view goes first and the
  // model's pointer is cleared before the model is destroyed. boundContract is a bare alias of
  // contract_ and is cleared before its target is freed.
  chartView_.reset();
  if (chartModel_) chartModel_->chartView = nullptr;
  chartModel_.reset();
  boundContract = nullptr;
  contract_.reset();
  surface_.reset();
}

// --- lifecycle ---

pui::LRESULT CDockingContractChartWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  // A result of -1 makes the window creation fail, so nothing is attached to the window in that
  // case.
  if (OnCreate(w, l) == -1) return -1;
  attachToolTips();
  return 0;
}

// Creates the drawing surface on first use; later calls return at once. A failed init is traced
// and the surface object is kept, so init is not tried again here.
void CDockingContractChartWnd::ensureSurface() {
  if (surface_) return;
  surface_ = std::make_unique<tillerbay::D3DPaneSurface>(hwnd());
  if (!surface_->init(currentUiScale())) TracePrintUtf8("[图表] 绘制表面初始化失败 pane=%d\n", paneId());
  // A zero size differs from any real one, so the next onSize passes the size to the new surface
  // even if the window did not change.
  surfaceWidth_ = surfaceHeight_ = 0;
}

void CDockingContractChartWnd::subscribe() {
  // Read before anything below can bind a contract and save over the stored section.
  rememberedBinding_ = CDockingWndZRBase::readStateSection("binding");
  ensureSurface();
  // The model outlives unsubscribe, so its saved settings are read only when it is first made; the
  // view is made anew each time.
  if (!chartModel_) {
    chartModel_ = std::make_unique<ZRContractStatistics>(this);
    chartModel_->readChartState();
  }
  chartView_ = std::make_unique<::chart::engine::D2DXYChartView>(this, contract_.get());
  // Model and view hold bare pointers to each other; unsubscribe and the destructor undo both
  // directions.
  chartView_->chartModel = chartModel_.get();
  chartModel_->chartView = chartView_.get();
  chartView_->showLeftToolBar = chartModel_->showLeftToolBar;
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  // The view gets its size before a binding is restored.
  onSize(pui::Width(client), pui::Height(client));
  refreshChartTools();
  restoreRememberedBinding();
  // A restored contract has already set the caption through setContract; a chart left blank still
  // needs one.
  if (!contract_) updateCaption();
  listenToPushes();
}

void CDockingContractChartWnd::unsubscribe() {
  if (hwnd() != nullptr) {
    pui::KillTimer(hwnd(), kChartRedownloadTimer);
    pui::KillTimer(hwnd(), kChartWheelEndTimer);
  }
  // Clearing this flag, with the timer already killed, drops an anchor move that was not yet sent
  // to the back end.
  wheelMovedStrategyAnchor = false;
  endWheelGesture();
  // Clears the memory copy only; the section saved in the document stays for the next subscribe.
  rememberedBinding_ = Json::Value(Json::objectValue);
  if (QKClientProxy* proxy = clientProxy()) {
    // Three kinds of registration, each with its own key: ticks by this handler, push listeners by
    // window handle, the snapshot by strategy id. The last must come before strategyId is zeroed
    // below.
    if (contract_) proxy->ticks().unsubscribeTicksForHandler(this);
    proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(hwnd()));
    if (chartModel_ && chartModel_->strategyId != 0) proxy->unsubscribeStrategySnapshot(chartModel_->strategyId);
  }
  if (chartModel_) {
    chartModel_->strategyId = 0;
    chartModel_->chartView = nullptr;
  }
  chartView_.reset();
}

// Some settings change without a save of their own (the depth column's width under a drag, its tick
// width under the wheel): the window state's save writes them with the rest of the chart's settings.
void CDockingContractChartWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  if (!chartModel_) return;
  chartModel_->saveChartState();
  // The save went into the document's own "state" section, which the caller writes back from this copy.
  if (const Json::Value chart = readStateSection("chart"); chart.isObject()) state["chart"] = chart;
}

// --- binding ---

void CDockingContractChartWnd::setContract(const ZRContract* contract, int64_t strategyId, int32_t legIndex) {
  // Binds a contract (null for a blank chart) with an optional strategy and leg. A call arriving
  // while another is under way is dropped, so the steps below cannot interleave with a second
  // binding.
  if (settingContract_) return;
  settingContract_ = true;
  // A binding chosen by the user or a link replaces one still waiting to be restored; during a
  // restore the waiting one is kept until it is known to have worked.
  if (!restoringBinding_) rememberedBinding_ = Json::Value(Json::objectValue);
  bumpStateRevision();
  if (hwnd() != nullptr) pui::KillTimer(hwnd(), kChartRedownloadTimer);
  QKClientProxy* proxy = clientProxy();
  bool changed = true;
  // For the same contract the existing object stays with its quotes, and no download is started.
  // Only the combination's name and leg price bases are carried over, into contract_ and the
  // view's own copy.
  if (contract_ && contract != nullptr && contract->sameAs(contract_.get())) {
    changed = false;
    if (contract_->isMultiLeg) {
      std::copy(std::begin(contract->longName), std::end(contract->longName), contract_->longName);
      // The legs' price bases follow too (set in the combination window before any strategy).
      const std::size_t legs = std::min(contract->legList.size(), contract_->legList.size());
      for (std::size_t i = 0; i < legs; ++i)
        if (contract->legList[i] && contract_->legList[i]) contract_->legList[i]->priceMode = contract->legList[i]->priceMode;
      if (chartView_ && chartView_->contract && chartView_->contract->legList.size() >= legs)
        for (std::size_t i = 0; i < legs; ++i)
          if (contract->legList[i] && chartView_->contract->legList[i])
            chartView_->contract->legList[i]->priceMode = contract->legList[i]->priceMode;
    }
  } else {
    // Ticks are unsubscribed and the alias is cleared while the old contract still exists; the
    // reset below frees it.
    if (proxy != nullptr) proxy->ticks().unsubscribeTicksForHandler(this);
    boundContract = nullptr;
    // The chart keeps its own clone, so the caller's contract need not outlive this call.
    contract_.reset(contract != nullptr ? contract->clone() : nullptr);
    if (contract_) contract_->resolve(10);
    boundContract = contract_.get();
    const CTPAccount* account = contract_ ? tillerbay::findAccountById(contract_->accountId) : nullptr;
    if (proxy != nullptr && account != nullptr && account->exchange_type <= 4)
      proxy->requestCommissionRefresh(contract_->accountId, contract_.get());
    askMessageVolumes();
  }
  if (chartModel_) {
    // Strategy and leg reach the model only if it handles strategies; otherwise the chart is bound
    // to the contract alone, written as 0 and -1.
    if (chartModel_->isHandleStrategy)
      chartModel_->switchContract(contract_.get(), strategyId, legIndex);
    else
      chartModel_->switchContract(contract_.get(), 0, -1);
  }
  loadAutoTradesOfBinding();
  // The view holds a separate clone, so replacing contract_ leaves it with a valid contract.
  if (chartView_ && contract_) chartView_->contract.reset(contract_->clone());
  if (ud::paneBaseServices().chartPaneLinkChanged) ud::paneBaseServices().chartPaneLinkChanged(this);
  updateCaption();
  // Evaluated before the next line clears replayBeganAgain_. It is true when a replay restarted
  // while this chart was blank and its contract has now come back.
  const bool fromReplayStart = contract_ && replayBeganAgain_ && contract_->exchange_type == 4 && chartModel_ && !closing();
  if (contract_) replayBeganAgain_ = false;
  if (changed) {
    if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
    // The replay path below posts its own refreshing download, so this one is skipped there to
    // avoid two jobs for one binding.
    if (contract_ && !closing() && !fromReplayStart) postDownloadJob(true);
  }
  if (fromReplayStart) reloadFromReplayStart();
  // Posted rather than called, so the view is built after this binding has finished.
  postToPane(kChartRebuild, 0);
  if (contract_) {
    // Timer and tick subscription are set up for an unchanged contract too, since the timer was
    // stopped at the top.
    startTrackedTimer(kChartRedownloadTimer, kChartRedownloadPeriodMs);
    if (proxy != nullptr) proxy->ticks().subscribeTickForWindow(contract_.get(), this, 0, true);
  }
  settingContract_ = false;
  // Does nothing during a restore, which leaves the stored binding as it was.
  saveBindingState(paneId());
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingContractChartWnd::onPaneLink(int kind, const ud::PaneLinkBinding& binding) {
  // Only chart links that carry a contract are followed.
  if (kind != ud::kLinkCharts || binding.contract == nullptr) return;
  setContract(binding.contract, binding.strategyId, binding.legIndex);
  // Shown after the binding, so that the auto trade lands on a chart already switched to its
  // contract.
  if (binding.autoTrade != nullptr) showLinkedAutoTrade(*binding.autoTrade);
}

void CDockingContractChartWnd::saveBindingState(int paneIdentity) {
  if (paneIdentity != paneId() || !chartModel_ || restoringBinding_) return;
  // A binding still waiting to be restored is saved in place of what is shown. Otherwise a chart
  // that stands blank, or shows the contract without its strategy, would overwrite the full
  // binding.
  const Json::Value binding = !rememberedBinding_.empty()
                                  ? rememberedBinding_
                                  : ud::writeBindingJson(contract_.get(), chartModel_->strategyId, chartModel_->legIndex);
  CDockingWndZRBase::writeStateSection("binding", binding);
}

// Accepts what the chart shows as its binding: the waiting one is dropped, which also ends the
// timer's retries, and the shown one is saved.
void CDockingContractChartWnd::keepShownBinding() {
  rememberedBinding_ = Json::Value(Json::objectValue);
  saveBindingState(paneId());
}

// Tries to bring back the remembered binding; called on subscribe and again from the timer until
// it succeeds or is replaced. With nothing remembered, or during another binding, it does nothing.
void CDockingContractChartWnd::restoreRememberedBinding() {
  if (rememberedBinding_.empty() || restoringBinding_ || settingContract_ || closing() || !chartModel_) return;
  int64_t strategyId = 0;
  int32_t legIndex = -1;
  std::unique_ptr<ZRContract> restored = ud::readBindingJson(rememberedBinding_, strategyId, legIndex);
  const bool alone = !restored;
  if (alone) {
    // Its strategy is not the client's (closed since, or not come yet): the chart shows the contract
    // alone meanwhile, and takes the strategy up again should it come.
    restored = ud::readBindingContractWithoutStrategy(rememberedBinding_);
    // When the chart already shows this contract alone there is nothing to do; without this test
    // every retry would bind it again.
    if (!restored || (contract_ && chartModel_->strategyId == 0 && restored->sameAs(contract_.get()))) return;
    strategyId = 0;
    legIndex = -1;
  }
  // While this is set, setContract keeps rememberedBinding_ and saveBindingState writes nothing.
  restoringBinding_ = true;
  setContract(restored.get(), strategyId, legIndex);
  restoringBinding_ = false;
  // Forgotten only when the strategy came back too. After the fallback to the contract alone it is
  // kept, so the timer goes on looking for the strategy.
  if (contract_ && !alone && chartModel_->strategyId == strategyId) rememberedBinding_ = Json::Value(Json::objectValue);
}

// Blanks the chart when its account is no longer logged in, or when its strategy without a
// contract is gone from the client, while keeping the binding for a later log-in.
void CDockingContractChartWnd::onAccountListChanged() {
  if (!contract_ && (!chartModel_ || chartModel_->strategyId == 0)) return;
  bool blank = false;
  if (contract_) {
    // With no proxy the log-in state cannot be judged, so a chart with a contract is left as it
    // is.
    if (clientProxy() != nullptr)
      blank = contract_->accountId[0] == '\0' || !ud::isTradingAccountLoggedIn(contract_->accountId);
  } else if (chartModel_->strategyId != 0) {
    blank = getClientFutureStrategy(chartModel_->strategyId) == nullptr;
  }
  if (!blank) return;
  // A binding already waiting is not overwritten: it may name a strategy that the chart is showing
  // without.
  if (rememberedBinding_.empty())
    rememberedBinding_ =
        ud::writeBindingJson(contract_.get(), chartModel_ ? chartModel_->strategyId : 0, chartModel_ ? chartModel_->legIndex : -1);
  // The strategy's trades were the ended session's (the simulated books may start afresh at the next
  // log-in): they are asked for again when the strategy comes back.
  if (chartModel_ && chartModel_->strategyId != 0) chartModel_->dropStrategyTrades(chartModel_->strategyId);
  // Without this flag, setContract would clear the binding just remembered and save a blank one.
  restoringBinding_ = true;
  setContract(nullptr, 0, -1);
  restoringBinding_ = false;
  // The blank chart still stands for its binding.
  CDockingWndZRBase::writeStateSection("binding", rememberedBinding_);
}

void CDockingContractChartWnd::updateCaption() {
  ChartCaptionInput in;
  in.contract = contract_.get();
  // Declared outside the condition so that the bare pointer put into the input stays valid until
  // chartCaption has returned.
  std::shared_ptr<FutureStrategy> strategy;
  if (chartModel_ && chartModel_->strategyId != 0) strategy = getClientFutureStrategy(chartModel_->strategyId);
  in.strategy = strategy.get();
  in.legIndex = chartModel_ ? chartModel_->legIndex : -1;
  // Tells the caption builder that at least two accounts are logged in.
  in.multipleAccounts = clientProxy() != nullptr && ud::loggedInAccountIds().size() >= 2;
  // An account that cannot be found gives an empty name.
  in.accountName = [](const std::string& id) {
    return tillerbay::findAccountById(id.c_str()) != nullptr ? ud::accountDisplayName(id) : std::string();
  };
  caption_ = chartCaption(in);
  if (hwnd() != nullptr) {
    // caption_ holds GBK bytes, while the window title takes UTF-16.
    setTitle(platform::os::gbkToUtf16(caption_));
    pui::InvalidateRect(hwnd(), nullptr, false);
  }
}

void CDockingContractChartWnd::broadcastLinkContext(const ZRContract& contract) {
  // Nothing is sent while there is no main frame window.
  if (!ud::paneBaseServices().mainFrameWindow || ud::paneBaseServices().mainFrameWindow() == nullptr) return;
  bumpStateRevision();
  const ud::PaneLinkContext context(this, &contract, nullptr);
  ud::broadcastPaneLink(hwnd(), context, ud::kLinkCharts | ud::kLinkDoms);
}

// Offers the shown combination to the linked multi-leg panes. Refused for other link kinds, for a
// single contract, and when the contract's account is not logged in.
bool CDockingContractChartWnd::relinkTo(int kind) {
  if (kind != ud::kLinkMultiLegs || !contract_ || !contract_->isMultiLeg) return false;
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !proxy->isAccountLoggedIn(contract_->accountId)) return false;
  const int64_t strategyId = chartModel_ ? chartModel_->strategyId : 0;
  std::shared_ptr<FutureStrategy> strategy = strategyId != 0 ? getClientFutureStrategy(strategyId) : nullptr;
  ud::PaneLinkContext context(this, contract_.get(), strategy);
  // The id is sent only together with a strategy the client still has; otherwise 0 and leg -1 go
  // out, so receivers do not get an id that leads nowhere.
  context.strategyId = strategy ? strategyId : 0;
  context.legIndex = strategy && chartModel_ ? chartModel_->legIndex : -1;
  return ud::broadcastPaneLink(hwnd(), context, ud::kLinkMultiLegs) > 0;
}

// Tells the linked depth panes, and on request the multi-leg panes, what this chart is bound to.
// Charts are not in the mask, so other charts keep their contracts.
void CDockingContractChartWnd::broadcastOwnBinding(int64_t strategyId, bool multiLeg) {
  if (!contract_) return;
  std::shared_ptr<FutureStrategy> strategy = strategyId != 0 ? getClientFutureStrategy(strategyId) : nullptr;
  ud::PaneLinkContext context(this, contract_.get(), strategy);
  context.strategyId = strategy ? strategyId : 0;
  context.legIndex = strategy && chartModel_ ? chartModel_->legIndex : -1;
  if (ud::paneBaseServices().chartPaneLinkChanged) ud::paneBaseServices().chartPaneLinkChanged(this);
  ud::broadcastPaneLink(hwnd(), context, ud::kLinkDoms | (multiLeg ? ud::kLinkMultiLegs : 0));
}

// --- downloads ---

bool CDockingContractChartWnd::postDownloadJob(bool firstStage, bool refresh) {
  if (!contract_ || closing() || !chartModel_) return false;
  // Raised before the post and taken back below if the job is refused; otherwise the message with
  // wParam 1 lowers it.
  chartModel_->isDownloading = true;
  // The job clones from this copy, so contract_ may be replaced or freed while the job waits or
  // runs.
  std::shared_ptr<ZRContract> copy(contract_->clone());
  const pui::HWND window = hwnd();
  // Read here because the job must not touch the model.
  const int32_t period = chartModel_->periodType;
  const auto posted = qk_frontend_tasks::post(window, [window, copy, period, firstStage, refresh] {
    downloadChartDataJob(window, std::unique_ptr<ZRContract>(copy->clone()), period, firstStage, refresh);
  });
  if (posted == qk_frontend_tasks::PostResult::Posted) return true;
  chartModel_->isDownloading = false;
  TracePrintUtf8("[图表下载] 任务未受理 contract=%s result=%d\n", contract_->contract, static_cast<int>(posted));
  return false;
}

// Sends the strategy label's current position to the back end. sendStrategyAnchorUpdate prepares
// the contract and strategy, and the callback below moves the actual sending into a job.
bool CDockingContractChartWnd::persistStrategyAnchor() {
  const ZRContract* shown = chartModel_ ? chartModel_->shownContract() : nullptr;
  if (shown == nullptr) return false;
  const void* owner = hwnd();
  return sendStrategyAnchorUpdate(
      chartModel_->strategyId, *shown, [owner](const ZRContract& contract, const FutureStrategy& strategy) {
        // Contract and strategy arrive as references, so the job gets copies of its own.
        std::shared_ptr<ZRContract> c(contract.clone());
        auto s = std::make_shared<FutureStrategy>(strategy);
        const auto posted = qk_frontend_tasks::post(owner, [c, s] {
          QKClientProxy* proxy = clientProxy();
          if (proxy == nullptr) return;
          // The call yields a wait result, so it runs in the job rather than holding up the UI
          // thread.
          const QKClientProxy::WaitResult r = proxy->sendStrategyUpdateXy(c.get(), s.get());
          if (r.code != 0) notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
        });
        if (posted != qk_frontend_tasks::PostResult::Posted)
          TracePrintUtf8("[图表] 策略锚点更新未受理 strategy=%lld\n", static_cast<long long>(s->id));
        // Returned before the job's result is known; an error from the back end is shown later by
        // the job itself.
        return std::string();
      });
}

// Reloads a chart of exchange type 4 after its replay started over; true when the chart is
// concerned, even if the reload has to wait.
bool CDockingContractChartWnd::reloadLocalSeries() {
  if (closing() || !chartModel_) return false;
  if (!contract_) {
    const Json::Value& binding = rememberedBinding_;  // read only: no member is added
    const Json::Value& remembered = binding["contract"];
    if (!remembered.isObject() || !remembered["exchange_type"].isInt() || remembered["exchange_type"].asInt() != 4)
      return false;
    // The chart is blank but remembers a contract of this exchange type. The restart is only
    // noted, and setContract carries out the reload once the contract is bound again.
    replayBeganAgain_ = true;
    return true;
  }
  if (contract_->exchange_type != 4) return false;
  reloadFromReplayStart();
  return true;
}

void CDockingContractChartWnd::reloadFromReplayStart() {
  replayBeganAgain_ = false;
  chartModel_->reloadFromReplayStart();
  markAllLayersDirty();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
  // Both flags are set: an early first stage for quick display, and refresh, which makes each bar
  // download of the job pass 1 instead of 0.
  postDownloadJob(true, true);
}

bool CDockingContractChartWnd::requestChartDownload() {
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
  return postDownloadJob(true);
}

void CDockingContractChartWnd::onChartDataDownloaded(pui::WPARAM w, ZRContract* downloaded) {
  // Takes ownership at once, so the contract is freed on every path, including when it is dropped.
  std::unique_ptr<ZRContract> owned(downloaded);
  if (owned) {
    // The chart may have switched contracts while the job ran; a result with another code is
    // ignored.
    if (!closing() && contract_ && chartModel_ && std::strcmp(owned->contract, contract_->contract) == 0) {
      contract_->copyQuotesFrom(*owned);
      // The model's shown contract can be a different object from contract_, so both receive the
      // quotes.
      if (ZRContract* shown = chartModel_->shownContract()) shown->copyQuotesFrom(*owned);
      // The message brings quotes only; the bars are read from the files the job has written.
      chartModel_->loadDataSerialFromFileAndCalculate();
      if (chartView_) {
        std::lock_guard lock(chartModel_->seriesMutex);
        chartView_->buildChart();
      }
      markAllLayersDirty();
      pui::InvalidateRect(hwnd(), nullptr, false);
    }
  } else if (w == 0 && !closing() && contract_ && contract_->isMultiLeg && chartModel_) {
    // An empty message with wParam 0 comes from onStrategyChanged: leg price modes changed, so the
    // spread series is worked out again from local files without a download.
    chartModel_->isDownloading = false;
    chartModel_->loadDataSerialFromFileAndCalculate();
    markAllLayersDirty();
    pui::InvalidateRect(hwnd(), nullptr, false);
  }
  // Only the job's last report lowers the flag; after the first stage the download is still
  // running.
  if (w == 1 && chartModel_) chartModel_->isDownloading = false;
}

// Handles a strategy push whose id arrives as allocated text. This function owns the text and
// frees it on every return.
void CDockingContractChartWnd::onStrategyChanged(char* idText) {
  const std::unique_ptr<char, decltype(&std::free)> owned(idText, &std::free);
  if (idText == nullptr || !chartModel_) return;
  const int64_t id = std::strtoll(idText, nullptr, 10);
  // Called for any strategy id, before the filter below narrows the work to the bound one.
  onStrategyChangedForPushes(id);
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(id);
  if (!strategy || id != chartModel_->strategyId || !contract_ || !contract_->isMultiLeg) return;
  // The strategy's leg price modes go into the shown combination; a change reloads the spread series.
  bool changed = false;
  ZRContract* shown = chartModel_->shownContract();
  // The pushed leg count is capped by the size of the strategy's leg array; each contract's own
  // leg count is tested separately below.
  const int32_t legs = std::min<int32_t>(strategy->leg_count, kStrategyMaxLegs);
  for (int32_t i = 0; i < legs; ++i) {
    const int32_t mode = strategy->legs[i].price_mode;
    // If both pointers name the same contract, the second pass finds the mode already equal and
    // changes nothing.
    for (ZRContract* c : {contract_.get(), shown}) {
      if (c == nullptr || i >= static_cast<int32_t>(c->legList.size()) || c->legList[i]->priceMode == mode) continue;
      c->legList[i]->priceMode = mode;
      changed = true;
    }
  }
  // postToPane sends lParam 0, which onChartDataDownloaded takes as a request to reload local
  // data.
  if (changed) postToPane(kChartDataDownloaded, 0);
}

// Rebuilds the chart when a formula it uses was edited. The name is only read here; unlike the
// strategy id text, it is not freed.
void CDockingContractChartWnd::onFormulaChanged(const char* name) {
  if (name == nullptr || !chartModel_) return;
  // Zero or less means that no indicator was reloaded, so the view can stay.
  if (chartModel_->reloadIndicatorFormula(name) <= 0) return;
  if (chartView_) {
    std::lock_guard lock(chartModel_->seriesMutex);
    chartView_->buildChart();
  }
  if (surface_) surface_->compositor().markLayerDirty(2);
  pui::InvalidateRect(hwnd(), nullptr, false);
}

// --- ticks, timers, redraw ---

bool CDockingContractChartWnd::guardsBusy() const {
  // True while any operation runs that must not be entered again, painting included.
  return settingContract_ || changingPeriod_ || removingIndicator_ || changingStrategy_ || painting_;
}

void CDockingContractChartWnd::onTick(const QKTick& tick) {
  // Ticks are dropped while a binding, period change or indicator removal is rearranging the
  // model's data.
  if (settingContract_ || changingPeriod_ || removingIndicator_ || !chartModel_) return;
  chartModel_->ingestTick(tick);
  // A tick changes only the realtime layer; the history layers keep their drawn content.
  if (surface_) surface_->compositor().markLayerDirty(2);
  setDirty();
}

// Ends a run of wheel steps, from the timer or from unsubscribe. wheelStrategyId and
// wheelMovedStrategyAnchor are left alone because the timer handler still needs them afterwards.
void CDockingContractChartWnd::endWheelGesture() {
  if (wheelKeepsStrategyAnchor && wheelStrategyId != 0) clearStrategyAnchorMoved(wheelStrategyId);
  wheelGestureActive = false;
  wheelKeepsStrategyAnchor = false;
  wheelKeepsAlgoPrice = false;
  if (chartModel_) chartModel_->panelDragging = false;
}

void CDockingContractChartWnd::onTimerMessage(uintptr_t id) {
  // Each wheel step over the plots starts this timer again, so it fires after the last step and
  // closes the gesture.
  if (id == kChartWheelEndTimer) {
    pui::KillTimer(hwnd(), kChartWheelEndTimer);
    endWheelGesture();
    if (wheelMovedStrategyAnchor && !closing() && chartModel_) {
      wheelMovedStrategyAnchor = false;
      // The label's position is sent once per gesture instead of once per step, and only if the
      // strategy bound now is the one the gesture began with.
      if (chartModel_->strategyId != 0 && chartModel_->strategyId == wheelStrategyId) persistStrategyAnchor();
    }
    wheelStrategyId = 0;
    return;
  }
  // Charts of exchange type 4 are left out of the periodic download. The first stage is skipped
  // because the chart already has something to show.
  if (id == kChartRedownloadTimer && contract_ && contract_->exchange_type != 4 && !closing()) postDownloadJob(false);
  const uint64_t now = tickCountMs();
  // Reached from every timer except the wheel's, so the retry needs no timer of its own; the
  // next-tick mark holds it to one attempt a second.
  if (!closing() && now >= nextBindingRetryTick_) {
    nextBindingRetryTick_ = now + kBindingRetryMs;
    restoreRememberedBinding();
  }
}

void CDockingContractChartWnd::redraw() {
  // Runs even without a surface or view, so work put off by the model is not held back by the
  // drawing side.
  if (chartModel_) chartModel_->runDeferredWork();
  if (!surface_ || !chartView_) return;
  // What the clock changes (the minute's countdown, the fading of finished trigger lines) is drawn on
  // the realtime layer: a new second redraws that layer, never the history under it.
  const int64_t second = ::chart::engine::chartNow();
  // The second is not recorded while the window is hidden, so the first redraw after it is shown
  // again marks the layer.
  if (pui::IsWindowVisible(hwnd()) && second != lastRedrawSecond_) {
    lastRedrawSecond_ = second;
    surface_->compositor().markLayerDirty(2);
  }
  if (anyLayerDirty()) repaintChangedLayers(false);
}

void CDockingContractChartWnd::onUiScaleChanged(float, float) {
  markAllLayersDirty();
  setDirty();
}

void CDockingContractChartWnd::onRenderDeviceRebuilt() {
  // The compositor must be given the rebuilt context before drawing again, and layers drawn with
  // the old device have to be drawn anew.
  if (surface_ && surface_->context() != nullptr) surface_->compositor().attach(surface_->context());
  markAllLayersDirty();
}

void CDockingContractChartWnd::markAllLayersDirty() {
  if (surface_) surface_->compositor().markAllDirty();
}

void CDockingContractChartWnd::markLayerDirty(int key) {
  if (surface_) surface_->compositor().markLayerDirty(key);
}

void CDockingContractChartWnd::resizeViewToClient() {
  pui::RECT client{};
  if (hwnd() != nullptr) pui::GetClientRect(hwnd(), &client);
  onSize(pui::Width(client), pui::Height(client));
}

// Lays the chart out again after the visible window moved, without rebuilding the plots. Does
// nothing until a plot and a series exist.
void CDockingContractChartWnd::refreshAfterScroll() {
  if (!chartView_ || !chartView_->plot || !chartModel_ || !chartModel_->displaySeries) return;
  {
    std::lock_guard lock(chartModel_->seriesMutex);
    chartView_->applyVisibleWindow();
    // A drawing's screen position depends on the visible window, so each one has to work out its
    // geometry again.
    for (const auto& shape : chartModel_->overlayList.shapes)
      if (shape) shape->needsRefresh = true;
  }
  markAllLayersDirty();
}

// --- painting ---

void CDockingContractChartWnd::onSize(int width, int height) {
  // An unchanged size is not passed on, and neither is a zero one, such as a minimised window
  // reports; the surface then keeps its last size.
  if (surface_ && (width != surfaceWidth_ || height != surfaceHeight_) && width > 0 && height > 0) {
    surface_->onSize(0, width, height, currentUiScale());
    surfaceWidth_ = width;
    surfaceHeight_ = height;
  }
  if (chartView_) {
    if (chartModel_) {
      // The mutex belongs to the model, so the branch without a model resizes the view without
      // locking.
      std::lock_guard lock(chartModel_->seriesMutex);
      chartView_->resize(platform::gfx::RectF{0, 0, static_cast<float>(width), static_cast<float>(height)});
    } else {
      chartView_->resize(platform::gfx::RectF{0, 0, static_cast<float>(width), static_cast<float>(height)});
    }
  }
  markAllLayersDirty();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingContractChartWnd::onRebuild(pui::WPARAM w) {
  // After a trade (wParam 1) the bound strategy's trades are asked for again at the next paint.
  if (w == 1 && chartModel_ && chartModel_->strategyId != 0) chartModel_->dropStrategyTrades(chartModel_->strategyId);
  // A rebuild asked for while one is under way is dropped, since buildChart must not be entered
  // twice.
  if (!chartView_ || !chartModel_ || chartView_->building) return;
  {
    std::lock_guard lock(chartModel_->seriesMutex);
    chartView_->buildChart();
  }
  markAllLayersDirty();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

// Bars added or removed by one wheel step, about a fifth of those visible but with a minimum. For
// 101 bars it is 100 / 5 = 20; for 40 it is 7, raised to 10; for 15 it is 2, raised to 5; up to 10
// bars it is 1.
int32_t wheelZoomStep(int32_t visibleBars) {
  const int32_t step = std::abs(visibleBars - 1) / 5;
  if (visibleBars <= 10) return 1;
  if (visibleBars <= 20) return std::max(5, step);
  return std::max(10, step);
}

// Steps by 1 above a width of 1 and by 0.1 below it. The two tests differ at exactly 1 so that
// steps undo each other: 1 goes down to 0.9 and back to 1, or up to 2 and back to 1. The result
// stays within 0.1 and 20.
float wheelDomTickWidth(float width, int delta) {
  const float next = delta <= 0 ? width - (width > 1 ? 1.0f : 0.1f) : width + (width >= 1 ? 1.0f : 0.1f);
  // Steps of 0.1 gather float error; the width keeps one decimal.
  return std::clamp(std::round(next * 10.0f) / 10.0f, 0.1f, 20.0f);
}

void CDockingContractChartWnd::onMouseWheel(int delta, pui::POINT at) {
  // The wheel is ignored while the view or the model's data is being replaced.
  if (!chartView_ || !chartView_->plot || !chartModel_ || chartView_->building || settingContract_ || changingPeriod_ ||
      removingIndicator_)
    return;
  const platform::gfx::PointF point{static_cast<float>(at.x), static_cast<float>(at.y)};
  // Over the depth column the wheel sets its tick width; the bars' window stays.
  const auto& subplots = chartView_->plot->subplots;
  if (chartModel_->domColumnOn && !subplots.empty() && subplots.front() && subplots.front()->rightSpaceInner > 0 &&
      insideArea(::chart::engine::domColumnRect(*subplots.front(), subplots.front()->innerRect), point)) {
    {
      std::lock_guard lock(chartModel_->seriesMutex);
      chartModel_->domSpacing = wheelDomTickWidth(chartModel_->domSpacing, delta);
    }
    markLayerDirty(2);  // the layer the depth column is drawn on
    pui::InvalidateRect(hwnd(), nullptr, false);
    return;
  }
  bool overPlot = false;
  for (const auto& sub : chartView_->plot->subplots) overPlot = overPlot || (sub && insideArea(sub->plotRect, point));
  if (overPlot) {
    std::lock_guard lock(chartModel_->seriesMutex);
    // The first step of a gesture records where the label stands on the screen. Later steps reuse
    // that point, so rounding in repeated conversions cannot make the label drift.
    if (!wheelGestureActive) {
      wheelGestureActive = true;
      wheelKeepsStrategyAnchor = false;
      wheelKeepsAlgoPrice = false;
      wheelStrategyId = chartModel_->strategyId;
      StrategyAnchor anchor;
      if (wheelStrategyId != 0 && getStrategyAnchor(wheelStrategyId, anchor)) {
        wheelStrategyAnchor[0] = anchor.x;
        wheelStrategyAnchor[1] = anchor.y;
        // Only an anchor that has been placed is held.
        wheelKeepsStrategyAnchor = anchor.placed;
      }
      keepAutoTradeLineAtWheelStart();
    }
    // Started again on every step, which puts off the end of the gesture until the wheel rests.
    startTrackedTimer(kChartWheelEndTimer, kChartWheelEndMs);
    if (chartModel_->displaySeries) {
      // The window runs from dataSerialBegin down to dataSerialEnd, and zooming moves the begin
      // only. With begin 99 and end 0 there are 100 bars; the step is 99 / 5 = 19, so zooming out
      // asks for begin 118 and 119 bars.
      const int32_t before = chartModel_->dataSerialBegin - chartModel_->dataSerialEnd + 1;
      chartModel_->dataSerialBegin += delta <= 0 ? wheelZoomStep(before) : -wheelZoomStep(before);  // towards the user: more bars
      // The step may run past the available bars or leave too few, so the window is clamped before
      // anything is computed from it.
      chartModel_->clampVisibleWindow();
      if (chartModel_->chartRenderType == 2) chartModel_->calculateAll(false);
      chartModel_->recomputeVisibleRange();
      // Takes the count after clamping, which can differ from the step that was asked for.
      followBarCount(before, chartModel_->dataSerialBegin - chartModel_->dataSerialEnd + 1);
    }
    chartView_->applyVisibleWindow();
    for (const auto& shape : chartModel_->overlayList.shapes)
      if (shape) shape->needsRefresh = true;
    // The strategy's label stays where it was on the screen.
    if (wheelKeepsStrategyAnchor && wheelStrategyId == chartModel_->strategyId && !chartView_->plot->subplots.empty() &&
        setStrategyAnchorFromPixel(wheelStrategyId, *chartView_->plot->subplots.front(), wheelStrategyAnchor[0],
                                   wheelStrategyAnchor[1])) {
      // Tells the timer handler that there is a new position to send when the gesture ends.
      wheelMovedStrategyAnchor = true;
      setDirty();
    }
    holdAutoTradeLineAfterZoom();
    markAllLayersDirty();
  }
  pui::InvalidateRect(hwnd(), nullptr, false);
}

// Picks the cursor by the first match: plot divider, edge of the right space, eraser over the data
// area, then an unlocked drawing. The hover index is checked against the shape list because the
// list may have shrunk since it was recorded. False leaves the choice to the base window.
bool CDockingContractChartWnd::setChartCursor() {
  if (!chartView_ || !chartView_->plot) return false;
  pui::POINT p{};
  pui::GetCursorPos(&p);
  pui::ScreenToClient(hwnd(), &p);
  const ::chart::engine::ZRCombinedDomainXYPlot& plot = *chartView_->plot;
  const ::chart::engine::ZRXYPlot* first = plot.subplots.empty() ? nullptr : plot.subplots.front().get();
  const platform::gfx::PointF at{static_cast<float>(p.x), static_cast<float>(p.y)};
  pui::HCURSOR cursor = nullptr;
  if (hitTestPlotDivider(plot, at.y) >= 0) {
    cursor = pui::LoadCursor(pui::IDC_SIZENS);
  } else if (first != nullptr && hitTestRightSpaceEdge(*first, at.x) >= 0) {
    cursor = pui::LoadCursor(pui::IDC_SIZEWE);
  } else if (first != nullptr && pointer.eraserMode && insideArea(first->dataRect, at)) {
    cursor = eraserCursor();
  } else if (pointer.hoverKind == kHoverOverlayShape && chartModel_ && pointer.hoverIndex >= 0 &&
             pointer.hoverIndex < static_cast<int32_t>(chartModel_->overlayList.shapes.size()) &&
             chartModel_->overlayList.shapes[static_cast<size_t>(pointer.hoverIndex)] &&
             !chartModel_->overlayList.shapes[static_cast<size_t>(pointer.hoverIndex)]->isLocked) {
    cursor = pui::LoadCursor(pui::IDC_SIZEALL);
  }
  if (cursor == nullptr) return false;
  pui::SetCursor(cursor);
  return true;
}

pui::COLORREF CDockingContractChartWnd::accentColor() {
  // The reversed view has its own accent colour, which sets such a chart apart from a normal one.
  return ::chart::engine::chartReversedView() ? kReversedViewAccent : CDockingWndZRBase::accentColor();
}

bool CDockingContractChartWnd::preTranslateMessage(pui::MSG& msg) {
  // The tool tips see the message before the base class, which may consume it.
  if (toolTips.hwnd() != nullptr) toolTips.preTranslateMessage(msg);
  return CDockingWndZRBase::preTranslateMessage(msg);
}

void CDockingContractChartWnd::onReversedViewChanged() {
  if (!chartView_ || chartView_->building || !chartView_->plot || chartView_->plot->subplots.empty() || !chartModel_)
    return;
  {
    std::lock_guard lock(chartModel_->seriesMutex);
    ::chart::engine::ZRXYPlot& first = *chartView_->plot->subplots.front();
    // Only the first sub-plot's value axis is turned over. This is done in place, so the chart is
    // not rebuilt.
    if (first.valueAxis) first.valueAxis->inverted = ::chart::engine::chartReversedView();
    chartView_->refreshValueAxis(&first);
    // The lines' prepared geometry still follows the old axis direction and has to be made again.
    first.setRenderersNeedPrepare(true);
  }
  markAllLayersDirty();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingContractChartWnd::onIndicatorAdded(bool secondary) {
  if (!chartView_ || chartView_->building || !chartView_->plot || chartView_->plot->subplots.empty() || !chartModel_)
    return;
  {
    std::lock_guard lock(chartModel_->seriesMutex);
    if (!secondary && !chartModel_->primaryFormulas.empty()) {
      ::chart::engine::ZRXYPlot& first = *chartView_->plot->subplots.front();
      // Relies on the new formula having been appended last. Only its lines are added; the
      // existing plots stay.
      chartView_->addFormulaLines(windowContext(), chartModel_->primaryFormulas.back());
      chartView_->refreshValueAxis(&first);
      first.setRenderersNeedPrepare(true);
    } else if (secondary && chartModel_->displaySeries && !chartModel_->secondaryFormulas.empty()) {
      // A new sub-plot takes its share from the stored weights: the chart is laid out again.
      chartView_->buildChart();
    }
  }
  markAllLayersDirty();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

pui::LRESULT CDockingContractChartWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  // Keeps this window's UI scale in force while the message is handled.
  const UiScaleScope scale(hwnd());
  // An exception must not leave a window procedure, so it is traced and the message is answered
  // with 0.
  try {
    // Chart input comes first; what it handles does not reach the cases below.
    if (pui::LRESULT handled = 0; handleChartInput(m, w, l, handled)) return handled;
    switch (m) {
      case pui::WM_CREATE:
        return onCreate(w, l);
      case pui::WM_SIZE: {
        // The base class handles the size first, then the chart lays itself out.
        const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
        onSize(pui::LOWORD(l), pui::HIWORD(l));
        return r;
      }
      case pui::WM_TIMER:
        onTimerMessage(w);
        // The refresh timer is the base class's own, so it is passed on; the chart's other timers
        // end here.
        if (w == ud::kRefreshTimerId) return CDockingWndZRBase::windowProc(m, w, l);
        return 0;
      case ud::kAccountListChangedMessage: {
        const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
        if (!closing()) onAccountListChanged();
        return r;
      }
      case kChartAccountListChanged:
        if (!closing()) onAccountListChanged();
        return 0;
      case pui::WM_MOUSEWHEEL: {
        pui::POINT at{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
        // Wheel messages carry screen coordinates, while the hit tests work in client coordinates.
        pui::ScreenToClient(hwnd(), &at);
        onMouseWheel(pui::GET_WHEEL_DELTA_WPARAM(w), at);
        break;
      }
      case kChartTriggerLineChanged:
        // wParam is the trigger line's id. The chart redraws only if that line still exists and
        // belongs to the bound strategy.
        if (const std::shared_ptr<TriggerOrder> line = snapshotOfClientTriggerLine(static_cast<int64_t>(w));
            line && chartModel_ && chartModel_->strategyId != 0 && line->strategy_id == chartModel_->strategyId) {
          markLayerDirty(2);
          setDirty();
        }
        return 0;
      case kChartReversedViewChanged:
        onReversedViewChanged();
        return 0;
      case kChartMainIndicatorAdded:
      case kChartSecondaryIndicatorAdded:
        onIndicatorAdded(m == kChartSecondaryIndicatorAdded);
        return 0;
      case pui::WM_SETCURSOR:
        // Returning 1 stops further processing, which would otherwise set the cursor again.
        if (setChartCursor()) return 1;
        break;
      case kChartRequestDownload:
        requestChartDownload();
        return 0;
      case kChartRebuild:
        onRebuild(w);
        return 0;
      case kChartDataDownloaded:
        // Ownership of the contract in lParam passes to the handler.
        onChartDataDownloaded(w, reinterpret_cast<ZRContract*>(l));
        return 0;
      case kChartStrategyChanged:
        onStrategyChanged(reinterpret_cast<char*>(l));
        return 0;
      case kChartFormulaChanged:
        onFormulaChanged(reinterpret_cast<const char*>(l));
        return 0;
      default:
        break;
    }
  } catch (const std::exception& e) {
    TracePrintUtf8("[图表] 消息处理异常 msg=%u %s\n", m, e.what());
    return 0;
  }
  // Messages that left the switch by break, the wheel included, also go to the base class.
  return CDockingWndZRBase::windowProc(m, w, l);
}

// --- the chart model's pane ---

Json::Value CDockingContractChartWnd::readStateSection(const char* member) {
  // The model's sections are nested inside the document's "state" section; a missing member gives
  // a null value.
  Json::Value state = CDockingWndZRBase::readStateSection("state");
  return member != nullptr && state.isMember(member) ? state[member] : Json::Value();
}

bool CDockingContractChartWnd::writeStateSection(const char* member, const Json::Value& value) {
  return CDockingWndZRBase::writeStateSection("state", value, member);
}

bool CDockingContractChartWnd::postToPane(uint32_t message, uintptr_t wParam) {
  // lParam is 0 in every message sent this way, so handlers that expect a payload there must
  // accept null.
  return hwnd() != nullptr && pui::IsWindow(hwnd()) && pui::PostMessage(hwnd(), message, wParam, 0);
}

int32_t CDockingContractChartWnd::postToDomPanes(uint32_t message) {
  // Counts the depth panes whose windows accepted the message.
  int32_t n = 0;
  for (ud::QKDockingPane* p : ud::livePanes())
    if (p->paneType() == ud::kDomPaneType && !p->destroyed() && p->hwnd() != nullptr &&
        pui::PostMessage(p->hwnd(), message, 0, 0))
      ++n;
  return n;
}

void CDockingContractChartWnd::refreshAfterNewData() {
  // A chart that had too few bars to draw (a seconds period whose bars come from the ticks, a chart
  // opened again after a restart) is built once its new bars are enough.
  if (chartView_ && !chartView_->plot) {
    // buildChart lays out everything, so the lighter refresh below is not needed in this case.
    onRebuild(0);
    return;
  }
  // The axes follow the new bars and values as after a scroll: every date axis onto the visible
  // window, the value axes over it, the lines and drawings laid out again.
  refreshAfterScroll();
  setDirty();
}

int32_t CDockingContractChartWnd::busyCount() const {
  // Counts three of the five flags tested by guardsBusy; a strategy change and painting are left
  // out.
  return (settingContract_ ? 1 : 0) + (changingPeriod_ ? 1 : 0) + (removingIndicator_ ? 1 : 0);
}

// --- the chart view's host ---

::chart::engine::D3DWindowContext* CDockingContractChartWnd::windowContext() {
  return surface_ ? surface_->context() : nullptr;
}

tillerbay::D3DLayerCompositor& CDockingContractChartWnd::layerCompositor() {
  // Makes the surface if needed, since a reference must be returned even before the first
  // subscribe.
  ensureSurface();
  return surface_->compositor();
}

float CDockingContractChartWnd::scaleFactor() const { return currentUiScale(); }

bool CDockingContractChartWnd::clientSize(int32_t* width, int32_t* height) const {
  if (hwnd() == nullptr) return false;
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  *width = pui::Width(client);
  *height = pui::Height(client);
  return true;
}

int32_t CDockingContractChartWnd::linkGroup() const { return static_cast<int32_t>(const_cast<CDockingContractChartWnd*>(this)->getPaneRef().linkGroup); }

// --- what the other panes use ---

bool CDockingContractChartWnd::firstPlotArea(platform::gfx::RectF& dataArea,
                                             const ::chart::engine::ZRDateAxis*& dateAxis) const {
  // Cleared first so that the caller gets null on failure. On success the axis still belongs to
  // the plot, so the pointer must not be kept beyond a rebuild of the chart.
  dateAxis = nullptr;
  if (!chartModel_ || !chartView_ || !chartView_->plot || chartView_->plot->subplots.empty()) return false;
  const ::chart::engine::ZRXYPlot& first = *chartView_->plot->subplots.front();
  dataArea = first.dataRect;
  dateAxis = first.dateAxis.get();
  return true;
}

void CDockingContractChartWnd::storePatternAnchorMark(std::int64_t time, const std::string& label) {
  if (!chartModel_ || !chartView_) return;
  // An empty label removes the mark: the time becomes 0 whatever was passed in.
  chartView_->markedTime = static_cast<int32_t>(label.empty() ? 0 : time);
  // A longer label is cut to the buffer, leaving one byte for the terminator.
  const std::size_t n = std::min(label.size(), sizeof chartView_->markedContractCode - 1);
  std::memcpy(chartView_->markedContractCode, label.data(), n);
  chartView_->markedContractCode[n] = '\0';
  if (surface_) surface_->compositor().markLayerDirty(2);
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void registerContractChartPaneType() {
  // A downloaded contract posted to a chart that closed before it arrived is freed.
  pui::SetPostedPayloadReleaser(kChartDataDownloaded, [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<ZRContract*>(l); });
  // The id text is released with free, matching how onStrategyChanged releases it; delete would
  // not fit here.
  pui::SetPostedPayloadReleaser(kChartStrategyChanged, [](pui::WPARAM, pui::LPARAM l) { std::free(reinterpret_cast<char*>(l)); });
  ud::registerPaneType(ud::kChartPaneType, [] { return new CDockingContractChartWnd; }, true, false);
}

}  // namespace panes::chart
