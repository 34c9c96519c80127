// The account connection pane's page of 200 accounts: the table painting the pane's cells (kind name,
// name, link dash, edit and delete icons, connect button, status) against the same cells drawn
// straight onto the DC (row fills, the texts with DrawTextA, the button fills, the icons), timed
// alternately in one run; the goal is a ratio of at most 1.5. The repaint cap under link-state pushes
// is the pane base's 16 ms frame timer and is not measured here.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backend/account_commands.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/icons.h"
#include "core/code_page.h"
#include "panes/settings/accounts/account_connection_pane.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"
#include "support/ratio_timing.h"
#include "ui/controls/tables/table_view.h"
#include "ui/docking/docking_pane_base.h"

namespace {

namespace gfx = platform::gfx;
using panes::settings::CDockingAccountConnectionWnd;

constexpr int kW = 1000, kH = 720, kAccounts = 200;

std::vector<QKAccountConfig> accounts() {
  std::vector<QKAccountConfig> rows(kAccounts);
  for (int i = 0; i < kAccounts; ++i) {
    QKAccountConfig& r = rows[static_cast<std::size_t>(i)];
    std::snprintf(r.accountId, sizeof r.accountId, "acct%03d", i);
    std::snprintf(r.accountName, sizeof r.accountName, "账户%03d", i);
    r.exchangeType = i % 3 == 0 ? 3 : 0;
  }
  return rows;
}

struct Target {
  gfx::Image image{kW, kH, gfx::PixelFormat::Argb32Premultiplied};
  std::unique_ptr<gfx::DC> dc = gfx::DC::ForImage(image);
};

// The same visible cells as the pane draws them for accounts that are not logged in.
void straightPage(gfx::DC& dc, const ui::controls::ZRTableScrollViewWnd& t, const std::vector<QKAccountConfig>& rows) {
  const int R = t.rowHeight();
  dc.FillRect(gfx::RECT{0, 0, kW, kH}, chart::engine::getCachedSolidBrush(0x000000));
  dc.SetBkMode(gfx::TRANSPARENT);
  const gfx::HGDIOBJ old = dc.SelectObject(ui::docking::uiSlotFont(2));
  const std::string dash = utf8ToAcpString("—"), login = utf8ToAcpString("登录"), idle = utf8ToAcpString("未登录");
  const auto x = [&](int c) { return static_cast<int>(t.columns[static_cast<std::size_t>(c)]->x); };
  const auto w = [&](int c) { return static_cast<int>(t.columns[static_cast<std::size_t>(c)]->layoutWidth); };
  for (int k = 0; (k + 1) * R < kH && k < static_cast<int>(rows.size()); ++k) {
    const int top = R + 1 + k * R;
    if (k % 2 == 1) dc.FillRect(gfx::RECT{0, top, kW, top + R - 1}, chart::engine::getCachedSolidBrush(0x29201D));
    const QKAccountConfig& a = rows[static_cast<std::size_t>(k)];
    const std::string kind = utf8ToAcpString(a.exchangeType == 3 ? "SOPT" : "CTP"), name = utf8ToAcpString(a.accountName);
    auto text = [&](int c, const std::string& s, gfx::COLORREF colour, unsigned flags) {
      gfx::RECT r{x(c) + 10, top, x(c) + w(c), top + R};
      dc.SetTextColor(colour);
      dc.DrawTextA(s.c_str(), -1, &r, flags | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    };
    text(0, kind, 0xDCDCDC, gfx::DT_CENTER);
    text(1, name, 0xDCDCDC, gfx::DT_LEFT);
    text(3, dash, 0x969696, gfx::DT_CENTER);
    chart::engine::drawIconGdiplus(&dc, gfx::RECT{x(4), top, x(4) + w(4), top + R}, 375, 12, 1.0f);
    chart::engine::drawIconGdiplus(&dc, gfx::RECT{x(5), top, x(5) + w(5), top + R}, 376, 12, 1.0f);
    dc.FillRect(gfx::RECT{x(6) + 6, top + 3, x(6) + w(6) - 6, top + R - 3}, chart::engine::getCachedSolidBrush(0x2C4C22));
    text(6, login, 0xB4F0B4, gfx::DT_CENTER);
    text(7, idle, 0xB4B4B4, gfx::DT_LEFT);
  }
  if (old) dc.SelectObject(old);
}

void BM_ConnectionPanePageVsStraightDrawing_Ratio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  CDockingAccountConnectionWnd pane;
  pane.showAccounts(accounts());
  ui::controls::ZRTableScrollViewWnd table;
  table.embedded = true;
  table.rectInHost = gfx::RECT{0, 0, kW, kH};
  table.callback = &pane;
  table.setColumnsWithLayout(ui::controls::ColumnLayoutBinding{"columns-v1", {}, {}},
                             panes::settings::accountConnectionColumns());
  table.setRowCount(kAccounts);
  table.recalcLayout();
  Target a, b;
  const std::vector<QKAccountConfig>& rows = pane.accounts();
  table.paintGdi(a.dc.get(), gfx::RECT{0, 0, kW, kH});
  straightPage(*b.dc, table, rows);
  std::vector<double> paneTimes, straightTimes;
  for (auto _ : state) {
    paneTimes.push_back(bench_timing::microseconds([&] { table.paintGdi(a.dc.get(), gfx::RECT{0, 0, kW, kH}); }));
    straightTimes.push_back(bench_timing::microseconds([&] { straightPage(*b.dc, table, rows); }));
  }
  const double p = bench_timing::median(paneTimes), s = bench_timing::median(straightTimes);
  state.counters["pane_us"] = p;
  state.counters["straight_us"] = s;
  state.counters["ratio"] = s > 0 ? p / s : 0;
  state.SetLabel("200 accounts: the pane's page vs straight DC drawing (goal <= 1.5)");
}
BENCHMARK(BM_ConnectionPanePageVsStraightDrawing_Ratio)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
