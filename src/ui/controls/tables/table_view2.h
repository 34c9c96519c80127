#pragma once
// CTableScrollView2: the lighter self-drawn table of the contract selection pane. It has no window:
// the host forwards paint and mouse messages (points in the host's client coordinates), owns the rows
// and draws every cell through ITableScrollViewCallback2. The view is the host's client rectangle
// shrunk by `insets`; it draws the header with sort arrows, the rows, its scroll bars and a resize
// guide into a back buffer (or, from `render`, straight into the host's Direct2D frame), fits narrow columns to the view without changing the widths it saves, and
// keeps the widths through the pane's ColumnLayoutBinding. Its header menu posts WM_COMMAND 3126
// ("自动调整列宽") to the host. UI thread.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/dc.h"
#include "platform/ui/types.h"
#include "ui/controls/tables/scaled_extent.h"
#include "ui/controls/tables/self_scroll_bar.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/docking_pane_base.h"

namespace tillerbay {
class D3DWindowContext;
}

namespace ui::controls {

class CTableScrollView2;

inline constexpr platform::ui::UINT kFitColumnsCommand = 3126;

class ITableScrollViewCallback2 {
 public:
  virtual ~ITableScrollViewCallback2() = default;
  virtual void drawCellGdi(platform::gfx::DC*, CTableScrollView2*, int32_t /*row*/, int32_t /*column*/,
                           const platform::gfx::RECT& /*cell*/, int32_t /*align*/) {}
  virtual void onCellClick(CTableScrollView2*, int32_t /*row*/, int32_t /*column*/) {}
  virtual void onCellRightClick(CTableScrollView2*, int32_t /*row*/, int32_t /*column*/) {}
  virtual void onCellDoubleClick(CTableScrollView2*, int32_t /*row*/, int32_t /*column*/) {}
  virtual void onSortChanged(CTableScrollView2*, int32_t /*column*/, int32_t /*newState*/) {}
  virtual int32_t preferredColumnWidth(CTableScrollView2*, int32_t /*column*/) { return 120; }
  // The Direct2D path's cells, in host coordinates.
  virtual void drawCellD2D(tillerbay::D3DWindowContext*, CTableScrollView2*, int32_t /*row*/, int32_t /*column*/,
                           const platform::gfx::RECT& /*cell*/, int32_t /*align*/) {}
};

// Parts of a bar: 1 first arrow, 2 second arrow, 3 thumb, 4 track without thumb, 5 before the thumb, 6 after.
enum ScrollBarPart : int32_t { kBarNone = 0, kBarFirst = 1, kBarSecond = 2, kBarThumb = 3, kBarTrack = 4,
                               kBarBefore = 5, kBarAfter = 6 };

class CTableScrollView2 {
 public:
  using RECT = platform::ui::RECT;
  using POINT = platform::ui::POINT;

  CTableScrollView2();
  ~CTableScrollView2();
  CTableScrollView2(const CTableScrollView2&) = delete;
  CTableScrollView2& operator=(const CTableScrollView2&) = delete;

  void initColumns(ui::docking::ColumnLayoutBinding b, std::vector<TableColumn*> newColumns);
  void recalcLayout();
  void paint(platform::gfx::DC* target);
  // The same picture inside the host's Direct2D frame, at the view's place in the host. Without a
  // target, text format or columns nothing is drawn and a pane host does not present the frame.
  void render(tillerbay::D3DWindowContext* ctx);
  void onMouseMove(POINT point);
  void onLButtonDown(POINT point);
  void onLButtonUp(POINT point);
  void onRButtonUp();
  void saveColumnLayout();
  int32_t scrollBarHitTest(POINT point);
  int32_t rowHeight() const;  // at the host's scale, whoever asks
  RECT viewRect() const;
  // The thumbs as painting computes them, in view coordinates (empty: none).
  RECT horizontalThumb() const;
  RECT verticalThumb() const;
  int backBufferCreations() const { return backBufferCreations_; }

  platform::ui::HWND host = nullptr;
  ITableScrollViewCallback2* callback = nullptr;
  int32_t rowCount = 0;
  RECT insets{};
  bool autoFitColumns = true;
  bool autoFitDone = false;
  int32_t cellPadding = 10;
  float storedScale = 1.0f;
  ui::docking::ColumnLayoutBinding binding{"columns-v1", {}, {}};
  std::vector<TableColumn*> columns;
  ScaledExtentSpec rowHeightSpec{7 /*RowHeight*/, 1, 2, 2, 0};
  int32_t visibleRows = 0;
  int32_t hScroll = 0;
  int32_t visibleScrollWidth = 0;
  RECT hBarRect{}, hThumbRect{};
  int32_t firstRow = 0;
  RECT vBarRect{}, vThumbRect{};
  int32_t activeScrollBar = 0;
  int32_t hoverPart = 0, pressedPart = 0;
  POINT thumbPressPoint{0, 0};
  RECT dragThumbRect{}, pressThumbRect{};
  int32_t lastThumbPosition = 0;
  int32_t totalWidth = 0;
  int32_t contentWidth = 0;
  POINT mousePoint{0, 0};
  int32_t hitRow = -1, hitColumn = -1;
  int32_t selectedRow = -1;
  POINT pressPoint{0, 0};
  bool trackingMouse = false;
  bool pressed = false;
  int32_t resizeBoundary = -1;

 private:
  void layoutColumns(bool fitted);
  void applyScaleChange();
  void paintBar(platform::gfx::DC& dc, bool horizontal);
  // Hover and press count for the active bar only.
  ScrollBarLook barLook(bool horizontal) const;
  int32_t maxFirstRow() const { return std::max(rowCount - visibleRows, 0); }
  void invalidateHost();
  void redrawHost();

  std::unique_ptr<platform::gfx::DC> bufferDc_;
  platform::gfx::HGDIOBJ bufferBitmap_{};
  RECT bufferRect_{};
  int backBufferCreations_ = 0;
};

}  // namespace ui::controls
