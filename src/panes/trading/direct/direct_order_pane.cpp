/*
 * Shows an order form beside a contract's market depth and sends the order the trader puts
 * together by clicking. A tick replaces the stored depth and marks the pane dirty; painting then
 * lays the form out again and stores the rectangles, which the next click is tested against. The
 * mutex guards the contract, the depth and those rectangles. It is not recursive, so code that
 * holds it must not call the locking getters. Submitting checks the choices in turn, sends the
 * request and returns at once; a refusal arrives later as a window message.
 */
#include "panes/trading/direct/direct_order_pane.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_account_list.h"
#include "contract/value_helpers.h"
#include "core/code_page.h"
#include "core/byte_fields.h"
#include "panes/trading/common/command_answer_job.h"
#include "panes/trading/risklimits/contract_picker_hook.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_records.h"
#include "ui/controls/popups/account_select_wnd.h"
#include "ui/controls/popups/num_select_popup.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

// These are COLORREF values with blue in the high byte, so 0xFF0000 is blue and 0x3232FF is red.
// The two overlays further down are ARGB instead, with alpha first and then red.
constexpr pui::COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0x808080;
constexpr pui::COLORREF kSubmit = 0xFF0000, kSubmitHover = 0x502822;
constexpr pui::COLORREF kAsk = 0x3232FF, kBid = 0x35AC35;
constexpr uint32_t kBuyOverlay = 0x80FF7171, kSellOverlay = 0x80389848;  // 0x7171FF and 0x489838 at 50 %
constexpr unsigned kTop = gfx::DT_TOP | gfx::DT_SINGLELINE | gfx::DT_NOCLIP;
constexpr unsigned kMiddle = gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOCLIP;

// The right and bottom edges lie outside, so cells that share an edge cannot both match a point.
bool inside(const pui::RECT& r, pui::POINT p) { return !pui::IsRectEmpty(r) && pui::PtInRect(r, p); }

bool isLoggedIn(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Falls back to the id when the account is not found or has no name, so a chosen account does not
// show as blank.
std::string accountText(const std::string& accountId) {
  if (accountId.empty()) return utf8ToAcpString("选择账户");
  if (const CTPAccount* a = tillerbay::findAccountById(accountId.c_str())) {
    std::string name = fieldText(a->account_name, sizeof a->account_name);
    if (!name.empty()) return name;
  }
  return accountId;
}

// Used by the painted prices and the order's subject alike, so a refusal quotes the price just as
// the form showed it.
std::string priceText(double price, double tick) {
  char format[8];
  char text[64];
  std::snprintf(text, sizeof text, tillerbay::priceFormatForTick(tick, format), price);
  return text;
}

// A level-3 notice to the main window, then the failure sound when trade sounds are on; nothing
// without a main window.
void showOrderNotice(const char* utf8) {
  const NoticeServices services = noticeServices();
  if (!services.postToMainWindow) return;
  std::unique_ptr<UiNotice> notice = makeUiNotice(3, utf8ToAcp(utf8));
  // A notice that could not be posted makes no sound either.
  if (!services.postToMainWindow(notice)) return;
  if (appSettings().playSoundWhenTrade != 0 && services.playNotifySound) services.playNotifySound(2);
}

// The order as the trader gave it, for what is said of it: "CTP下单 rb2510 买开 1手 价格3500" (UTF-8).
std::string directOrderSubject(const std::string& code, int side, int offset, int quantity, const std::string& price) {
  // The offset codes are the pane's own: -2 closes today's position, -1 closes, anything else
  // opens. They must agree with the mapping in submitOrder, or the notice would describe another
  // order than the one sent.
  const char* offsetText = offset == -2 ? "平今" : offset == -1 ? "平" : "开";
  return "CTP下单 " + code + " " + (side == 1 ? "买" : "卖") + offsetText + " " + std::to_string(quantity) + "手 价格" + price;
}

// The back end's refusal of an order of this pane. The self-trade guard's refusal (an order of the
// other direction on the contract is still working or on its way) is said in its own words after the
// order it refused; any other refusal as every command's is.
void showDirectOrderRefusal(pui::LPARAM lParam) {
  // The message carries ownership of the refusal in its lParam. Taking it first frees it on each
  // return path, so a message must be passed here only once.
  const std::unique_ptr<CommandRefusal> refusal(reinterpret_cast<CommandRefusal*>(lParam));
  if (!refusal) return;
  if (refusal->code == kResultStrategyBusy) {
    notifyRefusalOf((refusal->subject + " 未发送").c_str(), refusal->code,
                    "反向订单在飞, 防自成交拦截 — 该合约另一方向的委托仍在途(未成交也未撤单), 撤掉它或等它成交后再下");
    return;
  }
  notifyCommandResult(refusal->code, refusal->message.c_str());
}

// Draws `text` in the rectangle's row: left, right or centred at x, its top at the rectangle's top
// or centred in it.
void drawText(gfx::DC& dc, const std::string& text, pui::RECT r, unsigned flags, pui::COLORREF colour) {
  dc.SetTextColor(colour);
  dc.DrawTextA(text.c_str(), -1, &r, flags);
}

void fillAndFrame(gfx::DC& dc, const pui::RECT& r, pui::COLORREF fill, pui::COLORREF frame) {
  dc.FillRect(r, chart::engine::getCachedSolidBrush(fill));
  dc.FrameRect(r, chart::engine::getCachedSolidBrush(frame));
}

}  // namespace

CDockingCTPTradeDirectlyWnd::CDockingCTPTradeDirectlyWnd() {
  setPaneType(kDirectOrderPaneType);
  // The form's fixed pixels end with the submit button at 358: its floating window keeps room for it
  // under the caption.
  setMinFloatSize(800, 400);
}

CDockingCTPTradeDirectlyWnd::~CDockingCTPTradeDirectlyWnd() {
  // The subscription holds this pane as its handler, so it must end before the object does.
  if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
}

bool CDockingCTPTradeDirectlyWnd::mayClose() {
  // Ticks stop as soon as closing is agreed to. The destructor does the same for a pane destroyed
  // without being asked.
  if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
  return true;
}

// Prefers the account stamped on the contract if it is known and logged in, then the only
// logged-in account. With two logged in and no usable stamp the result is empty, and the trader
// has to choose. It takes no lock itself, so openForContract can call it while holding one.
std::string CDockingCTPTradeDirectlyWnd::pickDefaultAccount(const tillerbay::ZRContract& contract) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return {};
  const std::vector<std::string> ids = proxy->loggedInAccounts();
  const std::string stamp = fieldText(contract.accountId, sizeof contract.accountId);
  if (!stamp.empty() && tillerbay::findAccountById(stamp.c_str()) != nullptr && isLoggedIn(ids, stamp)) return stamp;
  return ids.size() == 1 ? ids.front() : std::string();
}

void CDockingCTPTradeDirectlyWnd::openForContract(const tillerbay::ZRContract& contract) {
  std::string code;
  {
    // The contract, the depth and the subscription change under one lock, so painting cannot see
    // the new contract beside the old one's prices.
    const std::lock_guard<std::mutex> guard(lock_);
    QKClientProxy* proxy = clientProxy();
    // Dropped by handler rather than by contract, before the new subscription is made; done
    // afterwards, it would remove that one too.
    if (proxy != nullptr) proxy->ticks().unsubscribeTicksForHandler(this);
    // The pane owns a copy, so the caller may free its contract as soon as this returns.
    contract_.reset(contract.clone());
    accountId_ = pickDefaultAccount(*contract_);
    // A price picked for the previous contract must not carry over; 0 means none chosen, and
    // submitOrder rejects it. Side, offset and quantity are kept.
    price_ = 0;
    depth_ = DirectOrderDepth{};
    code = fieldText(contract_->contract, sizeof contract_->contract);
    char title[96];
    std::snprintf(title, sizeof title, "%s%s", utf8ToAcp("CTP下单-"), code.c_str());
    // The title is put together in GBK, the encoding of the contract code, and converted as a
    // whole.
    setTitle(platform::os::gbkToUtf16(title));
    if (proxy != nullptr) proxy->ticks().subscribeTickForWindow(contract_.get(), this, kTickModeQueued, true);
  }
  // There may be no window yet when a contract is set; the first paint then shows it.
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

std::string CDockingCTPTradeDirectlyWnd::contractCode() {
  const std::lock_guard<std::mutex> guard(lock_);
  return contract_ ? fieldText(contract_->contract, sizeof contract_->contract) : std::string();
}

// Returns a copy, so the caller can go through the levels without holding the lock while ticks
// arrive.
DirectOrderDepth CDockingCTPTradeDirectlyWnd::depth() {
  const std::lock_guard<std::mutex> guard(lock_);
  return depth_;
}

DirectOrderHits CDockingCTPTradeDirectlyWnd::hits() {
  const std::lock_guard<std::mutex> guard(lock_);
  return hits_;
}

void CDockingCTPTradeDirectlyWnd::onTick(const QKTick& tick) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // A market snapshot (no receive time) fills the wait for the first tick; one answered after a
    // tick came is older than what the pane shows.
    if (tick.receiveTimeSec == 0 && depth_.tickTime != 0) return;
    depth_ = depthFromTick(tick);
  }
  // Called after the lock is released, as painting needs the same lock.
  setDirty();
}

void CDockingCTPTradeDirectlyWnd::chooseAccount(const char* accountId) {
  // Null clears the choice, and submitOrder then asks for an account.
  accountId_ = accountId != nullptr ? accountId : "";
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingCTPTradeDirectlyWnd::chooseQuantity(int quantity) {
  // A value below 1 is ignored and the earlier quantity stays, so an order cannot go out with zero
  // lots from here.
  if (quantity < 1) return;
  quantity_ = quantity;
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

// Checks contract, account, login and price in that order, and the first one that fails ends the
// attempt with its own notice. Without a proxy it returns silently.
void CDockingCTPTradeDirectlyWnd::submitOrder() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  std::unique_ptr<tillerbay::ZRContract> contract;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // Works on a copy from here on, so the lock is not held while notices are posted and the order
    // is sent.
    if (contract_) contract.reset(contract_->clone());
  }
  if (!contract) {
    showOrderNotice("请先选择下单合约!");
    return;
  }
  if (accountId_.empty()) {
    showOrderNotice("请先选择下单账户!");
    return;
  }
  // The account may have logged out since it was chosen, so the login is checked again at this
  // moment.
  if (!isLoggedIn(proxy->loggedInAccounts(), accountId_)) {
    showOrderNotice("下单账户未登录或已关闭, 请重新选择!");
    // A replacement account is only preselected. The order is not sent with it: the trader sees
    // the new account and must submit again.
    accountId_ = pickDefaultAccount(*contract);
    if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
    return;
  }
  // An order at price 0 would only be refused by the back end.
  if (price_ == 0) {
    showOrderNotice("请先选择下单价格!");
    return;
  }
  // Value-initialised, so the fields not set below go out as zero.
  OrderRequest order{};
  copyFixedText(order.contract, contract->contract);
  copyFixedText(order.exchange, contract->exchange);
  // The form's codes become the request's: side 1 is direction 0 and side -1 is direction 1;
  // offset 1 becomes 0, -1 becomes 1 and -2 becomes 2. Buying to close today's position is thus
  // direction 0 with offset flag 2.
  order.direction = side_ == 1 ? 0 : 1;
  order.offsetFlag = offset_ == -2 ? 2 : offset_ == -1 ? 1 : 0;
  order.orderKind = 0;
  order.price = price_;
  order.volume = quantity_;
  copyFixedText(order.accountId, accountId_.c_str());
  // A refusal comes back as a notice; the UI thread does not wait for it.
  awaitCommandAnswer(this, proxy->insertOrder(order), 302,
                     directOrderSubject(fieldText(contract->contract, sizeof contract->contract), side_, offset_, quantity_,
                                        priceText(price_, contract->minTick)));
}

void CDockingCTPTradeDirectlyWnd::openPicker() {
  // The handle is captured by value so that the callback can test whether the window still exists
  // before it uses the pane.
  const pui::HWND window = hwnd();
  openContractPicker(this, std::string(), 0, false,
                     [this, window](std::unique_ptr<tillerbay::ZRContract> picked, const std::string&) {
                       // A cancelled pick or a multi-leg contract leaves the current contract and
                       // its subscription as they are.
                       if (!picked || !pui::IsWindow(window) || picked->isMultiLeg) return;
                       openForContract(*picked);
                       picked.reset();
                       // Locked only now, because openForContract takes the same mutex and would
                       // deadlock inside this guard. The picked contract is already freed; resolve
                       // works on the pane's own copy.
                       const std::lock_guard<std::mutex> guard(lock_);
                       if (contract_) contract_->resolve(0);
                     });
}

// Tests the point against the rectangles of the last paint, so a click lands on what was on
// screen. The chain acts on one form element at most; the depth cells are tested separately after
// it.
void CDockingCTPTradeDirectlyWnd::onClick(pui::POINT at) {
  const DirectOrderHits h = hits();
  if (inside(h.contract, at)) {
    openPicker();
  } else if (inside(h.account, at)) {
    // The popup wants screen coordinates; it opens at the account box's lower left corner.
    pui::POINT corner{h.account.left, h.account.bottom};
    pui::ClientToScreen(hwnd(), &corner);
    // The popup's answer comes after this click has been handled, when the pane may be gone. The
    // callback acts only if the reference still resolves to this very pane.
    const ui::docking::PaneRef ref = getPaneRef();
    ui::controls::CPopupAccountSelectWnd::show(
        corner, accountId_.empty() ? nullptr : accountId_.c_str(),
        [this, ref](const char* id) {
          if (ref.resolve() == this) chooseAccount(id);
        },
        false);
  } else if (inside(h.buy, at)) {
    side_ = 1;
  } else if (inside(h.sell, at)) {
    side_ = -1;
  } else if (inside(h.open, at)) {
    offset_ = 1;
  } else if (inside(h.close, at)) {
    offset_ = -1;
  } else if (inside(h.closeToday, at)) {
    offset_ = -2;
  } else if (inside(h.quantity, at)) {
    pui::POINT cursor{};
    pui::GetCursorPos(&cursor);
    const ui::docking::PaneRef ref = getPaneRef();
    ui::controls::CPopupNumSelectWnd::show(
        cursor,
        [this, ref](int n) {
          if (ref.resolve() == this) chooseQuantity(n);
        },
        100);
  } else if (inside(h.submit, at)) {
    submitOrder();
  }
  // A click in the depth only fills in the form and sends nothing. With ask 1 at 3500, its price
  // cell sets 3500 and buy, while the volume cell in the same row sets 3500 and sell. Offset and
  // quantity stay.
  const DirectOrderDepth d = depth();
  if (d.shown) {
    for (std::size_t i = 0; i < kDepthRows; ++i) {
      // An empty level is skipped, or its largest-double marker would become the order price.
      if (!depthLevelHasPrice(d.prices[i])) continue;
      if (inside(h.priceCells[i], at)) {
        price_ = d.prices[i];
        side_ = 1;
      }
      if (inside(h.volumeCells[i], at)) {
        price_ = d.prices[i];
        side_ = -1;
      }
    }
  }
  pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingCTPTradeDirectlyWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  // Held for the whole paint, which reads the contract and the depth and writes the hit
  // rectangles. Use the members directly here: contractCode(), depth() and hits() would lock
  // again.
  const std::lock_guard<std::mutex> guard(lock_);
  const chart::engine::UiScaleFontSet* fonts = chart::engine::getUIScaleFontSet();
  const gfx::HFONT* font = fonts->slot(chart::engine::Large);
  const gfx::HFONT textFont = font != nullptr ? *font : gfx::HFONT{};
  const gfx::HGDIOBJ oldFont = font != nullptr ? dc.SelectObject(*font) : gfx::HGDIOBJ{};
  // Measures with the font that draws the text, so the contract and account boxes fit what is put
  // in them.
  const auto width = [&](const std::string& t) { return chart::engine::getCachedTextExtent(&dc, t.c_str(), textFont).cx; };
  const auto hover = [&](const pui::RECT& r) { return inside(r, cursor_); };

  dc.FillRect(client, chart::engine::getCachedSolidBrush(kBlack));
  // Opened without a contract (from the caption menu), the contract box asks for one.
  const std::string contractText =
      contract_ ? fieldText(contract_->contractName, sizeof contract_->contractName) + "-" +
                      fieldText(contract_->contract, sizeof contract_->contract)
                : utf8ToAcpString("选择合约");
  const double tick = contract_ ? contract_->minTick : 0;
  const std::string account = accountText(accountId_);
  // The layout is renewed on each paint because the texts or the client width may have changed.
  // Hover tests below and later clicks both use this result.
  hits_ = layoutDirectOrderForm(width(contractText), width(account), client.right);
  const DirectOrderHits& h = hits_;

  dc.SetBkMode(gfx::OPAQUE);
  dc.SetBkColor(kBlack);
  const struct {
    const char* label;
    int top;
  } labels[] = {{"合约:", 10}, {"账户:", 52}, {"买卖:", 94}, {"开平:", 136}, {"数量:", 178}, {"价格:", 220}};
  for (const auto& l : labels)
    drawText(dc, utf8ToAcpString(l.label), pui::RECT{0, l.top, 100, l.top + 40}, kTop | gfx::DT_RIGHT, kWhite);

  // From here text is drawn over filled boxes; an opaque background would leave black patches on a
  // grey hover fill.
  dc.SetBkMode(gfx::TRANSPARENT);
  // The rectangle reaches 200 pixels to each side of x, so a caption is centred on its box even
  // when it is wider than the box.
  const auto centredOn = [](int x, int top) { return pui::RECT{x - 200, top, x + 200, top + 40}; };
  const auto middle = [](const pui::RECT& r) { return (r.left + r.right) / 2; };
  fillAndFrame(dc, h.contract, hover(h.contract) ? kGrey : kBlack, kBlack);
  drawText(dc, contractText, centredOn(middle(h.contract), 10), kTop | gfx::DT_CENTER, kWhite);
  fillAndFrame(dc, h.account, hover(h.account) ? kGrey : kBlack, kWhite);
  drawText(dc, account, centredOn(middle(h.account), 52), kTop | gfx::DT_CENTER, kWhite);

  // A white frame marks the current choice and a grey fill the one under the cursor, so the two
  // can show together.
  const struct {
    const pui::RECT& rect;
    bool current;
    const char* caption;
    int x;
  } toggles[] = {{h.buy, side_ == 1, "买", 200},
                 {h.sell, side_ == -1, "卖", 320},
                 {h.open, offset_ == 1, "开", 186},
                 {h.close, offset_ == -1, "平", middle(h.close)},
                 {h.closeToday, offset_ == -2, "平今", middle(h.closeToday)}};
  for (const auto& t : toggles) {
    fillAndFrame(dc, t.rect, hover(t.rect) ? kGrey : kBlack, t.current ? kWhite : kBlack);
    drawText(dc, utf8ToAcpString(t.caption), centredOn(t.x, t.rect.top), kTop | gfx::DT_CENTER, kWhite);
  }
  const bool overQuantity = hover(h.quantity);
  fillAndFrame(dc, h.quantity, overQuantity ? kGrey : kBlack, overQuantity ? kWhite : kBlack);
  drawText(dc, std::to_string(quantity_), centredOn(200, 178), kTop | gfx::DT_CENTER, kWhite);
  // This box has no hover fill because clicking it does nothing: the price comes from the depth
  // cells.
  fillAndFrame(dc, h.price, kBlack, kBlack);
  drawText(dc, price_ == 0 ? std::string("-") : priceText(price_, tick), centredOn(200, 220),
           kTop | gfx::DT_CENTER, kWhite);
  const pui::COLORREF submit = hover(h.submit) ? kSubmitHover : kSubmit;
  fillAndFrame(dc, h.submit, submit, submit);
  drawText(dc, utf8ToAcpString("提交"), h.submit, kMiddle | gfx::DT_CENTER, kWhite);

  // Painted after the form, this clears whatever a long contract or account box pushed past x 460,
  // so that the depth rows start on black.
  dc.FillRect(pui::RECT{h.priceCells[0].left - 10, 10, client.right, client.bottom}, chart::engine::getCachedSolidBrush(kBlack));
  if (depth_.shown) {
    for (std::size_t i = 0; i < kDepthRows; ++i) {
      const pui::RECT& cell = h.priceCells[i];
      const bool priced = depthLevelHasPrice(depth_.prices[i]);
      const pui::COLORREF colour = i < 5 ? kAsk : kBid;
      dc.SetBkMode(gfx::OPAQUE);
      drawText(dc, depthRowLabel(static_cast<int>(i)), pui::RECT{cell.left + 4, cell.top, cell.right, cell.bottom},
               kMiddle | gfx::DT_LEFT, kGrey);
      // Label and price share the cell; a transparent background keeps the price from blanking the
      // label where a narrow cell brings them together.
      dc.SetBkMode(gfx::TRANSPARENT);
      drawText(dc, priced ? priceText(depth_.prices[i], tick) : std::string("-"),
               pui::RECT{cell.left, cell.top, cell.right - 5, cell.bottom}, kMiddle | gfx::DT_RIGHT, priced ? colour : kGrey);
      // The half-transparent fill lies over the price, which stays readable. It appears only on
      // priced levels, the same condition a click needs to take effect.
      if (priced && hover(cell)) {
        dc.GpFillRectangle(static_cast<float>(cell.left), static_cast<float>(cell.top), static_cast<float>(pui::Width(cell)),
                           static_cast<float>(pui::Height(cell)), kBuyOverlay);
        drawText(dc, utf8ToAcpString("买入"), cell, kTop | gfx::DT_CENTER, kWhite);
      }
    }
    for (std::size_t i = 0; i < kDepthRows; ++i) {
      const pui::RECT& cell = h.volumeCells[i];
      char volume[32];
      // Volumes are held as doubles but show no decimals. They are drawn for unpriced levels too.
      std::snprintf(volume, sizeof volume, "%.0f", depth_.volumes[i]);
      drawText(dc, volume, cell, kMiddle | gfx::DT_CENTER, i < 5 ? kAsk : kBid);
      if (depthLevelHasPrice(depth_.prices[i]) && hover(cell)) {
        dc.GpFillRectangle(static_cast<float>(cell.left), static_cast<float>(cell.top), static_cast<float>(pui::Width(cell)),
                           static_cast<float>(pui::Height(cell)), kSellOverlay);
        drawText(dc, utf8ToAcpString("卖出"), cell, kTop | gfx::DT_CENTER, kWhite);
      }
    }
  }
  // The device context belongs to the caller, so its previous font is put back.
  if (oldFont) dc.SelectObject(oldFont);
}

pui::LRESULT CDockingCTPTradeDirectlyWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_SIZE: {
      // The base class handles the new size first; the full repaint then moves the depth columns,
      // whose width follows the client's.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      pui::InvalidateRect(hwnd(), nullptr, true);
      return r;
    }
    case pui::WM_MOUSEMOVE:
      // Hover is worked out while painting, so a move only stores the position and asks for a
      // repaint. The signed macros keep negative coordinates correct.
      cursor_ = pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      pui::InvalidateRect(hwnd(), nullptr, true);
      break;
    case pui::WM_LBUTTONDOWN:
      onClick(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return 0;
    case kCommandRefusedMessage:
      // The message must end here: the handler frees the refusal, and the pointer in `l` is
      // invalid afterwards.
      showDirectOrderRefusal(l);
      return 0;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerDirectOrderPaneType() {
  // The factory makes a new pane on each call. It has no contract until openForContract is called
  // or one is picked, and its contract box asks for one.
  ui::docking::registerPaneType(kDirectOrderPaneType, [] { return new CDockingCTPTradeDirectlyWnd; }, true, false);
}

}  // namespace panes::trading
