// The generator view's paint of a four-leg combination over 40 strikes with its payoff preview,
// against raw drawing of the same shapes and texts, timed alternately in one run ("ratio", goal at
// most 1.3). The raw side draws what the view draws, prepared beforehand: the name and underlying
// lines with their boxes and three icons, the leg table's header and rows (shades, texts, direction
// labels, icons), one tick per visible strike, each leg's strike mark, and the preview's white plot
// with the today curve's shaded profit and loss (clipped as the view clips them) and the two payoff
// curves as polylines at the pixels the view's chart maps them to, and their axis texts. The raw side
// strokes the dashed expiry curve in one call; the view strokes it in pieces of whole dash periods.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "options/payoff/payoff_chart.h"
#include "options/payoff/payoff_model.h"
#include "generator_bench_fixture.h"
#include "panes/contracts/combination_generator_view.h"
#include "panes/contracts/leg_table_style.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "shared/records/qk_tick.h"
#include "support/ratio_timing.h"

namespace {

using generator_bench::Ticks;

namespace gfx = platform::gfx;
namespace pui = platform::ui;
namespace ce = chart::engine;
using panes::contracts::CMultilegStrategyGenerateView;
using panes::contracts::ContractList;
using tillerbay::ZRContract;
using namespace panes::contracts::leg_table;

constexpr int kW = 1000, kH = 640;
using generator_bench::kStrikes;

// The image is declared before the DC because members are initialised in that order and the DC is
// made from the image; destruction runs the other way round, so the DC goes first.
struct Target {
  gfx::Image image{kW, kH, gfx::PixelFormat::Argb32Premultiplied};
  std::unique_ptr<gfx::DC> dc = gfx::DC::ForImage(image);
};

struct Text {
  int x, y;
  std::string gbk;
  gfx::COLORREF colour;
};
struct Fill {
  gfx::RECT r;
  gfx::COLORREF colour;
};
struct Line {
  int x0, y0, x1, y1;
  gfx::COLORREF colour;
};

// What the view draws, laid out once from the view's last paint.
struct RawPage {
  std::vector<Text> texts;
  std::vector<Fill> fills;
  std::vector<Line> lines;
  // boxes and boxTexts run in parallel: box i shows text i.
  std::vector<gfx::RECT> icons, boxes;
  std::vector<std::string> boxTexts;
  gfx::RECT chart{};
  gfx::RECT plot{};
  // Index 0 is the curve for today and index 1 the one at expiry; drawRaw picks colour and dashes
  // by this index, so an absent curve must still take its place as an empty list.
  std::vector<std::vector<gfx::GpPoint>> curves;
  std::vector<gfx::GpPoint> area;  // the today curve's shaded area, clamped to the plot
  float zeroY = 0;
};

// Reads positions from a view that has already been painted and converts the texts here, so that
// the timed drawRaw does neither. The view must have a combination, an underlying and a payoff
// model.
RawPage rawPageOf(const CMultilegStrategyGenerateView& v) {
  RawPage page;
  const int th = ce::getUIScaleFontSet()->metrics[ce::TextHeight];
  const auto gbk = [](const char* utf8) { return utf8ToAcpString(utf8); };
  const pui::RECT header = v.ladderHeader();
  // The two boxes are th + 8 high with a gap of 2 between them: with a text height of 16 they
  // cover 5 to 29 and 31 to 55.
  page.boxes = {gfx::RECT{60, 5, kW - 40, 5 + th + 8}, gfx::RECT{60, 7 + th + 8, 200, 7 + 2 * (th + 8)}};
  page.boxTexts = {v.combination()->longName, v.underlying()->contract};
  page.icons = {v.combinationIconRect(), v.underlyingIconRect()};
  page.texts = {{6, 8, gbk("名称："), kWhite},         {6, 12 + th, gbk("标的："), kWhite},
                {210, 12 + th, "3000", kWhite},        {300, 12 + th, gbk("剩余: 2030-03-17 (1000天)"), kWhite},
                {6, header.top + 4, gbk("腿"), kWhite}, {40, header.top + 4, gbk("合约"), kWhite},
                {200, header.top + 4, gbk("当前价格"), kWhite}, {280, header.top + 4, gbk("方向"), kWhite},
                {330, header.top + 4, gbk("腿数"), kWhite}, {v.ladderLeft(), header.top + 4, "2500", kWhite},
                {header.right - 40, header.top + 4, "3475", kWhite}};
  page.fills.push_back({gfx::RECT{0, header.top, kW, header.bottom}, kHeader});
  page.lines.push_back({0, 0, kW, 0, kSeparator});
  for (int k = v.firstVisible(); k < v.firstVisible() + v.visibleCount(); ++k) {
    // The tick stands at the middle of the strike's cell and fills the last three pixel rows of
    // the header, as the line's end point is not drawn.
    const int cx = v.cellLeft(k) + v.cellWidth() / 2;
    page.lines.push_back({cx, header.bottom - 3, cx, header.bottom, kGrey});
  }
  for (std::size_t i = 0; i < v.legs().size(); ++i) {
    const pui::RECT row = v.legLadderRect(static_cast<int>(i));
    // Centres the text in the row: a row of 24 with a text height of 16 puts it 4 pixels below the
    // row's top.
    const int ty = row.top + (row.bottom - row.top - th) / 2;
    // Every second row is shaded. The shade is added before the row's direction and strike boxes,
    // because drawRaw fills in list order and would otherwise cover them.
    if (i % 2 == 1) page.fills.push_back({gfx::RECT{0, row.top, kW, row.bottom}, kShade});
    const ZRContract& leg = *v.legs()[i].contract;
    const gfx::COLORREF side = v.legs()[i].direction > 0 ? kBuy : kSell;
    page.texts.push_back({6, ty, std::to_string(i + 1), kWhite});
    page.texts.push_back({40, ty, leg.contractName, kWhite});
    page.texts.push_back({200, ty, "40.0", kWhite});
    page.fills.push_back({gfx::RECT{280, row.top + 2, 310, row.bottom - 2}, side});
    page.texts.push_back({285, ty, gbk(v.legs()[i].direction > 0 ? "多" : "空"), kWhite});
    page.texts.push_back({330, ty, "1", kWhite});
    page.icons.push_back(v.legIconRect(static_cast<int>(i)));
    // The strike mark: a line up to the header and its labelled box.
    int k = 0;
    while (k < kStrikes && v.nearCalls()[static_cast<std::size_t>(k)]->strikePrice != v.legs()[i].strike) ++k;
    // k is now the index of the first near call whose strike equals the leg's, or kStrikes if none
    // does. The mark's line runs from the leg's row up to the header and so crosses the rows of
    // the legs above it.
    const int cx = v.cellLeft(k) + v.cellWidth() / 2;
    page.lines.push_back({cx, row.top, cx, header.bottom, side});
    page.fills.push_back({gfx::RECT{cx - 30, row.top + 2, cx + 30, row.bottom - 2}, side});
    page.texts.push_back({cx - 26, ty, std::to_string(static_cast<int>(v.legs()[i].strike)) + " C", kWhite});
  }
  page.chart = v.chartArea();
  // payoffModel() is reached through a non-const view. The cast is well defined as long as the
  // object itself is not const, which holds for the benchmark's local view.
  CMultilegStrategyGenerateView& view = const_cast<CMultilegStrategyGenerateView&>(v);
  const options::OptionPayoffModel& m = view.payoffModel();
  // The payoff curves and the shaded area at the pixels the view's chart maps them to.
  options::OptionPayoffChart mapping;
  // A chart of its own is pointed at the view's model, and its axes are rebuilt before the two
  // lambdas below use them to turn values into pixels.
  mapping.payoffModel = &view.payoffModel();
  mapping.rebuildAxes();
  page.plot = options::OptionPayoffChart::plotArea(static_cast<float>(page.chart.left), static_cast<float>(page.chart.top),
                                                   static_cast<float>(page.chart.right), static_cast<float>(page.chart.bottom), 1.0f);
  const gfx::RECT& plot = page.plot;
  const auto xPixel = [&](double x) { return mapping.xValueAxis->valueToPixel(x, plot, options::PayoffValueAxis::kBottom); };
  const auto yPixel = [&](double y) { return mapping.yValueAxis->valueToPixel(y, plot, options::PayoffValueAxis::kLeft); };
  // If zero lies outside the value range, its line is held at the plot's edge: with a plot from
  // 100 to 400, a zero at pixel 450 becomes 400, and the shading ends there.
  page.zeroY = static_cast<float>(std::clamp<double>(yPixel(0), plot.top, plot.bottom));
  for (const auto* curve : {m.curveToday.get(), m.curveAtExpiry.get()}) {
    std::vector<gfx::GpPoint> points;
    // The visible range is cut to the points that exist: with 101 points and a last visible index
    // of 150 the loop stops at 100. A null curve gives last = -1, so the loop never dereferences
    // it.
    const int first = std::max(0, m.firstVisibleIndex);
    const int last = curve != nullptr ? std::min(curve->count() - 1, m.lastVisibleIndex) : -1;
    for (int i = first; i <= last; ++i) {
      const double x = xPixel(curve->xAt(i)), y = yPixel(curve->valueAt(i));
      // The polyline drops points outside the plot, whereas the shaded area below clamps them to
      // its border, so that its outline keeps the full visible width.
      if (x >= plot.left && x <= plot.right && y >= plot.top && y <= plot.bottom)
        points.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    page.curves.push_back(std::move(points));
    if (curve == m.curveToday.get())
      for (int i = first; i <= last; ++i)
        page.area.push_back({static_cast<float>(std::clamp<double>(xPixel(curve->xAt(i)), plot.left, plot.right)),
                             static_cast<float>(std::clamp<double>(yPixel(curve->valueAt(i)), plot.top, plot.bottom))});
  }
  // The break-even and extreme marks with their prices, the cost and floating profit lines.
  for (int i = 0; i < 4; ++i) {
    const int y = page.chart.top + 30 + i * (th + 4);
    page.texts.push_back({page.chart.right - 60, y, std::to_string(250 * i), 0xFF0000});
    page.texts.push_back({page.chart.right - 140, y, std::to_string(2800 + 50 * i), 0xFF0000});
    page.texts.push_back({page.chart.right - 220, y, gbk("盈亏平衡"), 0xFF0000});
  }
  for (int i = 0; i < 8; ++i) {
    // Multiplying before dividing keeps rounding errors from adding up: for a chart 300 high the
    // offsets are i * 260 / 8, that is 0, 32, 65, 97 and so on.
    const int y = page.chart.top + 20 + i * (page.chart.bottom - page.chart.top - 40) / 8;
    page.lines.push_back({page.chart.left + 60, y, page.chart.right - 20, y, 0xE0E0E0});
    page.texts.push_back({page.chart.left + 4, y - th / 2, std::to_string(4000 - 1000 * i), 0x000000});
    page.texts.push_back({page.chart.left + 60 + i * 100, page.chart.bottom - th - 2, std::to_string(2500 + 125 * i), 0x000000});
  }
  return page;
}

// Replays the prepared lists in layers: boxes, chart background, fills, lines, texts, icons, then
// the shaded area and the curves on top. The white chart fill has to come before the grid lines
// and axis texts that lie on it.
void drawRaw(gfx::DC& dc, const RawPage& page) {
  const ce::UiScaleFontSet* set = ce::getUIScaleFontSet();
  const gfx::HGDIOBJ oldFont = dc.SelectObject(set->fonts[ce::Normal]);
  dc.SetBkMode(gfx::TRANSPARENT);
  for (std::size_t i = 0; i < page.boxes.size(); ++i)
    ce::drawFramedTextBox(&dc, page.boxes[i], page.boxTexts[i].c_str(), set->fonts[ce::Normal],
                          ce::getCachedPen(1, kFrame), ce::getCachedSolidBrush(0), kWhite,
                          set->metrics[ce::TextHeight], 4, 1);
  dc.FillRect(page.chart, ce::getCachedSolidBrush(0xFFFFFF));
  for (const Fill& f : page.fills) dc.FillRect(f.r, ce::getCachedSolidBrush(f.colour));
  for (const Line& l : page.lines) {
    // The former pen is selected again after each line. Pens and brushes come from the cache, so
    // nothing is deleted here.
    const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, l.colour));
    dc.MoveToEx(l.x0, l.y0, nullptr);
    dc.LineTo(l.x1, l.y1);
    if (old) dc.SelectObject(old);
  }
  for (const Text& t : page.texts) {
    dc.SetTextColor(t.colour);
    // The length is in bytes, not characters; a Chinese character takes two bytes in GBK.
    dc.TextOutA(t.x, t.y, t.gbk.c_str(), static_cast<int>(t.gbk.size()));
  }
  for (const gfx::RECT& r : page.icons) ce::drawIconGdiplus(&dc, r, kOpenIcon, r.bottom - r.top, 1.0f);
  // The today curve's profit and loss areas, shaded down to and up from the zero line inside the plot.
  if (!page.area.empty()) {
    // Works on a copy, because two closing points are added and the page is drawn again on each
    // pass.
    std::vector<gfx::GpPoint> area = page.area;
    float highest = area[0].y, lowest = area[0].y;
    bool above = false, below = false;
    for (const gfx::GpPoint& p : area) {
      // Pixel y grows downwards, so the highest point has the smallest y and a profit lies at y
      // below zeroY.
      highest = std::min(highest, p.y), lowest = std::max(lowest, p.y);
      above = above || p.y < page.zeroY;
      below = below || p.y > page.zeroY;
    }
    // Closes the outline along the zero line, from under the last point back to under the first.
    // Swapping the two points would make the sides cross.
    area.push_back({area.back().x, page.zeroY});
    area.push_back({area.front().x, page.zeroY});
    const int n = static_cast<int>(area.size());
    const int zero = static_cast<int>(std::lround(page.zeroY));
    if (above) {
      dc.SaveDC();
      // The polygon spans both sides of zero, so the clip leaves only the part above it, and the
      // gradient fades out towards the zero line.
      dc.IntersectClipRect(page.plot.left, page.plot.top, page.plot.right, zero);
      dc.GpFillPolygonVerticalGradient(area.data(), n, highest, 0xC8FF3232u, page.zeroY, 0);
      // Takes the clip away again. Clips only ever intersect, so with this one still set the clip
      // for the loss side would leave nothing to draw.
      dc.RestoreDC(-1);
    }
    if (below) {
      dc.SaveDC();
      dc.IntersectClipRect(page.plot.left, zero, page.plot.right, page.plot.bottom);
      dc.GpFillPolygonVerticalGradient(area.data(), n, page.zeroY, 0, lowest, 0xC835AC35u);
      dc.RestoreDC(-1);
    }
  }
  static const float kDash[] = {2, 2};
  // Only the expiry curve, index 1, gets the dash pattern and its length of 2; the other passes
  // null and 0 for a solid line.
  for (std::size_t i = 0; i < page.curves.size(); ++i)
    if (!page.curves[i].empty())
      dc.GpDrawPolyline(page.curves[i].data(), static_cast<int>(page.curves[i].size()), i == 1 ? 0xFF0000FFu : 0xFFFF0000u,
                        2.0f, i == 1 ? kDash : nullptr, i == 1 ? 2 : 0);
  if (oldFont) dc.SelectObject(oldFont);
}

class Host : public pui::Window {};

void BM_GeneratorPaintAgainstRawDrawing_Ratio(benchmark::State& state) {
  pui::testing::StartOffscreen();
  gfx::EnsureGuiInstance();
  ce::initUiScaleAndGdiResources();
  // A static initialiser runs once, so the class is not registered a second time if the benchmark
  // function is called again.
  static const bool registered = pui::RegisterClass(pui::WNDCLASS{"KsGeneratorBench", 0, nullptr, nullptr});
  (void)registered;
  Host host;
  host.create("KsGeneratorBench", u"", pui::WS_POPUP, 0, pui::RECT{0, 0, kW, kH}, nullptr);
  Ticks ticks;
  // The proxy is given a plain pointer to a local object, so it is reset to null after the loop,
  // before ticks goes out of scope.
  tillerbay::installContractClientProxy(&ticks);
  CMultilegStrategyGenerateView view;
  view.host = host.hwnd();
  // A constant clock keeps values that depend on the time the same from run to run.
  view.clock = [] { return int64_t{1800000000}; };
  const auto underlying = generator_bench::generateFourLegs(view, ticks);
  view.onTick();
  view.refreshFromSnapshots();
  view.setLadderWindow(0, kStrikes);
  Target a, b;
  const pui::RECT area{0, 0, kW, kH};
  // This paint must come before rawPageOf, which reads the positions it leaves behind. Together
  // with the drawRaw below it also gives each side one untimed pass.
  view.paint(*a.dc, area);
  const RawPage page = rawPageOf(view);
  drawRaw(*b.dc, page);
  std::vector<double> viewTimes, rawTimes;
  for (auto _ : state) {
    viewTimes.push_back(bench_timing::microseconds([&] { view.paint(*a.dc, area); }));
    rawTimes.push_back(bench_timing::microseconds([&] { drawRaw(*b.dc, page); }));
  }
  tillerbay::installContractClientProxy(nullptr);
  const double v = bench_timing::median(viewTimes), r = bench_timing::median(rawTimes);
  state.counters["view_us"] = v;
  state.counters["raw_us"] = r;
  // A raw median of zero gives a ratio of 0 instead of a division by zero, so a 0 here means no
  // measurement rather than a fast view.
  state.counters["ratio"] = r > 0 ? v / r : 0;
  state.SetLabel("4 legs x 40 strikes with the payoff preview vs raw drawing (goal <= 1.3)");
}
BENCHMARK(BM_GeneratorPaintAgainstRawDrawing_Ratio)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
