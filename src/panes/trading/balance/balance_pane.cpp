/*
 * Shows the funds of one account as a grid of cells. Balance records enter funds_ from a snapshot
 * at subscription and then from the listener; painting works out the account to show, looks up its
 * record and lays the cells out afresh. The account is the user's choice while it is logged in,
 * else the single logged-in one, else none. lock_ guards funds_. Painting also sets picker_, which
 * the mouse handler tests, so a click acts on the icon as last drawn, and a choice is stored in
 * the pane state that the next subscription reads.
 */
#include "panes/trading/balance/balance_pane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/ui_scale.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "panes/trading/common/pane_metrics.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_records.h"
#include "ui/controls/popups/account_select_wnd.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::COLORREF kBackground = 0x000000;
constexpr pui::COLORREF kCellFill = 0x502822;  // (34, 40, 80)
constexpr pui::COLORREF kLabel = 0xD3D3D3;
constexpr int kPickerIcon = 391;

// Stops at the terminator or at n bytes, so a fixed-size field filled to its end is still read
// within bounds.
std::string cut(const char* text, std::size_t n) { return std::string(text, strnlen(text, n)); }

bool loggedIn(QKClientProxy* proxy, const std::string& id) {
  const std::vector<std::string> ids = proxy->loggedInAccounts();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string soleLoggedIn(QKClientProxy* proxy) {
  const std::vector<std::string> ids = proxy->loggedInAccounts();
  return ids.size() == 1 ? ids.front() : std::string();
}

}  // namespace

CDockingCTPAccountBalanceWnd::CDockingCTPAccountBalanceWnd() { setPaneType(kBalancePaneType); }

// The listeners capture this, so they must be gone before the pane is; listening_ is already false
// if unsubscribe ran first.
CDockingCTPAccountBalanceWnd::~CDockingCTPAccountBalanceWnd() {
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
}

void CDockingCTPAccountBalanceWnd::subscribe() {
  pui::SetWindowTextW(hwnd(), u"账户资金");
  const Json::Value saved = readStateSection("state", "balance")["accountId"];
  if (saved.isString()) chosen_ = saved.asString();
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // Gives accounts their figures at once instead of waiting for the next balance record.
    for (const auto& [id, bytes] : proxy->getBalanceSnapshot()) {
      QKBalanceUpdate r{};
      std::memcpy(static_cast<void*>(&r), bytes.data(), bytes.size());
      funds_[id] = r;
    }
  }
  const auto key = reinterpret_cast<TypedSub::Key>(this);
  proxy->setBalanceListener(key, [this](const QKBalanceUpdate& r) { onFunds(r); });
  proxy->listeners().setSlot(key, kSlotAccountList, [this](const void* record) {
    const auto* u = static_cast<const QKAccountListUpdate*>(record);
    if (u != nullptr && u->kind == 2) onAccountGone(cut(u->accountId, sizeof u->accountId));
  });
  listening_ = true;
}

void CDockingCTPAccountBalanceWnd::unsubscribe() {
  QKClientProxy* proxy = clientProxy();
  // Listeners go before the map is cleared, since one still registered could put a record back.
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
  listening_ = false;
  const std::lock_guard<std::mutex> guard(lock_);
  funds_.clear();
}

void CDockingCTPAccountBalanceWnd::onFunds(const QKBalanceUpdate& record) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // The new record replaces the account's earlier one whole; the key is cut the same way as in
    // the account list slot, so onAccountGone finds the same entry.
    funds_[cut(record.accountId, sizeof record.accountId)] = record;
  }
  ++updates_;
  setDirty();
}

void CDockingCTPAccountBalanceWnd::onAccountGone(const std::string& accountId) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    funds_.erase(accountId);
  }
  ++updates_;
  setDirty();
}

// A choice that has logged out is passed over but stays in chosen_, so it returns once that
// account logs in again. With A chosen but logged out, B alone logged in gives B, while B and C
// logged in give an empty id.
std::string CDockingCTPAccountBalanceWnd::shownAccount() const {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !tillerbay::frontendAccountList) return {};
  if (!chosen_.empty() && tillerbay::findAccountById(chosen_.c_str()) != nullptr && loggedIn(proxy, chosen_))
    return chosen_;
  const std::string sole = soleLoggedIn(proxy);
  return !sole.empty() && tillerbay::findAccountById(sole.c_str()) != nullptr ? sole : std::string();
}

// Empty unless two or more accounts are logged in and none can be shown; currentItems and paintGdi
// both use this as the test for the choice state.
std::string CDockingCTPAccountBalanceWnd::choiceHint() const {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !shownAccount().empty()) return {};
  const std::size_t accounts = proxy->loggedInAccounts().size();
  return accounts >= 2 ? balanceChoiceHint(accounts) : std::string();
}

std::vector<BalanceItem> CDockingCTPAccountBalanceWnd::currentItems() const {
  if (!choiceHint().empty()) return balanceChoiceItems();
  const std::string shown = shownAccount();
  BalanceSubject subject;
  if (!shown.empty()) {
    if (const CTPAccount* a = tillerbay::findAccountById(shown.c_str())) {
      subject.shown = true;
      subject.investorId = cut(a->investor_id, sizeof a->investor_id);
      subject.exchangeKind = a->exchange_type;
    }
  }
  // The lock is held until the cells are built, because buildBalanceItems reads the record in
  // place through a pointer into the map.
  const std::lock_guard<std::mutex> guard(lock_);
  const auto it = funds_.find(shown);
  return buildBalanceItems(subject, it != funds_.end() ? &it->second : nullptr);
}

void CDockingCTPAccountBalanceWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  dc.FillRect(client, gfx::CreateSolidBrush(kBackground));
  const std::vector<BalanceItem> items = currentItems();
  const chart::engine::UiScaleFontSet* fonts = chart::engine::getUIScaleFontSet();
  const gfx::HFONT* font = fonts->slot(chart::engine::Normal);
  const gfx::HFONT textFont = font != nullptr ? *font : gfx::HFONT{};
  const gfx::HGDIOBJ oldFont = font != nullptr ? dc.SelectObject(*font) : gfx::HGDIOBJ{};
  dc.SetBkMode(gfx::TRANSPARENT);

  const int w = (client.right - client.left) + 8;
  // A column is meant to hold 1.25 times this label's width. With w 500 and a measured width of
  // 96, reference is 120, giving 4 columns of 125 pixels.
  int reference = static_cast<int>(1.25 * chart::engine::getCachedTextExtent(&dc, utf8ToAcpString("上次结算准备金").c_str(), textFont).cx);
  if (reference <= 0) reference = 1;
  const int columns = std::max(1, w / reference);
  const int cellWidth = w / columns;
  const int text = fonts->metrics[chart::engine::TextHeight];
  const int rowHeight = 3 * text;
  const unsigned line = gfx::DT_CENTER | gfx::DT_TOP | gfx::DT_SINGLELINE | gfx::DT_NOCLIP;
  // Cleared on each paint so that an icon no longer drawn cannot be clicked.
  picker_ = pui::RECT{};
  QKClientProxy* proxy = clientProxy();
  const bool offerPicker = proxy != nullptr && proxy->loggedInAccounts().size() >= 2;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    const pui::RECT cell{client.left + column * cellWidth + 1, client.top + row * rowHeight + 1,
                         client.left + column * cellWidth + cellWidth - 1, client.top + row * rowHeight + rowHeight - 1};
    dc.FillRect(cell, gfx::CreateSolidBrush(kCellFill));
    // With text 16 a row is 48 high: the label takes 8 to 24 below the cell top and the value 24
    // to 40.
    const int labelTop = cell.top + text / 2;
    const BalanceItem& item = items[i];
    if (!item.label.empty()) {
      pui::RECT r{cell.left, labelTop, cell.right, labelTop + text};
      dc.SetTextColor(kLabel);
      dc.DrawTextA(item.label.c_str(), -1, &r, line);
    }
    if (!item.value.empty()) {
      const int valueTop = cell.top + text * 3 / 2;
      pui::RECT r{cell.left, valueTop, cell.right, valueTop + text};
      dc.SetTextColor(item.colour);
      dc.DrawTextA(item.value.c_str(), -1, &r, line);
    }
    if (i == 0 && offerPicker) {
      const int labelWidth = chart::engine::getCachedTextExtent(&dc, item.label.c_str(), textFont).cx;
      const int side = scaledPx(12);
      const int left = (cell.left + cell.right) / 2 + labelWidth / 2 + 4;
      const int middle = labelTop + text / 2;
      // Adding side to the top, rather than half of it to the middle, keeps odd sizes square: side
      // 15 runs from middle - 7 to middle + 8.
      picker_ = pui::RECT{left, middle - side / 2, left + side, middle - side / 2 + side};
      chart::engine::drawImageCentered(dc, chart::engine::getCachedImage(kPickerIcon), picker_, side, side, 1.0f);
    }
  }
  // Nothing chosen among several accounts: the line under the account cell says what to do.
  if (const std::string hint = choiceHint(); !hint.empty()) {
    // The choice state has a single cell, so the space below the first row is free for wrapped
    // text.
    pui::RECT r{client.left + text, client.top + rowHeight + text / 2, client.right - text, client.bottom};
    dc.SetTextColor(kLabel);
    dc.DrawTextA(hint.c_str(), -1, &r, gfx::DT_LEFT | gfx::DT_TOP | gfx::DT_WORDBREAK | gfx::DT_NOCLIP);
  }
  if (oldFont) dc.SelectObject(oldFont);
}

bool CDockingCTPAccountBalanceWnd::onLButtonDown(pui::LPARAM l) {
  const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  if (pui::IsRectEmpty(picker_) || !pui::PtInRect(picker_, p)) return false;
  pui::POINT at{picker_.left, picker_.bottom + 2};
  pui::ClientToScreen(hwnd(), &at);
  std::string current = chosen_;
  // With no explicit choice the popup starts from the single logged-in account, if there is one;
  // otherwise it gets null.
  if (current.empty())
    if (QKClientProxy* proxy = clientProxy()) current = soleLoggedIn(proxy);
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CPopupAccountSelectWnd::show(
      at, current.empty() ? nullptr : current.c_str(),
      [this, ref](const char* accountId) {
        // The callback may run after the pane is gone, so the reference is resolved before a
        // member is touched; until then this is only compared.
        if (ref.resolve() != this) return;
        choose(accountId);
      },
      false);
  return true;
}

void CDockingCTPAccountBalanceWnd::choose(const char* accountId) {
  // Null clears the choice, which puts the pane back to the single logged-in account or the choice
  // hint.
  chosen_ = accountId != nullptr ? accountId : "";
  Json::Value state(Json::objectValue);
  state["accountId"] = chosen_;
  writeStateSection("state", state, "balance");
  setDirty();
}

pui::LRESULT CDockingCTPAccountBalanceWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      // The column count follows the width, so a resize can move cells across the whole client
      // area.
      pui::InvalidateRect(hwnd(), nullptr, true);
      return r;
    }
    case pui::WM_LBUTTONDOWN:
      if (onLButtonDown(l)) return 0;
      break;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerBalancePaneType() {
  ui::docking::registerPaneType(kBalancePaneType, [] { return new CDockingCTPAccountBalanceWnd; }, true, false);
}

}  // namespace panes::trading
