#pragma once
// The auto-trade history pane (pane type 31, "算法交易历史成交"): the closed strategies of one
// auto-trade, newest close first, with their results, a cumulative profit curve and, for a selected
// strategy, a candlestick chart of the auto-trade's bar period around its trades with every trade
// marked. The back end's answers (closed strategies, one strategy, its trades) come back posted to
// the pane and are taken only by the pane they name, and only for the awaited strategy. Drawn
// through the chart engine on a pane surface of its own. Never written into a layout. UI thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "panes/settings/autotrade/autotrade_list_rows.h"
#include "panes/settings/autotrade/strategy_history_figures.h"
#include "ui/docking/docking_pane_base.h"

namespace chart::engine {
class ZRCombinedDomainXYPlot;
}
namespace tillerbay {
class PaneLayerSurface;
class D3DWindowContext;
class ZRContract;
class ZRXYDataSeries;
class ZROHLCDataSerial;
}  // namespace tillerbay

namespace panes::settings {

inline constexpr int kAutotradeHistoryPaneType = 31;
inline constexpr int kAutotradeHistoryRowHeight = 32;
// The posted answers (lparam: the record, freed by the pane): closed strategies, trades, one strategy.
inline constexpr unsigned kAutotradeHistoryStrategiesMessage = 0xA0D;
inline constexpr unsigned kAutotradeHistoryTradesMessage = 0xA0E;
inline constexpr unsigned kAutotradeHistoryStrategyMessage = 0xA10;

// What the last paint laid out and drew (tests read it).
struct AutotradeHistoryPainted {
  platform::ui::RECT list{}, chart{};
  int shownRows = 0;
  bool endMarker = false;
  std::vector<std::string> markLabels;  // the trade marks drawn, left to right as listed
  std::vector<bool> markOnRight;
};

class CDockingCTPAutotradeHistoryWnd : public ui::docking::CDockingWndZRBase {
 public:
  CDockingCTPAutotradeHistoryWnd();
  ~CDockingCTPAutotradeHistoryWnd() override;

  const char* className() const override { return "CDockingCTPAutotradeHistoryWnd"; }
  bool saveInLayout() override { return false; }
  bool paintsWithDirect2D() override { return true; }
  bool usesPersistentLayer() override { return false; }
  void paintDirect2D(ui::docking::D2DHwndSurface& surface, const platform::ui::RECT& client, bool d3dPass) override;
  void onUiScaleChanged(float oldScale, float newScale) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // The chart pane's entry: shows the closed history of the auto-trade on the chart's contract (nothing
  // without either).
  void showAutotrade(const tillerbay::ZRContract* contract, const AutotradeRow* record);

  // What the pane holds (tests read them).
  bool hasRecord() const { return hasRecord_; }
  const StrategyList& strategies() const { return strategies_; }
  const std::vector<StrategyTradeMark>& trades() const { return trades_; }
  int selected() const { return selected_; }
  int hovered() const { return hovered_; }
  int firstRow() const { return firstRow_; }
  double zoom() const { return zoom_; }
  bool loadingTrades() const { return loadingTrades_; }
  int64_t awaitedStrategy() const { return awaited_; }
  const std::vector<CurvePoint>& curve() const { return curve_; }
  bool hasTradeChart() const { return tradeChart_ != nullptr; }
  BarWindow tradeWindow() const { return tradeWindow_; }
  const AutotradeHistoryPainted& painted() const { return painted_; }
  int answersTaken() const { return answersTaken_; }

  // The posted answers' records (the handlers and the releaser free them).
  struct StrategiesAnswer {
    uint64_t instanceId = 0;
    int64_t autotradeId = 0;
    std::vector<FutureStrategy> strategies;
  };
  struct StrategyAnswer {
    uint64_t instanceId = 0;
    bool found = false;
    FutureStrategy strategy;
  };
  struct TradesAnswer {
    uint64_t instanceId = 0;
    int64_t strategyId = 0;
    std::vector<StrategyTradeMark> trades;
  };

 private:
  void layout();
  void takeStrategies(StrategiesAnswer& answer);
  void takeStrategy(const StrategyAnswer& answer);
  void takeTrades(TradesAnswer& answer);
  void rebuildProfitChart();
  void rebuildTradeChart();
  void askForSelectedStrategy();
  void select(int row);
  int rowAt(platform::ui::POINT p) const;
  int visibleRows() const;
  void onWheel(platform::ui::POINT screen, int delta);
  void paint(tillerbay::D3DWindowContext* ctx);
  void paintList(tillerbay::D3DWindowContext* ctx);
  void paintTradeMarks(tillerbay::D3DWindowContext* ctx);
  double priceTick() const;
  void repaint();

  mutable std::mutex lock_;  // the list, the selection and both charts
  AutotradeRow record_{};
  bool hasRecord_ = false;
  double contractTick_ = 0;
  std::string contractCode_;
  StrategyList strategies_;
  int firstRow_ = 0, hovered_ = -1, selected_ = -1;
  std::vector<StrategyTradeMark> trades_;
  int64_t awaited_ = 0;
  bool loadingTrades_ = false;
  double zoom_ = 1.0;
  std::vector<CurvePoint> curve_;
  std::unique_ptr<tillerbay::ZRXYDataSeries> profitSeries_;
  std::unique_ptr<::chart::engine::ZRCombinedDomainXYPlot> profitChart_;
  std::unique_ptr<tillerbay::ZROHLCDataSerial> bars_;
  std::unique_ptr<::chart::engine::ZRCombinedDomainXYPlot> tradeChart_;
  BarWindow tradeWindow_{};
  int headerHeight_ = 0, listWidth_ = 0, rowTextWidth_ = 0;
  int answersTaken_ = 0;
  AutotradeHistoryPainted painted_;
  std::unique_ptr<tillerbay::PaneLayerSurface> surface_;
};

void registerAutotradeHistoryPaneType();

}  // namespace panes::settings
