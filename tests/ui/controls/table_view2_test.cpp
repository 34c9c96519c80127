// The second table view in a test pane holding its three lists: columns stretched to the view while
// the saved widths stay unstretched, the boundary drag, the header menu's refit through command 3126,
// a scale change applied before the next paint, and the view as drawn.

#include <map>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/render/d3d_window_context.h"
#include "core/code_page.h"
#include "d2d_frame.h"
#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "scale_at_dpi.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/tables/table_view2.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// The pane: three views, the one shown gets the paint and the mouse; 3126 refits it.
struct TestPane : ITableScrollViewCallback2 {
  Recorder* window = nullptr;
  // Owns the views by name; shown only points at one of them.
  std::map<std::string, std::unique_ptr<CTableScrollView2>> views;
  // The saved layout document of each view. A name that was never stored yields a null document,
  // which stands for no saved widths.
  std::map<std::string, Json::Value> stored;
  std::map<std::string, int> saves;
  CTableScrollView2* shown = nullptr;
  std::vector<std::pair<int, int>> clicks;

  // Both drawing callbacks write "row.column" at the same offset, 4 right and 2 down, so the GDI
  // and the Direct2D picture have their texts in the same places.
  void drawCellGdi(platform::gfx::DC* dc, CTableScrollView2*, int32_t row, int32_t column, const RECT& cell,
                   int32_t) override {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d", row, column);
    dc->SetTextAlign(platform::gfx::TA_LEFT);
    dc->TextOutA(cell.left + 4, cell.top + 2, text, static_cast<int>(std::strlen(text)));
  }
  void drawCellD2D(tillerbay::D3DWindowContext* ctx, CTableScrollView2*, int32_t row, int32_t column, const RECT& cell,
                   int32_t) override {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d", row, column);
    chart::engine::d2dDrawTextAt(ctx, text, platform::gfx::PointF{cell.left + 4.0f, cell.top + 2.0f}, 0xFFFFFF,
                                 ctx->bodyFormat.get(), 1, 1, 0.0f);
  }
  void onCellClick(CTableScrollView2*, int32_t row, int32_t column) override { clicks.emplace_back(row, column); }
  // The fit adds 14 to this: 120 gives 134 and 1 gives 15. While views are still being added, the
  // lookup puts an empty entry under "arbitrage"; no view equals it, so the answer is 120 even for
  // the arbitrage view until add has stored it in the map.
  int32_t preferredColumnWidth(CTableScrollView2* view, int32_t) override {
    return view == views["arbitrage"].get() ? 1 : 120;
  }
  // The name is captured by value because the binding is kept beyond this call. The counter tells
  // a test whether a view saved at all, even if the document would look the same.
  ui::docking::ColumnLayoutBinding bindingFor(const std::string& name) {
    return {"columns-v1", [this, name] { return stored[name]; }, [this, name](const Json::Value& v) {
              stored[name] = v;
              ++saves[name];
            }};
  }
  void add(const std::string& name, const char* firstTitle, const char* firstKey, int topRows) {
    auto view = std::make_unique<CTableScrollView2>();
    view->host = window->hwnd();
    // The inset is in pixels of the scale in force now, so the scale has to be set before a view
    // is added.
    const int R = chart::engine::getUIScaleFontSet()->metrics[chart::engine::RowHeight];
    view->insets = RECT{0, topRows * R, 0, 0};
    // Set before the layout, which asks the callback for preferred widths when no widths are
    // saved.
    view->callback = this;
    view->initColumns(bindingFor(name), {makeTableColumn(utf8ToAcpString(firstTitle).c_str(), firstKey, 60),
                                         makeTableColumn(utf8ToAcpString("最新价").c_str(), "last", 60, -1)});
    view->rowCount = 12;
    view->recalcLayout();
    views[name] = std::move(view);
  }
  // Returns false for messages the pane leaves alone, among them everything that arrives before a
  // view is shown and commands other than the refit.
  bool handle(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
    if (shown == nullptr) return false;
    const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    switch (m) {
      case WM_PAINT: {
        PaintScope scope(window->hwnd());
        shown->paint(&scope.dc());
        break;
      }
      case WM_MOUSEMOVE: shown->onMouseMove(p); break;
      case WM_LBUTTONDOWN: shown->onLButtonDown(p); break;
      case WM_LBUTTONUP: shown->onLButtonUp(p); break;
      case WM_RBUTTONUP: shown->onRButtonUp(); break;
      case WM_COMMAND:
        if (w != kFitColumnsCommand) return false;
        // autoFitDone is true after an earlier fit, so it is cleared to ask for a new one. The
        // layout runs between switching the fit on and off, and the save comes last so that the
        // document gets the fitted widths.
        shown->autoFitColumns = true;
        shown->autoFitDone = false;
        shown->recalcLayout();
        shown->autoFitColumns = false;
        shown->saveColumnLayout();
        InvalidateRect(window->hwnd(), nullptr, false);
        break;
      default: return false;
    }
    r = 0;
    return true;
  }
};

class TableView2Test : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Comes before any view is added, since add takes its row height from the scale's fonts.
    scaleAtDpi(96);
  }
  void TearDown() override {
    // The views keep the pane's window as their host, so they go before the base class tears down.
    // The scale is shared by the whole process and has to be put back for other tests.
    pane_.views.clear();
    resetScale();
    UiTest::TearDown();
  }
  // savedWidths is one number as text, used for every column: "60" stores 60.0 under all four
  // keys. The three views get the same document, and each finds its own keys in it. With null
  // nothing is stored, and the views fit their columns at once.
  void open(const char* savedWidths) {
    Recorder& w = top(RECT{100, 100, 500, 400});
    pane_.window = &w;
    w.handler = [this](UINT m, WPARAM wp, LPARAM lp, LRESULT& r) { return pane_.handle(m, wp, lp, r); };
    if (savedWidths != nullptr) {
      Json::Value doc(Json::objectValue);
      doc["version"] = 1;
      doc["schema"] = "columns-v1";
      doc["widths"] = Json::Value(Json::objectValue);
      for (const char* key : {"account", "code", "contract", "last"}) doc["widths"][key] = std::atof(savedWidths);
      for (const char* name : {"favorites", "futures", "arbitrage"}) pane_.stored[name] = doc;
    }
    pane_.add("favorites", "账户", "account", 1);
    pane_.add("futures", "合约", "code", 2);
    pane_.add("arbitrage", "合约", "contract", 2);
  }
  // The first update works off any paint still pending; then the whole client area is invalidated
  // and painted before the call returns. The name must be one that was added: another would put an
  // empty entry in the map and leave the pane without a view.
  void show(const char* name) {
    pane_.shown = pane_.views[name].get();
    UpdateWindow(pane_.window->hwnd());
    InvalidateRect(pane_.window->hwnd(), nullptr, false);
    UpdateWindow(pane_.window->hwnd());
  }
  // The mouse helpers take screen points, while the views count in client coordinates.
  POINT screen(POINT p) {
    ClientToScreen(pane_.window->hwnd(), &p);
    return p;
  }
  TestPane pane_;
};

TEST_F(TableView2Test, TableViewSecondStretchesColumnsAndSavesTheirOwnWidths) {
  open("60");
  show("futures");
  CTableScrollView2& v = *pane_.views["futures"];
  EXPECT_FALSE(v.autoFitColumns) << "saved widths were applied";
  // Two columns of 60 are narrower than the view, so they are stretched until they fill it
  // exactly. width keeps the 60 and layoutWidth holds the stretched value.
  EXPECT_EQ(v.contentWidth, v.visibleScrollWidth);
  EXPECT_FLOAT_EQ(v.columns[0]->layoutWidth + v.columns[1]->layoutWidth, static_cast<float>(v.visibleScrollWidth));
  EXPECT_GT(v.columns[0]->layoutWidth, 60);
  v.saveColumnLayout();
  EXPECT_DOUBLE_EQ(pane_.stored["futures"]["widths"]["code"].asDouble(), 60.0) << "the unstretched width is saved";

  // Drag the boundary between the columns 30 pixels right: the first column's own width grows by 30.
  const int boundary = static_cast<int>(v.columns[1]->x);
  const int y = v.insets.top + v.rowHeight() / 2;
  // The press lands 3 pixels beside the boundary and the release 33, so the drag is 30. It is
  // added to the column's own 60, not to its stretched width, which gives 90.
  uit::MouseMove(screen(POINT{boundary + 3, y}));
  uit::MouseDown(1, screen(POINT{boundary + 3, y}));
  uit::MouseMove(screen(POINT{boundary + 33, y}));
  uit::MouseUp(1, screen(POINT{boundary + 33, y}));
  uit::PumpFor(1);
  EXPECT_FLOAT_EQ(v.columns[0]->width, 90);
  // Nothing here calls saveColumnLayout after the drag; the view has stored the new width by
  // itself.
  EXPECT_DOUBLE_EQ(pane_.stored["futures"]["widths"]["code"].asDouble(), 90.0);
  // Far to the left the drag stops at the scale (no minimum width given).
  uit::MouseMove(screen(POINT{static_cast<int>(v.columns[1]->x) + 2, y}));
  // The position is read again because the first drag moved the boundary.
  uit::MouseDown(1, screen(POINT{static_cast<int>(v.columns[1]->x) + 2, y}));
  uit::MouseMove(screen(POINT{5, y}));
  uit::MouseUp(1, screen(POINT{5, y}));
  uit::PumpFor(1);
  EXPECT_FLOAT_EQ(v.columns[0]->width, 1);
}

TEST_F(TableView2Test, TableViewSecondRefitsThroughItsHeaderMenu) {
  open(nullptr);
  CTableScrollView2& futures = *pane_.views["futures"];
  EXPECT_TRUE(futures.autoFitDone) << "no saved widths: fitted at once";
  EXPECT_FLOAT_EQ(futures.columns[0]->width, 134);
  int x = 20;
  for (const char* name : {"futures", "arbitrage"}) {
    show(name);
    x += 7;  // a move the view hears of
    CTableScrollView2& v = *pane_.views[name];
    // A width that no fit would give, with the fit switched off so that the layout keeps it. Only
    // the refit from the menu can then bring the stored 134 or 15.
    v.columns[0]->width = 50;
    v.autoFitColumns = false;
    v.recalcLayout();
    const POINT header{x, v.insets.top + v.rowHeight() / 2};
    uit::MouseMove(screen(header));
    uit::MouseDown(2, screen(header));
    uit::MouseUp(2, screen(header));
    uit::PumpFor(1);
    ASSERT_NE(CPopupMenuWnd::currentMenu, nullptr) << name;
    CPopupMenuWnd* menu = CPopupMenuWnd::currentMenu;
    // The command is given to the menu directly rather than by a click on its item; it still has
    // to travel from the menu to the pane's WM_COMMAND, which is why the save is waited for.
    menu->onCommand(static_cast<int>(kFitColumnsCommand), nullptr);
    DestroyWindow(menu->hwnd());
    uit::PumpUntil([&] { return pane_.saves[name] > 0; });
    const double fitted = std::string(name) == "arbitrage" ? 15.0 : 134.0;
    EXPECT_DOUBLE_EQ(pane_.stored[name]["widths"][std::string(name) == "arbitrage" ? "contract" : "code"].asDouble(),
                     fitted)
        << name << ": preferred width + 14";
  }
  // Only the view shown is refitted and saved; this one was never shown.
  EXPECT_EQ(pane_.saves["favorites"], 0);
}

TEST_F(TableView2Test, TableViewSecondAppliesAScaleChangeBeforePainting) {
  open("60");
  show("favorites");
  CTableScrollView2& v = *pane_.views["favorites"];
  // No one tells the view about the new scale. It has to notice by itself in the paint that show
  // forces.
  scaleAtDpi(144);
  show("favorites");
  EXPECT_FLOAT_EQ(v.storedScale, 1.5f);
  // 60 * 1.5 = 90 pixels. The document keeps widths at scale 1.0, so the save below divides again
  // and stores 60, and a layout saved on one screen fits another.
  EXPECT_FLOAT_EQ(v.columns[0]->width, 90);
  v.saveColumnLayout();
  EXPECT_DOUBLE_EQ(pane_.stored["favorites"]["widths"]["account"].asDouble(), 60.0);
  scaleAtDpi(96);
  show("favorites");
  EXPECT_FLOAT_EQ(v.columns[0]->width, 60);
}

TEST_F(TableView2Test, TableViewSecondMatchesItsReferencePicture) {
  open("60");
  CTableScrollView2& v = *pane_.views["futures"];
  // The sort state and the selection are set before show, so that the paint it forces already
  // contains them.
  v.columns[1]->sortable = 1;
  v.columns[1]->sortState = -1;
  v.selectedRow = 2;
  show("futures");
  uit::PumpFor(1);
  const std::string path = uit::OutputPath("table_view2_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{100, 100, 500, 400}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  const int R = v.rowHeight();
  // Below the inset come the header of R, a gap of 6 and the first row of R; 3 pixels further lies
  // the second row drawn. selectedRow = 2 means that row, so the selection counts from 1. The mask
  // drops the alpha.
  EXPECT_EQ(shot->pixel(200, v.insets.top + R + 6 + R + 3) & 0xFFFFFF, 0x222850u) << "selected row 2";
  EXPECT_NE(v.vBarRect.right, 0) << "twelve rows need the vertical bar";
  expectMatchesReference(*shot, "table_view2", 24, 40);
}

}  // namespace

namespace {

TEST_F(TableView2Test, TableViewSecondPagesDownToTheLastFullPage) {
  open("60");
  show("arbitrage");
  CTableScrollView2& v = *pane_.views["arbitrage"];
  v.rowCount = 10;
  // Room for five rows under the header and the inset.
  RECT c;
  GetClientRect(pane_.window->hwnd(), &c);
  const int R = v.rowHeight();
  // The bottom inset takes up what is left over, so that the view is six row heights tall: the
  // header and five rows.
  v.insets.bottom = (c.bottom - c.top) - v.insets.top - 6 * R;
  v.recalcLayout();
  ASSERT_EQ(v.visibleRows, 5);
  ASSERT_NE(v.vBarRect.right, 0);
  show("arbitrage");
  const RECT bar = v.vBarRect;
  // The bar's rectangle is relative to the view, so the insets are added to get client
  // coordinates.
  const POINT belowThumb{(bar.left + bar.right) / 2 + v.insets.left, v.insets.top + bar.bottom - 20};
  // firstRow counts from 0. With ten rows and five visible the last full page starts at 10 - 5 =
  // 5: the first click goes there from 0, and the second must stay there instead of running past
  // the end.
  for (int expected : {5, 5}) {
    uit::MouseMove(screen(POINT{belowThumb.x, belowThumb.y - expected % 2}));
    uit::MouseDown(1, screen(belowThumb));
    uit::MouseUp(1, screen(belowThumb));
    uit::PumpFor(1);
    EXPECT_EQ(v.firstRow, expected);
    show("arbitrage");
  }
}

}  // namespace

namespace {

// Alpha is left out, since the two paths may fill it differently under the same colour.
uint32_t rgb(const platform::gfx::Image& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The view drawn through its GDI paint and inside a Direct2D frame of the host's size.
struct TwoPictures {
  platform::gfx::Image gdi;
  // The address of the image that frame.draw returns, not a copy; the frame has to stay alive as
  // long as this is read.
  const platform::gfx::Image* d2d;
};
TwoPictures bothPaths(CTableScrollView2& v, D2DFrame& frame) {
  RECT c;
  GetClientRect(v.host, &c);
  TwoPictures p{platform::gfx::Image(c.right, c.bottom, platform::gfx::PixelFormat::Argb32Premultiplied), nullptr};
  {
    // The DC is released at the end of this block, before the image is read. The white ground
    // matches the Clear in the Direct2D frame, so pixels the view leaves alone are equal in both.
    auto dc = platform::gfx::DC::ForImage(p.gdi);
    dc->FillRect(c, platform::gfx::GetStockObject(platform::gfx::WHITE_BRUSH));
    v.paint(dc.get());
  }
  frame.open(c.right, c.bottom);
  p.d2d = &frame.draw([&](tillerbay::D3DWindowContext* ctx) {
    ctx->d2dContext->Clear(platform::gfx::ColorF{1, 1, 1, 1});
    v.render(ctx);
  });
  return p;
}

// Rows beside the cells' texts, and the header's lines, come out the same through both paths; the
// columns follow the horizontal scroll; nothing is drawn above the view.
TEST_F(TableView2Test, TableViewSecondRendersItsGdiPictureInADirect2DFrame) {
  // Two columns of 300 are wider than the pane of 400, so the second case can really scroll by
  // 110; with 60 the columns are stretched and there is nothing to scroll.
  const struct {
    const char* widths;
    int hScroll;
    const char* reference;
  } cases[] = {{"60", 0, "table_view2_render"}, {"300", 110, "table_view2_render_scrolled"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.widths);
    open(k.widths);
    CTableScrollView2& v = *pane_.views["futures"];
    v.columns[1]->sortable = 1;
    v.columns[1]->sortState = -1;
    v.selectedRow = 2;
    v.hScroll = k.hScroll;
    v.recalcLayout();
    // The layout may limit the scroll. If it did, the positions worked out below would still agree
    // with each other, but the scrolled case would not be the one meant.
    ASSERT_EQ(v.hScroll, k.hScroll);
    D2DFrame frame;
    const TwoPictures p = bothPaths(v, frame);
    const RECT view = v.viewRect();
    const int h = v.rowHeight();
    // The compared area ends at the last visible row, or earlier where the horizontal bar or the
    // view's edge cuts it. A bar whose right is 0 is not there.
    const int rowsBottom = std::min(view.top + h + 6 + v.visibleRows * h, v.hBarRect.right > 0 ? view.top + v.hBarRect.top : view.bottom);
    const int rowsRight = v.vBarRect.right > 0 ? view.left + v.vBarRect.left : view.right;
    int differing = 0, compared = 0;
    for (const TableColumn* c : v.columns) {
      // The first 50 pixels of a cell hold its text, which GDI and Direct2D smooth differently,
      // and the last 20 keep clear of the column's edge. Scrolled by 110, the first column would
      // start at 0 - 110 + 50 = -60, so the loop begins at the view's left edge instead.
      const int left = view.left + static_cast<int>(c->x) - v.hScroll + 50;
      const int right = std::min(view.left + static_cast<int>(c->x + c->layoutWidth) - v.hScroll - 20, rowsRight);
      for (int y = view.top + h + 1; y < rowsBottom; ++y)
        for (int x = std::max(left, view.left); x < right; ++x, ++compared)
          differing += rgb(p.gdi, x, y) != rgb(*p.d2d, x, y);
    }
    // Without this an empty area would pass the next check with no pixel compared.
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(differing, 0);
    // In the scrolled case 0 + 300 - 110 puts the separator 190 pixels from the view's left edge.
    const int boundary = view.left + static_cast<int>(v.columns[0]->x + v.columns[0]->layoutWidth) - v.hScroll;
    const struct {
      int x, y;
      uint32_t colour;
      const char* what;
    } places[] = {
        {boundary, view.top + h / 2, 0x808080, "separator"},
        {view.left + 5, view.top, 0xD3D3D3, "the line over the header"},
        {view.left + 5, view.top + h, 0xD3D3D3, "the header's bottom line"},
        {view.left + 5, view.top + h + 6 + h + 3, 0x222850, "selected row 2"},
        {view.left + 5, view.top - 1, 0xFFFFFF, "nothing above the view"},
    };
    for (const auto& q : places) {
      EXPECT_EQ(rgb(p.gdi, q.x, q.y), q.colour) << "GDI: " << q.what;
      EXPECT_EQ(rgb(*p.d2d, q.x, q.y), q.colour) << "Direct2D: " << q.what;
    }
    expectMatchesReference(*p.d2d, k.reference, 24, 60);
    // Comes last, because v refers to a view destroyed here. The next round opens a new window and
    // adds fresh views under the same names.
    pane_.views.clear();
  }
}

}  // namespace
