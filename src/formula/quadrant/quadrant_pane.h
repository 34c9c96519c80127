#pragma once
// CDockingRRGWnd: the quadrant pane (pane type 72). It shows the favourite futures' strength and
// momentum as trails in four quadrants, recomputed on a front-end job at most every 60 seconds, and
// can be pinned to a past day by dragging its handle onto a bar of an open chart pane; the pin is kept
// in the pane's state ("rrg": {"anchorX": ...}). It draws through the chart engine on a pane surface
// of its own, presented by the pane base's Direct2D paint. UI thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formula/quadrant/quadrant_paint.h"
#include "formula/quadrant/rotation_points.h"
#include "ui/docking/docking_pane_base.h"

namespace tillerbay {

class PaneLayerSurface;

inline constexpr int kRrgPaneType = 72;
inline constexpr std::uintptr_t kRrgRefreshTimer = 1;

class CDockingRRGWnd : public ui::docking::CDockingWndZRBase {
 public:
  CDockingRRGWnd();
  ~CDockingRRGWnd() override;

  const char* className() const override { return "CDockingRRGWnd"; }
  bool paintsWithDirect2D() override { return true; }
  bool usesPersistentLayer() override { return false; }
  void paintDirect2D(ui::docking::D2DHwndSurface& surface, const platform::ui::RECT& client, bool d3dPass) override;
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // The refresh rule of the one-second timer: starts the job when it is due.
  void refreshIfDue();

  // What the pane shows and keeps (tests read them).
  const std::vector<RrgItem>& items() const { return items_; }
  const std::string& message() const { return message_; }
  bool computing() const { return computing_; }
  std::int32_t anchor() const { return anchor_; }
  bool dragging() const { return dragging_; }
  // What the flag says after a press that dropped it on no chart (UTF-8; empty otherwise).
  const std::string& flagHint() const { return flagHint_; }
  platform::ui::HWND dragTarget() const { return dragTarget_; }
  int hovered() const { return hovered_; }
  const RrgPainted& painted() const { return painted_; }

 private:
  platform::ui::LRESULT onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void onResult(RrgResult* result);
  bool onLButtonDown(platform::ui::POINT p);
  void onMouseMove(platform::ui::POINT p);
  void onLButtonUp(platform::ui::POINT p);
  void endDrag();
  void repaint();

  std::vector<RrgItem> items_;
  std::string message_;
  std::string flagHint_;
  bool computing_ = false;
  std::int64_t lastStartMs_ = 0;
  std::int32_t anchor_ = 0;
  bool dragging_ = false;
  platform::ui::HWND dragTarget_ = nullptr;
  int hovered_ = -1;
  RrgPainted painted_;
  std::unique_ptr<PaneLayerSurface> surface_;
};

// Registers pane type 72 (floatable, brought back by saved layouts).
void registerRrgPaneType();

}  // namespace tillerbay
