// The order ladder's mouse: the header bar's layout and buttons, the hit tests of rows, columns and
// footer cells, the clicks on rows (trading), the footer cells, the wheel, the menu commands and the
// tool-tip texts.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "app/app_settings.h"
#include "app/hotkey_code.h"
#include "app/ui_scale.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/chart/dom/dom_hotkey_target.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/chart/dom/dom_pane_hooks.h"
#include "panes/chart/dom/dom_text_fit.h"
#include "platform/os/clock.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/widgets/self_draw_tooltip.h"
#include "ui/docking/pane_refs.h"

namespace panes::chart::dom {

namespace pui = platform::ui;
namespace ud = ui::docking;
using platform::gfx::RectF;

namespace {

// First of four consecutive command ids, one per offset mode; offsetMenuItems uses the same
// numbers as literals.
constexpr int kOffsetCommandFirst = 10870;
constexpr int kLadderModeFive = 4350, kLadderModeSeven = 4351;

// Left and top edges belong to the rectangle, right and bottom do not, so adjoining buttons cannot
// both be hit. An all-zero rectangle contains no point, which is how a hidden button is switched
// off.
bool inside(const RectF& r, float x, float y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

// Places the name box, the quantity box, buttons 1 to 4 and button 0 from left to right, with the
// link dot at the right edge. It works from the current title, client width and bar height, so it
// must run again when one of them changes; hitTestHeader reads the result.
void CDockingContractDOMWnd::layoutHeaderBar(const std::function<float(const std::string&)>& measure) {
  const std::function<float(const std::string&)> width = measure ? measure : measureDomText;
  const float scale = currentUiScale();
  const float b = static_cast<float>(barHeight());
  const float w = static_cast<float>(pui::Width(clientRect_));
  const float top = 1.0f, bottom = b - 2.0f;
  const float quantityWidth = std::round(56.0f * scale) + 2.0f;
  header_.bar = RectF{0, 0, w, b};
  const float nameWidth = width(titleText_);
  laidOutTitleWidth_ = nameWidth;
  header_.name = RectF{1.0f, top, 0, bottom};
  // The text plus 20 px, limited to what the link dot, five buttons, quantity box and 32 px of
  // gaps leave, yet at least 24 px wide. With w = 400, b = 24, scale 1 and a 100 px title, the
  // limit is 400 - 24 - 120 - 58 - 32 = 166, so the right edge is at 120.
  header_.name.right = std::max(std::min(nameWidth + 20.0f, w - b - 5 * b - quantityWidth - 32.0f), header_.name.left + 24.0f);
  header_.quantity = RectF{header_.name.right + 10.0f, top, header_.name.right + 10.0f + quantityWidth, bottom};
  // The floor keeps the buttons on whole pixels. In the same example the quantity box spans 130 to
  // 188, so button 1 starts at 192 + 8 = 200.
  float x = std::floor(header_.quantity.right + 4.0f) + 8.0f;
  for (int i = 1; i <= 4; ++i, x += b) header_.buttons[i] = RectF{x, top, x + b, bottom};
  // Button 0 is the hot-key switch and stands to the right of button 4 despite its number. It is
  // shown for a single contract or a combination with exactly one leg; otherwise its rectangle is
  // empty and cannot be hit.
  const bool hotkeys = contract_ && (!contract_->isMultiLeg || contract_->legList.size() == 1);
  const float x0 = header_.buttons[4].right + 8.0f;
  header_.buttons[0] = hotkeys ? RectF{x0, top, x0 + b, bottom} : RectF{0, 0, 0, 0};
  header_.link = RectF{w - b, top, w, bottom};
  elidedTitle_ = fitTextWithEllipsis(titleText_, header_.name.right - header_.name.left - 10.0f, width);
}

// Takes the first name that is not empty: the bound strategy's, the contract's long or short name,
// its code, and last a prompt to choose one. The names are fixed-size arrays, so strnlen bounds
// the read even when no terminator is present.
void CDockingContractDOMWnd::refreshTitleText() {
  std::string text;
  if (strategyId_ != 0)
    if (const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(strategyId_))
      text = std::string(s->strategy_name, strnlen(s->strategy_name, sizeof s->strategy_name));
  if (text.empty() && contract_) {
    text = contract_->isMultiLeg ? std::string(contract_->longName, strnlen(contract_->longName, sizeof contract_->longName))
                                 : std::string(contract_->contractName, strnlen(contract_->contractName, sizeof contract_->contractName));
    if (text.empty()) text = contract_->contract;
  }
  std::string utf8 = text.empty() ? std::string("选择合约") : std::string(acpToUtf8(text.c_str()));
  if (utf8.size() > 159) utf8 = cutUtf8(utf8, 159);
  // An unchanged title skips the layout, which makes repeated calls cheap.
  if (utf8 == titleText_) return;
  titleText_ = utf8;
  layoutHeaderBar();
}

// Fills the hovered column, the footer flags and the row from client coordinates. When no row is
// hit, hover_.row is -1 but hover_.tick keeps its former value, so readers must check the row
// first.
void CDockingContractDOMWnd::hitTestLadder(int x, int y) {
  const float b = static_cast<float>(barHeight());
  const float footerTop = static_cast<float>(pui::Height(clientRect_)) - b;
  hover_.column = columns_.columnAt(x);
  for (int r = 0; r < static_cast<int>(DomColumn::Count); ++r) {
    const int c = columns_.roles[r];
    // A role without a column has index -1 and is tested before it is used as an index. The bounds
    // are strict, so a point exactly on a column border hits no footer cell.
    hover_.footer[r] = c >= 0 && columns_.x[c] < x && x < columns_.x[c + 1] && y > footerTop && y < footerTop + b - 1;
  }
  hover_.row = -1;
  // The header bar and the caption band below it take the top two bar heights. Rows and footer
  // cells exclude each other, which onLeftButtonDown relies on.
  if (y < 2 * b || y >= footerTop) return;
  // Bands follow the centre row's bottom edge as last painted (so they follow the scroll offset).
  const int rowPx = ladder_.rowPx;
  // A negative centreRowBottom_ means there is no painted position to use, so the edge is computed
  // from the scroll offset and the centre row's index.
  const float centreBottom =
      centreRowBottom_ >= 0 ? centreRowBottom_
                            : static_cast<float>(ladder_.offsetPx) + 2 * b +
                                  static_cast<float>(ladder_.topTick - ladder_.centreTick) * rowPx;
  const int centreRow = static_cast<int>(ladder_.topTick - ladder_.centreTick);
  // With the centre row at index 10, its bottom at 248 and 20 px rows, y = 240 gives floor(-0.4) =
  // -1 and so row 10, while y = 250 gives 0 and so row 11. Plain truncation would turn -0.4 into 0
  // and pick the row below.
  const int k = centreRow + static_cast<int>(std::floor((y - centreBottom) / rowPx)) + 1;
  if (k < 0 || k >= ladder_.total) return;
  hover_.row = k;
  hover_.tick = ladder_.topTick - k;
}

int CDockingContractDOMWnd::hitTestHeader(int x, int y) const {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (inside(header_.name, fx, fy)) return kZoneName;
  if (inside(header_.quantity, fx, fy)) return kZoneQuantity;
  for (int i = 0; i < 5; ++i)
    if (inside(header_.buttons[i], fx, fy)) return kZoneButton0 + i;
  if (inside(header_.link, fx, fy)) return kZoneLinkDot;
  return kZoneNone;
}

// Paints at once when the last paint is at least 31 ms old, since UpdateWindow does not wait for
// the message queue. Sooner than that it marks the pane dirty and leaves the painting for later,
// so a fast mouse does not force a frame per move.
void CDockingContractDOMWnd::repaintHover() {
  if (hwnd() == nullptr) return;
  if (static_cast<uint64_t>(platform::os::steadyMs()) - lastPaintMs_ < 31) {
    setDirty();
    return;
  }
  pui::InvalidateRect(hwnd(), nullptr, false);
  pui::UpdateWindow(hwnd());
}

void CDockingContractDOMWnd::onMouseMove(int x, int y) {
  const DomHover before = hover_;
  mouseX_ = x;
  mouseY_ = y;
  hover_.inside = true;
  hitTestLadder(x, y);
  publishHoverPrice();
  hover_.header = hitTestHeader(x, y);
  // The whole hover state is compared, so moving inside one cell costs no repaint, though the
  // price above is published on every move.
  if (!(hover_ == before)) repaintHover();
}

void CDockingContractDOMWnd::publishHoverPrice() {
  const auto& publish = domPaneHooks().publishHoverPrice;
  if (!publish) return;
  // hover_.tick is a tick index and is multiplied by the tick size: 3520 at 0.2 gives 704. Index 0
  // counts as no price.
  const bool valid = hover_.inside && contract_ && tickSize() > 0 && hover_.row >= 0 && hover_.tick != 0;
  publish(this, valid ? hover_.tick * tickSize() : std::numeric_limits<double>::quiet_NaN(), valid);
}

void CDockingContractDOMWnd::onMouseLeave() {
  const DomHover before = hover_;
  hover_.row = hover_.column = -1;
  hover_.inside = false;
  hover_.header = kZoneNone;
  hover_.footer.fill(false);
  // Must follow the resets above: with inside false and no row, it sends NaN and false, which
  // tells the receiver that the mouse is off the rows.
  publishHoverPrice();
  if (!(hover_ == before)) repaintHover();
  ui::controls::hideCurrentToolTip();
}

void CDockingContractDOMWnd::onHeaderButton(int button) {
  switch (button) {
    case 0:
      // There is one hot-key target for all ladders, so a click takes it over from another ladder
      // or, on the ladder that holds it, releases it.
      setHotkeyTarget(hotkeyTarget() == this ? nullptr : this);
      saveDomSettings();
      for (auto& [id, pane] : ud::paneInstanceMap())
        if (pane != nullptr && pane->paneType() == ud::kDomPaneType && pane->hwnd() != nullptr)
          pui::PostMessage(pane->hwnd(), kDomHotkeyTargetChanged, 0, 0);
      break;
    case 1:
      settings_.autoCenter = !settings_.autoCenter;
      if (settings_.autoCenter) centreNow();
      saveDomSettings();
      break;
    case 2:
      // Switching click trading back on needs no condition; switching it off is skipped while
      // isTradeLocked() already holds.
      if (settings_.noClick)
        settings_.noClick = false;
      else if (!isTradeLocked())
        settings_.noClick = true;
      saveDomSettings();
      break;
    case 3:
    case 4:
      setRowHeight(settings_.rowHeight + (button == 3 ? 1 : -1));
      break;
    default:
      break;
  }
}

// Clamps the height, so a step beyond a limit stays at the limit, and also stores the result as
// the default row height.
void CDockingContractDOMWnd::setRowHeight(int height) {
  settings_.rowHeight = std::clamp(height, kMinRowHeight, kMaxRowHeight);
  saveDefaultRowHeight(settings_.rowHeight);
  {
    // New row metrics and the recentre request are set under one lock, so a paint that takes it
    // cannot see one without the other. std::mutex is not recursive, so recalcRows must not lock
    // it itself; the block ends the lock before saving.
    std::lock_guard lock(mutex_);
    recalcRows();
    ladder_.needsRecentre = true;
  }
  saveDomSettings();
}

void CDockingContractDOMWnd::setQuantity(int value) {
  // An out-of-range quantity is ignored, not clamped as the row height is.
  if (value < 1 || value > kMaxQuantity) return;
  settings_.quantity = settings_.quantity1 = value;
  saveDomSettings();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingContractDOMWnd::onLeftButtonDown(int x, int y) {
  // A menu or picker opened below may run its own message loop and deliver another press; that one
  // is dropped. inClick_ is cleared at the end, so an early return added in between would leave
  // the ladder deaf to left clicks.
  if (inClick_) return;
  inClick_ = true;
  // Refreshes hover_ for this exact point first, as the branches below act on its row and footer
  // flags and a press need not follow a move.
  onMouseMove(x, y);
  const int zone = hitTestHeader(x, y);
  if (zone == kZoneName) {
    onNameBoxClick(false);
  } else if (zone == kZoneQuantity) {
    showQuantityPicker();
  } else if (zone >= kZoneButton0 && zone < kZoneButton0 + 5) {
    onHeaderButton(zone - kZoneButton0);
  } else if (zone == kZoneLinkDot) {
    showLinkMenu();
  } else if (zone == kZoneNone && hover_.row < 0) {
    if (hover_.footer[static_cast<int>(DomColumn::Cancel)]) {
      cancelAllLinesJob();
    } else if (hover_.footer[static_cast<int>(DomColumn::Bid)]) {
      placeQuoteOrderJob(true);
    } else if (hover_.footer[static_cast<int>(DomColumn::Ask)]) {
      placeQuoteOrderJob(false);
    } else if (hover_.footer[static_cast<int>(DomColumn::Price)]) {
      showOffsetMenu();
    }
  } else if (zone == kZoneNone && !ladder_.rowTicks.empty()) {
    // The lock covers every column: a locked ladder neither cancels nor moves resting lines.
    if (!isTradeLocked())
      onLadderLeftClick();
    else
      playRefusalSound();
  }
  inClick_ = false;
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// Ends a press on the cancel column: released on the same price it cancels the lines there, on
// another row it moves them. NaN in cancelPressPrice_ means that no press is waiting. The position
// is that of the last hit test, as no coordinates are passed in.
void CDockingContractDOMWnd::onLeftButtonUp() {
  if (!std::isnan(cancelPressPrice_) && isTradeLocked()) {
    // Locked while the button was down: the press is dropped, nothing is cancelled or moved.
    cancelPressPrice_ = std::nan("");
    playRefusalSound();
  }
  if (columns_.roleOf(hover_.column) == DomColumn::Cancel && contract_ && !std::isnan(cancelPressPrice_) &&
      hover_.row >= 0) {
    const double tick = tickSize();
    // The rounded tick index times the tick size rebuilds the row's price.
    const double release = static_cast<double>(std::llround(hover_.tick)) * tick;
    const double press = cancelPressPrice_;
    const DomTradeTarget target = tradeTarget();
    const pui::HWND window = hwnd();
    // Half a tick absorbs floating-point error. With a tick of 0.2 and a press at 704, a release
    // at 704.0000001 is the same row, while the next row differs by 0.2, above the limit of 0.1,
    // and means a move.
    const bool same = std::fabs(release - press) < tick / 2;
    postJob([target, press, release, same, window] {
      if (same)
        cancelLinesAtPrice(target, release);
      else
        moveLinesAtPrice(target, press, release);
      // The job runs off the UI thread and may outlive the window, so it keeps just the handle,
      // checks it, and posts the refresh instead of calling the pane.
      if (pui::IsWindow(window)) pui::PostMessage(window, kDomOrderRowsRefresh, 0, 0);
    });
  }
  // Cleared on every release, so letting go outside the cancel column or off the rows abandons the
  // press.
  cancelPressPrice_ = std::nan("");
  handCursor_ = false;
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingContractDOMWnd::onRightButtonDown(int x, int y) {
  onMouseMove(x, y);
  const int zone = hitTestHeader(x, y);
  if (zone == kZoneName)
    onNameBoxClick(true);
  else if (zone == kZoneButton0)
    showPriceModeMenu();
  else if (zone == kZoneButton0 + 1)
    showCentreBasisMenu();
  else if (zone == kZoneNone && hover_.row > 1)
    onLadderRightClick();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// Returns whether the id belonged to this pane, so a caller can pass on the others. For offsets
// the mode is the distance from the first id: 10873 gives 3.
bool CDockingContractDOMWnd::onMenuCommand(int id) {
  if (id >= kOffsetCommandFirst && id <= kOffsetCommandFirst + 3) {
    settings_.offsetMode = id - kOffsetCommandFirst;
    saveDomSettings();
    return true;
  }
  if (id == kLadderModeFive || id == kLadderModeSeven) {
    setLadderMode(id == kLadderModeFive ? 1 : 2);
    return true;
  }
  return false;
}

// Looks at the header zones first, then the caption band, then the footer, and returns an empty
// text over the price rows. It works from the given point and leaves hover_ alone.
std::string CDockingContractDOMWnd::tooltipText(int x, int y) const {
  const int zone = hitTestHeader(x, y);
  // The key names come as code-page text and must be converted before they join the UTF-8 format
  // below.
  auto key = [](int32_t code) {
    char text[64];
    formatHotkeyText(code, text);
    return std::string(acpToUtf8(text));
  };
  switch (zone) {
    case kZoneButton0: {
      const AppSettings& s = appSettings();
      char text[512];
      // snprintf stops at the buffer's size and terminates the text. %+d writes the sign in every
      // case: 2 shows as +2 and 0 as +0.
      std::snprintf(text, sizeof text,
                    "快捷键下单\n左键: 开/关(键位在 系统设置-交易快捷键 修改)\n%s买入 %s卖出\n%s全部撤单 %s切换下单价\n%s加点+1 "
                    "%s加点-1\n当前下单价: %s%+d\n右键: 设置本窗口的价格模式和加点",
                    key(s.domHotkeyBuy).c_str(), key(s.domHotkeySell).c_str(), key(s.domHotkeyCancel).c_str(),
                    key(s.domHotkeyPriceMode).c_str(), key(s.domHotkeyAddTickInc).c_str(),
                    key(s.domHotkeyAddTickDec).c_str(), settings_.priceMode == 1 ? "挂单价" : "对手价", settings_.addTick);
      return text;
    }
    case kZoneButton0 + 1:
      return settings_.autoCenter ? "价格居中\n左键: 切到价格浮动\n右键: 选居中依据(最新/买一/卖一/涨停/跌停)\n涨停/跌停 = 锁定居中不回滚"
                                  : "价格浮动\n左键: 切到价格居中\n右键: 选居中依据(最新/买一/卖一/涨停/跌停)";
    case kZoneButton0 + 2:
      return "禁止点价开关\n开启(亮蓝): 价格表格盖暗层,\n不接受表格点击与快捷键";
    case kZoneButton0 + 3:
      return "行高放大";
    case kZoneButton0 + 4:
      return "行高缩小";
    case kZoneName:
      return "单击选择合约";
    case kZoneQuantity:
      return "左键单击选择开平仓手数\n右键单击更改缺省手数";
    default:
      break;
  }
  const float b = static_cast<float>(barHeight());
  const DomColumn role = columns_.roleOf(columns_.columnAt(x));
  if (y > b && y < 2 * b) {
    if (role == DomColumn::Cancel) return "该列显示挂单和触发线情况";
    if (role == DomColumn::Bid) return "在该列左键单击挂单买入，右键单击添加触发线买入";
    if (role == DomColumn::Ask) return "在该列左键单击挂单卖出，右键单击添加触发线卖出";
    return "";
  }
  const float footerTop = static_cast<float>(pui::Height(clientRect_)) - b;
  // The same vertical bounds as the footer test in hitTestLadder; change both together, or the tip
  // and the click will disagree at the edges.
  if (y > footerTop && y < footerTop + b - 1) {
    if (role == DomColumn::Cancel) return "左键单击全部挂单撤单，全部触发线删除";
    if (role == DomColumn::Bid) return "左键单击市价买入合约";
    if (role == DomColumn::Ask) return "左键单击市价卖出合约";
    if (role == DomColumn::Price) return "左键单击切换下单模式";
  }
  return "";
}

}  // namespace panes::chart::dom
