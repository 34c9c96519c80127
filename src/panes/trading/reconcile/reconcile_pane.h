#pragma once
// The strategy/position reconciliation pane (pane type 34, "策略持仓对账"): one summary row per
// logged-in account of what the back end found comparing the strategies' legs with the broker's
// positions (905), and below it the rows of the selected account with a description of each
// difference; "只显示不平条目" keeps the unbalanced and expiring rows. A click on a strategy row links
// the strategy to the chart, depth and multi-leg panes. UI thread unless said.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "panes/trading/reconcile/reconcile_rows.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

constexpr int kReconcilePaneType = 34;
// The back end's summary push, posted once however many arrive before it is handled.
inline constexpr platform::ui::UINT kReconcilePushMessage = 0xA40;

class CDockingStrategyPositionReportWnd : public ui::docking::CDockingWndZRBase,
                                          public ui::controls::IZRTableScrollViewWndCallback {
 public:
  CDockingStrategyPositionReportWnd();
  ~CDockingStrategyPositionReportWnd() override;

  const char* className() const override { return "CDockingStrategyPositionReportWnd"; }
  void subscribe() override;
  void unsubscribe() override;
  void onHeaderButton(int buttonId) override;
  void onDataChanged() override;
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd* table, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  void onCellClick(ui::controls::ZRTableScrollViewWnd* table, int32_t row, int32_t column) override;

  // Asks every logged-in account (905) for its summary.
  void reconcileAllAccounts();
  // Selects the account and asks for its rows.
  void startReconcile(const std::string& accountId);

  const std::string& selectedAccount() const { return selected_; }
  bool onlyUnbalanced() const { return onlyUnbalanced_; }
  std::vector<ReconcileSummary> summaries();
  std::vector<QKStrategyPosReconcileRow> visibleRows();
  // The hint the detail area shows now, in UTF-8 ("" when it shows rows).
  std::string hint();
  ui::controls::ZRTableScrollViewWnd& summaryTable() { return summary_; }
  ui::controls::ZRTableScrollViewWnd& detailTable() { return detail_; }
  // Answers taken so far, for callers that wait on them.
  uint64_t answersTaken() const { return answersTaken_; }
  // Where the summaries' times come from (China time now by default).
  void setClock(std::function<std::string()> clock) { clock_ = std::move(clock); }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layoutTables();
  void askDetails(const std::string& accountId);
  void onSummary(const std::string& accountId, int32_t code, const std::vector<QKStrategyPosReconcileRow>& rows);
  void onDetails(const std::string& accountId, int32_t code, const std::vector<QKStrategyPosReconcileRow>& rows);
  void showRowCounts();

  std::mutex lock_;  // guards summaries_, details_ and visible_
  std::vector<ReconcileSummary> summaries_;
  std::vector<QKStrategyPosReconcileRow> details_;
  std::vector<std::size_t> visible_;
  std::string selected_;
  bool onlyUnbalanced_ = false;
  bool listening_ = false;
  std::atomic<bool> pushPending_{false};
  uint64_t answersTaken_ = 0;
  std::function<std::string()> clock_;
  ui::controls::ZRTableScrollViewWnd summary_;
  ui::controls::ZRTableScrollViewWnd detail_;
};

void registerReconcilePaneType();

}  // namespace panes::trading
