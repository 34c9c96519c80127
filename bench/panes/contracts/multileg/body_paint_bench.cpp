// The multi-leg property pane's whole body paint of a four-leg option combination (the header block,
// the leg table with its Greek cells, the Greek summary, the payoff chart of 400 samples and the
// simulation panel) against raw drawing of the same primitives, timed alternately in one run ("ratio",
// goal at most 1.3). The raw side draws what the pane drew, laid out beforehand from the pane's last
// paint: a framed text box per visible table cell and header field, the Greek cells' fills and texts,
// the icons, the chart's fills, grid lines, axis texts, shaded area and two 400-point curves, and the
// simulation panel's labels and values. The dashed curve is stroked in one call ("ratio") and, as the
// payoff chart strokes it, in pieces of 16 dash periods that put every dash where the one call does
// ("ratio_pieces"): the rasteriser's work for one dashed call grows with the square of the dashes
// sharing a row.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "options/payoff/payoff_chart.h"
#include "options/payoff/payoff_model.h"
#include "panes/contracts/multileg/leg_table_layout.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"
#include "platform/ui/geometry.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "shared/records/contract_trade_info.h"
#include "support/ratio_timing.h"
#include "ui/docking/pane_type_registry.h"

namespace {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
namespace ce = chart::engine;
namespace ml = panes::contracts::multileg_pane;
using tillerbay::ZRContract;

constexpr int kW = 1200, kH = 520;
constexpr std::int64_t kExpiry = 1718380800;  // 2024-06-14 16:00 UTC

struct Option {
  const char* code;
  int cp;
  double strike, price;
  int direction;
};
const Option kLegs[] = {{"IO2406-C-3500", 1, 3500, 120.0, 1},
                        {"IO2406-C-3600", 1, 3600, 60.0, -1},
                        {"IO2406-P-3500", -1, 3500, 40.0, 1},
                        {"IO2406-P-3400", -1, 3400, 15.0, -1}};

// IF2406 and its four options in the front end's table of exchange kind 0.
void listOptions() {
  auto table = std::make_shared<tillerbay::ContractTable>(16);
  auto add = [&](const char* code, int kind, const char* underlying, int cp, double strike) {
    ContractTradeInfo* i = table->acquire(code);
    std::snprintf(i->contract, sizeof i->contract, "%s", code);
    i->kind = kind;
    std::snprintf(i->product, sizeof i->product, "%s", kind == 3 ? "IO" : "IF");
    std::snprintf(i->exchange, sizeof i->exchange, "CFFEX");
    std::snprintf(i->underlying, sizeof i->underlying, "%s", underlying);
    std::snprintf(i->name, sizeof i->name, "%s", code);
    i->callOrPut = cp;
    i->isOption = cp != 0;
    i->strike = strike;
    i->minTick = 0.2;
    i->multiplier = 100;
    i->deliveryMonth = 202406;
    i->expireDate = static_cast<std::int32_t>(kExpiry);
  };
  add("IF2406", 2, "", 0, 0);
  for (const Option& o : kLegs) add(o.code, 3, "IF2406", o.cp, o.strike);
  tillerbay::replaceFrontendContractTable(0, table);
}

std::unique_ptr<ZRContract> fourLegCombination() {
  auto c = std::make_unique<ZRContract>("IO2406-combo", tillerbay::kContractFutureOption);
  c->clearLegs();
  std::snprintf(c->underlying, sizeof c->underlying, "IF2406");
  std::snprintf(c->longName, sizeof c->longName, "%s", utf8ToAcpString("铁鹰式组合").c_str());
  c->exchange_type = 0;
  c->isMultiLeg = true;
  for (const Option& o : kLegs) {
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::snprintf(leg->contract, sizeof leg->contract, "%s", o.code);
    leg->contractType = 3;
    leg->direction = o.direction;
    leg->num = 1;
    leg->multiplier = 100;
    leg->minTick = 0.2;
    leg->contractInfo = tillerbay::findContractTradeInfo(o.code, 3, 0);
    leg->price = o.price;
    c->addLeg(std::move(leg));
  }
  return c;
}

struct Box {
  gfx::RECT r;
  std::string gbk;
  gfx::COLORREF fill;
};
struct Text {
  int x, y;
  std::string gbk;
  gfx::COLORREF colour;
};
struct Line {
  int x0, y0, x1, y1;
  gfx::COLORREF colour;
};

// What the pane drew, laid out once from its last paint.
struct RawPage {
  std::vector<Box> boxes;       // framed text boxes: header fields, table cells
  std::vector<Box> valueCells;  // Greek cells: a fill and a right-aligned text
  std::vector<gfx::RECT> icons;
  std::vector<Text> texts;
  std::vector<Line> lines;
  gfx::RECT chart{}, simulation{};
  std::vector<std::vector<gfx::GpPoint>> curves;
  float zeroY = 0;
};

RawPage rawPageOf(ml::CDockingMultiLegPropertyWnd& p) {
  RawPage page;
  const int th = ce::getUIScaleFontSet()->metrics[ce::TextHeight];
  const auto gbk = [](const char* utf8) { return utf8ToAcpString(utf8); };
  // The header block: labels, values and the two chart buttons.
  for (const auto& [r, text] : {std::pair{p.nameLabelRect, gbk("名称:")}, {p.nameRect, gbk("铁鹰式组合")},
                                {p.remarkRect, gbk("无")}, {p.underlyingRect, std::string("IF2406")},
                                {p.underlyingPriceRect, std::string("3550.0")}, {p.expiryRect, gbk("2024-06-14 (4天)")},
                                {p.ivRect, std::string("0.1000")}, {p.followToggleRect, gbk("跟随")}})
    page.boxes.push_back({r, text, 0x000000});
  page.icons = {p.underlyingChartButtonRect, p.comboChartButtonRect};
  // The table: header, four legs and the combination row, every visible column.
  std::vector<gfx::RECT> rows = {p.headerRowRect};
  for (const gfx::RECT& r : p.legRowRects) rows.push_back(r);
  rows.push_back(p.totalRowRect);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    for (int c = 0; c < multileg::kLegTableColumns; ++c) {
      const gfx::RECT cell = multileg::legColumnRect(p.widths, rows[k], c);
      if (cell.right <= cell.left) continue;
      if (c >= multileg::kFirstGreekColumn && c < multileg::kPriceBasisColumn) {
        page.valueCells.push_back({cell, "-0.1234", k == 0 ? 0x4D2923u : 0x000000u});
      } else if (c == 10 || c == 12) {
        page.icons.push_back(cell);
      } else {
        page.boxes.push_back({cell, k == 0 ? gbk("最新价") : std::string("120.0"), k == 0 ? 0x4D2923u : 0x000000u});
      }
    }
  }
  page.lines.push_back({p.headerRowRect.left, p.tableBottomY, p.headerRowRect.right, p.tableBottomY, 0x808080});
  // The Greek summary beside the header block: a label and five values.
  for (int i = 0; i < 6; ++i) page.texts.push_back({p.greekSummaryRect.left + 90 * i, p.greekSummaryRect.top, "12.34", 0xFFFFFF});
  // The chart: its background, grid and axis texts, the shaded today curve and both curves.
  page.chart = p.chartRect;
  const options::OptionPayoffModel& m = p.payoffModel();
  for (const auto* curve : {m.curveToday.get(), m.curveAtExpiry.get()}) {
    std::vector<gfx::GpPoint> points;
    if (curve != nullptr && curve->count() > 1) {
      const double x0 = curve->xAt(0), x1 = curve->xAt(curve->count() - 1);
      for (int i = 0; i < curve->count(); ++i) {
        const double fx = (curve->xAt(i) - x0) / (x1 - x0);
        points.push_back({static_cast<float>(page.chart.left + fx * (page.chart.right - page.chart.left)),
                          static_cast<float>((page.chart.top + page.chart.bottom) / 2 - curve->valueAt(i) / 100)});
      }
    }
    page.curves.push_back(std::move(points));
  }
  page.zeroY = static_cast<float>((page.chart.top + page.chart.bottom) / 2);
  for (int i = 0; i < 6; ++i) {
    const int y = page.chart.top + 10 + i * (page.chart.bottom - page.chart.top - 20) / 6;
    page.lines.push_back({page.chart.left, y, page.chart.right, y, 0x404040});
    page.texts.push_back({page.chart.left + 4, y - th / 2, std::to_string(2000 - 400 * i), 0xFF0000});
    page.texts.push_back({page.chart.left + 100 + 160 * i, page.chart.bottom - th - 2, std::to_string(3300 + 100 * i), 0xFFFFFF});
  }
  for (int i = 0; i < 4; ++i)
    page.texts.push_back({page.chart.right - 160, page.chart.top + 4 + i * (th + 2), gbk("盈亏平衡 3480 0"), 0xFF0000});
  // The simulation panel: its labels and values (the sliders are child windows of their own).
  page.simulation = gfx::RECT{p.chartRect.left, p.chartRect.bottom, p.chartRect.right, kH};
  const char* labels[] = {"日期", "2024-06-12 (2天)", "标的价格", "3550.0", "隐含波动率", "20.0%", "利率", "2.0%"};
  for (int i = 0; i < 8; ++i)
    page.texts.push_back({page.simulation.left + 8 + 140 * (i % 4) * 2 / 2 + (i / 4) * 70, page.simulation.top + 4 + (i % 2) * (th + 4),
                          gbk(labels[i]), 0xFFFFFF});
  return page;
}

void drawRaw(gfx::DC& dc, const RawPage& page, bool dashInPieces) {
  const ce::UiScaleFontSet* set = ce::getUIScaleFontSet();
  const gfx::HFONT& font = set->fonts[ce::Normal];
  const int th = set->metrics[ce::TextHeight];
  const gfx::HGDIOBJ oldFont = dc.SelectObject(font);
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.FillRect(gfx::RECT{0, 0, kW, kH}, ce::getCachedSolidBrush(0x000000));
  for (const Box& b : page.boxes)
    ce::drawFramedTextBox(&dc, b.r, b.gbk.c_str(), font, ce::getCachedPen(1, b.fill), ce::getCachedSolidBrush(b.fill), 0xFFFFFF,
                          th, 5, 1);
  for (const Box& b : page.valueCells) {
    dc.FillRect(b.r, ce::getCachedSolidBrush(b.fill));
    gfx::RECT inner{b.r.left + 5, b.r.top, b.r.right - 5, b.r.bottom};
    dc.SetTextColor(0xFFFFFF);
    dc.DrawTextA(b.gbk.c_str(), static_cast<int>(b.gbk.size()), &inner,
                 gfx::DT_RIGHT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
  }
  for (const gfx::RECT& r : page.icons) ce::drawIconGdiplus(&dc, r, 372, r.bottom - r.top - 4, 1.0f);
  dc.FillRect(page.chart, ce::getCachedSolidBrush(0x000000));
  for (const Line& l : page.lines) {
    const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, l.colour));
    dc.MoveToEx(l.x0, l.y0, nullptr);
    dc.LineTo(l.x1, l.y1);
    if (old) dc.SelectObject(old);
  }
  if (!page.curves[0].empty()) {
    std::vector<gfx::GpPoint> area = page.curves[0];
    area.push_back({area.back().x, page.zeroY});
    area.push_back({area.front().x, page.zeroY});
    const int n = static_cast<int>(area.size());
    dc.GpFillPolygonVerticalGradient(area.data(), n, static_cast<float>(page.chart.top), 0x80FF0000u, page.zeroY, 0);
    dc.GpFillPolygonVerticalGradient(area.data(), n, page.zeroY, 0, static_cast<float>(page.chart.bottom), 0x8000FF00u);
  }
  static const float kDash[] = {2, 2};
  for (std::size_t i = 0; i < page.curves.size(); ++i) {
    if (page.curves[i].empty()) continue;
    if (i == 1 && dashInPieces)
      options::drawDashedInPieces(dc, page.curves[i], 0xFF0000FFu, 2.0f, kDash, 2);
    else
      dc.GpDrawPolyline(page.curves[i].data(), static_cast<int>(page.curves[i].size()), i == 1 ? 0xFF0000FFu : 0xFFFF0000u,
                        2.0f, i == 1 ? kDash : nullptr, i == 1 ? 2 : 0);
  }
  dc.FillRect(page.simulation, ce::getCachedSolidBrush(0x000000));
  for (const Text& t : page.texts) {
    dc.SetTextColor(t.colour);
    dc.TextOutA(t.x, t.y, t.gbk.c_str(), static_cast<int>(t.gbk.size()));
  }
  if (oldFont) dc.SelectObject(oldFont);
}

struct Target {
  gfx::Image image{kW, kH, gfx::PixelFormat::Argb32Premultiplied};
  std::unique_ptr<gfx::DC> dc = gfx::DC::ForImage(image);
};

class Host : public pui::Window {};

void BM_MultiLegBodyPaintAgainstRawDrawing_Ratio(benchmark::State& state) {
  pui::testing::StartOffscreen();
  gfx::EnsureGuiInstance();
  ce::initUiScaleAndGdiResources();
  static const bool registered = pui::RegisterClass(pui::WNDCLASS{"KsMultiLegPaintBench", 0, nullptr, nullptr});
  (void)registered;
  Host host;
  host.create("KsMultiLegPaintBench", u"", pui::WS_POPUP, 0, pui::RECT{0, 0, kW, kH}, nullptr);
  listOptions();
  ml::registerMultiLegPropertyPaneType();
  auto* pane = static_cast<ml::CDockingMultiLegPropertyWnd*>(
      ui::docking::createPaneByType(ml::kMultiLegPaneType, u"组合", 2601, host.hwnd()));
  if (pane == nullptr) {
    state.SkipWithError("no pane");
    return;
  }
  pane->dailyCloseLoader = [](const std::string&) -> std::optional<std::vector<double>> { return std::nullopt; };
  pui::MoveWindow(pane->hwnd(), 0, 0, kW, kH, false);
  pane->greeksExpanded = true;
  pane->simulationVisible = true;
  const std::unique_ptr<ZRContract> combination = fourLegCombination();
  pane->bindCombination(nullptr, combination.get(), nullptr);
  {
    const std::lock_guard<std::recursive_mutex> lock(pane->hoverMutex());
    pane->_set_fly_price(static_cast<std::int32_t>(kExpiry - 4 * 86400), 3550.0, kLegs[0].price, kLegs[1].price,
                         kLegs[2].price, kLegs[3].price);
  }
  Target a, b;
  const pui::RECT area{0, 0, kW, kH};
  pane->paintGdi(*a.dc, area);
  const int samples = pane->payoffModel().curveToday ? pane->payoffModel().curveToday->count() : 0;
  const RawPage page = rawPageOf(*pane);
  drawRaw(*b.dc, page, false);
  drawRaw(*b.dc, page, true);
  std::vector<double> paneTimes, rawTimes, piecesTimes;
  for (auto _ : state) {
    paneTimes.push_back(bench_timing::microseconds([&] { pane->paintGdi(*a.dc, area); }));
    rawTimes.push_back(bench_timing::microseconds([&] { drawRaw(*b.dc, page, false); }));
    piecesTimes.push_back(bench_timing::microseconds([&] { drawRaw(*b.dc, page, true); }));
  }
  pui::DestroyWindow(pane->hwnd());
  tillerbay::resetFrontendContractTables();
  const double v = bench_timing::median(paneTimes), r = bench_timing::median(rawTimes);
  const double rp = bench_timing::median(piecesTimes);
  state.counters["pane_us"] = v;
  state.counters["raw_us"] = r;
  state.counters["raw_pieces_us"] = rp;
  state.counters["samples"] = samples;
  state.counters["ratio"] = r > 0 ? v / r : 0;
  state.counters["ratio_pieces"] = rp > 0 ? v / rp : 0;
  state.SetLabel("4 legs, Greeks, simulation, payoff curve vs raw drawing (goal <= 1.3)");
}
BENCHMARK(BM_MultiLegBodyPaintAgainstRawDrawing_Ratio)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
