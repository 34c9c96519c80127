/*
 * Draws one text row per indicator title, first come first served over the plot's renderers, and
 * weaves in grey rows for names that the chart model lists but no renderer carries. A set of
 * titles already drawn is shared by both kinds of row, so a title gets one row however many lines
 * or periods it has. Each row ends by recording its rectangle and icon areas in the plot, and the
 * running y then moves down one row height. The record list is emptied at the start of every call,
 * so it describes the last call alone.
 */
#include "chart/engine/plot/indicator_rows_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/ui_scale.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/plot/batch_pause.h"
#include "chart/engine/plot/legend_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/value_helpers.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/period_name.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// The position here is also the slot in a row's icons array, so a change of order moves the click
// areas along with the pictures.
constexpr const char16_t* kIcons[4] = {u"tool_eye", u"at_settings", u"tool_more", u"tool_trash"};

// "(1分钟+5分钟)"; empty for the chart's own period alone; "(未选择周期)" without a period.
std::string periodText(const std::vector<int32_t>& codes) {
  // No codes and the single code 0 are different cases: the first gets a visible note, the second
  // no suffix. Codes {0, 5} give "(当前+", the label of 5, and ")".
  if (codes.empty()) return "(未选择周期)";
  if (codes.size() == 1 && codes[0] == 0) return {};
  std::string out = "(";
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i) out += "+";
    out += codes[i] == 0 ? "当前" : acpToUtf8(periodLabel(codes[i]));
  }
  return out + ")";
}

// Lives for one draw call. y_ is the top of the next row, and rowH_ must be set before the first
// row because the record's rectangle and the step down both use it.
class RowPainter {
 public:
  RowPainter(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area, int32_t y)
      : p_(p), ctx_(ctx), area_(area), y_(y), normal_(contextTextFormat(ctx, 1)) {
    // The sample mixes Latin and Chinese glyphs, so the row is tall enough for both even where
    // chartLineHeight() is smaller.
    const int32_t sample = measureTextCached(ctx, normal_, "Ag(1分钟)").cy + 1;
    rowH_ = std::max(chartLineHeight(), sample);
    x0_ = area.left + (p.titleBox[0] - area.left);
  }

  int32_t run() {
    y_ += 2;
    const PlotChartModel* m = p_.chartModel;
    uint32_t kind = m && m->contract ? m->contract->exchange_type : 0;
    if (kind > 7) kind = 0;
    const size_t n = std::min(p_.series.size(), p_.renderers.size());
    for (size_t i = 0; i < n; ++i) {
      const ZRRender& r = *p_.renderers[i];
      // One renderer stands for its whole title: the first with lineIndex 0. Later ones with the
      // same title, such as another period, are skipped here and show up only in the period
      // suffix.
      if (r.title.empty() || r.lineIndex != 0 || drawn_.count(r.title)) continue;
      if (m) {
        const auto at = std::find(m->indicatorNames.begin(), m->indicatorNames.end(), r.title);
        // Names listed before this title get their rows first, which keeps the model's order: with
        // names A, B, C and a renderer for B alone, A is drawn here, then B, and C after the loop.
        // A title that is not in the list draws none of them, or the whole list would come out too
        // early.
        for (auto it = m->indicatorNames.begin(); it != at && at != m->indicatorNames.end(); ++it) modelRow(*it);
      }
      drawn_.insert(r.title);
      std::vector<int32_t> codes;
      for (size_t j = 0; j < n; ++j)
        if (p_.renderers[j]->title == r.title &&
            std::find(codes.begin(), codes.end(), p_.renderers[j]->periodCode) == codes.end())
          codes.push_back(p_.renderers[j]->periodCode);
      const std::string name = std::string(acpToUtf8(r.title.c_str())) + periodText(codes);
      d2dDrawTextWithBackground(ctx_, name.c_str(), {x0_, static_cast<float>(y_)}, r.hidden ? 0x808080 : 0xFFFFFF,
                                0x000000, normal_, 1, true);
      float x = x0_ + width(name) + 8;
      if (!m || !m->formulasWithoutValues.count(r.title)) {
        for (size_t j = i; j < n; ++j) {
          const ZRRender& v = *p_.renderers[j];
          // Values come only from lines of the period of the row's first renderer; the walk ends
          // at that group's last line, whether or not that line showed a value.
          if (v.title != r.title || v.periodCode != r.periodCode) continue;
          const ZRBaseDataSerial* s = p_.series[j];
          if (v.showInLegend && s && s->count() > 0 && !dynamic_cast<const tillerbay::ZROHLCDataSerial*>(s)) {
            const double value = s->valueAt(legendBarIndex(p_, *s, area_));
            if (!std::isnan(value)) {
              char text[160];
              const char* series = acpToUtf8(s->name);
              // Kind 3 has four decimals whatever the tick size; otherwise a non-zero tick size
              // picks the format, except for kinds 5 to 7, which fall through to two decimals.
              if (kind == 3) {
                std::snprintf(text, sizeof text, "%s: %.4f", series, value);
              } else if (v.valueTickSize != 0 && kind != 5 && kind != 6 && kind != 7) {
                char format[16], number[64];
                tillerbay::priceFormatForTick(v.valueTickSize, format);
                std::snprintf(number, sizeof number, format, value);
                std::snprintf(text, sizeof text, "%s: %s", series, number);
              } else {
                std::snprintf(text, sizeof text, "%s: %.2f", series, value);
              }
              d2dDrawTextAt(ctx_, text, {x, static_cast<float>(y_)}, r.hidden ? 0x808080 : v.color, normal_, 1, 1, 0);
              x += width(text) + 6;
            }
          }
          if (v.isLastLine) break;
        }
      }
      buttons(r.title, r.hidden, x);
      y_ += rowH_;
    }
    // The names still left have no renderer row; those already drawn return at once from modelRow.
    if (m)
      for (const std::string& name : m->indicatorNames) modelRow(name);
    return y_;
  }

 private:
  float width(const std::string& t) const { return static_cast<float>(measureTextCached(ctx_, normal_, t.c_str()).cx); }

  void modelRow(const std::string& title) {
    // The insert both tests and marks the title, so a name listed twice gets one row. Callers make
    // sure that chartModel is not null.
    if (!drawn_.insert(title).second) return;
    const PlotChartModel& m = *p_.chartModel;
    const auto it = m.formulaPeriods.find(title);
    // A title missing from formulaPeriods gets no suffix, while one found with an empty list gets
    // the note of periodText.
    const std::string name =
        std::string(acpToUtf8(title.c_str())) + (it == m.formulaPeriods.end() ? std::string() : periodText(it->second));
    d2dDrawTextWithBackground(ctx_, name.c_str(), {x0_, static_cast<float>(y_)}, 0x808080, 0x000000, normal_, 1, true);
    buttons(title, m.hiddenFormulas.count(title) != 0, x0_ + width(name) + 8);
    y_ += rowH_;
  }

  void buttons(const std::string& name, bool hidden, float x) {
    const int32_t s = std::max(chartTextHeight() - 4, 12);
    const auto g = static_cast<int32_t>(6 * currentUiScale() + 0.5f);
    IndicatorRow row;
    row.rect[0] = static_cast<int32_t>(area_.left), row.rect[1] = y_ - 1;
    // The row reaches past the four icons: with s 12 and g 6 it ends at x + 80, and the last
    // icon's click area at x + 74.
    row.rect[2] = static_cast<int32_t>(x + static_cast<float>(4 * (s + g) + 8)), row.rect[3] = y_ + rowH_ - 1;
    row.name = name;
    row.hidden = hidden;
    const double mx = p_.mouseX, my = p_.mouseY;
    const bool over = p_.hasMousePosition && mx >= row.rect[0] && mx <= row.rect[2] && my >= row.rect[1] &&
                      my <= row.rect[3];
    for (int k = 0; k < 4; ++k) {
      const int32_t ix = static_cast<int32_t>(x) + 6 + k * (s + g);
      const int32_t iy = y_ + chartTextHeight() / 2 - s / 2;
      int32_t* hit = row.icons[k];
      // The click areas are filled in before the hover test, so the record is complete even when
      // no icon is drawn.
      hit[0] = ix - 2, hit[1] = y_, hit[2] = ix + s + 2, hit[3] = y_ + rowH_;
      if (!over || !ctx_ || !ctx_->d2dContext) continue;
      gfx::Bitmap* bitmap = ctx_->getBitmapByName(k == 0 && hidden ? u"tool_hide" : kIcons[k]);
      if (!bitmap) continue;
      const bool lit = mx >= hit[0] && mx <= hit[2] && my >= hit[1] && my <= hit[3];
      ctx_->d2dContext->DrawBitmap(*bitmap,
                                   {static_cast<float>(ix), static_cast<float>(iy), static_cast<float>(ix + s),
                                    static_cast<float>(iy + s)},
                                   lit ? 1.0f : 0.55f, gfx::BitmapInterpolationMode::Linear);
    }
    p_.indicatorRows.push_back(std::move(row));
  }

  ZRXYPlot& p_;
  D3DWindowContext* ctx_;
  gfx::RectF area_;
  int32_t y_;
  const TextFormat* normal_;
  int32_t rowH_ = 12;
  float x0_ = 0;
  std::set<std::string> drawn_;
};

}  // namespace

int32_t drawIndicatorRows(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area, int32_t y) {
  p.indicatorRows.clear();
  if (!p.isPricePlot) return y;
  // The named object lasts until run() has finished, as the return value is computed before locals
  // are destroyed.
  const BatchPause unbatched(ctx);
  return RowPainter(p, ctx, area, y).run();
}

}  // namespace chart::engine
