#include "panes/settings/accounts/account_edit_wnd.h"

#include <cstdio>
#include <utility>

#include "app/app_settings.h"
#include "app/signed_in_user.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "shared/records/display_names.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/alert_sound.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;
using ui::controls::scaled96;

namespace {

constexpr pui::UINT kFirstEditId = 8705, kOkId = 8753, kCancelId = 8754;
constexpr int kResultNotConnected = 2003;

struct KindItem {
  const char* text;
  int kind;
};
constexpr KindItem kKinds[] = {{"CTP", 0}, {"OpenCTP", 1}, {"SimNow", 2}, {"ChinaStockOption", 3}, {"Binance", 7}};

std::string gbk(const std::string& utf8) { return platform::os::utf8ToGbk(utf8); }

std::string kindName(int kind) { return kind == 4 ? "模拟回测" : exchangeTypeName(kind); }

std::string editText(pui::HWND edit) {
  std::string out;
  platform::os::utf16ToGbk(pui::GetWindowText(edit), out);
  return out;
}

}  // namespace

CAccountEditWnd* CAccountEditWnd::show(const QKAccountConfig* record, int exchangeType, pui::HWND owner, Closed closed,
                                       bool viewOnly) {
  pui::HWND creator = pui::GetActiveWindow();
  const bool ownerOk = owner != nullptr && pui::IsWindow(owner);
  if (creator == nullptr && ownerOk) creator = owner;
  auto* popup = new CAccountEditWnd();
  if (record != nullptr) {
    popup->record_ = *record;
    popup->isNew_ = false;
    popup->viewOnly_ = viewOnly;
    popup->kind_ = record->exchangeType;
  } else {
    popup->kind_ = exchangeType;
  }
  popup->closed_ = std::move(closed);
  if (!popup->createWithTitle(gbk(popup->captionText()).c_str(), creator)) {
    Closed cb = std::move(popup->closed_);
    delete popup;
    if (cb) cb(false);
    return nullptr;
  }
  const int rows = popup->isNew_ ? kAccountEditRows + 1 : kAccountEditRows;
  const pui::HWND anchor = ownerOk ? owner : creator;
  {
    // Sizes at the scale of the monitor the popup was made on: the move to its owner's monitor rescales it.
    const UiScaleScope scale(popup->hwnd());
    const int cw = scaled96(460) - 2 * popup->borderWidth();
    const int ch = scaled96(14) + scaled96(14) + (scaled96(26) + scaled96(9)) * rows + scaled96(16) + scaled96(30);
    popup->placeCentered(cw, ch, anchor);
  }
  {
    const UiScaleScope scale(popup->hwnd());
    popup->layoutBody(popup->bodyRect());
  }
  popup->presentOwned(creator, popup->edits_[0].hwnd());
  return popup;
}

std::string CAccountEditWnd::captionText() const {
  const char* mode = isNew_ ? "账户新建" : viewOnly_ ? "账户查看(已登录, 不可修改)" : "账户编辑";
  return std::string(mode) + " - " + kindName(kind_);
}

int CAccountEditWnd::rowTop(int row) const {
  const pui::RECT body = bodyRect();
  return body.top + scaled96(14) + scaled96(35) * (isNew_ ? row + 1 : row);
}

void CAccountEditWnd::layoutBody(const pui::RECT& body) {
  const int left = body.left + scaled96(20) + scaled96(8) + scaled96(92), right = body.right - scaled96(20);
  const int w = scaled96(84), g = scaled96(16), h = scaled96(30);
  const int pairLeft = body.left + (pui::Width(body) - 2 * w - g) / 2, top = body.bottom - scaled96(16) - h;
  selector_.rect = pui::RECT{left, body.top + scaled96(14), right, body.top + scaled96(14) + scaled96(26)};
  if (childrenCreated_) {
    for (int i = 0; i < kAccountEditRows; ++i)
      pui::MoveWindow(edits_[static_cast<std::size_t>(i)].hwnd(), left, rowTop(i), right - left, scaled96(26), true);
    if (viewOnly_) {
      pui::MoveWindow(cancel_.hwnd(), pairLeft, top, 2 * w + g, h, true);
    } else {
      pui::MoveWindow(ok_.hwnd(), pairLeft, top, w, h, true);
      pui::MoveWindow(cancel_.hwnd(), pairLeft + w + g, top, w, h, true);
    }
    return;
  }
  childrenCreated_ = true;
  const ce::UiScaleFontSet* set = ce::getUIScaleFontSet();
  for (int i = 0; i < kAccountEditRows; ++i) {
    ui::controls::QKFlatEdit& e = edits_[static_cast<std::size_t>(i)];
    e.backgroundColour = 0x1E1E1E;
    e.textColour = 0xDCDCDC;
    e.borderColour = 0x4A4646;
    e.focusBorderColour = 0xCC7A00;
    const pui::DWORD style =
        pui::WS_CHILD | pui::WS_VISIBLE | pui::ES_AUTOHSCROLL | (accountEditMasked(i) ? pui::ES_PASSWORD : 0);
    const pui::RECT r{left, rowTop(i), right, rowTop(i) + scaled96(26)};
    if (!e.create(style, 0, r, hwnd(), kFirstEditId + static_cast<pui::UINT>(i))) continue;
    if (set->fontHandles[ce::Normal] != nullptr)
      pui::SendMessage(e.hwnd(), pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(set->fontHandles[ce::Normal]), 1);
    std::u16string initial;
    platform::os::gbkToUtf16(accountEditInitialText(record_, i), initial);
    pui::SetWindowTextW(e.hwnd(), initial.c_str());
    if (!isNew_ && (i == kRowPassword || i == kRowPasswordAgain || i == kRowAuthCode))
      e.setCueText(platform::os::utf8ToUtf16("不修改请留空"));
    if (viewOnly_) pui::SendMessage(e.hwnd(), pui::EM_SETREADONLY, 1, 0);
  }
  if (!viewOnly_ && ok_.createChild(hwnd(), pui::RECT{pairLeft, top, pairLeft + w, top + h}, kOkId)) {
    ok_.setText(gbk("确定").c_str());
    ok_.setColors(ui::controls::primaryButtonColors);
    ok_.setClickHandler([this](int32_t) { save(); });
  }
  const pui::RECT cancelRect = viewOnly_ ? pui::RECT{pairLeft, top, pairLeft + 2 * w + g, top + h}
                                         : pui::RECT{pairLeft + w + g, top, pairLeft + 2 * w + g, top + h};
  if (cancel_.createChild(hwnd(), cancelRect, kCancelId)) {
    cancel_.setText(gbk(viewOnly_ ? "关闭" : "取消").c_str());
    cancel_.setColors(ui::controls::secondaryButtonColors);
    cancel_.setClickHandler([this](int32_t) { closeWithResult(0); });
  }
  if (isNew_) {
    for (const KindItem& k : kKinds) selector_.items.emplace_back(k.text);
    selector_.selectedIndex = 0;
    for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i)
      if (kKinds[i].kind == kind_) selector_.selectedIndex = i;
  }
}

void CAccountEditWnd::paintBody(gfx::DC& dc, const pui::RECT& body) {
  const gfx::HGDIOBJ old = dc.SelectObject(ui::controls::uiFont(ce::Normal));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(0xAFA5A0);
  dc.SetTextAlign(gfx::TA_LEFT);
  const int offset = (scaled96(26) - ui::controls::uiLineHeight()) / 2;
  auto label = [&](int top, const std::string& text) {
    dc.TextOutA(body.left + scaled96(20), top + offset, text.c_str(), static_cast<int>(text.size()));
  };
  if (isNew_) {
    label(body.top + scaled96(14), gbk("交易所类型"));
    selector_.paint(&dc, &ui::controls::uiFont(ce::Normal));
  }
  for (int i = 0; i < kAccountEditRows; ++i) label(rowTop(i), gbk(accountEditLabel(i)));
  if (old) dc.SelectObject(old);
}

void CAccountEditWnd::selectKind(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kKinds))) return;
  selector_.selectedIndex = index;
  kind_ = kKinds[index].kind;
  titleText = gbk(captionText());
  std::u16string wide;
  platform::os::gbkToUtf16(titleText, wide);
  title = wide;
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CAccountEditWnd::refuse(const std::string& utf8) {
  if (appSettings().playSoundWhenTrade != 0) ui::docking::playNotifySound(2);
  ui::controls::CPopupConfirmWnd::show(gbk("账户编辑").c_str(), gbk(utf8).c_str(), 0, {});
}

void CAccountEditWnd::save() {
  if (viewOnly_ || closing) return;
  std::array<std::string, kAccountEditRows> rows;
  for (int i = 0; i < kAccountEditRows; ++i) rows[static_cast<std::size_t>(i)] = editText(edits_[static_cast<std::size_t>(i)].hwnd());
  AccountEditOutcome outcome = buildAccountRecord(record_, isNew_, kind_, rows, signedInUser().userId);
  for (std::string& row : rows) std::fill(row.begin(), row.end(), '\0');
  if (!outcome.error.empty()) return refuse(outcome.error);
  QKClientProxy* proxy = clientProxy();
  const int32_t code = proxy != nullptr ? proxy->saveTradingAccount(outcome.record) : kResultNotConnected;
  std::fill(std::begin(outcome.record.password), std::end(outcome.record.password), '\0');
  std::fill(std::begin(outcome.record.authCode), std::end(outcome.record.authCode), '\0');
  if (code == 0) return closeWithResult(1);
  char text[96];
  std::snprintf(text, sizeof text, "保存账户失败(错误码 %d)", code);
  ui::controls::CPopupConfirmWnd::showEx(gbk("账户保存").c_str(), gbk(text).c_str(), 0, {});
}

bool CAccountEditWnd::preTranslateMessage(pui::MSG& msg) {
  if (msg.message == pui::WM_KEYDOWN && (msg.hwnd == hwnd() || pui::IsChild(hwnd(), msg.hwnd))) {
    if (msg.wParam == pui::VK_ESCAPE) {
      closeWithResult(0);
      return true;
    }
    if (msg.wParam == pui::VK_RETURN) {
      if (viewOnly_)
        closeWithResult(0);
      else
        save();
      return true;
    }
    if (msg.wParam == pui::VK_TAB) {
      const bool back = (pui::GetKeyState(pui::VK_SHIFT) & 0x8000) != 0;
      int current = -1;
      for (int i = 0; i < kAccountEditRows; ++i)
        if (edits_[static_cast<std::size_t>(i)].hwnd() == pui::GetFocus()) current = i;
      const int next = current < 0 ? 0 : (current + (back ? kAccountEditRows - 1 : 1)) % kAccountEditRows;
      const pui::HWND e = edits_[static_cast<std::size_t>(next)].hwnd();
      pui::SetFocus(e);
      pui::SendMessage(e, pui::EM_SETSEL, 0, -1);
      pui::SendMessage(e, pui::EM_SCROLLCARET, 0, 0);
      return true;
    }
  }
  return CPopupWndBase::preTranslateMessage(msg);
}

pui::LRESULT CAccountEditWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  // Sizes follow this popup's monitor, also for messages sent to it while another window's is handled.
  const UiScaleScope scale(hwnd());
  if (m == pui::WM_LBUTTONDOWN && isNew_) {
    const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
    if (selector_.onLButtonDown(hwnd(), p, [this](int32_t index) { selectKind(index); })) return 0;
  }
  return CPopupWndBase::windowProc(m, w, l);
}

std::function<void()> CAccountEditWnd::closeAction(int32_t result) {
  if (!closed_) return {};
  return [cb = std::move(closed_), saved = result != 0] { cb(saved); };
}

}  // namespace panes::settings
