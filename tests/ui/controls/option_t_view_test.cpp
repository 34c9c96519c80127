// The option T-quote view in a test pane: quotes from the proxy's latest ticks (else the snapshot
// cache), "-" for a contract without a tick, colours of rising and falling options, days left counted
// in China time whatever the machine's zone, the strike header's own press, the call side showing the
// columns nearest the strike first, and the view as drawn.

#include <cfloat>
#include <cstdlib>
#include <ctime>
#include <map>

#include "chart/engine/render/d3d_window_context.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "d2d_frame.h"
#include "gfx_test_support.h"
#include "option_t_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "scale_at_dpi.h"
#include "shared/records/qk_tick.h"
#include "ui/controls/tables/option_t_view.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;
using tillerbay::ZRContract;

// Answers from a plain map instead of a back end. A code that is not in the map returns false and
// leaves `out` untouched, which is the case that sends the view on to the snapshot cache.
struct FakeProxy : tillerbay::ContractClientProxy {
  std::map<std::string, QKTick> ticks;
  void loadMultilegCombination(ZRContract&, int) override {}
  bool findContract(uint32_t, const char* code, QKTick& out) override {
    auto it = ticks.find(code);
    if (it == ticks.end()) return false;
    out = it->second;
    return true;
  }
  bool hasWindow() const override { return false; }
  void postNotice(std::unique_ptr<tillerbay::UiNotice>) override {}
};

// The fallback source, kept apart from FakeProxy so that a test can put a contract in one, both or
// neither and tell from the quote which one was read.
struct FakeCache : SnapshotTickCache {
  std::map<std::string, QKTick> ticks;
  bool lookup(const char* code, QKTick* out) const override {
    auto it = ticks.find(code);
    if (it == ticks.end()) return false;
    *out = it->second;
    return true;
  }
};

// Bid and ask are derived from the last price, so tick(120, 100) gives 119 and 121. With DBL_MAX
// as the last price, taking off or adding 1 is lost in rounding, so bid and ask are DBL_MAX too.
// Fields not named here stay zero from the memset.
QKTick tick(double last, double preClose, int volume = 10, int openInterest = 20) {
  QKTick t;
  std::memset(&t, 0, sizeof t);
  t.lastPrice = last;
  t.preClosePrice = preClose;
  t.bidPrice1 = last - 1;
  t.askPrice1 = last + 1;
  t.volume = volume;
  t.openInterest = openInterest;
  return t;
}

// Counts header presses and keeps quote presses in order as (row, side), so a press that reaches
// both callbacks or the wrong one shows up.
struct Presses : IOptionTTableViewCallback {
  int header = 0;
  std::vector<std::pair<int, int>> quotes;
  void onStrikeHeaderClick(ZROptionTTableView*, int32_t, int32_t, platform::ui::POINT*) override { ++header; }
  void onQuoteCellClick(ZROptionTTableView*, int32_t row, int32_t side) override { quotes.emplace_back(row, side); }
};

// 2024-06-14 15:00 China time, the expiry of the month.
constexpr int64_t kExpiry = 1718348400;

class OptionTQuoteTest : public UiTest {
 protected:
  // The scale is pinned to 96 DPI because the tests compare pixel positions and pictures. The
  // proxy is installed by address and belongs to the fixture, so TearDown has to uninstall it
  // before the fixture goes.
  void SetUp() override {
    UiTest::SetUp();
    scaleAtDpi(96);
    tillerbay::installContractClientProxy(&proxy_);
  }
  // The proxy is withdrawn first, so nothing can reach it while the rest is taken down. The view
  // still lists the contracts when they are deleted, so nothing may paint or query it between the
  // loop and the reset.
  void TearDown() override {
    tillerbay::installContractClientProxy(nullptr);
    for (ZRContract* c : owned_) delete c;
    view_.reset();
    resetScale();
    UiTest::TearDown();
  }
  // The fixture owns what is made here and frees it in TearDown; the view only gets the pointer.
  // The expiry, 1718348400, is below 2147483647, so the cast to 32 bits keeps its value.
  ZRContract* option(const char* code, double strike) {
    auto* c = new ZRContract(code, tillerbay::kContractFutureOption);
    c->strikePrice = strike;
    c->minTick = 0.5;
    c->expireDate = static_cast<int32_t>(kExpiry);
    owned_.push_back(c);
    return c;
  }
  // Calls and puts at five strikes of one underlying; the 3700 put has no tick anywhere.
  ZROptionTTableView& open(int width, int64_t now) {
    // The pane's top left is (100, 100) and it is 240 high. The reference picture test captures
    // RECT{100, 100, 1000, 340}, which is this rectangle at width 900, so the two have to change
    // together.
    Recorder& pane = top(RECT{100, 100, 100 + width, 340});
    view_ = std::make_unique<ZROptionTTableView>();
    ZROptionTTableView& v = *view_;
    // Forwards just the messages the view needs; returning false leaves the others to the pane's
    // usual handling. The handler holds the view by reference, so it is good only while view_
    // lives. The point is unpacked for every message but means something for the mouse ones alone.
    pane.handler = [&v, &pane](UINT m, WPARAM, LPARAM l, LRESULT& r) {
      const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      switch (m) {
        case WM_PAINT: option_t_test::paintView(pane.hwnd(), v); break;
        case WM_MOUSEMOVE: v.handleMouseMove(p); break;
        case WM_LBUTTONDOWN: v.handleLButtonDown(p); break;
        case WM_LBUTTONUP: v.handleLButtonUp(p); break;
        default: return false;
      }
      r = 0;
      return true;
    };
    v.host = pane.hwnd();
    v.callback = &presses_;
    v.snapshotCache = &cache_;
    // A fixed clock makes the days left depend on the test's argument and not on the day the test
    // runs.
    v.clock = [now] { return now; };
    auto* month = new ZRContract("m2407", tillerbay::kContractFutureOption);
    std::strcpy(month->contractMonth, "2407");
    v.monthContracts.push_back(month);
    const double strikes[5] = {3500, 3600, 3700, 3800, 3900};
    // Call and put of a strike are added in the same pass, so one index names the same strike in
    // both lists: index 2 is 3700 on either side. rowCount below must match the number of strikes.
    for (double s : strikes) {
      char code[32];
      std::snprintf(code, sizeof code, "m2407-C-%.0f", s);
      v.callContracts.push_back(option(code, s));
      std::snprintf(code, sizeof code, "m2407-P-%.0f", s);
      v.putContracts.push_back(option(code, s));
    }
    v.rowCount = 5;
    proxy_.ticks["m2407-C-3500"] = tick(120, 100);      // up 20%
    proxy_.ticks["m2407-C-3600"] = tick(80, 100);       // down
    proxy_.ticks["m2407-C-3700"] = tick(DBL_MAX, 100);  // no last price
    proxy_.ticks["m2407-C-3800"] = tick(15, 0);         // no previous close
    proxy_.ticks["m2407-C-3900"] = tick(10, 10);
    // 3700 and 3900 are left out on purpose: the first put has no tick at all, the second is found
    // in the snapshot cache.
    for (double s : {3500.0, 3600.0, 3800.0}) {
      char code[32];
      std::snprintf(code, sizeof code, "m2407-P-%.0f", s);
      proxy_.ticks[code] = tick(50, 40);
    }
    cache_.ticks["m2407-P-3900"] = tick(7, 7);  // only in the snapshot cache
    cache_.ticks["m2407-C-3500"] = tick(1, 1);  // the proxy's tick wins
    // The tests read rectangles such as strikeHeader and putRows straight after open(), so the
    // columns are measured and a first paint is forced before it returns.
    v.measureColumns();
    UpdateWindow(pane.hwnd());
    pane_ = &pane;
    return v;
  }
  // The view's rectangles are in client coordinates while the simulated mouse works on the screen;
  // the point is a copy, so the caller's stays as it was.
  POINT screen(POINT p) {
    ClientToScreen(pane_->hwnd(), &p);
    return p;
  }
  FakeProxy proxy_;
  FakeCache cache_;
  Presses presses_;
  std::vector<ZRContract*> owned_;
  std::unique_ptr<ZROptionTTableView> view_;
  Recorder* pane_ = nullptr;
};

TEST_F(OptionTQuoteTest, OptionTQuoteShowsProxyTicksAndDashesForMissingOnes) {
  ZROptionTTableView& v = open(900, kExpiry - 3 * 86400);
  const struct {
    int index;
    bool call;
    const char* last;
    const char* change;
    const char* percent;
    // The colour has blue in its high byte and red in its low one: 0x7171FF is the red that reads
    // 0xFF7171 in a picture, and 0x489838 is the green 0x389848.
    platform::gfx::COLORREF colour;
  } cases[] = {
      {0, true, "120.0", "20.0", "20.00%", 0x7171FF},
      {1, true, "80.0", "-20.0", "-20.00%", 0x489838},
      {2, true, "-", "-", "-", 0xFFFFFF},
      {3, true, "15.0", "15.0", "0.00%", 0x7171FF},
      {4, true, "10.0", "0.0", "0.00%", 0xFFFFFF},
      {4, false, "7.0", "0.0", "0.00%", 0xFFFFFF},  // from the snapshot cache
  };
  for (const auto& c : cases) {
    // The texts come in the order last, change, bid, ask, volume, open interest, percent. For 120
    // against 100 the change is 20.0 and the percent 20 / 100. Without a previous close the change
    // is the price itself, 15.0, and the percent stays 0.00% instead of dividing by zero.
    const auto q = v.quoteOf((c.call ? v.callContracts : v.putContracts)[static_cast<size_t>(c.index)]);
    EXPECT_EQ(q.text[0], c.last) << c.index << c.call;
    EXPECT_EQ(q.text[1], c.change) << c.index << c.call;
    EXPECT_EQ(q.text[6], c.percent) << c.index << c.call;
    EXPECT_EQ(q.colour, c.colour) << c.index << c.call;
  }
  // No tick differs from a tick without a price. Here the first text alone is a dash and the
  // others are empty, whereas the 3700 call, whose tick carries DBL_MAX, shows dashes for change
  // and percent as well.
  const auto missing = v.quoteOf(v.putContracts[2]);
  EXPECT_EQ(missing.text[0], "-");
  for (int j = 1; j < 7; ++j) EXPECT_TRUE(missing.text[j].empty()) << j;
  const auto full = v.quoteOf(v.callContracts[0]);
  EXPECT_EQ(full.text[2], "119.0");
  EXPECT_EQ(full.text[3], "121.0");
  EXPECT_EQ(full.text[4], "10");
  EXPECT_EQ(full.text[5], "20");
}

TEST_F(OptionTQuoteTest, OptionTQuoteCountsDaysLeftInChinaTimeWhateverTheZone) {
  // 2024-06-11 09:30 China time: the current hour is 09:00; 3 days 6 hours left.
  const int64_t now = kExpiry - 3 * 86400 - 5 * 3600 - 1800;
  ZROptionTTableView& v = open(900, now);
  option_t_test::expectSideTitleInEveryZone(v, true, utf8ToAcpString("认购期权  -  剩余4天"));
  // The results fit whole days plus one: 1 hour gives 0 + 1, exactly 24 hours gives 1 + 1, and the
  // title's 78 hours give 3 + 1 = 4. Rounding up would fail the 24-hour case, where it gives 1.
  EXPECT_EQ(v.daysLeft(floorToHour(now, 28800) + 3600, 3), 1) << "later today";
  EXPECT_EQ(v.daysLeft(floorToHour(now, 28800) + 86400, 3), 2) << "24 hours after the current hour";
  // Kind 7 counts from the whole hour in UTC: 09:30 China is 01:30 UTC, so both floors are 01:00 / 09:00
  // and agree; at 09:30 a half-hour zone would differ, which no exchange uses.
  EXPECT_EQ(v.daysLeft(floorToHour(now, 0) + 3600, 7), 1);
  // Without call contracts there is no expiry to count to, so the title drops its days part.
  v.callContracts.clear();
  EXPECT_EQ(v.sideTitle(true), utf8ToAcpString("认购期权"));
}

TEST_F(OptionTQuoteTest, OptionTQuotePressesAndNarrowSides) {
  ZROptionTTableView& v = open(500, kExpiry - 86400);
  // The point lies in the header's top band, 8 pixels down, and is read from the view after open()
  // has laid it out.
  const POINT header{(v.strikeHeader.left + v.strikeHeader.right) / 2, v.strikeHeader.top + 8};
  uit::MouseMove(screen(header));
  uit::MouseDown(1, screen(header));
  uit::MouseUp(1, screen(header));
  uit::PumpFor(1);
  EXPECT_EQ(presses_.header, 1);
  EXPECT_TRUE(presses_.quotes.empty()) << "the strike header gives its own press only";
  const POINT band1{v.callTitle.left + 10, v.callTitle.top + 8};
  uit::MouseMove(screen(band1));
  uit::MouseDown(1, screen(band1));
  uit::MouseUp(1, screen(band1));
  const POINT putRow{v.putRows.left + 10, v.putRows.top + v.rowHeight() + 5};
  uit::MouseMove(screen(putRow));
  uit::MouseDown(1, screen(putRow));
  uit::MouseUp(1, screen(putRow));
  uit::PumpFor(1);
  // Rows count from 1 below the title band, which itself reports row 0, so a press one row height
  // into the put rows is row 2. The side is 0 for calls and -1 for puts, unlike the index 0 and 1
  // used for `sides`.
  const std::vector<std::pair<int, int>> expected{{0, 0}, {2, -1}};
  EXPECT_EQ(presses_.quotes, expected);
  // A call side narrower than seven columns starts at the columns nearest the strike.
  ASSERT_FALSE(v.sides[0].barRect.right == 0);
  // This is the far end of the scroll range: content 420 wide with 200 visible would start at 220.
  // The put side has its nearest columns first, so it starts at 0.
  EXPECT_EQ(v.sides[0].position, v.sideContentWidth - v.sides[0].visibleWidth);
  EXPECT_EQ(v.sides[1].position, 0);
}

TEST_F(OptionTQuoteTest, OptionTQuoteMatchesItsReferencePicture) {
  open(900, kExpiry - 3 * 86400);
  // The capture below reads the desktop, so the view is painted afresh and messages are pumped
  // before it is taken.
  InvalidateRect(pane_->hwnd(), nullptr, false);
  UpdateWindow(pane_->hwnd());
  uit::PumpFor(1);
  const std::string path = uit::OutputPath("option_t_view_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{100, 100, 1000, 340}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "option_t_view", 24, 60);
}

}  // namespace

namespace {

// Drops the alpha byte, so pixels of the two renderers compare by colour alone.
uint32_t rgb(const platform::gfx::Image& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The right-most lit column of a text's box, -1 when nothing is lit.
int rightmostLit(const platform::gfx::Image& image, const RECT& box) {
  // Scans from the right, so the first hit is the answer. The threshold lies above both the black
  // ground and the hovered row's 0x222850, so neither counts as lit.
  for (int x = box.right - 1; x >= box.left; --x)
    for (int y = box.top; y < box.bottom; ++y)
      if (rgb(image, x, y) > 0x404040) return x;
  return -1;
}

// Narrow sides with their bars, a hovered row: the fills, the frame, where the texts end and the
// thumbs come out as the GDI paints give them.
TEST_F(OptionTQuoteTest, OptionTQuoteRendersItsGdiPictureInADirect2DFrame) {
  ZROptionTTableView& v = open(500, kExpiry - 3 * 86400);
  uit::MouseMove(POINT{0, 0});  // the strike header shows its plain colour
  uit::PumpFor(1);
  // Set by hand after the mouse move has been pumped, as handling that move could otherwise
  // replace it.
  v.hoverRow = 2;
  RECT c;
  GetClientRect(pane_->hwnd(), &c);
  platform::gfx::Image gdi(c.right, c.bottom, platform::gfx::PixelFormat::Argb32Premultiplied);
  {
    // The block ends the DC before the image's pixels are read.
    auto dc = platform::gfx::DC::ForImage(gdi);
    dc->FillRect(c, platform::gfx::GetStockObject(platform::gfx::BLACK_BRUSH));
    v.paint(dc.get());
    for (int side : {0, 1}) v.paintHScrollBar(dc.get(), side);
    v.paintVScrollBar(dc.get());
  }
  const RECT gdiThumbs[3] = {v.sides[0].thumbRect, v.sides[1].thumbRect, v.vThumbRect};
  // The thumbs are cleared after being saved, so the comparison further down passes only if
  // render() works them out itself instead of finding the GDI paint's values.
  for (RECT* r : {&v.sides[0].thumbRect, &v.sides[1].thumbRect, &v.vThumbRect}) *r = RECT{};
  D2DFrame frame;
  frame.open(c.right, c.bottom);
  const platform::gfx::Image& d2d = frame.draw([&](tillerbay::D3DWindowContext* ctx) { v.render(ctx); });

  const int R = v.rowHeight();
  // hoverRow counts from 1, so row 2 begins one row height below the top of the rows.
  const int hoverTop = v.callRows.top + R;
  const struct {
    int x, y;
    uint32_t colour;
    const char* what;
  } places[] = {
      {v.callTitle.left + 3, v.callTitle.top + 2, 0xFF7171, "call title"},
      {v.putTitle.right - 3, v.putTitle.top + 2, 0x389848, "put title"},
      {v.strikeHeader.left + 2, v.strikeHeader.top + 2, 0x222850, "strike header"},
      {v.callTitle.left, v.callTitle.top + R / 2, 0x808080, "frame's left edge"},
      {v.putTitle.right - 1, v.putTitle.top + R / 2, 0x808080, "frame's right edge"},
      {(v.callRows.left + v.callRows.right) / 2, hoverTop + 1, 0x222850, "hovered row on the call side"},
      {(v.putRows.left + v.putRows.right) / 2, hoverTop + 1, 0x222850, "hovered row on the put side"},
  };
  for (const auto& q : places) {
    EXPECT_EQ(rgb(gdi, q.x, q.y), q.colour) << "GDI: " << q.what;
    EXPECT_EQ(rgb(d2d, q.x, q.y), q.colour) << "Direct2D: " << q.what;
  }
  // Right-aligned quotes end at their column's edge on both sides; the strike is centred.
  const int w = v.columnWidth;
  // The first put column starts at the strike column's right edge and ends one width later, less
  // whatever is scrolled off.
  const int putEdge = v.strikeTitle.right + w - v.sides[1].position;
  // The call side is anchored at its right end. Scrolled fully, position equals content less
  // visible width, the offset is 0 and the last column ends at the strike column's left edge.
  const int callOffset = v.sideContentWidth - v.sides[0].visibleWidth - v.sides[0].position;
  const int callEdge = v.strikeTitle.left + callOffset;
  for (const int edge : {putEdge, callEdge}) {
    // The box covers the first row, which is not hovered, and reaches 4 pixels past the edge so
    // that a text running over is seen. An empty box gives -1 and fails the first check.
    const RECT box{edge - w + 2, v.callRows.top + 3, edge + 4, v.callRows.top + R - 1};
    const int a = rightmostLit(gdi, box), b = rightmostLit(d2d, box);
    EXPECT_GT(a, edge - 6);
    EXPECT_LE(a, edge);
    // The two renderers draw glyphs differently, so the text ends may be 2 pixels apart.
    EXPECT_NEAR(a, b, 2) << "text ending at " << edge;
  }
  for (int bar = 0; bar < 3; ++bar) {
    const RECT drawn = bar == 2 ? v.vThumbRect : v.sides[bar].thumbRect;
    EXPECT_TRUE(drawn.left == gdiThumbs[bar].left && drawn.right == gdiThumbs[bar].right &&
                drawn.top == gdiThumbs[bar].top && drawn.bottom == gdiThumbs[bar].bottom)
        << "bar " << bar;
  }
  // Thumbs that were never set would compare equal as zeros; this rules that out.
  EXPECT_NE(gdiThumbs[0].right, 0) << "the narrow call side has a thumb";
  expectMatchesReference(d2d, "option_t_view_render", 24, 60);
}

}  // namespace
