#pragma once
// The account performance report (pane type 36): the closed strategies of one trading account in a
// chosen range ("本月", "今年", "全部"), newest close first, in a table with their final results; the
// equity curve of the summed results; and, for a selected strategy, a one-minute candlestick chart of
// its contract with every trade marked at its price. Figures are the back end's own (closed strategies,
// one strategy, its trades), answered on the proxy's threads and posted back to the pane, which takes
// only its own answers and only the trades of the awaited strategy. Drawn through the chart engine on
// a pane surface of its own; never written into a layout. Each log-in of its account asks again with
// the range chosen (the simulated books may have begun again, and the results of the old ones gone
// with them). UI thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "panes/settings/autotrade/strategy_history_figures.h"
#include "panes/settings/reports/performance_report_range.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/widgets/dropdown_selector.h"
#include "ui/docking/docking_pane_base.h"

namespace chart::engine {
class ZRCombinedDomainXYPlot;
}
namespace tillerbay {
class PaneLayerSurface;
class D3DWindowContext;
class ZRXYDataSeries;
class ZROHLCDataSerial;
}  // namespace tillerbay
struct CTPAccount;

namespace panes::settings {

inline constexpr int kPerformanceReportPaneType = 36;
// The posted answers (lparam: the record, freed by the pane or by the message's releaser).
inline constexpr unsigned kPerformanceReportStrategyMessage = 0xA0B;
inline constexpr unsigned kPerformanceReportTradesMessage = 0xA0F;
inline constexpr unsigned kPerformanceReportStrategiesMessage = 0xA1B;
// An account logged in (lparam: its id, a std::string freed by the pane or by the sender).
inline constexpr unsigned kPerformanceReportAccountInMessage = 0xA21;

// What the last paint laid out and drew (tests read it).
struct PerformanceReportPainted {
  platform::ui::RECT table{}, chart{}, accountSelector{}, rangeSelector{};
  std::string centreText;               // the chart area's message, "" when a plot was drawn
  std::vector<std::string> markLabels;  // the trade markers drawn
  std::string closeReason;              // drawn under the markers
};

class CDockingCTPAccountPerformanceReportWnd : public ui::docking::CDockingWndZRBase,
                                               public ui::controls::IZRTableScrollViewWndCallback {
 public:
  CDockingCTPAccountPerformanceReportWnd();
  ~CDockingCTPAccountPerformanceReportWnd() override;

  const char* className() const override { return "CDockingCTPAccountPerformanceReportWnd"; }
  bool saveInLayout() override { return false; }
  bool mayClose() override { return true; }
  bool paintsWithDirect2D() override { return true; }
  bool usesPersistentLayer() override { return false; }
  void subscribe() override;
  void unsubscribe() override;
  void onAccountFilterChanged() override;
  void onUiScaleChanged(float oldScale, float newScale) override;
  void paintDirect2D(ui::docking::D2DHwndSurface& surface, const platform::ui::RECT& client, bool d3dPass) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // The table's callbacks.
  void drawCellD2D(tillerbay::D3DWindowContext* ctx, ui::controls::ZRTableScrollViewWnd* table, int32_t row,
                   int32_t column, const platform::ui::RECT& cell, int32_t align) override;
  void onCellClick(ui::controls::ZRTableScrollViewWnd* table, int32_t row, int32_t column) override;
  void onEmptyClick(ui::controls::ZRTableScrollViewWnd* table) override;

  // Index 0 "本月", 1 "今年", 2 "全部" (others ignored): the range ends now; asks the back end again.
  void selectRange(int32_t index);
  // The account the report is of: the filter's account, else the only logged-in one, else none.
  const CTPAccount* resolveReportAccount() const;

  // What the pane holds (tests read them).
  const CTPAccount* reportAccount() const { return account_; }
  int32_t rangeChoice() const { return range_; }
  int64_t rangeStart() const { return rangeStart_; }
  int64_t rangeEnd() const { return rangeEnd_; }
  const StrategyList& strategies() const { return strategies_; }
  const std::vector<StrategyTradeMark>& trades() const { return trades_; }
  int selected() const { return selected_; }
  int64_t awaitedStrategy() const { return awaited_; }
  double zoom() const { return zoom_; }
  const std::vector<CurvePoint>& curve() const { return curve_; }
  bool hasTradeChart() const { return tradeChart_ != nullptr; }
  BarWindow tradeWindow() const { return tradeWindow_; }
  const PerformanceReportPainted& painted() const { return painted_; }
  const ui::controls::ZRTableScrollViewWnd& table() const { return table_; }
  int queriesSent() const { return queriesSent_; }
  int listsTaken() const { return listsTaken_; }

  struct StrategiesAnswer {
    uint64_t instanceId = 0;
    std::vector<FutureStrategy> strategies;
  };
  struct StrategyAnswer {
    uint64_t instanceId = 0;
    std::shared_ptr<FutureStrategy> entry;  // the list entry asked about
    bool found = false;
    FutureStrategy strategy;
  };
  struct TradesAnswer {
    uint64_t instanceId = 0;
    int64_t strategyId = 0;
    std::vector<StrategyTradeMark> trades;
  };

 private:
  int zoneOffset() const;
  void requeryStrategies();
  void onAccountLoggedIn(const std::string& accountId);
  void fetchSelectedStrategy();
  void takeStrategies(StrategiesAnswer& answer);
  void takeStrategy(const StrategyAnswer& answer);
  void takeTrades(TradesAnswer& answer);
  void buildEquityCurve();
  void buildTradeChart();
  void clearSelection();
  void layoutReport();
  void repaint();
  void paint(tillerbay::D3DWindowContext* ctx);
  void drawTradeMarkers(tillerbay::D3DWindowContext* ctx);
  bool inChart(platform::ui::POINT p) const;
  platform::ui::POINT toTable(platform::ui::POINT p) const;
  void onMouseMove(platform::ui::POINT p, bool leftHeld);
  void onLeftPress(platform::ui::POINT p);
  void onWheel(platform::ui::POINT screen, int delta);
  void pan(platform::ui::POINT p);

  mutable std::recursive_mutex lock_;  // the list, the trades, the selection and both plots
  const CTPAccount* account_ = nullptr;
  int32_t range_ = 0;
  int64_t rangeStart_ = 0, rangeEnd_ = 0;
  StrategyList strategies_;
  int selected_ = -1;
  std::vector<StrategyTradeMark> trades_;
  int64_t awaited_ = 0;
  bool tradesArrived_ = false;
  double zoom_ = 1.0;
  std::vector<CurvePoint> curve_;
  std::unique_ptr<tillerbay::ZRXYDataSeries> equitySeries_;
  std::unique_ptr<::chart::engine::ZRCombinedDomainXYPlot> equityPlot_;
  std::unique_ptr<tillerbay::ZROHLCDataSerial> bars_;
  std::unique_ptr<::chart::engine::ZRCombinedDomainXYPlot> tradeChart_;
  double tradeTick_ = 0;
  BarWindow tradeWindow_{};
  platform::ui::RECT tableRect_{}, chartRect_{};
  int headerHeight_ = 0;
  int zeroTextWidth_ = 0;  // of "0" in the chart font; 0 = not measured at this scale
  ui::controls::ZRDropdownSelector accountSelector_, rangeSelector_;
  ui::controls::ZRTableScrollViewWnd table_;
  bool buttonHeld_ = false, dragging_ = false, pressInTable_ = false;
  platform::ui::POINT pressPoint_{};
  int32_t pressBar_ = -1;
  int queriesSent_ = 0;
  int listsTaken_ = 0;
  bool listening_ = false;
  PerformanceReportPainted painted_;
  std::unique_ptr<tillerbay::PaneLayerSurface> surface_;
};

void registerPerformanceReportPaneType();

}  // namespace panes::settings
