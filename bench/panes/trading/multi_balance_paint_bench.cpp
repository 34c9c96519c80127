// The multi-account balance pane's cells for eight accounts and their total (20 rows of 10 columns:
// the signs and captions, then every account's figure, the subtotal rows filled) drawn as the pane
// draws them, against the same texts, fills and colours drawn straight onto the DC, timed alternately in one run ("ratio", goal at most 1.3).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/funds_summary.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "panes/trading/multibalance/multi_balance_pane.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"
#include "ui/docking/pane_header_bar.h"

namespace {

namespace gfx = platform::gfx;
namespace pt = panes::trading;
using Clock = std::chrono::steady_clock;

// The benchmark feeds eight made-up accounts into a real pane, then draws its cells into one
// memory image and the equivalent raw calls into another. The raw side takes its figures from the
// pane's own valueText before timing starts, so it pays for drawing but not for formatting. Both
// sides use cellAt for their boxes, draw once untimed, and then alternate inside the loop.
constexpr int kAccounts = 8, kColumns = kAccounts + 2, kRows = static_cast<int>(kFundsSummaryRowCount);
// The extra row of height is there because cells are drawn at rows 1 to kRows; the strip of row 0
// stays empty.
constexpr int kCellWidth = 120, kRowHeight = 24, kW = kColumns * kCellWidth, kH = (kRows + 1) * kRowHeight;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}
// Neighbouring cells share an edge, so fills leave no gap: row 1, column 0 is 0, 24, 120, 48.
gfx::RECT cellAt(int row, int column) {
  return gfx::RECT{column * kCellWidth, row * kRowHeight, (column + 1) * kCellWidth, (row + 1) * kRowHeight};
}

void BM_EightAccountBalancePaintAgainstRawDrawing_Ratio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  chart::engine::initUiScaleAndGdiResources();
  pt::CDockingMultiAccountBalanceWnd pane;
  for (int i = 0; i < kAccounts; ++i) {
    QKBalanceUpdate u;
    // Clears the whole record, so fields not set below reach the pane as zero and not as leftover
    // stack bytes.
    std::memset(&u, 0, sizeof u);
    std::snprintf(u.accountId, sizeof u.accountId, "800%d", i);
    u.balance = 1000000 + i * 12345.5;
    u.available = 800000 + i * 1000;
    u.currMargin = 150000 + i * 500;
    // Signs alternate between accounts: 0 for the first, -2345.25 for the second, 4690.5 for the
    // third. With the close profit below, which runs from 1200 through 0 to -900, the pane gets
    // positive, zero and negative figures to draw.
    u.positionProfit = (i % 2 == 0 ? 1 : -1) * 2345.25 * i;
    u.closeProfit = 1200 - 300 * i;
    u.commission = 45.5 * i;
    u.preBalance = 990000;
    pane.applyFunds(u);
  }
  gfx::Image imageA(kW, kH, gfx::PixelFormat::Argb32Premultiplied), imageB(kW, kH, gfx::PixelFormat::Argb32Premultiplied);
  const std::unique_ptr<gfx::DC> a = gfx::DC::ForImage(imageA), b = gfx::DC::ForImage(imageB);
  // What the raw path draws: the pane's own texts.
  std::vector<std::string> texts;
  // Stored row by row with kColumns - 1 texts each, as column 0 holds the sign and caption. Row 2,
  // column 3 is therefore at index 1 * 9 + 2 = 11, the formula rawCells reads with.
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c < kColumns; ++c) texts.push_back(pane.valueText(r, c));
  const auto paneCells = [&] {
    for (int r = 1; r <= kRows; ++r)
      for (int c = 0; c < kColumns; ++c) pane.drawCellGdi(a.get(), nullptr, r, c, cellAt(r, c), -1);
  };
  const auto rawCells = [&] {
    // The previous font is kept so that it can be selected back at the end of the pass.
    const gfx::HGDIOBJ oldFont = b->SelectObject(ui::docking::uiSlotFont(2));
    b->SetBkMode(gfx::TRANSPARENT);
    const FundsSummaryRow* rows = fundsSummaryRows();
    for (int r = 1; r <= kRows; ++r) {
      // The fill comes before the row's texts, which it would otherwise cover.
      if (rows[r - 1].emphasis)
        for (int c = 0; c < kColumns; ++c) b->FillRect(cellAt(r, c), gfx::CreateSolidBrush(0x2A2622));
      // Column 0 is split in two: the sign is centred in the first 28 pixels and the caption
      // starts where they end.
      gfx::RECT sign = cellAt(r, 0);
      sign.right = sign.left + 28;
      b->SetTextColor(0x969696);
      b->DrawTextA(fundsSignText(rows[r - 1].sign), -1, &sign, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
      gfx::RECT caption = cellAt(r, 0);
      caption.left += 28;
      // This colour stays in force for the figures that follow in the row, until the next row's
      // sign changes it.
      b->SetTextColor(0xFFFFFF);
      b->DrawTextA(rows[r - 1].label, -1, &caption, gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
      for (int c = 1; c < kColumns; ++c) {
        gfx::RECT box = cellAt(r, c);
        b->DrawTextA(texts[static_cast<std::size_t>((r - 1) * (kColumns - 1) + c - 1)].c_str(), -1, &box,
                     gfx::DT_RIGHT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
      }
    }
    b->SelectObject(oldFont);
  };
  // Both sides run once before the loop, so first-use work is not sampled.
  paneCells();
  rawCells();
  std::vector<double> ours, raw;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    paneCells();
    const Clock::time_point t1 = Clock::now();
    rawCells();
    const Clock::time_point t2 = Clock::now();
    ours.push_back(ms(t0, t1));
    raw.push_back(ms(t1, t2));
  }
  const double mo = median(ours), mr = median(raw);
  state.counters["pane_ms"] = mo;
  state.counters["raw_ms"] = mr;
  state.counters["ratio"] = mr > 0 ? mo / mr : 0;
  state.SetLabel("eight accounts and their total, 200 cells, vs the same texts drawn raw");
}
BENCHMARK(BM_EightAccountBalancePaintAgainstRawDrawing_Ratio)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
