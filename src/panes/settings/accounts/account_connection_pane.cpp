/*
 * Shows the user's trading accounts in a table under a two-button bar and lets them be renamed,
 * edited, deleted, logged in or out, and made the market data source of their kind. List queries
 * and start and stop requests run as jobs that post heap records to the window, where windowProc
 * takes ownership and updates the list, the sources and the book. Connection events go straight
 * into the book and mark the pane dirty. Cell drawing and clicks both rest on accountState, which
 * joins the book's connecting state with the proxy's logged-in set.
 */
#include "panes/settings/accounts/account_connection_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "app/account_risk_options.h"
#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "app/signed_in_user.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "panes/settings/accounts/account_edit_wnd.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/os/clock.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_records.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kTableId = 5301;
constexpr uintptr_t kPendingTimer = 1001;
// Twice the 120 s a start may wait for the back end, so a slow start is not given up while its
// answer can still come.
constexpr int64_t kPendingLimitMs = 240'000;
constexpr int kFontSlot = 2;
constexpr int kIconEdit = 375, kIconView = 400, kIconDelete = 376, kIconAdd = 377, kIconRefresh = 378,
              kIconLoggedIn = 385, kIconFailed = 386;
// COLORREF order is blue, green, red from the high byte down: kRed 0x3232DC is red 220, green 50,
// blue 50.
constexpr pui::COLORREF kText = 0xDCDCDC, kRed = 0x3232DC, kGreen = 0x78C878, kSwitch = 0xB4F0B4, kMuted = 0x969696,
                        kBusy = 0x50A0DC, kIdle = 0xB4B4B4, kHot = 0x483E3A, kBarLine = 0x808080;

// Scales a design length and rounds to the nearest pixel: at scale 1.25, px(6) is 7.5 + 0.5, cut
// to 8.
int px(int n) { return static_cast<int>(static_cast<float>(n) * currentUiScale() + 0.5f); }
// The literals here are UTF-8, while DrawTextA and the confirm windows take text in the ANSI code
// page, so displayed literals pass through this first.
std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }
// Reads a fixed-size record field that may fill its array without a terminator; strnlen keeps the
// read inside it.
std::string fixed(const char* text, std::size_t n) { return std::string(text, strnlen(text, n)); }
std::string idOf(const QKAccountConfig& a) { return fixed(a.accountId, sizeof a.accountId); }

// Draws `text` (GBK) in the cell: left-aligned from `left`, else centred.
void cellText(gfx::DC* dc, const pui::RECT& cell, const std::string& text, pui::COLORREF colour, bool leftAligned,
              int left) {
  dc->SetTextColor(colour);
  pui::RECT r{leftAligned ? left : cell.left, cell.top, cell.right, cell.bottom};
  dc->DrawTextA(text.c_str(), -1, &r,
                (leftAligned ? gfx::DT_LEFT : gfx::DT_CENTER) | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX |
                    gfx::DT_END_ELLIPSIS);
}

void dot(gfx::DC* dc, int cx, int cy, int radius, pui::COLORREF colour) {
  const gfx::HGDIOBJ oldBrush = dc->SelectObject(gfx::CreateSolidBrush(colour));
  const gfx::HGDIOBJ oldPen = dc->SelectObject(gfx::GetStockObject(gfx::NULL_PEN));
  // The extra 1 makes the box 2 * radius + 1 wide and so symmetric about the centre pixel: radius
  // 5 gives 11 pixels, from cx - 5 up to but not including cx + 6.
  dc->Ellipse(cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

// A refusal's reason: the result code's text when it has one, else the message returned with it.
std::string refusalReason(int32_t code, const std::string& message) {
  const char* text = commandResultText(code);
  return text != nullptr ? std::string(text) : message;
}

// Posts a job's answer to the pane's window; freed here when the window is gone.
void postAnswer(pui::HWND window, pui::UINT message, CDockingAccountConnectionWnd::AccountCommandAnswer answer) {
  auto record = std::make_unique<CDockingAccountConnectionWnd::AccountCommandAnswer>(std::move(answer));
  // The unique_ptr gives the record up after a successful post and frees it otherwise. release()
  // does not touch the record, which matters because the UI thread may already have handled and
  // deleted it.
  if (pui::IsWindow(window) && pui::PostMessage(window, message, 0, reinterpret_cast<pui::LPARAM>(record.get())))
    record.release();
}

}  // namespace

std::vector<ui::controls::TableColumn*> accountConnectionColumns() {
  // The order of the entries is the column numbering: kName and kStatus index this vector, and the
  // drawing and click switches use the same constants, so a new column must be added in both
  // places.
  std::vector<ui::controls::TableColumn*> columns =
      makeColumns({{"交易所", "exchange", 90, 0}, {"账户名", "accountName", 160, 1}, {"行情", "marketData", 70, 0},
                   {"交易", "trade", 56, 0}, {"修改", "edit", 40, 0}, {"删除", "delete", 40, 0}, {"连接", "connect", 90, 0},
                   {"状态", "status", 220, 1}});
  columns[CDockingAccountConnectionWnd::kName]->editable = 1;
  columns[CDockingAccountConnectionWnd::kName]->editKind = 1;
  columns[CDockingAccountConnectionWnd::kStatus]->stretch = true;
  return columns;
}

// What one refresh job brings back, filled off the UI thread and handed over whole. The flags tell
// a failed query from an empty result, and sourceAsked tells a kind nobody listed from one whose
// query gave nothing.
struct CDockingAccountConnectionWnd::Loaded {
  std::vector<QKAccountConfig> accounts;
  std::vector<AccountRunStateRecord> runStates;
  bool accountsOk = false;
  bool runStatesOk = false;
  std::array<bool, 8> sourceAsked{};  // the kinds of the listed accounts, each asked once
  std::array<MarketDataSourceInfo, 8> sources{};
};

CDockingAccountConnectionWnd::CDockingAccountConnectionWnd() { setPaneType(kAccountConnectionPaneType); }

CDockingAccountConnectionWnd::~CDockingAccountConnectionWnd() { qk_frontend_tasks::joinJobsOf(this, false); }

// Text height plus 12 scaled pixels, for example 16 + 12 = 28 at scale 1. layout and paintGdi both
// derive the bar from it, so the table starts exactly where the painted bar ends.
int CDockingAccountConnectionWnd::barHeight() const { return chart::engine::uiFontSlotTextHeight(kFontSlot) + px(12); }

std::string CDockingAccountConnectionWnd::nameOf(const QKAccountConfig& a) const {
  return utf8ToAcpString(fixed(a.accountName, sizeof a.accountName));
}

int CDockingAccountConnectionWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // Keeps the pane's own painting from drawing over the table child.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  std::vector<ui::controls::TableColumn*> columns = accountConnectionColumns();
  // The 10 × 10 rectangle is a placeholder; layout at the end of this method gives the table its
  // real size, so it has to run after the child exists.
  if (!table_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kTableId)) return -1;
  table_.callback = this;
  table_.setColumnsWithLayout(makeColumnLayoutBinding("connections", "default", "columns-v1"), std::move(columns));
  // One tick a second drives expirePending through WM_TIMER.
  startTrackedTimer(kPendingTimer, 1000);
  layout();
  return 0;
}

void CDockingAccountConnectionWnd::layout() {
  if (hwnd() == nullptr) return;
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  // In a client area lower than the bar the bar is cut to what is there, and the table height
  // below is held at 0 instead of going negative.
  const int H = std::min(barHeight(), static_cast<int>(client.bottom));
  pui::MoveWindow(table_.hwnd(), 0, H, pui::Width(client), std::max(0, static_cast<int>(client.bottom) - H), true);
  // Square buttons packed from the right edge. With a bar of 28 at scale 1, d = 26 and g = 6, so a
  // client 400 wide puts "new" at 374 to 400 and "refresh" at 342 to 368.
  const int d = barHeight() - 2 * px(1), g = px(6);
  newRect_ = pui::RECT{client.right - d, px(1), client.right, px(1) + d};
  refreshRect_ = pui::RECT{client.right - 2 * d - g, px(1), client.right - d - g, px(1) + d};
}

// Without a proxy this stops after the title, leaving listening_ false so that unsubscribe has no
// listener to remove. The first list is requested here; later ones come from the account list
// slot, the refresh button and finished edits.
void CDockingAccountConnectionWnd::subscribe() {
  pui::SetWindowTextW(hwnd(), utf8ToCString("多账户管理").c_str());
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  refreshAccounts();
  const auto key = reinterpret_cast<TypedSub::Key>(this);
  proxy->listeners().setSlot(key, kSlotAccountList, [this](const void*) { refreshAccounts(); });
  proxy->listeners().setSlot(key, kSlotLinkState, [this](const void*) { setDirty(); });
  // Runs on the stream thread, so it works on the locked book and setDirty and leaves the account
  // list and pendingSince_ alone. The record arrives as raw bytes and is copied out instead of
  // being cast, as nothing here guarantees its alignment.
  proxy->setAccountConnectionListener(key, [this](int32_t code, const unsigned char* record) {
    QKAccountConnectionEvent e;
    std::memcpy(&e, record, sizeof e);
    // Translates event codes to the book's states: 100 is connecting, 101 connected, and the 3
    // given for other codes falls into the book's disconnected branch.
    const int32_t state = code == 100 ? 1 : code == 101 ? 2 : 3;
    book_.onConnectionEvent(fixed(e.accountId, sizeof e.accountId), state, gbk(fixed(e.message, sizeof e.message).c_str()));
    setDirty();
  });
  listening_ = true;
}

void CDockingAccountConnectionWnd::unsubscribe() {
  QKClientProxy* proxy = clientProxy();
  // Listeners go before the jobs are stopped: the account list slot calls refreshAccounts, which
  // could otherwise post a new job after stopOwner.
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
  listening_ = false;
  qk_frontend_tasks::stopOwner(this, false);
}

// Starts an asynchronous reload; the visible list changes later, in onAccountsLoaded. The job
// captures the window handle and user id by value and not the pane, so it never reads pane members
// from another thread.
void CDockingAccountConnectionWnd::refreshAccounts() {
  if (clientProxy() == nullptr) return;
  const pui::HWND window = hwnd();
  const std::string user = signedInUser().userId;
  qk_frontend_tasks::post(this, [window, user] {
    QKClientProxy* proxy = clientProxy();
    if (proxy == nullptr) return;
    auto loaded = std::make_unique<Loaded>();
    loaded->accountsOk = proxy->queryAccountList(user.c_str(), loaded->accounts) == 0;
    RowBytes rows;
    loaded->runStatesOk = proxy->queryUserAccountStates(user.c_str(), rows) == 0;
    for (const auto& row : rows) {
      // A row shorter than the record is skipped, as the copy would read past its end; of a longer
      // row just the leading record is used.
      if (row.size() < sizeof(AccountRunStateRecord)) continue;
      AccountRunStateRecord r;
      std::memcpy(&r, row.data(), sizeof r);
      loaded->runStates.push_back(r);
    }
    // Needs the fresh account list to know which kinds to ask about, so it is skipped when that
    // query failed.
    if (loaded->accountsOk) queryMarketDataSources(*proxy, loaded->accounts, *loaded);
    if (pui::IsWindow(window) &&
        pui::PostMessage(window, kAccountsLoadedMessage, 0, reinterpret_cast<pui::LPARAM>(loaded.get())))
      loaded.release();  // the pane's handler owns it now
  });
}

void CDockingAccountConnectionWnd::onAccountsLoaded(Loaded* raw) {
  // Takes ownership before anything else, so the record is freed on each way out.
  const std::unique_ptr<Loaded> loaded(raw);
  if (loaded->accountsOk) {
    // Kinds that were not asked keep their previous source. A kind that was asked and failed
    // arrives as an empty record and does replace the old one.
    for (std::size_t k = 0; k < sources_.size(); ++k)
      if (loaded->sourceAsked[k]) sources_[k] = std::move(loaded->sources[k]);
    showAccounts(std::move(loaded->accounts));
  } else {
    TracePrint("%s", gbk("[AccountConnectionWnd] queryAccountList 失败, 保留上一份列表\n").c_str());
  }
  // Independent of the account list: run states are applied even when the list query failed and
  // the old rows stay.
  if (loaded->runStatesOk) book_.applyRunStates(loaded->runStates);
  table_.refresh();
  setDirty();
}

// Table row n shows accounts_[n - 1], so the sort has to precede setRowCount. A reload can put
// another account at the same index, which is why the confirm callbacks keep ids or copies and no
// index.
void CDockingAccountConnectionWnd::showAccounts(std::vector<QKAccountConfig> rows) {
  accounts_ = std::move(rows);
  sortAccountRows(accounts_);
  table_.setRowCount(static_cast<int32_t>(accounts_.size()));
  ++reloads_;
}

void CDockingAccountConnectionWnd::queryMarketDataSources(QKClientProxy& proxy, const std::vector<QKAccountConfig>& accounts,
                                                          Loaded& into) {
  for (const QKAccountConfig& a : accounts) {
    const int k = a.exchangeType;
    // One query per kind, however many accounts share it: kinds 4, 4 and 1 cause two queries. The
    // range test guards the eight-element arrays, and marking the kind before the call means a
    // failure is not retried for the next account.
    if (k < 0 || k > 7 || into.sourceAsked[static_cast<std::size_t>(k)]) continue;
    into.sourceAsked[static_cast<std::size_t>(k)] = true;
    MarketDataSourceInfo& info = into.sources[static_cast<std::size_t>(k)];
    std::string error;
    if (!proxy.QueryMdAccount(k, &info.accountId, &error, &info.switchAllowed, &info.liveUser)) info = {};
  }
}

// Returns 1 connecting, 2 logged in, 0 neither. Connecting in the book wins over the proxy; for
// the rest the proxy decides, so an account the book holds as connected but the proxy does not
// list as logged in counts as 0.
int CDockingAccountConnectionWnd::accountState(const QKAccountConfig& account) const {
  const std::string id = idOf(account);
  if (book_.connectionState(id) == 1) return 1;
  QKClientProxy* proxy = clientProxy();
  return proxy != nullptr && proxy->isAccountLoggedIn(id.c_str()) ? 2 : 0;
}

// True as soon as one account of the kind has its market data front down; accounts without a link
// state are passed over.
bool CDockingAccountConnectionWnd::anyMarketDataLinkDown(int kind) const {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return false;
  for (const QKAccountConfig& a : accounts_) {
    QKAccountLinkState link{};
    if (a.exchangeType == kind && proxy->getAccountLinkState(a.accountId, &link) && link.mdFrontDown != 0) return true;
  }
  return false;
}

void CDockingAccountConnectionWnd::redraw() {
  table_.refresh();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingAccountConnectionWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  // Paints the bar alone; the area below belongs to the table child. The height is clamped as in
  // layout.
  const int H = std::min(barHeight(), static_cast<int>(client.bottom));
  dc.FillRect(pui::RECT{0, 0, client.right, H}, gfx::CreateSolidBrush(0x000000));
  const gfx::HGDIOBJ oldPen = dc.SelectObject(gfx::CreatePen(gfx::PS_SOLID, 1, kBarLine));
  dc.MoveToEx(0, H - 1, nullptr);
  dc.LineTo(client.right, H - 1);
  dc.SelectObject(oldPen);
  const pui::RECT* buttons[2] = {&newRect_, &refreshRect_};
  const int icons[2] = {kIconAdd, kIconRefresh};
  for (int i = 0; i < 2; ++i) {
    // The array position is the hover code set by WM_MOUSEMOVE: 0 is "new", 1 is "refresh", -1
    // neither.
    if (hovered_ == i) dc.FillRect(*buttons[i], gfx::CreateSolidBrush(kHot));
    chart::engine::drawIconGdiplus(&dc, *buttons[i], icons[i], static_cast<int>(0.72f * static_cast<float>(barHeight())), 1.0f);
  }
}

void CDockingAccountConnectionWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                               const RECT& cell, int32_t align) {
  // Rows count from 1. Row 0 would wrap to a huge index, which the test below turns away together
  // with rows beyond the current list.
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (row < 1 || index >= accounts_.size()) return;
  const QKAccountConfig& a = accounts_[index];
  const std::string id = idOf(a);
  const int st = accountState(a);
  const int h = chart::engine::uiFontSlotTextHeight(kFontSlot);
  const int left = cell.left + px(table_.cellPadding);
  const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  const int radius = static_cast<int>(5.0f * currentUiScale());
  QKClientProxy* proxy = clientProxy();
  const gfx::HGDIOBJ oldFont = dc->SelectObject(ui::docking::uiSlotFont(kFontSlot));
  dc->SetBkMode(gfx::TRANSPARENT);
  switch (column) {
    case kExchange:
      cellText(dc, cell, connectionKindName(a.exchangeType), kText, align == 1, left);
      break;
    case kName:
      cellText(dc, cell, nameOf(a), kText, align == 1, left);
      break;
    case kMarketData: {
      const int k = a.exchangeType;
      if (k < 0 || k > 7) break;
      // The source account gets a dot once logged in, red if any account of its kind has its link
      // down. Another logged-in account gets the switch text where switching is allowed, under the
      // same conditions that confirmMarketDataSwitch checks on the click.
      if (isMarketDataSource(a, sources_[static_cast<std::size_t>(k)])) {
        if (st == 2) dot(dc, cx, cy, radius, anyMarketDataLinkDown(k) ? kRed : kGreen);
      } else if (st == 2 && sources_[static_cast<std::size_t>(k)].switchAllowed) {
        cellText(dc, cell, gbk("切换"), kSwitch, false, left);
      }
      break;
    }
    case kTrade:
      // Asks the proxy directly instead of using `st`, so an account that is still logged in while
      // the book has it connecting keeps its dot.
      if (proxy != nullptr && proxy->isAccountLoggedIn(id.c_str())) {
        QKAccountLinkState link{};
        dot(dc, cx, cy, radius, proxy->getAccountLinkState(id.c_str(), &link) && link.tradeFrontDown != 0 ? kRed : kGreen);
      } else {
        cellText(dc, cell, gbk("—"), kMuted, false, left);
      }
      break;
    case kEdit:
      // The view icon matches onCellClick, which opens the editor read-only for any state but 0.
      chart::engine::drawIconGdiplus(dc, cell, st != 0 ? kIconView : kIconEdit, static_cast<int>(0.9f * static_cast<float>(h)), 1.0f);
      break;
    case kDelete:
      // Dimmed to 0.28 in exactly the states in which onCellClick ignores a delete.
      chart::engine::drawIconGdiplus(dc, cell, kIconDelete, static_cast<int>(0.9f * static_cast<float>(h)), st == 0 ? 1.0f : 0.28f);
      break;
    case kConnect: {
      const pui::RECT b{cell.left + 6, cell.top + 3, cell.right - 6, cell.bottom - 3};
      // The side margins take 6 + 6 = 12 pixels, so a cell needs 13 for a button at least one
      // pixel wide; the second test does the same for the height.
      if (pui::Width(cell) < 13 || b.bottom <= b.top) break;
      pui::COLORREF fill = 0x2C4C22, colour = kSwitch;
      std::string text = gbk("登录");
      // Tested before the logged-in state, so a start that is pending shows as busy whatever the
      // proxy reports. onConnectClicked ignores clicks under the same two conditions.
      if (book_.pending(id) || st == 1) {
        fill = 0x3C3C3C;
        colour = kMuted;
        text = gbk(st == 1 ? "连接中…" : "处理中…");
      } else if (st == 2) {
        fill = 0x262650;
        colour = 0xB4B4F0;
        text = gbk("注销");
      }
      dc->FillRect(b, gfx::CreateSolidBrush(fill));
      cellText(dc, b, text, colour, false, 0);
      break;
    }
    case kStatus: {
      const std::string status = book_.statusText(id);
      const int box = px(14);
      const pui::RECT iconBox{cell.left + px(4), cy - box / 2, cell.left + px(4) + box, cy - box / 2 + box};
      // Leaves room for a 4 pixel inset, the 14 pixel icon and a 6 pixel gap, scaled;
      // preferredColumnWidth adds the same sum and has to change with it.
      const int textLeft = cell.left + px(14) + px(6) + px(4);
      QKAccountLinkState link{};
      // Link trouble counts only for a logged-in account and then hides the "logged in" text. The
      // order of the branches is the precedence: reconnecting, logged in, connecting, last
      // failure, idle.
      const bool linkDown = st == 2 && proxy != nullptr && proxy->getAccountLinkState(id.c_str(), &link) &&
                            (link.tradeFrontDown != 0 || link.mdFrontDown != 0);
      const int busyRadius = static_cast<int>(0.36f * static_cast<float>(box));
      if (linkDown) {
        dot(dc, (iconBox.left + iconBox.right) / 2, cy, busyRadius, kBusy);
        cellText(dc, cell, gbk("重连中…"), kBusy, true, textLeft);
      } else if (st == 2) {
        chart::engine::drawIconGdiplus(dc, iconBox, kIconLoggedIn, box, 1.0f);
        cellText(dc, cell, gbk("已登录"), kGreen, true, textLeft);
      } else if (st == 1) {
        dot(dc, (iconBox.left + iconBox.right) / 2, cy, busyRadius, kBusy);
        cellText(dc, cell, status.empty() ? gbk("连接中…") : status, kBusy, true, textLeft);
      } else if (!status.empty()) {
        chart::engine::drawIconGdiplus(dc, iconBox, kIconFailed, box, 1.0f);
        cellText(dc, cell, status, kRed, true, textLeft);
      } else {
        cellText(dc, cell, gbk("未登录"), kIdle, true, textLeft);
      }
      break;
    }
    default:
      break;
  }
  if (oldFont) dc->SelectObject(oldFont);
}

// Measures the three content-sized columns in the font the cells are drawn with, and returns 0 for
// the others.
int32_t CDockingAccountConnectionWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) {
  if (column != kExchange && column != kName && column != kStatus) return 0;
  std::vector<std::string> texts;
  if (column == kStatus)
    for (const char* t : {"已登录", "未登录", "重连中…"}) texts.push_back(gbk(t));
  for (const QKAccountConfig& a : accounts_)
    texts.push_back(column == kExchange ? connectionKindName(a.exchangeType)
                    : column == kName   ? nameOf(a)
                                        : book_.statusText(idOf(a)));
  pui::HDC dc = pui::GetDC(hwnd());
  int32_t widest = 0;
  for (const std::string& t : texts)
    widest = std::max<int32_t>(widest, chart::engine::getCachedTextExtent(dc, t.c_str(), ui::docking::uiSlotFont(kFontSlot)).cx);
  pui::ReleaseDC(hwnd(), dc);
  // Room for the icon: at scale 1 a widest text of 80 becomes 80 + 14 + 6 + 4 = 104. With nothing
  // measured the width stays 0.
  if (column == kStatus && widest > 0) widest += px(14) + px(6) + px(4);
  return widest;
}

void CDockingAccountConnectionWnd::getCellText(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                               char* buffer, int32_t capacity) {
  if (capacity <= 0) return;
  // Terminated before the early returns, so the caller gets an empty string for a column other
  // than the name or a row out of range. snprintf below cuts a long name to the capacity and still
  // terminates it.
  buffer[0] = '\0';
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (column != kName || row < 1 || index >= accounts_.size()) return;
  std::snprintf(buffer, static_cast<std::size_t>(capacity), "%s", nameOf(accounts_[index]).c_str());
}

// A name needs one character besides spaces and tabs: " a" passes, while " \t", an empty text and
// null are refused. Other columns are not judged here.
bool CDockingAccountConnectionWnd::validateCellEdit(ui::controls::ZRTableScrollViewWnd*, int32_t, int32_t column,
                                                    const char* text) {
  if (column != kName) return true;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p)
    if (*p != ' ' && *p != '\t') return true;
  return false;
}

void CDockingAccountConnectionWnd::commitCellEdit(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                                  const char* text) {
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (column != kName || row < 1 || index >= accounts_.size() || text == nullptr) return;
  // The editor's text is in the ANSI code page but the record stores UTF-8, so the length has to
  // be judged after conversion: ten common Chinese characters take 20 bytes in GBK and 30 in
  // UTF-8.
  const std::string utf8 = acpToUtf8(text);
  QKAccountConfig& a = accounts_[index];
  if (utf8.empty() || utf8 == fixed(a.accountName, sizeof a.accountName)) return;
  // The test is >= so that a byte remains for the terminator.
  if (utf8.size() >= sizeof a.accountName) {
    // Never stored cut: the name is refused whole.
    ui::controls::CPopupConfirmWnd::show(gbk("账户名").c_str(), gbk("账户名过长, 未修改").c_str(), 0, {});
    return;
  }
  // The edit goes into a copy. The shown row changes only with the reload at the end, so a failed
  // save leaves the stored name on display.
  QKAccountConfig renamed = a;
  // Clears the old name's tail first: writing "Bo" over "Alpha" without this would leave "Bopha".
  std::memset(renamed.accountName, 0, sizeof renamed.accountName);
  std::memcpy(renamed.accountName, utf8.data(), utf8.size());
  QKClientProxy* proxy = clientProxy();
  const int32_t rc = proxy != nullptr ? proxy->saveTradingAccount(renamed) : 2003;
  if (rc != 0) TracePrint("%s", (gbk("[账户管理] 改名落库失败 rt=") + std::to_string(rc) + " acct=" + idOf(a) + "\n").c_str());
  refreshAccounts();
}

// Turns a click into an action under the conditions drawCellGdi shows: delete needs state 0, and
// the editor opens read-only for a connecting or logged-in account.
void CDockingAccountConnectionWnd::onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) {
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (row < 1 || index >= accounts_.size()) return;
  switch (column) {
    case kConnect:
      onConnectClicked(index);
      break;
    case kMarketData:
      confirmMarketDataSwitch(index);
      break;
    case kDelete:
      if (accountState(accounts_[index]) == 0) confirmDeleteAccount(index);
      break;
    case kEdit:
      openEditor(&accounts_[index], accountState(accounts_[index]) != 0);
      break;
    default:
      break;
  }
}

void CDockingAccountConnectionWnd::openEditor(const QKAccountConfig* record, bool viewOnly) {
  const pui::HWND self = hwnd();
  CAccountEditWnd::show(
      record, record != nullptr ? record->exchangeType : 0, self,
      [this, self](bool saved) {
        // The dialog can outlive the pane's window, so the handle is tested before `this` is used.
        if (saved && pui::IsWindow(self)) refreshAccounts();
      },
      viewOnly);
}

// One button for both directions: the proxy's logged-in set chooses between log-out and log-in.
// Pending and connecting accounts are left alone in either case.
void CDockingAccountConnectionWnd::onConnectClicked(std::size_t index) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // A copy, because a reload may replace accounts_ while the confirmation is open.
  const QKAccountConfig account = accounts_[index];
  const std::string id = idOf(account);
  if (book_.pending(id) || book_.connectionState(id) == 1) return;
  const pui::HWND self = hwnd();
  if (proxy->isAccountLoggedIn(id.c_str())) {
    const std::string text = gbk("确定注销账户 ") + nameOf(account) + gbk(" 吗?");
    ui::controls::CPopupConfirmWnd::show(gbk("账户注销确认").c_str(), text.c_str(), 2, [this, self, id, account](int32_t r) {
      // Result 2 is the go-ahead; any other answer, or a window closed meanwhile, drops the
      // request.
      if (r != 2 || !pui::IsWindow(self)) return;
      // The stop waits for the back end (up to 120 s): a job of the pane, its answer posted back.
      qk_frontend_tasks::post(this, [self, id, kind = account.exchangeType] {
        QKClientProxy* p = clientProxy();
        if (p == nullptr) return;
        p->StopAccount(id.c_str(), kind);
        // Success is read from the logged-in set after the stop and not from the stop call's own
        // result.
        postAnswer(self, kAccountStopAnsweredMessage, AccountCommandAnswer{id, !p->isAccountLoggedIn(id.c_str()), 0, {}});
      });
    });
    return;
  }
  std::vector<std::string> listed;
  std::set<std::string> simulated;  // the accounts on the local simulated CTP (kind 4)
  for (const QKAccountConfig& a : accounts_) {
    listed.push_back(idOf(a));
    if (a.exchangeType == 4) simulated.insert(idOf(a));
  }
  // The predicates are called before checkStart returns, so capturing the local set by reference
  // holds.
  const StartRefusal refusal = book_.checkStart(
      id, listed, [proxy](const std::string& other) { return proxy->isAccountLoggedIn(other.c_str()); },
      [proxy](const std::string& other) { return proxy->isAccountAwaitingContracts(other.c_str()); },
      [&simulated](const std::string& other) { return simulated.count(other) != 0; });
  // No message here: the account is already starting, and its button says so.
  if (refusal == StartRefusal::kIgnored) return;
  if (refusal != StartRefusal::kNone) {
    const char* text = refusal == StartRefusal::kPaperExclusive ? "模拟回测不能与其他账户同时登录，请先注销当前账户。"
                                                                : "有账户正在登录中, 请等它完成后再登录下一个账户。";
    ui::controls::CPopupConfirmWnd::show(gbk("账户登录").c_str(), gbk(text).c_str(), 0, {});
    return;
  }
  CTPAccount options;
  std::snprintf(options.user_id, sizeof options.user_id, "%s", fixed(account.userId, sizeof account.userId).c_str());
  std::snprintf(options.id, sizeof options.id, "%s", id.c_str());
  // The two limits as the back end keeps them (a new record's 100 and 0 when none are stored), stored back.
  (void)fetchAccountRiskOptions(*proxy, options);
  saveAccountRiskOptions(*proxy, options, options.m_single_strategy_hold_position_upper_limit,
                         options.m_n_max_loss_per_day_to_open_position);
  // Marked before the job is posted. In the other order a quick refusal or event could clear the
  // mark before it was set, and the account would then look busy until the time limit.
  book_.beginStart(id);
  pendingSince_[id] = platform::os::steadyMs();
  // The start waits for the back end (up to 120 s): a job of the pane; the outcome comes as events.
  qk_frontend_tasks::post(this, [self, id] {
    QKClientProxy* p = clientProxy();
    if (p == nullptr) return;
    AccountCommandAnswer answer{id, false, 0, {}};
    answer.ok = p->StartAccount(id.c_str(), &answer.message, &answer.code);
    // A granted start posts nothing; connection events or a reload's run states clear its pending
    // mark.
    if (!answer.ok) postAnswer(self, kAccountStartAnsweredMessage, std::move(answer));
  });
  setDirty();
}

// The reason goes into the book as well as the message box, so the status column still shows it
// after the box is closed.
void CDockingAccountConnectionWnd::onStartAnswered(const AccountCommandAnswer& answer) {
  const std::string reason = refusalReason(answer.code, tillerbay::utf8ToAcpIfValid(answer.message));
  book_.startRefused(answer.accountId, reason);
  pendingSince_.erase(answer.accountId);
  setDirty();
  ui::controls::CPopupConfirmWnd::show(gbk("账户启动失败").c_str(), (gbk("账户启动请求被拒: ") + reason).c_str(), 0, {});
}

void CDockingAccountConnectionWnd::onStopAnswered(const AccountCommandAnswer& answer) {
  pendingSince_.erase(answer.accountId);
  // A failed log-out leaves the book as it was, since the account is still logged in. The list is
  // reloaded in both cases.
  if (answer.ok) book_.loggedOut(answer.accountId);
  refreshAccounts();
  setDirty();
  if (answer.ok) return;
  // The id stands in for the name if a reload has dropped the account from the list.
  std::string name = answer.accountId;
  for (const QKAccountConfig& a : accounts_)
    if (idOf(a) == answer.accountId) name = nameOf(a);
  ui::controls::CPopupConfirmWnd::show(gbk("账户注销失败").c_str(), (gbk("注销账户 ") + name + gbk(" 失败, 账户仍在登录中。")).c_str(),
                                       0, {});
}

void CDockingAccountConnectionWnd::confirmMarketDataSwitch(std::size_t index) {
  const QKAccountConfig account = accounts_[index];
  const int k = account.exchangeType;
  // Repeats the conditions under which the cell offers the switch, because the table reports
  // clicks on cells without that text too. The range test must come first, as the kind indexes
  // sources_.
  if (k < 0 || k > 7 || !sources_[static_cast<std::size_t>(k)].switchAllowed || accountState(account) != 2 ||
      isMarketDataSource(account, sources_[static_cast<std::size_t>(k)]))
    return;
  const std::string text = gbk("确定把 ") + connectionKindName(k) + gbk(" 的行情源切换到 [") + nameOf(account) +
                           gbk("] ?\n\n换主瞬间行情有短暂空窗; 失败则保持原链路不变。");
  const std::string id = idOf(account);
  // Captures the kind and the id but nothing of the pane, so the answer can be handled even after
  // the pane has closed.
  ui::controls::CPopupConfirmWnd::show(gbk("切换行情源").c_str(), text.c_str(), 2, [k, id](int32_t r) {
    QKClientProxy* proxy = clientProxy();
    if (r != 2 || proxy == nullptr) return;
    std::string error;
    int32_t code = 0;
    if (!proxy->switchMdAccount(k, id.c_str(), &error, &code))
      ui::controls::CPopupConfirmWnd::show(gbk("切换行情源").c_str(),
                                           (gbk("切换行情源未受理: ") + refusalReason(code, tillerbay::utf8ToAcpIfValid(error))).c_str(), 0,
                                           {});
  });
}

void CDockingAccountConnectionWnd::confirmDeleteAccount(std::size_t index) {
  const std::string id = idOf(accounts_[index]);
  const std::string text = gbk("请问你是否要删除账户 ") + nameOf(accounts_[index]) + " ?";
  const pui::HWND self = hwnd();
  ui::controls::CPopupConfirmWnd::show(gbk("删除账户").c_str(), text.c_str(), 2, [self, id](int32_t r) {
    if (r != 2) return;
    if (QKClientProxy* proxy = clientProxy()) {
      const int32_t rc = proxy->deleteTradingAccount(id.c_str());
      if (rc != 0) TracePrint("[AccountConnectionWnd] deleteAccount rc=%d account=%s\n", rc, id.c_str());
    }
    // Posted whether or not the deletion worked, so the list shows what the back end really holds;
    // after a failure the account is still there. The handle is captured instead of the pane,
    // which may be gone by then.
    if (pui::IsWindow(self)) pui::PostMessage(self, kAccountsReloadMessage, 0, 0);
  });
}

// Ends starts that got no answer. A start noted at 10,000 ms is dropped by the first tick at or
// after 250,000 ms; its button then offers the log-in again unless the book still has the account
// connecting.
void CDockingAccountConnectionWnd::expirePending() {
  const int64_t now = platform::os::steadyMs();
  for (auto it = pendingSince_.begin(); it != pendingSince_.end();) {
    // The mark was already cleared by an event or a run state, possibly from the stream thread,
    // which leaves pendingSince_ alone; the stale time is removed here.
    if (!book_.pending(it->first)) {
      it = pendingSince_.erase(it);
    } else if (now - it->second >= kPendingLimitMs) {
      book_.forgetPending(it->first);
      it = pendingSince_.erase(it);
      setDirty();
    } else {
      ++it;
    }
  }
}

pui::LRESULT CDockingAccountConnectionWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  // Set before any handler runs, since layout and the drawing code scale their lengths through px.
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      setDirty();
      return r;
    }
    case pui::WM_ERASEBKGND:
      // Reports the background as erased to avoid flicker: paintGdi fills the bar and the table
      // covers the rest.
      return 1;
    case pui::WM_MOUSEMOVE: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      const int now = pui::PtInRect(newRect_, p) ? 0 : pui::PtInRect(refreshRect_, p) ? 1 : -1;
      // Repaints only when the pointer enters or leaves a button, not on each move.
      if (now != hovered_) {
        hovered_ = now;
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      break;
    }
    case pui::WM_MOUSELEAVE:
      if (hovered_ != -1) {
        hovered_ = -1;
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      break;
    case pui::WM_LBUTTONDOWN: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      if (pui::PtInRect(newRect_, p)) {
        openEditor(nullptr, false);
        return 0;
      }
      if (pui::PtInRect(refreshRect_, p)) {
        refreshAccounts();
        return 0;
      }
      break;
    }
    case pui::WM_TIMER:
      // Other timer ids go on to the base class.
      if (w == kPendingTimer) {
        expirePending();
        return 0;
      }
      break;
    case kAccountsLoadedMessage:
      onAccountsLoaded(reinterpret_cast<Loaded*>(l));
      return 0;
    case kAccountsReloadMessage:
      refreshAccounts();
      return 0;
    case kAccountStartAnsweredMessage:
    case kAccountStopAnsweredMessage: {
      // Owns the posted answer for both messages, so it is freed when the handler returns.
      const std::unique_ptr<AccountCommandAnswer> answer(reinterpret_cast<AccountCommandAnswer*>(l));
      if (answer && m == kAccountStartAnsweredMessage) onStartAnswered(*answer);
      if (answer && m == kAccountStopAnsweredMessage) onStopAnswered(*answer);
      return 0;
    }
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerAccountConnectionPaneType() {
  ui::docking::registerPaneType(kAccountConnectionPaneType, [] { return new CDockingAccountConnectionWnd; }, true, false);
  // Deleters for the messages that carry a heap record in LPARAM, for posts no handler receives.
  // Each must cast to the type its sender allocated; the reload message carries no payload and
  // needs none.
  pui::SetPostedPayloadReleaser(kAccountsLoadedMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<CDockingAccountConnectionWnd::Loaded*>(l);
  });
  for (const pui::UINT m : {kAccountStartAnsweredMessage, kAccountStopAnsweredMessage})
    pui::SetPostedPayloadReleaser(m, [](pui::WPARAM, pui::LPARAM l) {
      delete reinterpret_cast<CDockingAccountConnectionWnd::AccountCommandAnswer*>(l);
    });
}

}  // namespace panes::settings
