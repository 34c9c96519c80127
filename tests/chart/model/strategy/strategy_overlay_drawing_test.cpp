// Drawing the bound strategy's overlay on the plot: the card kept inside the plot, the trade markers
// of the last trades, the position labels, the trailing stop and its tag, against a kept picture.

#include <cmath>
#include <cstring>
#include <vector>

#include "app/app_settings.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/model/strategy/strategy_card_text.h"
#include "chart/model/strategy/strategy_overlay_drawing.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/image.h"
#include "strategy_overlay_fixture.h"

namespace strategy_overlay_test {
namespace {

using chart::model::ContractStrategyTrade;

constexpr int64_t kDrawingId = 7201;

class StrategyOverlayDrawing : public StrategyOverlayTest {
 protected:
  void SetUp() override {
    StrategyOverlayTest::SetUp();
    ASSERT_TRUE(global.create());
    ctx = std::make_unique<tillerbay::D3DWindowContext>(&global, nullptr);
    ASSERT_TRUE(ctx->initDxgi(1.0f));
    ctx->onSize(0, 400u | (400u << 16), 1.0);
    model.strategyId = kDrawingId;
  }
  void TearDown() override {
    appSettings().displayTradeNumberLimit = savedLimit;
    StrategyOverlayTest::TearDown();
  }
  // One frame of the strategy's overlay as the strategy element draws it (lines and rectangles
  // batched, as the chart's layers draw them, when asked).
  platform::gfx::Image frame(bool batched = false, platform::gfx::RectF area = kArea) {
    ctx->beginFrame(platform::gfx::RECT{0, 0, 400, 400}, false);
    ctx->beginDirect2DPass();
    ctx->d2dContext->BeginDraw();
    ctx->activeLineBatch = batched ? &ctx->lineBatch : nullptr;
    const chart::engine::StrategyDrawArgs args{plot, &model, ctx.get(), area};
    EXPECT_TRUE(chart::engine::drawStrategyOverlayById(kDrawingId, args, model.strategyOverlay));
    ctx->lineBatch.flush(ctx.get());
    ctx->activeLineBatch = nullptr;
    const auto result = ctx->d2dContext->EndDraw();
    ctx->endFrame(result);
    return ctx->swapChain->Color().image();
  }
  static uint32_t rgbAt(const platform::gfx::Image& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
  // Trades of the strategy in bars 1, 4, 7 ... at prices 20, 25, 30 ...
  void trades(int n) {
    std::vector<ContractStrategyTrade> list(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      ContractStrategyTrade& t = list[static_cast<size_t>(i)];
      t.created_date = barTime(1 + 3 * i) + 30;  // inside the minute of bar 1 + 3 i
      t.trade_price = 20 + 5 * i;
      t.trade_volume = 1 + i;
      t.direction = i % 2 == 0 ? 1 : -1;
      std::strcpy(t.comb_offset_flag, i % 2 == 0 ? "OPEN" : "CLOSE");
    }
    model.storeStrategyTrades(kDrawingId, std::move(list), 0);
  }
  FutureStrategy& running() {
    FutureStrategy& s = strategy(kDrawingId);
    s.sequence = 4;
    std::strcpy(s.strategy_name, "breakout");
    s.ruleSet.isA0 = true;
    s.trail_stop_tick = 12;
    s.accumulate_quantity = 2;
    s.hhv_price = 200;
    s.actual_trail_stop_price = 250;
    s.actual_init_stop_price = 120;
    s.x = barTime(30);
    s.y = 260;
    return s;
  }

  tillerbay::D3DGlobalContext global;
  std::unique_ptr<tillerbay::D3DWindowContext> ctx;
  int32_t savedLimit = appSettings().displayTradeNumberLimit;
};

TEST_F(StrategyOverlayDrawing, TheCardLabelsTrailingStopAndTradesDrawAsKept) {
  FutureStrategy& s = running();
  s.hold_average_cost_price = 150;
  s.average_cost_price = 140;
  restore();
  ASSERT_TRUE(withClientStrategy(kDrawingId, [](FutureStrategy&, ClientStrategyAnnex& a) {
    a.floatProfitShown = 340;
    a.closeProfitShown = -60;
  }));
  trades(4);
  const auto image = frame();
  expectMatchesReference(image, "strategy_overlay", 24, 400);
  const StrategyOverlayState st = overlayOf(kDrawingId);
  // The layout the hit test reads was recorded.
  EXPECT_GT(st.closeButton.right, st.closeButton.left);
  EXPECT_GT(st.lockButton.right, st.lockButton.left);
  EXPECT_GT(st.runButton.right, st.runButton.left);
  EXPECT_GT(st.tagX, 0);
  EXPECT_EQ(st.lineCount, 4);
}

// A stop turned off (the card says "不止损") leaves no trailing-stop line, greyed or not, and no tag to grab.
TEST_F(StrategyOverlayDrawing, AStopTurnedOffDrawsNoTrailingStopLine) {
  FutureStrategy& s = running();
  restore();
  const int y = static_cast<int>(std::lround(plot->valueAxis->valueToPixel(s.actual_trail_stop_price, kArea, plot->valueEdge)));
  const int x = static_cast<int>(kArea.right) - 3;
  // The stop's line runs to the plot's right edge, where nothing else of the overlay is drawn.
  const auto lineAtTheRight = [&](const platform::gfx::Image& image) {
    for (int dy = -1; dy <= 1; ++dy)
      if (rgbAt(image, x, y + dy) != 0) return true;
    return false;
  };
  EXPECT_TRUE(lineAtTheRight(frame())) << "the stop on: its line";
  s.ruleSet.isA0 = false;
  restore();
  EXPECT_FALSE(lineAtTheRight(frame())) << "the stop off: no line";
}

// What the labels and the card show comes from the strategy and the figures its summaries leave in the
// annex: the held position's P&L at its average price, the whole strategy's at its average cost, and
// on a leg's chart of a combination the leg's averages and figures.
TEST_F(StrategyOverlayDrawing, PositionFiguresComeFromTheStrategyAndItsSummaryFigures) {
  struct Case {
    const char* what;
    int legs, selectedLeg;
    double positionPrice, floatPrice;
  };
  const Case cases[] = {
      {"one contract", 1, 0, 3474, 3468.5},
      {"the combination's own chart", 2, -1, 3474, 3468.5},
      {"the chart of the second leg", 2, 1, 512, 498},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FutureStrategy s{};
    s.leg_count = c.legs;
    s.hold_average_cost_price = 3474;
    s.average_cost_price = 3468.5;
    s.legs[1].hold_average_cost_price = 512;
    s.legs[1].average_cost_price = 498;
    ClientStrategyAnnex annex;
    annex.floatProfitShown = -20;
    annex.closeProfitShown = 35;
    annex.legShown[0][0] = -30;
    annex.legShown[0][1] = 40;
    annex.legShown[1][0] = 10;
    annex.legShown[1][1] = -5;
    annex.legShown[2][0] = 99;  // beyond the strategy's legs
    StrategyOverlayState st;
    st.selectedLeg = c.selectedLeg;
    chart::model::refreshStrategyPositionFigures(s, annex, st);
    EXPECT_EQ(st.heldPnl, -20);
    EXPECT_EQ(st.floatPnl, 35);
    EXPECT_EQ(st.positionLabelPrice, c.positionPrice);
    EXPECT_EQ(st.floatLabelPrice, c.floatPrice);
    EXPECT_EQ(st.legFigures[0].heldPnl, -30);
    EXPECT_EQ(st.legFigures[0].floatPnl, 40);
    EXPECT_EQ(st.legFigures[1].heldPnl, c.legs > 1 ? 10 : 0);
    EXPECT_EQ(st.legFigures[1].floatPnl, c.legs > 1 ? -5 : 0);
    EXPECT_EQ(st.legFigures[2].heldPnl, 0);
  }

  // Drawn, the card and the label say what the summary left.
  FutureStrategy& s = running();
  s.hold_average_cost_price = s.average_cost_price = 150;
  restore();
  ASSERT_TRUE(withClientStrategy(kDrawingId, [](FutureStrategy&, ClientStrategyAnnex& a) {
    a.floatProfitShown = -20.4;
    a.closeProfitShown = 35;
  }));
  frame();
  const StrategyOverlayState st = overlayOf(kDrawingId);
  EXPECT_EQ(st.positionLabelPrice, 150);
  EXPECT_EQ(st.floatLabelPrice, 150);
  ASSERT_EQ(st.lines.size(), 4u);
  EXPECT_NE(st.lines[3].find("-20"), std::string::npos) << st.lines[3];
  EXPECT_NE(st.lines[3].find("35"), std::string::npos) << st.lines[3];
}

TEST_F(StrategyOverlayDrawing, ACardAnchoredOutsideThePlotIsKeptInside) {
  FutureStrategy& s = running();
  s.x = barTime(0) - 3600;  // before the first bar
  s.y = 299;               // near the top
  restore();
  frame();
  StrategyOverlayState st = overlayOf(kDrawingId);
  EXPECT_FLOAT_EQ(st.cardX, kArea.left + 15);
  EXPECT_FLOAT_EQ(st.cardY, kArea.top + 115);
  stored.y = 1;  // near the bottom
  stored.x = barTime(39);
  restore();
  frame();
  st = overlayOf(kDrawingId);
  EXPECT_FLOAT_EQ(st.cardY, kArea.bottom - 15 - static_cast<float>(st.cardHeight));
  EXPECT_FLOAT_EQ(st.cardX, kArea.right - 15 - static_cast<float>(st.cardWidth));
}

TEST_F(StrategyOverlayDrawing, OnlyTheLastTradesGetMarkersAndALabelNearTheLeftEdgeGoesRight) {
  running().status = 3;  // no labels nor stop; the card above the markers' rows
  stored.y = 290;
  restore();
  appSettings().displayTradeNumberLimit = 6;
  trades(10);
  const auto image = frame();
  // Trade i in bar 1 + 3 i, price 20 + 5 i: markers for exactly the last six, trades 4 .. 9 (numbered
  // 5 .. 10); the square reaches 4 pixels below the connector.
  const auto marked = [&](int i) {
    const float x = plot->dateAxis->timeToPixel(barTime(1 + 3 * i), kArea);
    return rgbAt(image, static_cast<int>(x), static_cast<int>(priceY(20 + 5 * i)) + 3) == 0xFF0000;
  };
  for (int i = 0; i < 10; ++i) EXPECT_EQ(marked(i), i >= 4) << i;
  // The first marker's label would cross the left edge: its connector runs right.
  const float x4 = plot->dateAxis->timeToPixel(barTime(13), kArea);
  EXPECT_NE(rgbAt(image, static_cast<int>(x4) + 30, static_cast<int>(priceY(40))), 0u);
  EXPECT_EQ(rgbAt(image, static_cast<int>(x4) - 30, static_cast<int>(priceY(40))), 0u);
}

TEST_F(StrategyOverlayDrawing, TheGdiPadlockIsClosedWhenLockedAndOpenOnTheRightWhenNot) {
  const auto draw = [](bool locked) {
    platform::gfx::Image image(40, 40, platform::gfx::PixelFormat::Argb32Premultiplied);
    image.fill(0xFF000000);
    auto dc = platform::gfx::DC::ForImage(image);
    platform::gfx::HGDIOBJ pen = platform::gfx::CreatePen(0, 1, 0xFFFFFF);
    const platform::gfx::RECT r = chart::model::drawLockIconGdi(dc.get(), {10, 10}, 20, locked, pen);
    EXPECT_EQ(r, (platform::gfx::RECT{10, 10, 30, 30}));
    dc.reset();
    platform::gfx::DeleteObject(pen);
    return image;
  };
  // The right leg of the shackle reaches the body only when locked (x 20 + 5, y 10 .. 18).
  const auto lit = [](const platform::gfx::Image& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) != 0; };
  const platform::gfx::Image closed = draw(true), open = draw(false);
  EXPECT_TRUE(lit(closed, 25, 16));
  EXPECT_FALSE(lit(open, 26, 16));
  EXPECT_TRUE(lit(open, 26, 11));
  EXPECT_TRUE(lit(closed, 20, 30)) << "the body's bottom edge";
}

TEST_F(StrategyOverlayDrawing, ATradeOutsideTheShownBarsGetsNoMarker) {
  running().status = 3;  // the card's badge is not red
  stored.y = 290;
  restore();
  struct Case {
    const char* name;
    int64_t when;
    bool marked;
  } cases[] = {{"without a time", 0, false},
               {"before the first bar", barTime(0) - 3600, false},
               {"after the last bar", barTime(kBars - 1) + 3600, false},
               {"inside the first bar", barTime(0) + 30, true},
               {"inside the last bar", barTime(kBars - 1) + 30, true}};
  for (const Case& c : cases) {
    std::vector<ContractStrategyTrade> one(1);
    one[0].created_date = c.when;
    one[0].trade_price = 30;
    one[0].trade_volume = 1;
    one[0].direction = 1;
    model.storeStrategyTrades(kDrawingId, std::move(one), 0);
    const auto image = frame();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) red += rgbAt(image, x, y) == 0xFF0000 ? 1 : 0;
    EXPECT_EQ(red > 0, c.marked) << c.name << ": " << red << " marker pixels";
  }
}

TEST_F(StrategyOverlayDrawing, TheCardsAndTheAxisTagsTextsStayOnTheirBoxesWhenLinesAreBatched) {
  running();
  restore();
  const auto image = frame(true);
  const StrategyOverlayState st = overlayOf(kDrawingId);
  int white = 0;
  for (int y = static_cast<int>(st.cardY) + 3; y < static_cast<int>(st.cardY) + st.cardHeight - 3; ++y)
    for (int x = static_cast<int>(st.cardX) + 3; x < static_cast<int>(st.cardX) + st.cardWidth - 3; ++x)
      white += (rgbAt(image, x, y) & 0xF0F0F0) == 0xF0F0F0 ? 1 : 0;
  EXPECT_GT(white, 50) << "white texts inside the card's frame";

  // The position label's tag on the value axis right of the plot: its price stays on its box.
  FutureStrategy& s = running();
  s.hold_average_cost_price = s.average_cost_price = 150;
  restore();
  const auto narrower = frame(true, platform::gfx::RectF{0, 0, 300, 300});
  int tagWhite = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 305; x < 400; ++x) tagWhite += (rgbAt(narrower, x, y) & 0xF0F0F0) == 0xF0F0F0 ? 1 : 0;
  EXPECT_GT(tagWhite, 10) << "the white price on the label's axis tag";
}

}  // namespace
}  // namespace strategy_overlay_test
