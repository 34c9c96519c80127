/*
 * Draws a column of small icons beside the contract rows and formats the line of text for the icon
 * under the mouse. drawContractInfoIcons works from the rows that drawContractLegRows leaves in
 * the plot, so those have to be filled first. It hit-tests each icon while drawing and passes the
 * hovered index to contractInfoReadOut, which takes fees, margin and quotes from the model and
 * answers false when a needed value is absent.
 */
#include "chart/engine/plot/contract_info_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/ui_scale.h"
#include "chart/engine/plot/legend_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "contract/value_helpers.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "shared/records/qk_tick.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// The latest tick of a row's contract: the model's for that code, or the chart's own for its code.
bool tickOf(const PlotChartModel& m, const char* code, QKTick* out) {
  // The chart's own tick is a fallback for the chart's own code; without the comparison a leg
  // would be priced with another contract's quote.
  if (m.latestTickOf(code, out)) return true;
  return m.contract && std::strcmp(m.contract->contract, code) == 0 && m.latestTick(out);
}

bool inside(const ZRXYPlot& p, float left, float top, float right, float bottom) {
  return p.hasMousePosition && p.mouseX >= left && p.mouseX <= right && p.mouseY >= top && p.mouseY <= bottom;
}

}  // namespace

bool contractInfoReadOut(const PlotChartModel& m, const ContractRow& row, int icon, char* text, size_t size) {
  if (icon == 0) {
    char format[8], tick[32], date[11];
    std::snprintf(tick, sizeof tick, tillerbay::priceFormatForTick(row.minTick, format), row.minTick);
    std::snprintf(text, size, "乘数:%.0f  minTick:%s  到期日:%s", row.multiplier, tick, formatDateInto(row.expiryDate, date));
    return true;
  }
  QKTick t{};
  const bool quoted = tickOf(m, row.code, &t);
  if (icon == 1) {
    PlotChartModel::ContractFees f;
    if (!m.lookupFees(row.code, &f)) return false;
    // Without a quote p is 0 and the fees shrink to their fixed part per lot. With multiplier 10
    // and bid 3500, p is 35000, so openByVolume 1.5 and openByMoney 0.0001 print 5.00.
    const double p = quoted ? row.multiplier * t.bidPrice1 : 0;
    std::snprintf(text, size, "开仓费:%.2f  平今费:%.2f  平仓费:%.2f 元/手", f.openByVolume + f.openByMoney * p,
                  f.closeTodayByVolume + f.closeTodayByMoney * p, f.closeByVolume + f.closeByMoney * p);
    return true;
  }
  double margin = 0;
  // The negated comparisons reject NaN as well as zero and negative values.
  if (!m.lookupSellerMargin(row.code, &margin) || !(margin > 0) || !quoted || !(t.lastPrice > 0)) return false;
  // The premium of one lot is added to the margin: 3000 with multiplier 10 and last price 50.5
  // prints 3505.
  std::snprintf(text, size, "卖出保证金:%lld 元/手", static_cast<long long>(std::llround(margin + row.multiplier * t.lastPrice)));
  return true;
}

void drawContractInfoIcons(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area) {
  const PlotChartModel* m = p.chartModel;
  if (!m || area.right - area.left < 500 || !m->contract || m->contract->accountId[0] == 0 || p.contractRows.empty())
    return;
  const int32_t textHeight = chartTextHeight();
  const int32_t s = textHeight >= 17 ? textHeight - 4 : 12;
  const auto g = static_cast<int32_t>(currentUiScale() * 4 + 0.5f);
  int32_t x0 = 0;
  // One shared x past the widest row keeps the icons of different rows in line.
  for (const ContractRow& row : p.contractRows) x0 = std::max(x0, row.endX);
  x0 += 8;
  static const char16_t* const kIcons[3] = {u"label_contract", u"label_fee", u"label_margin"};
  const TextFormat* normal = contextTextFormat(ctx, 1);
  for (const ContractRow& row : p.contractRows) {
    const int32_t t = row.y + textHeight / 2 - s / 2;
    const int icons = row.marginIconShown ? 3 : 2;
    int hovered = -1;
    for (int k = 0; k < icons; ++k) {
      const auto left = static_cast<float>(x0 + k * (s + g));
      const gfx::RectF box{left, static_cast<float>(t), left + static_cast<float>(s), static_cast<float>(t + s)};
      if (inside(p, box.left, box.top, box.right, box.bottom)) hovered = k;
      gfx::Bitmap* bitmap = ctx && ctx->d2dContext ? ctx->getBitmapByName(kIcons[k]) : nullptr;
      if (bitmap) ctx->d2dContext->DrawBitmap(*bitmap, box, 1.0f, gfx::BitmapInterpolationMode::Linear);
    }
    char text[256];
    if (hovered < 0 || !contractInfoReadOut(*m, row, hovered, text, sizeof text)) continue;
    // The text starts after the row's last icon, whichever is hovered, so it covers none of them:
    // with s 16 and g 4, three icons give x0 + 64 and two give x0 + 44.
    const auto anchorX = static_cast<float>(x0 + (icons - 1) * (s + g) + s + 8);
    d2dDrawTextWithBackground(ctx, text, {anchorX, static_cast<float>(t) + static_cast<float>(s) / 2}, 0xFFFFFF,
                              0x000000, normal, 1, false);
  }
}

}  // namespace chart::engine
