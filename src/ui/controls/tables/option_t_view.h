#pragma once
// ZROptionTTableView: the option chain of one underlying and month drawn as a "T" inside the contract
// selection pane: call quotes on the left, strikes in the middle, put quotes on the right, one strike
// per row. A plain object: the pane fills the contract lists, calls measureColumns when its size or
// lists change, forwards mouse messages (pane client coordinates) and calls paint and the scroll-bar
// paints from its GDI paint, or `render` from its Direct2D paint. Quotes are the client proxy's latest
// ticks, else the pane's snapshot cache. Days left in the titles count whole hours in China time (UTC
// for exchange kind 7), whatever the machine's zone. UI thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/dc.h"
#include "platform/ui/types.h"
#include "ui/controls/tables/scaled_extent.h"
#include "ui/controls/tables/table_column.h"

struct QKTick;
namespace tillerbay {
class ZRContract;
class D3DWindowContext;
}  // namespace tillerbay

namespace ui::controls {

// The pane's cache of snapshot ticks by contract code.
class SnapshotTickCache {
 public:
  virtual ~SnapshotTickCache() = default;
  // False for a null cache or an empty code, else the cached tick copied into out.
  static bool find(const SnapshotTickCache* cache, const char* code, QKTick* out);

 protected:
  virtual bool lookup(const char* code, QKTick* out) const = 0;
};

class ZROptionTTableView;
class OptionTCanvas;
struct ScrollBarLook;

class IOptionTTableViewCallback {
 public:
  virtual ~IOptionTTableViewCallback() = default;
  // A press in the strike header; anchor = (cell left, cell bottom) in pane coordinates.
  virtual void onStrikeHeaderClick(ZROptionTTableView*, int32_t, int32_t, platform::ui::POINT* /*anchor*/) {}
  // A press while a row is under the mouse: row 0 the first band, else the strike row (1-based);
  // side 1 call rows, -1 put rows, 0 elsewhere.
  virtual void onQuoteCellClick(ZROptionTTableView*, int32_t /*row*/, int32_t /*side*/) {}
  // Kept for the pane's own use; the view never calls them.
  virtual void onReserved2(ZROptionTTableView*) {}
  virtual void onReserved3(ZROptionTTableView*) {}
};

class ZROptionTTableView {
 public:
  using RECT = platform::ui::RECT;
  using POINT = platform::ui::POINT;

  ZROptionTTableView();
  virtual ~ZROptionTTableView();
  ZROptionTTableView(const ZROptionTTableView&) = delete;
  ZROptionTTableView& operator=(const ZROptionTTableView&) = delete;

  void measureColumns();
  void paint(platform::gfx::DC* hdc);
  void paintHScrollBar(platform::gfx::DC* dc, int side);
  void paintVScrollBar(platform::gfx::DC* dc);
  // Quotes, headers and the three scroll bars inside the pane's Direct2D frame, the picture the GDI
  // paints give. Without a target or text format nothing is drawn and a pane host does not present
  // the frame.
  void render(tillerbay::D3DWindowContext* ctx);
  void handleMouseMove(POINT p);
  void handleLButtonDown(POINT p);
  void handleLButtonUp(POINT p);
  int32_t scrollBarHitTest(POINT p);

  // The title of a side: "认购期权  -  剩余%d天" (or "认沽…") with the days left of its first contract.
  std::string sideTitle(bool call) const;
  // Days left to an expiry (seconds since 1970) for an exchange kind, counted from the current hour.
  int32_t daysLeft(int64_t expiry, uint32_t exchangeKind) const;
  // The texts of a contract's seven columns and their colour, as painted.
  struct Quote {
    std::string text[7];
    platform::gfx::COLORREF colour = 0xFFFFFF;
  };
  Quote quoteOf(const tillerbay::ZRContract* contract) const;
  int32_t rowHeight() const { return computeScaledExtent(rowHeightSpec); }

  platform::ui::HWND host = nullptr;
  IOptionTTableViewCallback* callback = nullptr;
  const SnapshotTickCache* snapshotCache = nullptr;
  int32_t rowCount = 0;
  RECT margins{};  // kept clear of the pane's client area on each side (the pane's header and filter rows)
  std::vector<tillerbay::ZRContract*> monthContracts;  // owned
  std::vector<tillerbay::ZRContract*> callContracts, putContracts;
  int32_t selectedMonth = 0;
  int32_t measureFontSlot = 2;
  std::vector<TableColumn*> columns;  // owned; only the titles are used
  ScaledExtentSpec rowHeightSpec{7 /*RowHeight*/, 1, 0, 0, 4};
  int32_t visibleRows = 0;
  RECT callTitle{}, strikeHeader{}, putTitle{}, callHeads{}, strikeTitle{}, putHeads{}, callRows{}, strikeRows{},
      putRows{};
  int32_t columnCount = 7, columnWidth = 0;
  struct Side {
    RECT barRect{}, thumbRect{};
    int32_t position = -1, contentWidth = 0, visibleWidth = 0;
  };
  Side sides[2];  // 0 call, 1 put
  int32_t hoverSide = -1, pressedSide = -1;
  int32_t vPosition = 0;
  RECT vBarRect{}, vThumbRect{};
  int32_t hoverPart = 0, pressedPart = 0;
  POINT thumbPressPoint{0, 0};
  RECT dragThumbRect{}, pressThumbRect{};
  int32_t lastThumbPosition = 0;
  int32_t sideContentWidth = 0;
  POINT mousePoint{0, 0};
  int32_t hoverRow = -1, hoverRowSide = 0;
  int32_t pressedRow = -1;
  POINT pressPoint{0, 0};
  bool trackingMouse = false;
  bool pressedOnce = false;
  // Seconds since 1970 now; the wall clock unless a test sets it.
  std::function<int64_t()> clock;

 private:
  // The pane's client area less the margins: the view's own.
  RECT viewArea() const;
  RECT thumbOf(int bar) const;  // 0 call, 1 put, 2 vertical
  RECT barOf(int bar) const { return bar == 2 ? vBarRect : sides[bar].barRect; }
  void paintBar(platform::gfx::DC& dc, int bar);
  // Hover and press count for the bar they were taken on only.
  ScrollBarLook barLook(int bar) const;
  void draw(OptionTCanvas& canvas);
  void redrawNow();
};

}  // namespace ui::controls
