#include "mainframe/program/program_wiring.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_settings.h"
#include "contract/frontend_services.h"
#include "app/market_data_source.h"
#include "app/md_http_client.h"
#include "chart/engine/series/local_market_data.h"
#include "core/code_page.h"
#include "app/signed_in_user.h"
#include "app/contract_pickers.h"
#include "app/frontend_tasks.h"
#include "autotrade/auto_trade_manager.h"
#include "app/command_result_notice.h"
#include "app/kestrune_app.h"
#include "app/shell_services.h"
#include "app/ui_scale.h"
#include "app/web_service_client.h"
#include "app/window_system_bindings.h"
#include "mainframe/frame_messages.h"
#include "mainframe/main_frame.h"
#include "mainframe/notice_popups.h"
#include "mainframe/update_popups.h"
#include "chart/engine/view/chart_view_model.h"
#include "options/overview/overview_pane.h"
#include "mainframe/dom_hover_prices.h"
#include "panes/chart/chart_autotrade_host.h"
#include "panes/chart/chart_commands.h"
#include "panes/chart/chart_dom_hover_marker.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/chart_spread_mm.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/chart/dom/dom_hotkeys.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/chart/dom/dom_pane_hooks.h"
#include "panes/contracts/contract_select_opener.h"
#include "mainframe/pane_openers.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/multileg/hover_price_follower.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "panes/chart/formula/formula_manager_pane.h"
#include "panes/chart/formula/indicator_setting_pane.h"
#include "panes/diag/output_pane.h"
#include "panes/diag/performance_pane.h"
#include "panes/settings/accounts/account_connection_pane.h"
#include "panes/settings/accounts/change_password_pane.h"
#include "panes/settings/autotrade/autotrade_history_pane.h"
#include "panes/settings/browser/browser_pane.h"
#include "panes/settings/reports/performance_report_pane.h"
#include "panes/settings/autotrade/autotrade_list_pane.h"
#include "panes/settings/autotrade/autotrade_log_pane.h"
#include "panes/settings/autotrade/autotrade_property_pane.h"
#include "panes/settings/autotrade/spread_tier_editor.h"
#include "panes/settings/login/local_sign_in.h"
#include "panes/settings/login/sign_in_wnd.h"
#include "panes/settings/login/startup_login_list.h"
#include "panes/settings/replay/csv_mapping_pane.h"
#include "panes/settings/replay/local_replay_pane.h"
#include "panes/settings/triggerlines/trigger_line_config_pane.h"
#include "panes/settings/triggerlines/trigger_line_list_pane.h"
#include "panes/settings/system/system_config_pane.h"
#include "panes/contracts/contract_picker.h"
#include "panes/trading/analysis/account_analysis_pane.h"
#include "panes/trading/balance/balance_pane.h"
#include "panes/trading/combinations/comb_manager_pane.h"
#include "panes/trading/deviations/follow_deviation_pane.h"
#include "panes/trading/reconcile/reconcile_pane.h"
#include "panes/trading/direct/direct_order_pane.h"
#include "panes/trading/groups/account_group_pane.h"
#include "panes/trading/multibalance/multi_balance_pane.h"
#include "panes/trading/orders/order_pane.h"
#include "panes/trading/positions/position_pane.h"
#include "panes/trading/strategies/strategy_list_pane.h"
#include "panes/trading/history/strategy_history_pane.h"
#include "panes/trading/risklimits/contract_picker_hook.h"
#include "panes/trading/risklimits/risk_limit_pane.h"
#include "panes/trading/statements/notice_pane.h"
#include "panes/trading/statements/settlement_pane.h"
#include "panes/trading/toolbar/quick_toolbar_host.h"
#include "panes/trading/toolbar/quick_toolbar_pane.h"
#include "panes/trading/volumes/message_volume_pane.h"
#include "panes/trading/volumes/risk_limit_opener.h"
#include "platform/ui/web/web_engine_browser.h"
#include "platform/ui/window.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/window_drawing_resources.h"
#include "chart/engine/series/auto_trade_kline_source.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/replay_bar_files.h"
#include "chart/model/dom/dom_core_registry.h"
#include "chart/model/overlays/overlay_property_pane.h"
#include "contract/frontend_account_list.h"
#include "formula/auto_trade_average_cores.h"
#include "formula/auto_trade_formula_run.h"
#include "formula/formula_selftest.h"
#include "formula/pattern/pattern_pane.h"
#include "formula/quadrant/quadrant_pane.h"
#include "formula/quadrant/rotation_job.h"
#include "core/file_system.h"
#include "core/code_page.h"
#include "mainframe/frame_menus.h"
#include "platform/os/code_page.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_trade_records.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/contract_proxy_view.h"
#include "ui/docking/alert_sound.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"
#include "ui/docking/workspace_catalog.h"
#include "ui/docking/workspace_layout_file.h"

namespace {

using ui::docking::CDockingWndZRBase;
using ui::docking::QKWorkspace;
using ui::docking::QKWorkspaceList;

std::filesystem::path workspaceRoot() {
  const std::string root = appRootDir();
  return root.empty() ? std::filesystem::current_path() : std::filesystem::path(root);
}

std::vector<CDockingWndZRBase*> livePanes() {
  std::vector<CDockingWndZRBase*> panes;
  ui::docking::collectAllPanes(panes);
  return panes;
}

void stopAllPaneTasks() {
  for (CDockingWndZRBase* pane : livePanes()) ui::docking::stopPaneTasks(pane);
}

void waitAllPaneStateWrites() {
  for (CDockingWndZRBase* pane : livePanes()) pane->flushWindowState();
}

void saveCatalogAndLayouts() {
  const std::filesystem::path root = workspaceRoot();
  ui::docking::snapshotWorkspaceCatalog(root);
  std::vector<QKWorkspace*> workspaces;
  for (const auto& ws : QKWorkspaceList::instance().workspaces()) workspaces.push_back(ws.get());
  for (QKWorkspace* ws : workspaces) ui::docking::saveWorkspaceLayout(root, *ws);
}

void checkpointAllPaneStates() {
  for (CDockingWndZRBase* pane : livePanes()) {
    pane->saveWindowState();
    pane->checkpointWindowState();
    pane->bumpStateRevision();
  }
}

void destroyAllPaneWindows() {
  for (CDockingWndZRBase* pane : livePanes()) {
    if (pane->hwnd() == nullptr) continue;
    (void)pane->mayClose();
    pane->unsubscribe();
    pane->markClosing();
    pane->destroyWindow();
  }
}

void destroyAllWorkspaces() {
  QKWorkspaceList& list = QKWorkspaceList::instance();
  for (const auto& ws : list.workspaces()) ws->manager.destroyAllPanes();
  std::vector<QKWorkspace*> copy;
  for (const auto& ws : list.workspaces()) copy.push_back(ws.get());
  for (QKWorkspace* ws : copy) list.removeWorkspace(ws);
  list.current = nullptr;
}

// The frame's trade listener: the buy and sell alerts while the sound switch is on.
void listenForTradeSounds(platform::ui::HWND frame) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  proxy->setTradeListener(reinterpret_cast<TypedSub::Key>(frame), [](const QKTradeData& trade) {
    if (appSettings().playSoundWhenTrade != 0) ui::docking::playNotifySound(trade.direction == 1 ? 4 : 3);
  });
}

// What the strategy upload reads: the client strategy map and the accounts the back end listed.
class ClientStrategySnapshotSource : public StrategySnapshotSource {
 public:
  std::vector<std::pair<std::string, std::string>> accountNames() override {
    std::vector<std::pair<std::string, std::string>> out;
    if (clientProxy() == nullptr || !tillerbay::frontendAccountList) return out;
    for (const auto& a : *tillerbay::frontendAccountList)
      if (a) out.emplace_back(a->id, platform::os::gbkToUtf8(std::string_view(a->account_name, strnlen(a->account_name, sizeof a->account_name))));
    return out;
  }
  std::vector<std::shared_ptr<const FutureStrategy>> strategies() override {
    std::vector<std::shared_ptr<const FutureStrategy>> out;
    forEachClientFutureStrategy([&](const FutureStrategy* s) { out.push_back(std::make_shared<const FutureStrategy>(*s)); });
    return out;
  }
  std::optional<StrategyProfitSummary> summaryOf(std::int64_t strategyId) override {
    ClientStrategyAnnex annex;
    if (!clientStrategyAnnex(strategyId, &annex)) return std::nullopt;
    return StrategyProfitSummary{annex.floatProfitShown, annex.closeProfitShown};
  }
};

}  // namespace

void installProgramStrategyUpload() {
  static ClientStrategySnapshotSource source;
  strategySync().setSource(&source);
}

void installProgramShutdownSaves() {
  ShellServices services = shellServices();
  services.stopPaneTasks = &stopAllPaneTasks;
  services.waitPaneStateWrites = &waitAllPaneStateWrites;
  services.hasCurrentWorkspace = [] { return QKWorkspaceList::instance().current != nullptr; };
  services.saveWorkspaceCatalogAndLayouts = &saveCatalogAndLayouts;
  services.checkpointPaneStates = &checkpointAllPaneStates;
  services.destroyPaneWindows = &destroyAllPaneWindows;
  services.destroyWorkspaces = &destroyAllWorkspaces;
  // The intraday cores drop their tick subscriptions while the client proxy still exists.
  services.releaseDomCores = [] { chart::model::DomCoreRegistry::instance().releaseAll(); };
  installShellServices(std::move(services));
}

void installProgramNotices() {
  MainFrameServices services;
  services.toast = [](const std::u16string& title, const std::u16string& text, int level, bool autoClose) {
    CMainFrame* frame = CMainFrame::instance();
    CNoticeToastPopup::show(title, text, level, autoClose, frame != nullptr ? frame->hwnd() : nullptr);
  };
  services.showAbout = [] {
    CMainFrame* frame = CMainFrame::instance();
    CAboutPopup::show(frame != nullptr ? frame->hwnd() : nullptr);
  };
  // The order ladder that is the hot-key target takes the trading keys.
  services.handleTradingHotkey = &panes::chart::dom::handleTradingHotkey;
  // The charts and the ladders read the reversed view the frame's hot key flips.
  services.reversedViewChanged = &chart::engine::setChartReversedView;
  installMainFrameServices(std::move(services));
}

void installProgramSounds() {
  NoticeServices notices = noticeServices();
  notices.playNotifySound = &ui::docking::playNotifySound;
  installNoticeServices(std::move(notices));
}

// The drawing resources: the UI font sets' text heights for the row heights and the chart text
// formats, and a pane that moved to a monitor of another DPI drops the layouts of its old formats and
// gives its child windows the fonts of the new scale.
void installDrawingResources() {
  installUiFontSlotTextHeight(chart::engine::uiFontSlotTextHeight);
  tillerbay::setUiFontStepSizeProvider(chart::engine::uiFontSlotTextHeight);
  ui::docking::PaneBaseServices paneServices = ui::docking::paneBaseServices();
  paneServices.uiScaleChanged = [](ui::docking::CDockingWndZRBase* pane) {
    chart::engine::clearTextLayoutCache();
    chart::engine::refreshWindowFonts(pane->hwnd());
  };
  ui::docking::installPaneBaseServices(paneServices);
}

void installProgramProductList() {
  setProductListProvider([](int kind) {
    std::vector<ProductEntry> out;
    QKClientProxy* proxy = clientProxy();
    if (proxy == nullptr) return out;
    const auto copy = [](auto& to, const auto& from) {
      std::snprintf(to, sizeof to, "%.*s", static_cast<int>(strnlen(from, sizeof from)), from);
    };
    for (const auto& p : proxy->contractTables().getProductsByExchange(kind)) {
      ProductEntry e;
      copy(e.productCode, p->productId);
      copy(e.productName, p->text37);
      copy(e.exchangeId, p->text70);
      copy(e.exchangeName, p->text86);
      out.push_back(e);
    }
    return out;
  });
}

// Market data: the maker's data service when conf/config.json names a data host, else (and when that
// host cannot be reached, after one notice) the local service over the paper CTP's sample under
// <root>/data/paperctp.
void installProgramMarketData() {
  installProgramMarketDataSource(
      [] { return std::make_shared<tillerbay::LocalMarketData>((workspaceRoot() / "data" / "paperctp").string()); },
      [](const std::string& text) {
        std::unique_ptr<UiNotice> notice = makeUiNotice(2, utf8ToAcpString(text).c_str());
        const NoticeServices services = noticeServices();
        if (services.postToMainWindow) services.postToMainWindow(notice);  // a failed post frees it here
      });
}

// The chart pane opens the contract selection pane and the panes it reaches by type.
// The contract helpers' services of the application: snapshots from the data service, jobs on the
// front-end task pool, the charts' downloads (a contract's bars of a period from the data service into
// the K-line disk cache, the whole series again when asked to refresh, or when the local service's file
// is of an earlier run of the replay) and the configured interest rate.
void installContractServices() {
  tillerbay::ContractAppServices services;
  services.fetchMarketSnapshots = [](const std::vector<std::string>& codes,
                                     std::vector<tillerbay::MarketSnapshotRecord>& out) {
    return fetchMarketSnapshots(codes, out);
  };
  services.postFrontendTask = [](std::function<void()> job) {
    return qk_frontend_tasks::post(nullptr, std::move(job)) == qk_frontend_tasks::PostResult::Posted;
  };
  services.loadKlineSeries = [](tillerbay::ZRContract& contract, int32_t period, uint8_t refresh) {
    const KlineContractRef ref{contract.contract, static_cast<int>(contract.contractType),
                               static_cast<int>(contract.exchange_type)};
    tillerbay::refreshReplayBarFile(tillerbay::KlineDiskCache::instance(), ref, period, refresh != 0);
  };
  services.optionInterestRate = [] { return appSettings().optionInterestRate; };
  tillerbay::installContractAppServices(std::move(services));
}

// The chart the trader looks at whose contract `fits`: the active pane, else the first such chart of
// the current workspace; null when there is none.
template <class Fits>
panes::chart::CDockingContractChartWnd* frontChart(Fits fits) {
  using panes::chart::CDockingContractChartWnd;
  const auto fitting = [&fits](ui::docking::QKDockingPane* pane) -> CDockingContractChartWnd* {
    auto* chart = dynamic_cast<CDockingContractChartWnd*>(pane);
    return chart != nullptr && chart->contract() != nullptr && fits(*chart->contract()) ? chart : nullptr;
  };
  if (ui::docking::QKDockingManager* manager = ui::docking::currentDockingManager())
    if (CDockingContractChartWnd* chart = fitting(manager->activePane())) return chart;
  std::vector<ui::docking::CDockingWndZRBase*> charts;
  ui::docking::collectPanesOfTypeInWorkspace(ui::docking::kChartPaneType, ui::docking::currentWorkspace(), charts);
  for (ui::docking::CDockingWndZRBase* pane : charts)
    if (CDockingContractChartWnd* chart = fitting(pane)) return chart;
  return nullptr;
}

// "新建算法交易" of the auto-trade list: for the chart of the list's link group in its workspace, else
// the chart the trader looks at; without a chart the contract is picked first.
void installNewAutotradeFromList() {
  panes::settings::installNewAutotradeFromList([](panes::settings::CDockingCTPAutotradeWnd& list) {
    using panes::chart::CDockingContractChartWnd;
    const ui::docking::PaneRef ref = list.getPaneRef();
    std::vector<ui::docking::CDockingWndZRBase*> charts;
    ui::docking::collectPanesOfType(ui::docking::kChartPaneType, charts, 1);
    CDockingContractChartWnd* chart = nullptr;
    for (ui::docking::CDockingWndZRBase* pane : charts) {
      auto* c = dynamic_cast<CDockingContractChartWnd*>(pane);
      if (chart == nullptr && c != nullptr && c->contract() != nullptr && c->linkGroup() == list.linkGroup() &&
          c->getPaneRef().workspaceKey == ref.workspaceKey)
        chart = c;
    }
    if (chart == nullptr) chart = frontChart([](const tillerbay::ZRContract&) { return true; });
    if (chart != nullptr) {
      panes::chart::openNewAutoTrade(*chart);
      return;
    }
    panes::contracts::openContractPicker(&list, nullptr, 0, false, [](tillerbay::ZRContract* picked, const char*) {
      const std::unique_ptr<tillerbay::ZRContract> contract(picked);
      CMainFrame* frame = CMainFrame::instance();
      if (!contract || frame == nullptr) return;
      auto* property = dynamic_cast<panes::settings::CDockingCTPAutotradePropertyWnd*>(openOrActivatePane(
          panes::settings::kAutotradePropertyPaneType, u"新建算法交易", centerRectInClient(frame->hwnd(), 900, 640)));
      QKClientProxy* proxy = clientProxy();
      const bool stamped = proxy != nullptr && proxy->isAccountLoggedIn(contract->accountId);
      const std::vector<std::string> ids = proxy != nullptr ? proxy->loggedInAccounts() : std::vector<std::string>();
      const std::string account = stamped ? std::string(contract->accountId) : ids.size() == 1 ? ids.front() : std::string();
      if (property != nullptr) property->newAutotrade(*contract, account, 8);
    });
  });
}

// "价差做市" saved in a new auto-trade's pane: made by the chart that shows the pane's priced two-leg
// combination, as its "新增价差做市挡位" makes one.
void installSpreadMakerHandOff() {
  panes::settings::installSpreadMakerHandOff([](const tillerbay::ZRContract& combination) {
    bool priced = false;
    for (const auto& leg : combination.legList) priced = priced || (leg && leg->priceMode != 0);
    if (!combination.isMultiLeg || combination.legList.size() != 2 || !combination.legList[0] ||
        !combination.legList[1] || !priced)
      return false;
    panes::chart::CDockingContractChartWnd* chart =
        frontChart([&](const tillerbay::ZRContract& shown) { return shown.sameAs(&combination); });
    if (chart == nullptr) return false;
    panes::chart::createSpreadMarketMakerFromChart(*chart, std::nullopt);
    return true;
  });
}

void installChartPaneHost() {
  panes::chart::ChartPaneHost host;
  host.showContractSelectPane = panes::contracts::showContractSelectPane;
  host.openOrActivatePane = openOrActivatePane;
  // The multi-leg property pane that follows the chart takes the hovered bar when it shows the
  // chart's contract.
  host.followHoverPrice = [](const tillerbay::ZRContract& shown, const panes::chart::ChartHoverPrices& prices) {
    multileg::HoverPriceFollower* follower = multileg::hoverPriceFollower();
    auto* pane = dynamic_cast<panes::contracts::multileg_pane::CDockingMultiLegPropertyWnd*>(follower);
    if (pane == nullptr || pane->contract() == nullptr || !pane->contract()->sameAs(&shown)) return false;
    const std::lock_guard lock(follower->hoverMutex());
    follower->_set_fly_price(prices.time, prices.close, prices.legs[0], prices.legs[1], prices.legs[2], 0);
    return true;
  };
  // The chart's contract name: the floating picker (no account, every tab, the link-group button).
  host.openContractPicker = [](ui::docking::QKDockingPane* pane,
                               std::function<void(std::unique_ptr<tillerbay::ZRContract>)> onPick) {
    panes::contracts::openContractPicker(dynamic_cast<ui::docking::CDockingWndZRBase*>(pane), nullptr, 0, true,
                                         [onPick = std::move(onPick)](tillerbay::ZRContract* contract, const char*) {
                                           onPick(std::unique_ptr<tillerbay::ZRContract>(contract));
                                         });
  };
  host.toggleReversedView = notifyReverseViewChanged;
  host.bindCombinationPane = [](ui::docking::QKDockingPane* opened, panes::chart::CDockingContractChartWnd& chart,
                                const tillerbay::ZRContract* contract, std::shared_ptr<FutureStrategy> strategy) {
    auto* pane = dynamic_cast<panes::contracts::multileg_pane::CDockingMultiLegPropertyWnd*>(opened);
    if (pane == nullptr) return false;
    pane->bindCombination(&chart, contract, std::move(strategy));
    return true;
  };
  host.openDirectOrderPane = [](const tillerbay::ZRContract& contract) -> ui::docking::QKDockingPane* {
    CMainFrame* frame = CMainFrame::instance();
    return frame != nullptr ? frame->openDirectOrderPane(contract) : nullptr;
  };
  panes::chart::installChartPaneHost(std::move(host));
}

// The chart pane's spread-tier editor and the auto-trade, trade-history and trigger-line panes it
// shows its objects in.
// The order ladders' hovered prices as markers on the charts of their contract: a ladder publishes
// to the main frame, the pane base clears and forgets through it, and the chart panes draw them.
void installDomHoverMarkers(panes::chart::dom::DomPaneHooks& domHooks) {
  using ui::docking::CDockingWndZRBase;
  const auto withFrame = [](auto act) {
    return [act](CDockingWndZRBase* pane) {
      if (CMainFrame* frame = CMainFrame::instance()) act(*frame, pane);
    };
  };
  domHooks.publishHoverPrice = [](CDockingWndZRBase* dom, double price, bool hovering) {
    if (CMainFrame* frame = CMainFrame::instance()) frame->publishDomHoverPrice(dom, price, hovering);
  };
  ui::docking::PaneBaseServices paneServices = ui::docking::paneBaseServices();
  paneServices.clearDomHoverPrice = withFrame([](CMainFrame& f, CDockingWndZRBase* p) { f.clearDomHoverPrice(p); });
  paneServices.chartPaneLinkChanged = withFrame([](CMainFrame& f, CDockingWndZRBase* p) { f.onChartPaneLinkChanged(p); });
  paneServices.forgetPaneHover = withFrame([](CMainFrame& f, CDockingWndZRBase* p) { f.forgetPaneHover(p); });
  ui::docking::installPaneBaseServices(paneServices);
  using panes::chart::CDockingContractChartWnd;
  DomHoverCharts charts;
  charts.shownContract = [](CDockingWndZRBase* pane) -> const tillerbay::ZRContract* {
    const auto* chart = dynamic_cast<CDockingContractChartWnd*>(pane);
    return chart != nullptr ? chart->contract() : nullptr;
  };
  charts.canShowMarker = [](CDockingWndZRBase* pane) {
    const auto* chart = dynamic_cast<CDockingContractChartWnd*>(pane);
    return chart != nullptr && panes::chart::canShowDomHoverMarker(*chart);
  };
  charts.showMarker = [](CDockingWndZRBase* pane, double price) {
    if (auto* chart = dynamic_cast<CDockingContractChartWnd*>(pane)) panes::chart::showDomHoverMarker(*chart, price);
  };
  installDomHoverCharts(std::move(charts));
}

void installChartAutoTradeHost() {
  namespace ps = panes::settings;
  static const auto tierDef = [](const panes::chart::SpreadTierRow& row) {
    ps::SpreadTierDef d;
    d.direction = row.side;
    d.enabled = row.enabled;
    d.maxExposure = row.maxExposure;
    d.takeProfitTicks = row.takeProfitTicks;
    d.stopLossTicks = row.stopLossTicks;
    d.baseSpread = row.baseSpread;
    return d;
  };
  panes::chart::ChartAutoTradeHost host;
  host.loadSpreadTierDraft = [](const std::string& account, const tillerbay::ZRAutoTradeData& record) {
    ps::loadSpreadTierDraft(account, record);
  };
  host.spreadTierDraftCount = [] { return ps::spreadTierWorkingCopy().tierCount; };
  host.appendSpreadTierToDraft = [](const panes::chart::SpreadTierRow& row) {
    ps::SpreadTierWorkingCopy& w = ps::spreadTierWorkingCopy();
    if (w.tierCount >= ps::kMaxSpreadTiers) return;
    w.tiers[w.tierCount++] = tierDef(row);
  };
  host.openSpreadTierEditor = ps::openSpreadTierEditor;
  host.submitSpreadTierParams = [](const std::string& account, const tillerbay::ZRAutoTradeData& record,
                                   const panes::chart::SpreadTierRow* rows, int32_t count) {
    std::vector<ps::SpreadTierDef> tiers;
    for (int32_t i = 0; i < count; ++i) tiers.push_back(tierDef(rows[i]));
    ps::submitSpreadTierParams(account, record, tiers.data(), static_cast<int32_t>(tiers.size()));
  };
  host.showSpreadTierToast = ps::showSpreadTierToast;
  host.showAutotrade = [](ui::docking::QKDockingPane* pane, const tillerbay::ZRContract* contract,
                          const tillerbay::ZRAutoTradeData& record) {
    if (auto* history = dynamic_cast<ps::CDockingCTPAutotradeHistoryWnd*>(pane)) history->showAutotrade(contract, &record);
    else if (auto* log = dynamic_cast<ps::CDockingCTPAutotradeLogWnd*>(pane)) log->showAutotrade(contract, &record);
    else if (auto* property = dynamic_cast<ps::CDockingCTPAutotradePropertyWnd*>(pane)) property->setAutotrade(contract, &record);
  };
  host.newAutotrade = [](ui::docking::QKDockingPane* pane, const tillerbay::ZRContract& contract,
                         const std::string& accountId, int32_t periodType) {
    if (auto* property = dynamic_cast<ps::CDockingCTPAutotradePropertyWnd*>(pane))
      property->newAutotrade(contract, accountId, periodType);
  };
  host.showStrategyHistory = [](ui::docking::QKDockingPane* pane, const tillerbay::ZRContract* contract,
                                const FutureStrategy& strategy) {
    if (auto* history = dynamic_cast<panes::trading::CDockingCTPStrategyOrderHistoryWnd*>(pane))
      history->bindStrategy(contract, std::make_shared<FutureStrategy>(strategy));
  };
  host.bindTriggerLine = [](ui::docking::QKDockingPane* pane, const tillerbay::ZRContract* contract,
                            std::shared_ptr<FutureStrategy> strategy, const StrategyTriggerLine& line) {
    if (auto* settings = dynamic_cast<ps::CDockingTriggerLineConfigWnd*>(pane))
      settings->loadTriggerLine(contract, std::move(strategy), line);
  };
  panes::chart::installChartAutoTradeHost(std::move(host));
}

// The quick toolbar setting pane reads the main frame's menus and quick-toolbar list and hands the
// chosen commands back to it.
void installQuickToolbarHost() {
  panes::trading::QuickToolbarHost host;
  host.menus = [] {
    std::vector<panes::trading::QuickToolbarMenu> menus;
    CMainFrame* frame = CMainFrame::instance();
    if (frame == nullptr) return menus;
    menus.resize(3);
    menus[0].name = utf8ToAcpString("系统");
    buildSystemMenu(frame, menus[0].items);
    menus[1].name = utf8ToAcpString("交易");
    buildTradingMenu(frame, menus[1].items);
    menus[2].name = utf8ToAcpString("期权");
    buildOptionsMenu(frame, menus[2].items);
    return menus;
  };
  host.commands = [] {
    CMainFrame* frame = CMainFrame::instance();
    return frame != nullptr ? frame->quickToolbarCommands() : std::vector<int>();
  };
  host.setCommands = [](std::vector<int> ids) {
    if (CMainFrame* frame = CMainFrame::instance()) frame->setQuickToolbarCommands(std::move(ids));
  };
  host.filePath = [] {
    CMainFrame* frame = CMainFrame::instance();
    return frame != nullptr ? frame->rootDir() + "/data/toolbar_quick.txt" : std::string();
  };
  host.rebuild = [] {
    if (CMainFrame* frame = CMainFrame::instance()) frame->rebuildQuickToolbar();
  };
  panes::trading::installQuickToolbarHost(std::move(host));
}

void wireProgram(KestruneApp& app, ProgramOptions options) {
  // The auto-trades read bars from the K-line cache and run formulas of the formula language.
  tillerbay::installAutoTradeKlineSource();
  tillerbay::installAutoTradeFormulaRuns();
  tillerbay::installAutoTradeAverageCores();
  // Every account worker runs the auto-trade layer's manager.
  tillerbay::installAutoTradeManager();
  installWindowSystemBindings([&app] { return app.mainWindow(); });
  // The contract helpers (quotes of the tables, combinations, command-result notices) reach the
  // client proxy through its view, whichever proxy is installed at the time.
  tillerbay::installContractClientProxy(&clientProxyContractView());
  installDrawingResources();
  installProgramSounds();
  installProgramNotices();
  // The quadrant job's result posted to a pane that died before it arrived is freed.
  tillerbay::registerRrgResultReleaser();
  panes::diag::registerOutputPaneType();
  panes::diag::registerPerformancePaneType();
  panes::chart_formula::registerIndicatorSettingPaneType();
  panes::chart_formula::registerFormulaManagerPaneType();
  tillerbay::registerOverlayPropertyPaneType();
  ui::docking::registerProgramPaneTypes();  // the types still to come say so when asked for
  tillerbay::registerRrgPaneType();
  tillerbay::registerPatternPaneType();
  panes::chart::registerContractChartPaneType();
  installChartPaneHost();
  installNewAutotradeFromList();
  installSpreadMakerHandOff();
  installChartAutoTradeHost();
  installProgramMarketData();
  installContractServices();
  panes::chart::dom::registerDomPaneType();
  // The order ladder's name box: its right click opens the floating contract picker (no account,
  // every tab, with the link-group button) whose pick is linked to the ladders of the group.
  panes::chart::dom::DomPaneHooks domHooks;
  domHooks.openContractPicker = [](ui::docking::CDockingWndZRBase* pane,
                                   std::function<void(std::unique_ptr<tillerbay::ZRContract>)> onPick) {
    panes::contracts::openContractPicker(pane, nullptr, 0, true,
                                         [onPick = std::move(onPick)](tillerbay::ZRContract* contract, const char*) {
                                           onPick(std::unique_ptr<tillerbay::ZRContract>(contract));
                                         });
  };
  // Its left click shows the docked contract selection pane of the ladder's group and account.
  domHooks.showContractSelectPane = [](ui::docking::CDockingWndZRBase*, int linkGroup, const std::string& accountId) {
    CMainFrame* frame = CMainFrame::instance();
    if (frame != nullptr) panes::contracts::showContractSelectPane(frame->hwnd(), linkGroup, accountId.c_str());
  };
  installDomHoverMarkers(domHooks);
  panes::chart::dom::installDomPaneHooks(std::move(domHooks));
  panes::settings::registerChangePasswordPaneType();
  panes::settings::registerAccountConnectionPaneType();
  panes::settings::registerAutotradeListPaneType();
  panes::settings::registerAutotradePropertyPaneType();
  panes::settings::registerAutotradeLogPaneType();
  panes::settings::registerAutotradeHistoryPaneType();
  panes::settings::registerPerformanceReportPaneType();
  panes::settings::registerCsvMappingPaneType();
  panes::settings::registerLocalReplayPaneType();
  panes::settings::registerTriggerLineListPaneType();
  panes::settings::registerTriggerLineConfigPaneType();
  panes::settings::registerSystemConfigPaneType();
  // The browser pane's pages come from the toolkit's web engine.
  platform::ui::InstallWebEngineBrowser();
  panes::settings::registerBrowserPaneType();
  panes::trading::registerOrderPaneType();
  panes::trading::registerPositionPaneType();
  panes::trading::registerStrategyListPaneType();
  panes::trading::registerStrategyHistoryPaneType();
  panes::trading::registerCombManagerPaneType();
  panes::trading::registerFollowDeviationPaneType();
  panes::trading::registerReconcilePaneType();
  panes::trading::registerSettlementPaneType();
  panes::trading::registerNoticePaneTypes();
  panes::trading::registerQuickToolbarPaneType();
  installQuickToolbarHost();
  panes::trading::registerMessageVolumePaneType();
  panes::trading::registerBalancePaneType();
  panes::trading::registerRiskLimitPaneType();
  panes::trading::registerAccountGroupPaneType();
  panes::trading::registerAccountAnalysisPaneType();
  // The risk limit pane adds a contract through the contract picker.
  panes::trading::installContractPicker([](ui::docking::CDockingWndZRBase* pane, const std::string& accountId, int mask,
                                           bool flag, panes::trading::ContractPicked onPick) {
    panes::contracts::openContractPicker(
        pane, accountId.c_str(), static_cast<uint32_t>(mask), flag,
        [onPick = std::move(onPick)](tillerbay::ZRContract* contract, const char* account) {
          onPick(std::unique_ptr<tillerbay::ZRContract>(contract), account != nullptr ? account : "");
        });
  });
  panes::trading::registerMultiAccountBalancePaneType();
  // The main frame's direct order pane is bound to its contract here (its contract box picks through
  // the contract picker installed above), and its reconciliation report to an account.
  panes::trading::registerDirectOrderPaneType();
  {
    MainFrameServices frame = mainFrameServices();
    frame.bindDirectOrderPane = [](ui::docking::QKDockingPane* pane, const tillerbay::ZRContract& contract) {
      if (auto* direct = dynamic_cast<panes::trading::CDockingCTPTradeDirectlyWnd*>(pane)) direct->openForContract(contract);
    };
    // The caption menu's direct order pane takes the contract of the chart the trader looks at.
    frame.frontChartContract = []() -> const tillerbay::ZRContract* {
      const panes::chart::CDockingContractChartWnd* chart =
          frontChart([](const tillerbay::ZRContract& c) { return !c.isMultiLeg; });
      return chart != nullptr ? chart->contract() : nullptr;
    };
    // The reconciliation report the frame opens after the logins shows the account that needs it.
    frame.startReconcile = [](ui::docking::QKDockingPane* pane, const std::string& accountId) {
      if (auto* report = dynamic_cast<panes::trading::CDockingStrategyPositionReportWnd*>(pane)) report->startReconcile(accountId);
    };
    installMainFrameServices(std::move(frame));
  }
  options::registerOptionOverviewPaneType();
  panes::contracts::registerContractSelectPaneType();
  panes::contracts::multileg_pane::registerMultiLegPropertyPaneType();
  // The message volume pane's gear opens the order risk-control pane through the main frame.
  panes::trading::installRiskLimitPaneOpener([] {
    if (CMainFrame* frame = CMainFrame::instance()) frame->openRiskLimitPane();
  });
  ShellServices services = shellServices();
  services.updateUi = []() -> UpdateUi* {
    static ProgramUpdateUi ui;
    return &ui;
  };
  services.initUiScaleAndGdiResources = chart::engine::initUiScaleAndGdiResources;
  services.destroyUiGdiResources = [] {
    chart::engine::destroyUiGdiResources();
    chart::engine::clearGdiObjectCaches();
  };
  services.createMainFrame = [&app]() -> platform::ui::HWND {
    // The K-line disk cache's base folder, before any pane can load bars.
    tillerbay::KlineDiskCache::instance().setRoot(appRootDir());
    auto* frame = new CMainFrame;
    if (!frame->createFrame(platform::ui::RECT{0, 0, 1280, 800}, true, [&app] { app.onSystemClose(); })) {
      delete frame;
      return nullptr;
    }
    frame->makeProgramFrame();
    listenForTradeSounds(frame->hwnd());
    return frame->hwnd();
  };
  if (options.signInWindow)
    services.runSignIn = []() -> std::string {
      // Without the maker's service to sign in to, the local user is signed in as in a smoke run.
      if (appSettings().loginLocalUser != 0) return runLocalSignIn();
      return panes::settings::showUserLoginWindow() ? signedInUser().userId : std::string();
    };
  else
    services.runSignIn = &runLocalSignIn;
  if (options.loginListWindow)
    services.runLoginList = [](const std::vector<CTPAccount*>&) { return runLoginListWindow(); };
  else
    services.runLoginList = [](const std::vector<CTPAccount*>& accounts) { return runStartupLoginList(accounts); };
  services.createD3DContext = [] { tillerbay::createD3DGlobalContext(); };
  services.destroyD3DContext = [] { tillerbay::destroyD3DGlobalContext(); };
  // The formula self-test's checks run the program's own formula engine.
  services.fullVsIncrementalSelfTest = [](const char* name, const char* text, int start) {
    return zrformula::fullVsIncrementalCheck(name, text, start);
  };
  services.tickAppendSelfTest = [](const char* name, const char* text, int start) {
    return zrformula::tickAppendCheck(name, text, start);
  };
  services.trendLineBreakSelfTest = [](int length, int start) { return zrformula::lineBreakCheck(length, start); };
  installShellServices(std::move(services));
  // The working directory is the program's root until the main frame knows it: bars are cached under
  // data/kline.
  tillerbay::KlineDiskCache::instance().setRoot(currentDirectory());
  installProgramShutdownSaves();
  installProgramStrategyUpload();
  installProgramProductList();
}
