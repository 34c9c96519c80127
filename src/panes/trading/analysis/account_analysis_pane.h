#pragma once
// The account analysis pane (pane type 71, "账户分析"): one trading account's day-by-day results as six
// summary figures, a profit curve and a profit calendar, from the daily equity rows the back end keeps
// (908, every page of the chosen range). The header downloads the last six months' settlement
// statements into those rows (906, cancelled with 907) with a progress line from the 270 pushes. The
// content scrolls as one surface by a scroll bar; it stacks the chart above the calendar when narrow.
// Replies are delivered on the UI thread and applied only while the pane lives and they answer its
// latest request for its current account; the progress listener runs on the stream thread and only
// posts a copy. UI thread unless said.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/worker/account_query_records.h"
#include "panes/trading/analysis/account_analysis_figures.h"
#include "transport/proxy/row_table.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/scroll_bar.h"

namespace panes::trading {

constexpr int kAccountAnalysisPaneType = 71;

class CDockingAccountAnalysisWnd : public ui::docking::CDockingWndZRBase {
 public:
  enum HeaderId { kAccountButton = 0, kFirstRange = 1, kDownload = 6, kCancel = 7 };

  CDockingAccountAnalysisWnd();
  ~CDockingAccountAnalysisWnd() override;

  const char* className() const override { return "CDockingAccountAnalysisWnd"; }
  bool paintsWithDirect2D() override { return true; }
  bool usesPersistentLayer() override { return false; }
  void paintDirect2D(ui::docking::D2DHwndSurface& surface, const platform::ui::RECT& client, bool d3dPass) override;
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  void onHeaderButton(int id) override;
  void onDataChanged() override;
  void onAccountFilterChanged() override;
  void onUiScaleChanged(float oldScale, float newScale) override;
  void subscribe() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void requestDailyEquity();
  void startSettlementDownload();
  void onDownloadProgress(const QKSettlementDownloadProgress& progress);
  void layoutContent();
  // Moves the content to a scroll position (clamped).
  void scrollTo(int position);

  // What the pane holds (tests read them).
  const std::string& analysedAccount() const { return account_; }
  std::vector<QKDailyEquityRow> rows() const;
  bool truncated() const { return truncated_; }
  const AnalysisViewState& view() const { return view_; }
  int rangeTab() const { return rangeTab_; }
  bool downloading() const { return downloading_; }
  const std::string& statusText() const { return status_; }  // UTF-8
  // The line the bottom of the pane shows now (UTF-8).
  std::string statusLine() const;
  const AnalysisHitRects& hits() const { return hits_; }
  const platform::ui::RECT& chartArea() const { return chart_; }
  const platform::ui::RECT& calendarArea() const { return calendar_; }
  const platform::ui::RECT& summaryBand() const { return band_; }
  bool stacked() const { return stacked_; }
  int contentHeight() const { return contentHeight_; }
  int scrollPosition() const { return scroll_; }
  ui::docking::QKScrollBar& scrollBar() { return scrollBar_; }
  // Replies applied and progress records taken (what a caller waits on).
  uint64_t answersTaken() const { return answersTaken_; }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void applyDailyEquity(const std::string& account, uint64_t sequence, int32_t code, const RowBytes& rows, bool truncated);
  void selectRangeButton();
  bool onLeftButtonDown(platform::ui::POINT p);
  void onMouseMove(platform::ui::POINT p);
  int headerBottom() const;

  std::shared_ptr<int> token_ = std::make_shared<int>(0);
  mutable std::mutex mutex_;  // the rows, the truncated flag and the calendar month
  std::vector<QKDailyEquityRow> rows_;
  bool truncated_ = false;
  std::string account_;
  int rangeTab_ = 1;
  AnalysisViewState view_;
  AnalysisHitRects hits_;
  bool downloading_ = false;
  QKSettlementDownloadProgress progress_{};
  std::string status_;
  uint64_t querySequence_ = 0;
  uint64_t downloadGeneration_ = 0;
  bool loadingState_ = false;
  bool inLayout_ = false;
  bool stacked_ = false;
  platform::ui::RECT band_{}, chart_{}, calendar_{};
  int headerBottom_ = 0;
  int contentHeight_ = 0;
  int scroll_ = 0;
  uint64_t answersTaken_ = 0;
  ui::docking::QKScrollBar scrollBar_;
};

void registerAccountAnalysisPaneType();

}  // namespace panes::trading
