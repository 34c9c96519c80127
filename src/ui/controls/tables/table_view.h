#pragma once
// ZRTableScrollViewWnd: the self-drawn table of the list panes. A header row and equally high data rows,
// leading frozen columns, a stretching column, scroll bars of its own, column resizing, sorting, row
// dragging, the wheel, an in-place editor and a header menu that fits or resets the widths. It holds no
// data: the host draws every cell and is told of every action through IZRTableScrollViewWndCallback.
// Widths are kept in the pane's state through a ColumnLayoutBinding ({"version":1,"schema":...}).
//
// Window mode: a child window painting through GDI with a back buffer. Embedded mode: the host keeps
// the table as a member, sets `embedded`, `host` and `rectInHost` and forwards mouse operations in
// table coordinates (origin at the top-left of `rectInHost`); repaint requests go to the host.
// Coordinates below are table coordinates. Rows count from 1 (0 is the header, -1 none). UI thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/dc.h"
#include "platform/ui/window.h"
#include "ui/controls/tables/inplace_edit.h"
#include "ui/controls/tables/scaled_extent.h"
#include "ui/controls/tables/table_column.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/docking/docking_pane_base.h"

namespace ui::controls {

using ColumnLayoutBinding = ui::docking::ColumnLayoutBinding;

// Scroll-bar parts: horizontal 1 left arrow, 2 right arrow, 3 thumb, 4 track without thumb, 5 left of the
// thumb, 6 right of it; vertical 7 up, 8 down, 9 thumb, 10 above the thumb (or the whole track), 11 below.
enum ScrollPart : int32_t {
  kPartNone = 0,
  kPartLeft = 1,
  kPartRight = 2,
  kPartHThumb = 3,
  kPartHTrack = 4,
  kPartHPageLeft = 5,
  kPartHPageRight = 6,
  kPartUp = 7,
  kPartDown = 8,
  kPartVThumb = 9,
  kPartPageUp = 10,
  kPartPageDown = 11,
};

inline constexpr int32_t kHeaderMenuFit = 1;
inline constexpr int32_t kHeaderMenuDefaults = 2;

class ZRTableScrollViewWnd : public platform::ui::Window, public InplaceEditHost {
 public:
  using RECT = platform::ui::RECT;
  using POINT = platform::ui::POINT;

  ZRTableScrollViewWnd();
  ~ZRTableScrollViewWnd() override;

  // Window mode: registers the class once and creates the visible child (its editor with it).
  bool createChild(platform::ui::HWND parent, const RECT& r, platform::ui::UINT id = 0);
  // Embedded mode: the host creates the editor with itself as parent, from its own creation.
  bool createEmbeddedEditor(platform::ui::HWND hostWindow);

  void setColumns(ColumnLayoutBinding binding, std::vector<TableColumn*> newColumns);
  void setColumnsWithLayout(ColumnLayoutBinding binding, std::vector<TableColumn*> newColumns);
  void setRowCount(int32_t n);
  void recalcLayout();
  void refresh();
  int32_t measureText(const char* text) const;
  // Widens a column (from 0) so that a text of the width fits between its paddings; true when it grew.
  bool widenColumnFor(int32_t column, int32_t textWidth);
  // Makes a column's default width hold a text of the width between its paddings and, while the widths
  // are not the user's (saved or set), its width too; true when the width grew.
  bool holdTextByDefault(int32_t column, int32_t textWidth);
  RECT cellRect(int32_t row, int32_t column) const;
  int32_t rowHeight() const;

  struct Hit {
    int32_t row = -1;
    int32_t column = -1;
  };
  Hit hitTest(POINT p) const;
  int32_t resizeBoundaryAt(int32_t x) const;
  int32_t dropPosition(POINT p) const;
  int32_t scrollBarHitTest(POINT p) const;
  RECT horizontalThumb() const;
  RECT verticalThumb() const;

  void handleMouseMove(POINT p);
  void handleLButtonDown(POINT p);
  void handleLButtonUp(POINT p);
  void handleLButtonDblClk();
  void handleRButtonUp();
  void handleMouseLeave();
  bool wheelCell(int16_t delta);
  void onHeaderMenuCommand(int32_t id);

  void endEdit(bool commit) override;
  void saveColumnWidths();

  // The editor's host: this table's window, font slot and callback.
  platform::ui::HWND editHostWindow() const override { return hwnd(); }
  int32_t editHostFontSlot() const override { return editorFontSlot; }
  bool validateEditText(int32_t row, int32_t column, const char* text) override {
    return callback == nullptr || callback->validateCellEdit(this, row, column, text);
  }
  void commitEditText(int32_t row, int32_t column, const char* text) override {
    if (callback != nullptr) callback->commitCellEdit(this, row, column, text);
  }
  // Applies a UI-scale change since the widths were taken; true when one happened.
  bool applyScaleChange();

  // GDI paint of the content into `hdc` at the content origin.
  void paintGdi(platform::gfx::DC* hdc, const RECT& client);
  // Direct2D paint inside the host's frame, at `placeInHost` (stored as `rectInHost`, re-laid out when
  // it moved). Without a target, a text format or columns nothing is drawn and a pane host does not
  // present the frame.
  void render(tillerbay::D3DWindowContext* ctx, const RECT& placeInHost);
  // How many GDI objects the back buffer made so far (a bitmap and a DC per size change).
  int backBufferCreations() const { return backBufferCreations_; }

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // --- state (hosts set the settings directly) ---
  IZRTableScrollViewWndCallback* callback = nullptr;
  int32_t rowCount = 0;
  int32_t appliedRowCount = -1;
  int32_t headerFontSlot = 2;
  int32_t editorFontSlot = 2;
  bool alternateRows = true;
  bool rowDragEnabled = false;
  int32_t dragRow = -1;
  bool dragStarted = false;
  int32_t dropPositionNow = -1;
  int32_t cellPadding = 10;
  float storedScale = 1.0f;
  bool widthsCustomised = false;
  ColumnLayoutBinding binding{"columns-v1", {}, {}};
  std::vector<TableColumn*> columns;
  int32_t frozenColumnCount = 0;
  int32_t frozenWidth = 0;
  ScaledExtentSpec rowHeightSpec{2 /*TextHeight*/, 1, 8, 1, 0};
  int32_t hScroll = 0;
  int32_t visibleScrollWidth = 0;
  int32_t vScroll = 0;
  int32_t rowsAreaHeight = 0;
  RECT hBarRect{}, vBarRect{};
  RECT hThumbRect{}, vThumbRect{};
  int32_t hoverPart = 0, pressedPart = 0;
  POINT thumbPressPoint{0, 0};
  RECT dragThumbRect{}, pressThumbRect{};
  int32_t lastThumbPosition = 0;
  int32_t totalWidth = 0;
  int32_t contentHeight = 0;
  POINT mousePoint{0, 0};
  int32_t hitRow = -1, hitColumn = -1;
  int32_t selectedRow = -1;
  POINT pressPoint{0, 0};
  bool trackingMouse = false;
  bool buttonDown = false;
  int32_t resizeBoundary = -1;
  CZRInplaceEdit editor;
  bool editing = false;
  int32_t editRow = -1, editColumn = -1;
  bool embedded = false;
  platform::ui::HWND host = nullptr;
  RECT rectInHost{};
  uint64_t lastRenderTick = 0;  // steady milliseconds of the last render

 private:
  platform::ui::HWND ownerWindow() const;
  RECT contentRect() const;
  int32_t padding() const;
  int32_t titleFloor(const TableColumn* c) const;
  // The width a column of width 0 fits to: its title with the blanks counted as digits.
  int32_t fitTitleWidth(const TableColumn* c) const;
  void clampScroll();
  void requestRedraw();
  void redrawNow();
  void invalidate(bool erase);
  void ensureBackBuffer(int width, int height);
  void releaseBackBuffer();
  void paintHeader(platform::gfx::DC& dc);
  void paintRows(platform::gfx::DC& dc, int bufferWidth);
  void paintScrollBar(platform::gfx::DC& dc, bool horizontal);

  std::unique_ptr<platform::gfx::DC> bufferDc_;
  platform::gfx::HGDIOBJ bufferBitmap_{};
  RECT bufferRect_{};
  int backBufferCreations_ = 0;
};

}  // namespace ui::controls
