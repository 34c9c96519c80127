/*
 * Composes the text of the overlay card and derives the card's size from it. strategyCardText
 * writes one string in which a newline ends a row and a tab separates columns; measureStrategyCard
 * splits it into the state's lines, measures them and sets the sizes that drawStrategyCard then
 * relies on. The second row is deliberately blank, as the buttons are painted there. The pixel
 * helpers are shared with the drawing code, so both sides work from the same scaled units.
 */
#include "chart/model/strategy/strategy_card_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/ui_scale.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/render/d3d_window_context.h"
#include "core/code_page.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/strategy_overlay_state.h"

namespace chart::model {

namespace {

constexpr std::size_t kCardTextCapacity = 4096;
// A lower bound for the column width, so the card does not change its width as long as the figures
// are no wider than this.
constexpr const char* kColumnProbe = "持盈: -99999";

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32_t roundToInt(double v) { return static_cast<int32_t>(std::llround(v)); }

int32_t textWidth(tillerbay::D3DWindowContext* w, const std::string& utf8) {
  if (w == nullptr || utf8.empty()) return 0;
  return static_cast<int32_t>(chart::engine::measureTextCached(w, w->bodyFormat.get(), utf8.c_str()).cx);
}

}  // namespace

// vsnprintf returns the length the whole text would have had, so the new length is clamped. With
// capacity 16 and length 10, a text of 9 bytes gives min(19, 15) = 15, and the next call returns
// at once because 15 + 1 reaches the capacity.
std::size_t appendFormat(FormatBuffer& b, const char* format, ...) {
  if (b.text == nullptr || b.capacity == 0 || b.length + 1 >= b.capacity) return b.length;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(b.text + b.length, b.capacity - b.length, format, args);
  va_end(args);
  if (n > 0) b.length = std::min(b.length + static_cast<std::size_t>(n), b.capacity - 1);
  return b.length;
}

const char* strategyStatusName(int32_t status) {
  switch (status) {
    case 0: return "新建";
    case 1: return "正常";
    case 2: return "触发止损";
    case 3: return "已关闭";
    case 4: return "强制关闭";
    case 9: return "止损触发";
    case 10: return "下单错误";
    default: return "未知";
  }
}

bool strategyStopLossOn(const FutureStrategy& s) { return s.ruleSet.isA0; }
bool strategyRunning(const FutureStrategy& s) { return s.ruleSet.isQ1; }

// Only type 1 is shown as a share of the floating profit; every other type reads as fixed ticks.
// The stop-loss switch is tested first and overrides both.
std::string stopModeText(const FutureStrategy& s) {
  char text[64];
  if (!strategyStopLossOn(s)) return "不止损";
  if (s.trail_stop_type == 1)
    std::snprintf(text, sizeof text, "浮盈/%d", std::max(2, s.trail_stop_divisor));
  else
    std::snprintf(text, sizeof text, "固定 %dtick", s.trail_stop_tick);
  return text;
}

// Adding 0.5 and truncating rounds correctly for values that are not negative: 5 at scale 1.5 is
// 7.5 and becomes 8.
int32_t scaledPixels(float k) { return static_cast<int32_t>(k * currentUiScale() + 0.5f); }

// Before the font set exists, or when its row height is 0, 20 scaled pixels are used, so the sizes
// derived from it do not collapse to 0.
int32_t cardFontHeight() {
  const chart::engine::UiScaleFontSet* set = chart::engine::getUIScaleFontSet();
  const int32_t h = set != nullptr ? set->metrics[chart::engine::RowHeight] : 0;
  return h > 0 ? h : scaledPixels(20);
}

int32_t cardButtonSize() { return static_cast<int32_t>(0.6 * cardFontHeight()); }

std::string strategyCardText(const FutureStrategy& s, const FutureStrategy* proxy, const StrategyOverlayState& st) {
  // The card is composed in the system code page (the strategy's texts are held in it) and handed
  // on as UTF-8.
  static thread_local char storage[kCardTextCapacity];
  // The storage is reused by each call on the same thread, so it is emptied first, and the caller
  // receives a converted string rather than a pointer into it.
  FormatBuffer b{storage, sizeof storage, 0};
  storage[0] = '\0';
  const auto acp = [](const char* utf8) { return utf8ToAcpString(utf8); };
  // Quantities, combined lots and the closing result come from the proxy when there is one; the
  // title and the stop text stay with the strategy itself.
  const FutureStrategy& p = proxy != nullptr ? *proxy : s;
  // Any index outside the legs, -1 included, gives the card of the whole strategy.
  const bool legShown = st.selectedLeg >= 0 && st.selectedLeg < std::min(s.leg_count, kStrategyMaxLegs);
  if (legShown) {
    const FutureStrategyLeg& leg = s.legs[st.selectedLeg];
    appendFormat(b, acp("策略%d 腿%d %s").c_str(), s.sequence, leg.sequence + 1, leg.contract_name);
  } else {
    // A sub-name that is empty or begins with "-" counts as absent, and the strategy name is shown
    // instead.
    const bool sub = s.strategy_sub_name[0] != '\0' && s.strategy_sub_name[0] != '-';
    appendFormat(b, acp("策略%d %s").c_str(), s.sequence, sub ? s.strategy_sub_name : s.strategy_name);
  }
  appendFormat(b, "\n ");
  if (proxy != nullptr) appendFormat(b, acp("\n代理: 策略%d %s").c_str(), proxy->sequence, proxy->strategy_name);
  // In other statuses the column holds a blank; the tab before it still keeps the row at two
  // columns.
  const std::string stop = s.status == 0 || s.status == 1 ? acp("止损: ") + acp(stopModeText(s).c_str()) : " ";
  if (legShown) {
    const StrategyLegFigures& f = st.legFigures[st.selectedLeg];
    appendFormat(b, acp("\n持仓: %d\t%s\n持盈: %d\t浮盈: %d").c_str(), s.legs[st.selectedLeg].accumulate_quantity,
                 stop.c_str(), roundToInt(f.heldPnl), roundToInt(f.floatPnl));
  } else {
    appendFormat(b, acp("\n持仓: %d").c_str(), p.accumulate_quantity);
    if (p.comb_volume != 0) appendFormat(b, acp(" [组合:%d]").c_str(), p.comb_volume);
    appendFormat(b, acp("\t%s\n持盈: %d\t浮盈: %d").c_str(), stop.c_str(), roundToInt(st.heldPnl),
                 roundToInt(st.floatPnl));
  }
  if (p.status == 3 || p.status == 4) appendFormat(b, acp("\n平仓盈亏: %d").c_str(), roundToInt(p.final_gain_loss));
  return acpToUtf8(storage);
}

void measureStrategyCard(const FutureStrategy& s, const FutureStrategy* proxy, StrategyOverlayState& st,
                         tillerbay::D3DWindowContext* window) {
  const std::string text = strategyCardText(s, proxy, st);
  st.lines.clear();
  for (std::size_t from = 0;;) {
    const std::size_t end = text.find('\n', from);
    st.lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  st.lineCount = static_cast<int32_t>(st.lines.size());
  const int32_t font = cardFontHeight(), button = cardButtonSize(), gap = scaledPixels(8);
  const int32_t probe = textWidth(window, kColumnProbe);
  int32_t widest = 0;
  for (std::size_t i = 0; i < st.lines.size(); ++i) {
    const std::string& line = st.lines[i];
    int32_t w = 0;
    if (i == 1) {
      // Lock and round are there for every status, run for status 0 or 1, and link only for a
      // strategy that follows no source. Four buttons of 12 with gaps of 8 need 4 * 12 + 3 * 8 =
      // 72, which matches the places handed out in drawStrategyCard.
      const int32_t n = (s.status == 0 || s.status == 1 ? 3 : 2) + (s.follow_source_strategy_id == 0 ? 1 : 0);
      w = n * button + (n - 1) * gap;
    } else if (line.find('\t') != std::string::npos) {
      // All columns of a row get the width of its widest part, since drawColumns divides the card
      // evenly.
      int32_t columns = 1, column = probe;
      for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        column = std::max(column, textWidth(window, line.substr(from, tab == std::string::npos ? tab : tab - from)));
        if (tab == std::string::npos) break;
        ++columns;
        from = tab + 1;
      }
      w = columns * (column + scaledPixels(16));
    } else {
      w = textWidth(window, line);
    }
    // The title row also has to hold the badge in front of the text and the close button behind
    // it.
    if (i == 0) w += scaledPixels(5) + gap + button + font;
    widest = std::max(widest, w);
  }
  const int32_t measured =
      window != nullptr ? static_cast<int32_t>(chart::engine::measureTextCached(window, window->bodyFormat.get(), "8").cy)
                        : 0;
  // Without a window no text can be measured, and the font height serves as the line height.
  st.lineHeight = measured > 0 ? measured : font;
  st.cardWidth = widest + scaledPixels(10) + 2 * scaledPixels(10);
  // Four rows of 20 with a margin of 5 above and below make 90 at scale 1.
  st.cardHeight = st.lineCount * st.lineHeight + 2 * scaledPixels(5);
  st.tagWidth = scaledPixels(90);
  st.tagHeight = scaledPixels(30);
}

}  // namespace chart::model
