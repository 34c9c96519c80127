// Drawing the bound strategy's overlay on the plot: the card kept inside the plot, the trade markers
// of the last trades, the position labels, the trailing stop and its tag, against a kept picture.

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

constexpr int64_t kId = 7201;

class StrategyOverlayDrawing : public StrategyOverlayTest {
 protected:
  void SetUp() override {
    StrategyOverlayTest::SetUp();
    ASSERT_TRUE(global.create());
    ctx = std::make_unique<tillerbay::D3DWindowContext>(&global, nullptr);
    ASSERT_TRUE(ctx->initDxgi(1.0f));
    ctx->onSize(0, 400u | (400u << 16), 1.0);
    model.strategyId = kId;
  }
  void TearDown() override {
    appSettings().displayTradeNumberLimit = savedLimit;
    StrategyOverlayTest::TearDown();
  }
  // One frame of the strategy's overlay as the strategy element draws it (lines and rectangles
  // batched, as the chart's layers draw them, when asked).
  platform::gfx::Image frame(bool batched = false) {
    ctx->beginFrame(platform::gfx::RECT{0, 0, 400, 400}, false);
    ctx->beginDirect2DPass();
    ctx->d2dContext->BeginDraw();
    ctx->activeLineBatch = batched ? &ctx->lineBatch : nullptr;
    const chart::engine::StrategyDrawArgs args{plot, &model, ctx.get(), kArea};
    EXPECT_TRUE(chart::engine::drawStrategyOverlayById(kId, args, model.strategyOverlay));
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
    model.storeStrategyTrades(kId, std::move(list), 0);
  }
  FutureStrategy& running() {
    FutureStrategy& s = strategy(kId);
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
  running();
  restore();
  editOverlay(kId, [](StrategyOverlayState& st) {
    st.heldPnl = 340;
    st.floatPnl = -60;
    st.positionLabelPrice = 150;
    st.floatLabelPrice = 140;
  });
  trades(4);
  const auto image = frame();
  expectMatchesReference(image, "strategy_overlay", 24, 400);
  const StrategyOverlayState st = overlayOf(kId);
  // The layout the hit test reads was recorded.
  EXPECT_GT(st.closeButton.right, st.closeButton.left);
  EXPECT_GT(st.lockButton.right, st.lockButton.left);
  EXPECT_GT(st.runButton.right, st.runButton.left);
  EXPECT_GT(st.tagX, 0);
  EXPECT_EQ(st.lineCount, 4);
}

TEST_F(StrategyOverlayDrawing, ACardAnchoredOutsideThePlotIsKeptInside) {
  FutureStrategy& s = running();
  s.x = barTime(0) - 3600;  // before the first bar
  s.y = 299;               // near the top
  restore();
  frame();
  StrategyOverlayState st = overlayOf(kId);
  EXPECT_FLOAT_EQ(st.cardX, kArea.left + 15);
  EXPECT_FLOAT_EQ(st.cardY, kArea.top + 115);
  stored.y = 1;  // near the bottom
  stored.x = barTime(39);
  restore();
  frame();
  st = overlayOf(kId);
  EXPECT_FLOAT_EQ(st.cardY, kArea.bottom - 15 - static_cast<float>(st.cardHeight));
  EXPECT_FLOAT_EQ(st.cardX, kArea.right - 15 - static_cast<float>(st.cardWidth));
}

TEST_F(StrategyOverlayDrawing, OnlyTheLastTradesGetMarkersAndALabelNearTheLeftEdgeGoesRight) {
  running().status = 3;  // no labels nor stop; the card above the markers' rows
  stored.y = 290;
  restore();
  appSettings().displayTradeNumberLimit = 5;
  trades(10);
  const auto image = frame();
  // Trade i in bar 1 + 3 i, price 20 + 5 i: markers for trades 4 .. 9 (numbered 5 .. 10); the square
  // reaches 4 pixels below the connector.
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
    model.storeStrategyTrades(kId, std::move(one), 0);
    const auto image = frame();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) red += rgbAt(image, x, y) == 0xFF0000 ? 1 : 0;
    EXPECT_EQ(red > 0, c.marked) << c.name << ": " << red << " marker pixels";
  }
}

TEST_F(StrategyOverlayDrawing, TheCardsTextsStayOnItsBackgroundWhenLinesAreBatched) {
  running();
  restore();
  const auto image = frame(true);
  const StrategyOverlayState st = overlayOf(kId);
  int white = 0;
  for (int y = static_cast<int>(st.cardY) + 3; y < static_cast<int>(st.cardY) + st.cardHeight - 3; ++y)
    for (int x = static_cast<int>(st.cardX) + 3; x < static_cast<int>(st.cardX) + st.cardWidth - 3; ++x)
      white += (rgbAt(image, x, y) & 0xF0F0F0) == 0xF0F0F0 ? 1 : 0;
  EXPECT_GT(white, 50) << "white texts inside the card's frame";
}

}  // namespace
}  // namespace strategy_overlay_test
