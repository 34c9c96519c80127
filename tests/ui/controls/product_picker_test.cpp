// The product picker on made-up items: one account without an account row, the grid as drawn with a
// product whose name is empty, a pick saved and preselected on reopening, saved values of the wrong
// kind ignored, all of 300 products reachable by the wheel (fine deltas add up to a notch), exchange
// tabs wrapping to a second row, account tabs, and a pick after the owning pane has gone.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <json/value.h>

#include "chart/engine/draw/gdi_primitives.h"
#include "gfx_test_support.h"
#include "platform/os/code_page.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "product_picker_fixture.h"
#include "ui/controls/popups/product_select_wnd.h"

namespace {

using namespace kestrune_ui_test;
using namespace product_picker_test;
using namespace ui::controls;

// Opens the picker through ProductPickerTest::open, drives it with messages sent straight to its
// window, and checks both its layout fields and what its callback reported. The callback appends
// to picks, so a test reads picks after a click to see what was chosen. Tests take tab and cell
// rectangles from the popup itself and turn them into click positions with centre, so a change of
// layout doesn't break them. The wrapping of tabs is also tested alone, without a window.
struct Pick {
  int32_t kind;
  std::string code, name, exchange, account;
};

// Packs the middle of a client rectangle as mouse messages carry it, x in the low word and y in
// the high word.
LPARAM centre(const RECT& r) { return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
// The delta sits in the high word as a signed 16-bit number. Going through uint16_t stops the sign
// from spreading into the upper bits: -120 becomes 0xFF88, and the result 0xFF880000 leaves the
// low word, the key flags, at zero.
WPARAM wheel(int delta) { return static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16; }

class ProductPickerTest : public ProductPickerFixture {
 protected:
  // Empty account, exchange and product arguments leave the choice to the saved state, which the
  // reopening checks rely on. The callback captures this, so the popup mustn't report after the
  // fixture has gone.
  CPopupProductSelectWnd* open(std::vector<ProductSelectItem> items, const char* account = "",
                               const char* exchange = "", const char* product = "") {
    CPopupProductSelectWnd* p = CPopupProductSelectWnd::show(
        owner_, "future", POINT{60, 40}, std::move(items), 0, account, exchange, product,
        [this](int32_t k, const char* c, const char* n, const char* e, const char* a) {
          // Pick holds std::string members, so the text is copied here and stays readable after
          // the popup is destroyed.
          picks.push_back(Pick{k, c, n, e, a});
        });
    // Forces the first paint through before a test reads rectangles or takes a screenshot.
    if (p != nullptr) UpdateWindow(p->hwnd());
    return p;
  }
  std::vector<Pick> picks;
};

TEST(ProductPickerTabs, ProductPickerTabsWrapToNewRows) {
  // Tabs start at x 10 and are 9 high. With right at 90, the first two of three 30-wide tabs end
  // at 40 and 70; the third would end at 100, so it restarts at 10 with top 9. No tabs means no
  // rows.
  const struct {
    std::vector<int> widths;
    int right;
    int wantRows;
    std::vector<RECT> want;
  } cases[] = {
      {{}, 100, 0, {}},
      {{30, 30}, 100, 1, {{10, 0, 40, 9}, {40, 0, 70, 9}}},
      {{30, 30, 30}, 90, 2, {{10, 0, 40, 9}, {40, 0, 70, 9}, {10, 9, 40, 18}}},
      {{200, 30}, 90, 2, {{10, 0, 210, 9}, {10, 9, 40, 18}}},  // too wide alone: a row of its own
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, so a count that was never written fails even the case
    // that wants 0.
    int rows = -1;
    const std::vector<RECT> got = layoutWrappedTabs(c.widths, 10, c.right, 0, 9, &rows);
    EXPECT_EQ(rows, c.wantRows) << c.widths.size();
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].left, c.want[i].left) << i;
      EXPECT_EQ(got[i].top, c.want[i].top) << i;
      EXPECT_EQ(got[i].right, c.want[i].right) << i;
    }
  }
}

TEST_F(ProductPickerTest, ProductPickerOneAccountPicksSavesAndPreselects) {
  // Parks the pointer in the screen corner, away from the popup at 60,40, so that no hover fill
  // gets into the picture.
  SetCursorPos(0, 0);
  std::vector<ProductSelectItem> items{item("A1", "SHFE", "上期所", 5), item("A1", "DCE", "", 3, "d")};
  // The popup's text is GBK, so the Chinese name is replaced by its converted bytes. The codes are
  // plain ASCII and read the same in both encodings.
  items[0].exchangeName = platform::os::utf8ToGbk("上期所");
  items[0].products[1].second.clear();  // shows its code on both lines
  CPopupProductSelectWnd* p = open(items);
  ASSERT_NE(p, nullptr);
  HWND h = p->hwnd();
  EXPECT_EQ(p->accountRowBottom, 0) << "one account: no account row";
  ASSERT_EQ(p->exchangeTabRects.size(), 2u);
  EXPECT_EQ(p->exchangeTabRects[0].top, 2);
  EXPECT_EQ(p->selectedExchange, 0);
  RECT wr;
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.right - wr.left, 520);
  const std::string path = uit::OutputPath("product_picker_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), wr));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  // The image is already in memory, so the file can go before the comparison.
  std::filesystem::remove(path);
  expectMatchesReference(*shot, "product_picker", 24, 60);

  SendMessage(h, WM_LBUTTONDOWN, 0, centre(p->exchangeTabRects[1]));  // "DCE", its code as its label
  EXPECT_EQ(p->selectedExchange, 1);
  UpdateWindow(h);
  // The exchange DCE was built with three products, so the count shows that the grid was rebuilt
  // for the clicked tab. The repaint just before gives the new cells their rectangles.
  ASSERT_EQ(p->productRects.size(), 3u);
  SendMessage(h, WM_LBUTTONDOWN, 0, centre(p->productRects[2]));
  // A pick closes the popup, so this asks the saved handle and leaves p alone.
  EXPECT_FALSE(IsWindow(h));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].code, "d002");
  EXPECT_EQ(picks[0].name, "Nd002");
  EXPECT_EQ(picks[0].exchange, "DCE");
  EXPECT_EQ(picks[0].account, "A1");
  // The choice is stored under the name passed to show, here "future".
  const Json::Value saved = owner_->readStateSection("state", "popups")["productSelect"]["future"];
  EXPECT_EQ(saved["accountId"].asString(), "A1");
  EXPECT_EQ(saved["exchange"].asString(), "DCE");
  EXPECT_EQ(saved["product"].asString(), "d002");

  p = open(items);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->selectedExchange, 1) << "the saved exchange";
  EXPECT_EQ(p->currentProduct, "d002");
  DestroyWindow(p->hwnd());
  // An exchange passed in wins over the saved DCE. The saved d002 is then dropped, since it was
  // picked under DCE and not SHFE.
  p = open(items, "", "SHFE");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->selectedExchange, 0);
  EXPECT_EQ(p->currentProduct, "") << "the saved product belongs to another exchange";
  DestroyWindow(p->hwnd());

  // Saved values of the wrong kind count as empty.
  Json::Value bad(Json::objectValue);
  // JsonCpp's asString would turn 7 into "7" and true into "true", and would throw on the array,
  // so passing this needs a type check before the values are read.
  bad["productSelect"]["future"]["accountId"] = 7;
  bad["productSelect"]["future"]["exchange"] = Json::Value(Json::arrayValue);
  bad["productSelect"]["future"]["product"] = true;
  ASSERT_TRUE(owner_->writeStateSection("state", bad, "popups"));
  p = open(items);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->selectedExchange, 0);
  EXPECT_EQ(p->currentAccount, "");
  EXPECT_EQ(p->currentProduct, "");
  DestroyWindow(p->hwnd());
}

// The selected exchange's tab under the pointer reads: its text stands out from the hover fill.
TEST_F(ProductPickerTest, TheHoveredSelectedExchangeTabReads) {
  SetCursorPos(0, 0);
  CPopupProductSelectWnd* p = open({item("A1", "SHFE", "上期所", 5), item("A1", "DCE", "大商所", 3, "d")});
  ASSERT_NE(p, nullptr);
  HWND h = p->hwnd();
  ASSERT_EQ(p->selectedExchange, 0);
  // Kept as a copy, so the hover message and the repaint can't move the area that is captured
  // below.
  const RECT tab = p->exchangeTabRects[0];
  SendMessage(h, WM_MOUSEMOVE, 0, centre(tab));
  // Makes a repaint certain, whether or not the mouse move asked for one.
  InvalidateRect(h, nullptr, false);
  UpdateWindow(h);
  POINT origin{tab.left, tab.top};
  ClientToScreen(h, &origin);
  const std::string path = uit::OutputPath("product_picker_hovered_tab.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{origin.x, origin.y, origin.x + tab.right - tab.left, origin.y + tab.bottom - tab.top}));
  auto shot = platform::gfx::Image::loadPng(path);
  std::filesystem::remove(path);
  ASSERT_TRUE(shot.has_value());
  // WCAG's relative luminance and contrast ratio of the fill (a corner) and the text's strongest pixel.
  const auto luminance = [](uint32_t rgb) {
    // Undoes the sRGB curve of one channel; dark values up to the threshold use the straight part
    // of that curve.
    const auto channel = [](uint32_t v) {
      const double c = v / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
  };
  const double fill = luminance(shot->pixel(1, 1) & 0xFFFFFF);
  // A ratio of 1 means equal luminance, the lowest possible, so any pixel that differs from the
  // fill can only raise it.
  double best = 1;
  for (int y = 0; y < shot->height(); ++y)
    for (int x = 0; x < shot->width(); ++x) {
      const double l = luminance(shot->pixel(x, y) & 0xFFFFFF);
      // Taking the larger luminance over the smaller gives the same ratio for light text on dark
      // and dark text on light. White against black gives 1.05 / 0.05 = 21.
      best = std::max(best, (std::max(l, fill) + 0.05) / (std::min(l, fill) + 0.05));
    }
  EXPECT_GE(best, 3.0) << "the selected tab's text on the hover fill";
}

TEST_F(ProductPickerTest, ProductPickerReachesAllOf300Products) {
  CPopupProductSelectWnd* p = open({item("A1", "CZCE", "CZCE", 300)});
  ASSERT_NE(p, nullptr);
  const HWND h = p->hwnd();
  RECT wr;
  GetWindowRect(h, &wr);
  // Uses the point that open() passes to show, so both refer to the same monitor.
  const RECT work = chart::engine::getMonitorWorkArea(POINT{60, 40});
  EXPECT_LE(wr.bottom - wr.top, work.bottom - work.top - 50) << "no taller than the work area";
  ASSERT_EQ(p->productRects.size(), 300u);
  // A cell out of view keeps its entry with an empty rectangle, so an index into productRects is
  // still the product's index.
  EXPECT_EQ(p->productRects[299].right, 0) << "out of view at first";
  const int rows = p->gridRows, visible = p->visibleGridRows();
  ASSERT_GT(rows, visible);
  // Three deltas of -40 add up to -120, one notch. A wheel message carries screen coordinates,
  // unlike the clicks, hence the window rectangle.
  for (int i = 0; i < 3; ++i) SendMessage(h, WM_MOUSEWHEEL, wheel(-40), MAKELPARAM(wr.left + 50, wr.bottom - 20));
  EXPECT_EQ(p->gridScrollRow, 1) << "three fine deltas make a notch";
  // One notch per grid row is more than the remaining distance, so the scroll position has to be
  // clamped to pass.
  for (int i = 0; i < rows; ++i) SendMessage(h, WM_MOUSEWHEEL, wheel(-120), MAKELPARAM(wr.left + 50, wr.bottom - 20));
  EXPECT_EQ(p->gridScrollRow, rows - visible) << "stops at the last row";
  UpdateWindow(h);
  // The last cell needs a real place before it is clicked; the centre of an empty rectangle would
  // hit something else.
  ASSERT_GT(p->productRects[299].right, p->productRects[299].left);
  SendMessage(h, WM_LBUTTONDOWN, 0, centre(p->productRects[299]));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].code, "p299");
}

TEST_F(ProductPickerTest, ProductPickerWrapsExchangeTabsAndSwitchesAccounts) {
  std::vector<ProductSelectItem> items{item("A1", "SHFE", "SHFE", 2), item("A1", "DCE", "DCE", 2)};
  for (int i = 0; i < 14; ++i) {
    const std::string code = "EX" + std::to_string(i);
    items.push_back(item("B2", code, platform::os::utf8ToGbk("很长的交易所名称") + code, 1));
  }
  // This is item 16: A1 holds items 0 and 1, and the loop added 2 to 15. Its code also exists in
  // A1, for the account switch below.
  items.push_back(item("B2", "DCE", "DCE", 4));
  CPopupProductSelectWnd* p = open(items, "B2");
  ASSERT_NE(p, nullptr);
  const HWND h = p->hwnd();
  EXPECT_EQ(p->selectedAccount, 1);
  EXPECT_GT(p->accountRowBottom, 0);
  ASSERT_EQ(p->exchangeTabRects.size(), 15u);
  RECT c;
  GetClientRect(h, &c);
  EXPECT_GT(p->exchangeTabRects.back().top, p->exchangeTabRects.front().top) << "a second row";
  for (const RECT& t : p->exchangeTabRects) EXPECT_LE(t.right, c.right - 5);
  SendMessage(h, WM_LBUTTONDOWN, 0, centre(p->exchangeTabRects.back()));
  // selectedExchange indexes the whole item list and not the visible tabs: the last of B2's 15
  // tabs is tab 14 but item 16.
  EXPECT_EQ(p->selectedExchange, 16) << "the last tab is reachable";
  SendMessage(h, WM_LBUTTONDOWN, 0, centre(p->accountTabRects[0]));
  EXPECT_EQ(p->selectedAccount, 0);
  // Switching accounts looks for the current exchange code, DCE, which A1 has as item 1. Falling
  // back to A1's first exchange would give 0.
  EXPECT_EQ(p->selectedExchange, 1) << "the same exchange code in the other account";
  DestroyWindow(h);
}

TEST_F(ProductPickerTest, ProductPickerWithoutItsOwnerCallsNothing) {
  // Without an owner no popup is made, and show returns null.
  EXPECT_EQ(CPopupProductSelectWnd::show(nullptr, "future", POINT{0, 0}, {}, 0, "", "", "", {}), nullptr);
  CPopupProductSelectWnd* p = open({});
  ASSERT_NE(p, nullptr);
  RECT wr;
  GetWindowRect(p->hwnd(), &wr);
  EXPECT_EQ(wr.right - wr.left, 520);
  EXPECT_EQ(wr.bottom - wr.top, 120) << "an empty popup";
  DestroyWindow(p->hwnd());
  p = open({item("A1", "SHFE", "SHFE", 2)});
  ASSERT_NE(p, nullptr);
  const HWND h = p->hwnd();
  const RECT cell = p->productRects[0];
  DestroyWindow(owner_->hwnd());
  // The popup outlives its owner's window, so a click can still arrive. It must close the popup
  // without calling back.
  ASSERT_TRUE(IsWindow(h));
  SendMessage(h, WM_LBUTTONDOWN, 0, centre(cell));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(picks.empty());
}

}  // namespace
