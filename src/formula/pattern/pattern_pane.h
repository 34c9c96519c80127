#pragma once
// CDockingPatternMatchWnd: the pattern matching pane (pane type 66). The monitor page ("监控") is
// linked to a contract chart pane by dragging its target onto the chart; while linked it queries the
// chart's contract every 10 seconds (or at once after a change), shows a line per layer, a warning
// banner when similar moments mostly fell, and small candle charts of the nearest matches. The
// history page ("历史数据") shows a product's library statistics and starts its download, scan and
// full-rebuild tasks. Every job runs on the front-end task queue and answers by message (3140 to
// 3142); one job of the pane at a time. Its settings and link are kept in the pane's state
// ("pattern"). It draws through the chart engine on a pane surface of its own. UI thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formula/pattern/pattern_chart_link.h"
#include "formula/pattern/pattern_pane_model.h"
#include "formula/pattern/pattern_query.h"
#include "ui/docking/docking_pane_base.h"

namespace chart::engine {
class ZRCombinedDomainXYPlot;
}

namespace tillerbay {

class D3DWindowContext;
class PaneLayerSurface;
class ZROHLCDataSerial;
struct ProgressMessage;
struct LibraryTaskResult;

inline constexpr int kPatternPaneType = 66;
inline constexpr std::uintptr_t kPatternLinkTimer = 72;
inline constexpr int kPatternMaxMiniCharts = 96;

// hitRects indexes.
enum PatternHit : int {
  kHitMonitorTab = 0, kHitHistoryTab = 1, kHitProduct = 2, kHitDownload = 3, kHitScan = 4, kHitRebuild = 5,
  kHitTarget = 6, kHitToggle = 7, kHitLayer0 = 8, kHitBackToLatest = 12, kHitCount = 13
};

class CDockingPatternMatchWnd : public ui::docking::CDockingWndZRBase, public PatternLinkHost {
 public:
  CDockingPatternMatchWnd();
  ~CDockingPatternMatchWnd() override;

  const char* className() const override { return "CDockingPatternMatchWnd"; }
  bool paintsWithDirect2D() override { return true; }
  bool usesPersistentLayer() override { return false; }
  void paintDirect2D(ui::docking::D2DHwndSurface& surface, const platform::ui::RECT& client, bool d3dPass) override;
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void setProduct(const std::string& product);
  void startLibraryTask(int type);
  void startQuery();
  // The menu's commands (100 + N horizon, 200 + k top-k, 300 + p alert threshold).
  void onMenuCommand(int id);
  // The timer's work: the link check, then a query when one is due.
  void onLinkTimer();

  // The link's host side.
  ui::docking::CDockingWndZRBase* linkPane() override { return this; }
  void dropQueryResult() override;
  void saveLinkState() override { saveWindowState(); }
  void repaintLink() override { repaint(); }
  bool linkBusy() const override { return busy; }
  void startLinkQuery() override { startQuery(); }

  struct MiniChart {
    std::unique_ptr<ZROHLCDataSerial> bars;
    std::unique_ptr<chart::engine::ZRCombinedDomainXYPlot> plot;
    std::string title, outcomeText, layerName;  // UTF-8
    float outcome = 0;
    std::int32_t matchBar = 0;
    std::int32_t layer = 0;
  };
  // The mini charts of the result, rebuilt before the next paint when chartsDirty.
  void rebuildMiniCharts();
  const std::vector<MiniChart>& miniCharts() const { return charts_; }
  // The charts that pass the layer filter.
  int filteredChartCount() const;

  std::int32_t page = 0;
  std::string product;
  double productMinTick = 0;
  bool busy = false;
  std::string statusText;  // GBK, as the tasks send it
  std::int32_t progress = -1;
  std::string lastMessage;  // GBK
  std::vector<std::string> statusLines;  // GBK
  PatternChartLink link{*this};
  PatternQueryResult result;
  bool chartsDirty = false;
  std::int32_t scrollIndex = 0;
  std::int32_t layerFilter = -1;
  std::int32_t forwardN = 5;
  std::int32_t topK = 20;
  std::int32_t alertPct = 60;
  std::array<platform::ui::RECT, kHitCount> hitRects{};
  std::int32_t hover = -1;
  platform::ui::HWND rebuildConfirm = nullptr;  // the last confirmation the rebuild button opened

 private:
  platform::ui::LRESULT onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void onDestroy();
  void onProgress(ProgressMessage* p);
  void onTaskResult(LibraryTaskResult* r);
  void onQueryResult(PatternQueryResult* r);
  bool onLButtonDown(platform::ui::POINT p);
  bool onRButtonUp(platform::ui::POINT p);
  void onMouseMove(platform::ui::POINT p);
  bool onWheel(int delta);
  int hoverAt(platform::ui::POINT p) const;
  void paint(D3DWindowContext* ctx);
  void paintMonitor(D3DWindowContext* ctx, const platform::ui::RECT& r, int y);
  void paintHistory(D3DWindowContext* ctx, const platform::ui::RECT& r, int y);
  void repaint();
  PatternPaneSettings settings() const;

  std::vector<MiniChart> charts_;
  std::unique_ptr<PaneLayerSurface> surface_;
  bool leaveTracking_ = false;
};

// Registers pane type 66 and the releasers of its messages' payloads.
void registerPatternPaneType();

}  // namespace tillerbay
