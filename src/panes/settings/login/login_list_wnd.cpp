#include "panes/settings/login/login_list_wnd.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/account_risk_options.h"
#include "app/command_result_notice.h"
#include "app/signed_in_user.h"
#include "app/ui_scale.h"
#include "backend/account_commands.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "panes/settings/accounts/account_edit_wnd.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "shared/records/ctp_account.h"
#include "shared/records/display_names.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr const char* kClass = "KsLoginAccountList";
constexpr pui::UINT kTableId = 9001, kConnectId = 9012, kCloseId = 9014;
constexpr int kFontSlot = 2;
constexpr int kIconEdit = 375, kIconDelete = 376, kIconAdd = 377, kIconAnchor = 381, kIconNotAnchor = 382,
              kIconTicked = 383, kIconUnticked = 384, kIconLoggedIn = 385, kIconFailed = 386;
constexpr pui::COLORREF kOuter = 0x4C4945, kInner = 0x302F2D, kCaptionText = 0xD2CCC8, kCross = 0xEAE5DD,
                        kAddHot = 0x483E3A, kTickedFill = 0x965A32, kWhite = 0xFFFFFF;
constexpr int kResizeBorder = 5;

// The list running its modal loop, and whether the program was asked to stop.
std::atomic<pui::HWND> g_modalList{nullptr};
std::atomic<bool> g_stopAsked{false};

int px(int n) { return static_cast<int>(static_cast<float>(n) * currentUiScale() + 0.5f); }
int textHeight() { return chart::engine::uiFontSlotTextHeight(kFontSlot); }
std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }
std::string fixed(const char* text, std::size_t n) { return std::string(text, strnlen(text, n)); }

// "<what>: <the result code's text>" (GBK), the bare code when it has no text.
std::string commandFailure(const char* what, int32_t rc) {
  const char* known = commandResultText(rc);
  char code[32];
  std::snprintf(code, sizeof code, "%d", rc);
  return gbk(what) + gbk(": ") + (known != nullptr ? std::string(known) : gbk("错误码 ") + code);
}

std::string kindName(int kind) { return gbk(kind == 4 ? "模拟回测" : exchangeTypeName(kind)); }

}  // namespace

CUserLoginAccountList::CUserLoginAccountList(std::filesystem::path stateFile, LoginRunBounds bounds)
    : state_(std::move(stateFile)),
      selection_(std::make_unique<LoginSelection>(listedAccounts(), clientProxy())),
      run_(
          clientProxy(),
          [this] {
            if (const pui::HWND h = postTarget_.load()) pui::PostMessage(h, kLoginStatusMessage, 0, 0);
          },
          [this](int) {
            if (const pui::HWND h = postTarget_.load()) pui::PostMessage(h, kLoginFinishedMessage, 0, 0);
          },
          bounds) {}

CUserLoginAccountList::~CUserLoginAccountList() {
  postTarget_.store(nullptr);
  run_.join();
  if (hwnd() != nullptr) destroyWindow();
}

std::vector<CTPAccount*> CUserLoginAccountList::listedAccounts() const {
  std::vector<CTPAccount*> out;
  if (tillerbay::frontendAccountList)
    for (const auto& a : *tillerbay::frontendAccountList)
      if (a) out.push_back(a.get());
  return out;
}

int CUserLoginAccountList::captionHeight() const { return std::max(textHeight() + px(8), px(30)); }

bool CUserLoginAccountList::createWindow(const platform::ui::RECT* place) {
  if (!pui::IsClassRegistered(kClass)) pui::RegisterClass(pui::WNDCLASS{kClass, 0, nullptr, nullptr});
  pui::RECT work{0, 0, 1024, 768};
  pui::SystemParametersInfoW(pui::SPI_GETWORKAREA, 0, &work, 0);
  const int w = pui::Width(work), h = pui::Height(work);
  const int left = work.left + (w - w / 2) / 2, top = work.top + (h - h / 2) / 2;
  const pui::RECT r = place != nullptr ? *place : pui::RECT{left, top, left + w / 2, top + h / 2};
  return create(kClass, utf8ToCString("账户列表"), pui::WS_POPUP | pui::WS_CLIPCHILDREN | pui::WS_VISIBLE,
                pui::WS_EX_APPWINDOW, r, nullptr);
}

int CUserLoginAccountList::onCreate() {
  postTarget_.store(hwnd());
  const UiScaleScope scale(hwnd());
  std::vector<ui::controls::TableColumn*> columns =
      makeColumns({{"登录", "login", 50, 0}, {"行情", "marketData", 50, 0}, {"交易所", "exchange", 90, 0},
                   {"账户名", "accountName", 180, 1}, {"账号", "accountId", 150, 1}, {"状态", "status", 50, 0},
                   {"修改", "edit", 40, 0}, {"删除", "delete", 40, 0}});
  columns[kAccountName]->stretch = true;
  if (!table_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kTableId)) return -1;
  table_.callback = this;
  table_.setColumnsWithLayout(state_.binding(), std::move(columns));
  table_.setRowCount(static_cast<int32_t>(selection_->size()));

  connect_.setColors({0xCD7A00, 0xE0911C, 0xAA6400, 0x3E3C3C, kWhite, kWhite, kWhite, 0x6E6E6E, 0xCD7A00, kInner});
  connect_.setText(gbk("连接").c_str());
  close_.setText(gbk("关闭").c_str());
  close_.outerBack = kInner;
  if (!connect_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kConnectId)) return -1;
  if (!close_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kCloseId)) return -1;
  connect_.setClickHandler([this](int32_t button) {
    if (button == 0) startLogin(false);
  });
  close_.setClickHandler([this](int32_t button) {
    if (button == 0) requestClose();
  });
  layout();
  shownStatus_ = selection_->failure();
  return 0;
}

void CUserLoginAccountList::layout() {
  if (hwnd() == nullptr) return;
  const UiScaleScope scale(hwnd());
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  const int C = captionHeight(), h = textHeight(), S = 2 * h;
  const int tableBottom = std::max(client.bottom - px(8) - px(20) - h - S, C + 1);
  pui::MoveWindow(table_.hwnd(), 1, C + 1, std::max(0, pui::Width(client) - 2), tableBottom - (C + 1), true);
  const int buttonTop = client.bottom - px(12) - px(28);
  pui::MoveWindow(connect_.hwnd(), px(20), buttonTop, px(80), px(28), true);
  pui::MoveWindow(close_.hwnd(), client.right - px(20) - px(80), buttonTop, px(80), px(28), true);
  closeRect_ = pui::RECT{client.right - 1 - px(40), 1, client.right - 1, 1 + C};
  const int side = C - 2 * px(2);
  addRect_ = pui::RECT{closeRect_.left - px(6) - side, 1 + px(2), closeRect_.left - px(6), 1 + px(2) + side};
}

void CUserLoginAccountList::paint() {
  pui::PaintScope ps(hwnd());
  gfx::DC& dc = ps.dc();
  const UiScaleScope scale(hwnd());
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  const int C = captionHeight(), h = textHeight(), S = 2 * h;
  dc.FillRect(client, gfx::CreateSolidBrush(kOuter));
  dc.FillRect(pui::RECT{1, 1, client.right - 1, client.bottom - 1}, gfx::CreateSolidBrush(kInner));
  const gfx::HGDIOBJ oldFont = dc.SelectObject(ui::docking::uiSlotFont(kFontSlot));
  dc.SetBkMode(gfx::TRANSPARENT);
  const gfx::HGDIOBJ oldPen = dc.SelectObject(gfx::CreatePen(gfx::PS_SOLID, 1, kOuter));
  dc.MoveToEx(1, C, nullptr);
  dc.LineTo(client.right - 1, C);

  // Caption: the title, the close glyph and the add glyph, lit under the cursor.
  pui::POINT cursor{};
  pui::GetCursorPos(&cursor);
  pui::ScreenToClient(hwnd(), &cursor);
  dc.SetTextColor(kCaptionText);
  pui::RECT titleRect{1 + px(14), 1, addRect_.left, C};
  const std::string title = gbk("账户列表");
  dc.DrawTextA(title.c_str(), -1, &titleRect, gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  if (pui::PtInRect(closeRect_, cursor)) dc.FillRect(closeRect_, gfx::CreateSolidBrush(kOuter));
  const int cx = (closeRect_.left + closeRect_.right) / 2, cy = (closeRect_.top + closeRect_.bottom) / 2;
  const int half = px(5);
  dc.SelectObject(gfx::CreatePen(gfx::PS_SOLID, std::max(1, static_cast<int>(currentUiScale() + 0.5f)), kCross));
  dc.MoveToEx(cx - half, cy - half, nullptr);
  dc.LineTo(cx + half + 1, cy + half + 1);
  dc.MoveToEx(cx + half, cy - half, nullptr);
  dc.LineTo(cx - half - 1, cy + half + 1);
  if (!loginRunning_ && pui::PtInRect(addRect_, cursor)) dc.FillRect(addRect_, gfx::CreateSolidBrush(kAddHot));
  chart::engine::drawIconGdiplus(&dc, addRect_, kIconAdd, static_cast<int>(0.72f * static_cast<float>(table_.rowHeight())),
                                 1.0f);

  // Status line.
  const int lineY = client.bottom - px(20) - S;
  dc.SelectObject(gfx::CreatePen(gfx::PS_SOLID, 1, kOuter));
  dc.MoveToEx(1, lineY, nullptr);
  dc.LineTo(client.right - 1, lineY);
  if (!shownStatus_.empty()) {
    dc.SetTextColor(kWhite);
    pui::RECT statusRect{1, lineY - px(4) - h, client.right - 1, lineY - px(4)};
    dc.DrawTextA(shownStatus_.c_str(), -1, &statusRect, gfx::DT_CENTER | gfx::DT_TOP | gfx::DT_SINGLELINE);
  }
  if (oldPen) dc.SelectObject(oldPen);
  if (oldFont) dc.SelectObject(oldFont);
}

void CUserLoginAccountList::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                        const RECT& cell, int32_t align) {
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (row < 1 || index >= selection_->size()) return;
  const CTPAccount& a = *selection_->account(index);
  const int h = textHeight();
  const int icon = static_cast<int>(0.9f * static_cast<float>(h));
  const bool ticked = selection_->ticked(index);
  switch (column) {
    case kLogin:
      if (ticked) dc->FillRect(cell, gfx::CreateSolidBrush(kTickedFill));
      chart::engine::drawIconGdiplus(dc, cell, ticked ? kIconTicked : kIconUnticked, icon, 1.0f);
      return;
    case kMarketData:
      if (ticked) chart::engine::drawIconGdiplus(dc, cell, selection_->anchor(index) ? kIconAnchor : kIconNotAnchor, icon, 1.0f);
      return;
    case kStatus: {
      const int32_t attempt = a.loginAttemptState();
      if (attempt == 1 || attempt == 2)
        chart::engine::drawIconGdiplus(dc, cell, attempt == 1 ? kIconLoggedIn : kIconFailed, icon * 4 / 5, 1.0f);
      return;
    }
    case kEdit:
    case kDelete:
      chart::engine::drawIconGdiplus(dc, cell, column == kEdit ? kIconEdit : kIconDelete, icon, 1.0f);
      return;
    default:
      break;
  }
  std::string text;
  if (column == kExchange) text = kindName(a.exchange_type);
  if (column == kAccountName) text = fixed(a.account_name, sizeof a.account_name);
  if (column == kAccountId) text = fixed(a.investor_id, sizeof a.investor_id);
  dc->SetTextColor(kWhite);
  dc->SetBkMode(gfx::TRANSPARENT);
  const gfx::HGDIOBJ old = dc->SelectObject(ui::docking::uiSlotFont(kFontSlot));
  pui::RECT r{cell.left, cell.top + (pui::Height(cell) - h) / 2, cell.right, cell.bottom};
  pui::UINT flags = gfx::DT_SINGLELINE | gfx::DT_NOPREFIX;
  if (align == 1) {
    r.left += 10;
    flags |= gfx::DT_LEFT;
  } else if (align == -1) {
    r.right -= 10;
    flags |= gfx::DT_RIGHT;
  } else {
    flags |= gfx::DT_CENTER;
  }
  dc->DrawTextA(text.c_str(), -1, &r, flags);
  if (old) dc->SelectObject(old);
}

int32_t CUserLoginAccountList::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) {
  if (column != kExchange && column != kAccountName && column != kAccountId) return 0;
  int32_t widest = 0;
  pui::HDC dc = pui::GetDC(hwnd());
  for (std::size_t i = 0; i < selection_->size(); ++i) {
    const CTPAccount& a = *selection_->account(i);
    const std::string text = column == kExchange      ? kindName(a.exchange_type)
                             : column == kAccountName ? fixed(a.account_name, sizeof a.account_name)
                                                      : fixed(a.investor_id, sizeof a.investor_id);
    widest = std::max<int32_t>(widest, chart::engine::getCachedTextExtent(dc, text.c_str(), ui::docking::uiSlotFont(kFontSlot)).cx);
  }
  pui::ReleaseDC(hwnd(), dc);
  return widest;
}

void CUserLoginAccountList::onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) {
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (loginRunning_ || row < 1 || index >= selection_->size()) return;
  switch (column) {
    case kLogin:
      selection_->toggle(index);
      break;
    case kMarketData:
      selection_->pickAnchor(index);
      showFailure(selection_->failure());
      break;
    case kEdit:
      openAccountEditor(index);
      return;
    case kDelete:
      confirmDelete(index);
      return;
    default:
      return;
  }
  table_.refresh();
}

void CUserLoginAccountList::openAccountEditor(std::size_t index) {
  const QKAccountConfig record = accountConfigFromAccount(*selection_->account(index));
  const pui::HWND self = hwnd();
  CAccountEditWnd::show(&record, record.exchangeType, self, [this, self](bool) {
    if (pui::IsWindow(self)) refreshAccounts();
  });
}

void CUserLoginAccountList::showAddAccountMenu() {
  std::vector<ui::controls::CPopupMenuWndItem> items;
  for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{
           {0, "CTP"}, {1, "OpenCTP"}, {2, "SimNow"}, {3, "ChinaStockOption"}, {7, "Binance"}})
    items.emplace_back(id, text, false);
  pui::POINT corner{addRect_.right, addRect_.bottom};
  pui::ClientToScreen(hwnd(), &corner);
  const pui::HWND self = hwnd();
  ui::controls::CPopupMenuWnd::show(corner, items, [this, self](int kind, char*) {
    if (!pui::IsWindow(self)) return;
    CAccountEditWnd::show(nullptr, kind, self, [this, self](bool) {
      if (pui::IsWindow(self)) refreshAccounts();
    });
  });
}

void CUserLoginAccountList::confirmDelete(std::size_t index) {
  const std::string id = selection_->account(index)->id;
  const pui::HWND self = hwnd();
  ui::controls::CPopupConfirmWnd::show(gbk("删除账户").c_str(), gbk("请问你是否要删除这个账户?").c_str(), 2,
                                       [this, self, id](int32_t result) {
                                         if (result != 2) return;
                                         QKClientProxy* proxy = clientProxy();
                                         const int32_t rc = proxy != nullptr ? proxy->deleteTradingAccount(id.c_str()) : 2003;
                                         if (rc != 0)
                                           TracePrint("[deleteAccountRow] g_client_proxy->deleteAccount rc=%d account=%s\n",
                                                      rc, id.c_str());
                                         if (!pui::IsWindow(self)) return;
                                         refreshAccounts();
                                         if (rc != 0) showFailure(commandFailure("删除账户失败", rc));
                                       });
}

void CUserLoginAccountList::refreshAccounts() {
  if (loginRunning_) return;  // the run's thread reads the rows
  run_.forgetAccounts();     // the connection listener names accounts by these records
  if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  QKClientProxy* proxy = clientProxy();
  std::string listFailure;
  if (proxy != nullptr) {
    std::vector<QKAccountConfig> rows;
    const std::string user = signedInUser().userId;
    const int32_t rc = proxy->queryAccountList(user.c_str(), rows);
    if (rc != 0) {
      TracePrint("[reload_account_list] g_client_proxy->queryAccountList rc=%d (user=%s)\n", rc, user.c_str());
      listFailure = commandFailure("读取账户列表失败", rc);
    }
    for (const QKAccountConfig& row : rows)
      tillerbay::frontendAccountList->push_back(std::unique_ptr<CTPAccount>(accountFromAccountConfig(row)));
    for (const auto& a : *tillerbay::frontendAccountList) (void)fetchAccountRiskOptions(*proxy, *a);
  }
  tillerbay::sortAccountList();
  selection_ = std::make_unique<LoginSelection>(listedAccounts(), proxy);
  table_.setRowCount(static_cast<int32_t>(selection_->size()));
  table_.refresh();
  pui::InvalidateRect(hwnd(), nullptr, false);
  showFailure(listFailure.empty() ? selection_->failure() : listFailure);
}

void CUserLoginAccountList::showFailure(const std::string& text) {
  if (text.empty()) return;
  shownStatus_ = text;
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CUserLoginAccountList::startLogin(bool fromOkCommand) {
  if (loginRunning_) return;
  if (!fromOkCommand && selection_->tickedCount() == 0) return;
  if (!run_.start(*selection_)) return;
  loginRunning_ = true;
  connect_.setEnabled(false);
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CUserLoginAccountList::onLoginFinished() {
  run_.join();
  loginRunning_ = false;
  connect_.setEnabled(true);
  table_.refresh();
  pui::InvalidateRect(hwnd(), nullptr, false);
  if (stopRequested_) {
    end(kLoginListCancel);
    return;
  }
  const LoginRunOutcome outcome = loginRunOutcome(run_.loggedIn(), run_.contractsReady(), run_.errorList());
  if (!outcome.show) {
    if (outcome.endsWithOk) end(kLoginListOk);
    return;
  }
  const pui::HWND self = hwnd();
  const bool endsWithOk = outcome.endsWithOk;
  ui::controls::CPopupConfirmWnd::show(outcome.title.c_str(), outcome.text.c_str(), 0,
                                       [this, self, endsWithOk](int32_t) {
                                         if (endsWithOk && pui::IsWindow(self)) end(kLoginListOk);
                                       },
                                       outcome.leftAligned ? 1 : 0);
}

void CUserLoginAccountList::requestClose() {
  if (loginRunning_) return;  // the run's thread still uses the rows
  if (closeAsked_) return;
  // Without the list the program does not start: the user confirms that first.
  closeAsked_ = true;
  const pui::HWND self = hwnd();
  ui::controls::CPopupConfirmWnd::show(gbk("关闭").c_str(), gbk("关闭登录列表将退出程序, 是否退出?").c_str(), 2,
                                       [this, self](int32_t result) {
                                         if (!pui::IsWindow(self)) return;
                                         closeAsked_ = false;
                                         if (result == 2) end(kLoginListCancel);
                                       });
}

void CUserLoginAccountList::end(int result) {
  if (result_ != 0) return;
  result_ = result;
  modalDone_ = true;
}

int CUserLoginAccountList::runModal() {
  if (hwnd() == nullptr) return kLoginListCancel;
  pui::SetForegroundWindow(hwnd());
  g_modalList.store(hwnd());
  if (g_stopAsked.load()) end(kLoginListCancel);  // asked before the loop could hear it
  pui::RunModalLoop(modalDone_);
  g_modalList.store(nullptr);
  run_.join();
  if (result_ == 0) result_ = kLoginListCancel;
  pui::ShowWindow(hwnd(), pui::SW_HIDE);
  return result_;
}

pui::LRESULT CUserLoginAccountList::hitTest(pui::POINT screen) const {
  pui::RECT w;
  pui::GetWindowRect(hwnd(), &w);
  const int b = px(kResizeBorder);
  const bool left = screen.x < w.left + b, right = screen.x >= w.right - b;
  const bool top = screen.y < w.top + b, bottom = screen.y >= w.bottom - b;
  if (top && left) return pui::HTTOPLEFT;
  if (top && right) return pui::HTTOPRIGHT;
  if (bottom && left) return pui::HTBOTTOMLEFT;
  if (bottom && right) return pui::HTBOTTOMRIGHT;
  if (left) return pui::HTLEFT;
  if (right) return pui::HTRIGHT;
  if (top) return pui::HTTOP;
  if (bottom) return pui::HTBOTTOM;
  pui::POINT p = screen;
  pui::ScreenToClient(hwnd(), &p);
  if (p.y < captionHeight() + 1 && !pui::PtInRect(closeRect_, p) && !pui::PtInRect(addRect_, p)) return pui::HTCAPTION;
  return pui::HTCLIENT;
}

bool CUserLoginAccountList::preTranslateMessage(pui::MSG& msg) {
  if (msg.message == pui::WM_KEYDOWN && (msg.wParam == pui::VK_ESCAPE || msg.wParam == pui::VK_RETURN)) {
    if (msg.wParam == pui::VK_ESCAPE) requestClose();
    else startLogin(true);
    return true;
  }
  return Window::preTranslateMessage(msg);
}

pui::LRESULT CUserLoginAccountList::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE:
      return onCreate();
    case pui::WM_SIZE:
      if (pui::LOWORD(l) > 0 && pui::HIWORD(l) > 0) {
        layout();
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      return 0;
    case pui::WM_ERASEBKGND:
      return 1;
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_NCHITTEST:
      return hitTest(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
    case pui::WM_MOUSEMOVE:
      if (!leaveTracked_) {
        pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE, hwnd(), 0};
        leaveTracked_ = pui::TrackMouseEvent(&tme);
      }
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    case pui::WM_MOUSELEAVE:
      leaveTracked_ = false;
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    case pui::WM_LBUTTONDOWN: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      if (pui::PtInRect(closeRect_, p)) {
        requestClose();
        return 0;
      }
      if (pui::PtInRect(addRect_, p)) {
        if (!loginRunning_) showAddAccountMenu();
        return 0;
      }
      break;
    }
    case kLoginListStopMessage:
      stopRequested_ = true;
      if (!loginRunning_) end(kLoginListCancel);
      return 0;
    case kLoginFinishedMessage:
      onLoginFinished();
      return 0;
    case kLoginStatusMessage:
      shownStatus_ = l != 0 ? std::string(reinterpret_cast<const char*>(l)) : run_.status();
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    default:
      break;
  }
  return Window::windowProc(m, w, l);
}

void stopLoginListWindows() {
  g_stopAsked.store(true);
  if (pui::HWND list = g_modalList.load()) pui::PostMessage(list, kLoginListStopMessage, 0, 0);
}

}  // namespace panes::settings
