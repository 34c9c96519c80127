// The embedded table drawn inside a host's Direct2D frame: the picture the GDI path paints of the same
// table (outside the texts and scroll bars, pixel for pixel), its kept reference, the alternate rows
// it honours, and a frame the table cannot draw, which a pane host then does not present.

#include <cstdio>
#include <cstring>
#include <memory>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/render/d3d_window_context.h"
#include "d2d_frame.h"
#include "gfx_test_support.h"
#include "platform/gfx/image.h"
#include "platform/ui/paint.h"
#include "ui/controls/tables/table_view.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;
namespace gfx = platform::gfx;

constexpr int kFrameW = 400, kFrameH = 260;
constexpr RECT kPlace{30, 20, 350, 220};

// Draws each cell's row and column, through either path, at the same place.
struct CellHost : IZRTableScrollViewWndCallback {
  int visibleCalls = 0, doneCalls = 0;
  static int textOf(int32_t row, int32_t column, char* text) { return std::snprintf(text, 16, "%d-%d", row, column); }
  void drawCellGdi(HDC dc, ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell, int32_t) override {
    char text[16];
    const int n = textOf(row, column, text);
    dc->SetBkMode(gfx::TRANSPARENT);
    dc->SetTextColor(0xC0C0C0);
    dc->SetTextAlign(gfx::TA_LEFT);
    dc->TextOutA(cell.left + 4, cell.top + 4, text, n);
  }
  void drawCellD2D(tillerbay::D3DWindowContext* ctx, ZRTableScrollViewWnd*, int32_t row, int32_t column,
                   const RECT& cell, int32_t) override {
    char text[16];
    textOf(row, column, text);
    chart::engine::d2dDrawTextAt(ctx, text, gfx::PointF{cell.left + 4.0f, cell.top + 4.0f}, 0xC0C0C0,
                                 ctx->bodyFormat.get(), 1, 1, 0.0f);
  }
  void onVisibleRows(ZRTableScrollViewWnd*, int32_t, int32_t) override { ++visibleCalls; }
  void onPaintDone(ZRTableScrollViewWnd*) override { ++doneCalls; }
};

// Three columns (the first frozen, the second sorted down, the third right-aligned), 30 rows scrolled
// by a row and a half, the second row selected and a cell of the fourth hovered.
struct Table {
  CellHost cells;
  ZRTableScrollViewWnd view;
  Table() {
    view.embedded = true;
    view.rectInHost = kPlace;
    view.callback = &cells;
    TableColumn* sorted = makeTableColumn("\xBC\xDB\xB8\xF1", "b", 110);  // 价格 in GBK
    sorted->sortState = 1;
    TableColumn* right = makeTableColumn("Qty", "c", 150);
    right->align = -1;
    view.setColumnsWithLayout(ColumnLayoutBinding{"columns-v1", {}, {}}, {makeTableColumn("Code", "a", 90), sorted, right});
    view.frozenColumnCount = 1;
    view.setRowCount(30);
    view.recalcLayout();
    view.vScroll = view.rowHeight() * 3 / 2;
    view.selectedRow = 2;
    view.hitRow = 4;
    view.hitColumn = 1;
  }
};

class TableViewRenderTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    frame_.open(kFrameW, kFrameH);
  }
  const gfx::Image& frame(ZRTableScrollViewWnd& view) {
    return frame_.draw([&](tillerbay::D3DWindowContext* ctx) { view.render(ctx, view.rectInHost); });
  }
  D2DFrame frame_;
};

uint32_t rgb(const gfx::Image& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST_F(TableViewRenderTest, TableViewRenderDrawsTheGdiPictureAtItsPlace) {
  Table table;
  const int R = table.view.rowHeight();
  const int W = kPlace.right - kPlace.left, H = kPlace.bottom - kPlace.top;
  gfx::Image gdi(W, H, gfx::PixelFormat::Argb32Premultiplied);
  auto dc = gfx::DC::ForImage(gdi);
  table.view.paintGdi(dc.get(), RECT{0, 0, W, H});
  const gfx::Image& d2d = frame(table.view);
  EXPECT_EQ(table.cells.visibleCalls, 2);
  EXPECT_EQ(table.cells.doneCalls, 2);

  // Row 2 shows its lower half under the header; row 3 is odd counted from it; row 4 is hovered.
  const int partial = R / 2;
  const auto rowTop = [&](int row) { return R + 1 - partial + (row - 2) * R; };
  const struct {
    int x, y;
    uint32_t colour;
    const char* what;
  } places[] = {
      {60, R + 3, 0x222850, "selected row"},
      {300, rowTop(3) + 2, 0x1D2029, "odd row"},
      {150, rowTop(4) + 2, 0x465082, "hovered cell"},
      {60, rowTop(4) + 2, 0x222850, "hovered row"},
      {90, R / 2, 0x808080, "frozen column's separator"},
      {5, R, 0x808080, "header line"},
  };
  for (const auto& p : places) {
    EXPECT_EQ(rgb(gdi, p.x, p.y), p.colour) << "GDI: " << p.what;
    EXPECT_EQ(rgb(d2d, kPlace.left + p.x, kPlace.top + p.y), p.colour) << "Direct2D: " << p.what;
  }
  EXPECT_EQ(rgb(d2d, kPlace.left - 1, kPlace.top + R + 3), 0u) << "nothing outside the table";

  // Beside the texts (the right part of each cell) and above the scroll bar both paths give the same
  // pixels, row by row.
  int differing = 0;
  const int spans[3][2] = {{45, 88}, {135, 198}, {245, table.view.vBarRect.left}};
  for (int y = R + 1; y < table.view.hBarRect.top; ++y)
    for (const auto& span : spans)
      for (int x = span[0]; x < span[1]; ++x) differing += rgb(gdi, x, y) != rgb(d2d, kPlace.left + x, kPlace.top + y);
  EXPECT_EQ(differing, 0);
  expectMatchesReference(d2d, "table_view_render", 24, 60);
}

TEST_F(TableViewRenderTest, TableViewRenderHonoursAlternateRowsAndFollowsItsPlace) {
  Table table;
  table.view.alternateRows = false;
  const int R = table.view.rowHeight();
  const RECT moved{10, 40, 330, 240};
  table.view.render(nullptr, moved);  // no context: nothing happens
  EXPECT_EQ(table.view.rectInHost.left, kPlace.left);
  table.view.rectInHost = moved;
  const gfx::Image& image = frame(table.view);
  const int row3 = R + 1 - R / 2 + R;
  EXPECT_EQ(rgb(image, moved.left + 300, moved.top + row3 + 2), 0u) << "no alternate colour when switched off";
  EXPECT_EQ(rgb(image, moved.left + 60, moved.top + R + 3), 0x222850u) << "the selected row at the new place";
  EXPECT_NE(table.view.lastRenderTick, 0u);
}

// A chart pane's test stand-in: nothing of its own is drawn.
class HostPane : public ui::docking::CDockingWndZRBase {
 public:
  const char* className() const override { return "TableRenderHostPane"; }
};

// The pane type of the stand-in, registered once.
int hostPaneType() {
  constexpr int kType = 9161;
  static const bool registered = [] {
    ui::docking::registerPaneType(kType, [] { return new HostPane; }, true, false);
    return true;
  }();
  (void)registered;
  return kType;
}

TEST_F(TableViewRenderTest, TableViewRenderWithoutColumnsKeepsThePaneFromPresenting) {
  const int kType = hostPaneType();
  auto& main = top(RECT{0, 0, 500, 400});
  ui::docking::QKWorkspace* ws =
      ui::docking::QKWorkspaceList::instance().createWorkspace("table_render", u"T", main.hwnd(), 31251);
  ASSERT_NE(ws, nullptr);
  auto* pane = static_cast<HostPane*>(ui::docking::createPaneByType(kType, u"host", 3101, ws->manager.hwnd()));
  ASSERT_NE(pane, nullptr);
  ZRTableScrollViewWnd view;
  view.embedded = true;
  view.host = pane->hwnd();
  view.rectInHost = kPlace;
  frame(view);
  EXPECT_TRUE(pane->presentSuppressed);
  EXPECT_EQ(view.lastRenderTick, 0u) << "nothing was drawn";
  pane->presentSuppressed = false;
  Table table;
  table.view.host = pane->hwnd();
  frame(table.view);
  EXPECT_FALSE(pane->presentSuppressed) << "a table it can draw lets the frame be shown";
  ui::docking::QKWorkspaceList::instance().removeWorkspace(ws);
}

TEST_F(TableViewRenderTest, TableViewRenderRequestsSoonAfterARenderWaitForThePanesFrame) {
  auto& main = top(RECT{0, 0, 500, 400});
  ui::docking::QKWorkspace* ws =
      ui::docking::QKWorkspaceList::instance().createWorkspace("table_soon", u"T", main.hwnd(), 31252);
  ASSERT_NE(ws, nullptr);
  auto* pane = static_cast<HostPane*>(ui::docking::createPaneByType(hostPaneType(), u"host", 3102, ws->manager.hwnd()));
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return !pane->dirty(); })) << "the pane's frame takes its first dirty flag";
  Table table;
  table.view.host = pane->hwnd();
  frame(table.view);
  ValidateRect(pane->hwnd(), nullptr);
  // The hover moving to another row right after the render: the pane is marked, nothing drawn now.
  const int R = table.view.rowHeight();
  table.view.handleMouseMove(POINT{60, R + R / 2});
  table.view.handleMouseMove(POINT{60, 3 * R + R / 2});
  EXPECT_TRUE(pane->dirty());
  RECT pending{};
  EXPECT_FALSE(GetUpdateRect(pane->hwnd(), &pending, false));
  ui::docking::QKWorkspaceList::instance().removeWorkspace(ws);
}

}  // namespace
