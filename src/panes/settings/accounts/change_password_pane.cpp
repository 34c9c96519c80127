/*
 * Builds and runs the change-password form: three masked edits and two buttons are child windows,
 * while labels, account selector, radio choices and eye icons are painted on the pane and
 * hit-tested by hand. onCreate makes the children, layout places them after each size change, and
 * paintGdi draws the rest. Confirm and Enter both end in submit, which checks the input, calls the
 * proxy and leaves its outcome on the message line. A success starts a timer whose message closes
 * the pane. Coordinates go through px(), so a UiScaleScope for this window must be active first.
 */
#include "panes/settings/accounts/change_password_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/ui_scale.h"
#include "chart/engine/draw/icons.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

// The ids must stay consecutive: windowProc recognises the edits by the range from the first to
// the last, and the two buttons lie outside it.
constexpr pui::UINT kEditIds[3] = {2101, 2102, 2103};
constexpr pui::UINT kCancelId = 2104, kConfirmId = 2105;
constexpr uintptr_t kCloseTimer = 7001;
constexpr pui::UINT kCloseDelayMs = 1200;
constexpr int kFontSlot = 2;
constexpr int kRadioOn = 381, kRadioOff = 382, kEyeShown = 393, kEyeHidden = 394;
// The buttons' row and the margin below it, and the least float that shows them whole at 96 DPI: a
// floating frame adds its border (4 px a side) and its caption (24 px) around the pane.
constexpr int kButtonTop = 284, kButtonHeight = 30, kBottomMargin = 20;
constexpr int kFloatBorder = 4, kFloatCaption = 24;
constexpr int kMinFloatWidth = 340;
// 284 + 30 + 20 + 2 * 4 + 24 = 366 at 96 DPI. Moving the button row changes this value by itself.
constexpr int kMinFloatHeight = kButtonTop + kButtonHeight + kBottomMargin + 2 * kFloatBorder + kFloatCaption;
// A COLORREF holds blue, green, red from the high byte down, so 0xCC7A00 is red 0, green 122, blue
// 204: a blue, not an orange.
constexpr pui::COLORREF kFieldBack = 0x1E1E1E, kFieldText = 0xDCDCDC, kFocusFrame = 0xCC7A00, kFrame = 0x505050,
                        kLabel = 0xC8C8C8, kError = 0x5154E5, kSuccess = 0x78C860;

// Adding 0.5 before the cut rounds to the nearest pixel: at scale 1.25, 30 gives 37.5 and becomes
// 38.
int px(int n) { return static_cast<int>(static_cast<float>(n) * currentUiScale() + 0.5f); }
int labelWidth() { return 4 * px(13) + 2 * px(8); }
int contentLeft() { return px(10) + labelWidth() + px(20); }
// Rows count from the account selector at 0; the three edits are rows 2 to 4. At 96 DPI the tops
// are 22, 68, 114, 160 and 206, so the last field ends at 236, above the message line.
int rowTop(int row) { return px(22) + row * (px(30) + px(16)); }

std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

// Stops at the first NUL or after n bytes, so a record field filled to its last byte is not read
// past its end.
std::string fixed(const char* text, std::size_t n) { return std::string(text, strnlen(text, n)); }

// The selector's text of a logged-in account: "investor (name)", or the one that is set, or the id.
std::string accountItemText(const std::string& id) {
  // The lookup can find nothing for a listed id; the bare id then still gives the selector a text.
  const CTPAccount* a = tillerbay::findAccountById(id.c_str());
  if (a == nullptr) return id;
  const std::string investor = fixed(a->investor_id, sizeof a->investor_id);
  const std::string name = fixed(a->account_name, sizeof a->account_name);
  if (!investor.empty() && !name.empty()) return investor + " (" + name + ")";
  if (!investor.empty()) return investor;
  return name.empty() ? id : name;
}

// Reads an edit's text in GBK; the caller wipes it.
std::string editText(pui::HWND edit) { return pui::GetWindowTextA(edit); }

// clear() only sets the length to zero and does not overwrite the characters, hence the fill
// before it.
void wipe(std::string& s) {
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

}  // namespace

CDockingChangePasswordWnd::CDockingChangePasswordWnd() {
  setPaneType(kChangePasswordPaneType);
  setMinFloatSize(kMinFloatWidth, kMinFloatHeight);
}
CDockingChangePasswordWnd::~CDockingChangePasswordWnd() = default;

// The frame rectangle of one row, from the label column to 20 px before the right edge. With a 340
// px client at 96 DPI, row 2 is (98, 114) to (320, 144). paintGdi and layout both use it, which
// keeps the painted frame and the edit inside it aligned.
pui::RECT CDockingChangePasswordWnd::fieldBox(int row) const {
  pui::RECT client{0, 0, 0, 0};
  if (hwnd() != nullptr) pui::GetClientRect(hwnd(), &client);
  return pui::RECT{contentLeft(), rowTop(row), client.right - px(20), rowTop(row) + px(30)};
}

// Returning -1 from WM_CREATE makes the window creation fail, so a child that cannot be made
// leaves no half-built pane. The 10 by 10 rectangles are placeholders until layout() runs at the
// end.
int CDockingChangePasswordWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // Without this style the black fill in paintGdi would paint over the edits and buttons.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  font_ = ui::docking::uiSlotFont(kFontSlot);
  for (int i = 0; i < 3; ++i) {
    ui::controls::QKFlatEdit& e = edits_[static_cast<std::size_t>(i)];
    e.textColour = kFieldText;
    // The edit's own borders take the background colour and so vanish; the visible frame is the
    // one paintGdi draws just outside it.
    e.backgroundColour = e.borderColour = e.focusBorderColour = kFieldBack;
    if (!e.create(pui::WS_CHILD | pui::WS_VISIBLE | pui::ES_PASSWORD | pui::ES_AUTOHSCROLL, 0, pui::RECT{0, 0, 10, 10},
                  hwnd(), kEditIds[i]))
      return -1;
    // The message carries the address of font_, not a temporary, so the font object must be a
    // member that lives on after this call.
    pui::SendMessage(e.hwnd(), pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(&font_), 0);
    e.setCueText(utf8ToCString("请输入密码"));
    // Character 0 switches masking off; the same rule is applied in toggleShown.
    pui::SendMessage(e.hwnd(), pui::EM_SETPASSWORDCHAR, shown_[static_cast<std::size_t>(i)] ? 0 : hiddenChar_, 0);
  }
  confirm_.setColors({0xCC7A00, 0xE0911C, 0xAA6400, 0x3E3C3C, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x6E6E6E, 0xCC7A00, 0x000000});
  cancel_.setColors({0x000000, 0x363434, 0x3E3C3C, 0x463C3C, 0xCC7A00, 0xCC7A00, 0xCC7A00, 0x6E6E6E, 0xCC7A00, 0x000000});
  confirm_.setText(gbk("确定").c_str());
  cancel_.setText(gbk("取消").c_str());
  if (!confirm_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kConfirmId)) return -1;
  if (!cancel_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kCancelId)) return -1;
  confirm_.setClickHandler([this](int32_t button) {
    if (button == 0) submit();
  });
  cancel_.setClickHandler([this](int32_t button) {
    if (button == 0) ui::docking::requestClosePane(this);
  });
  fillAccountList();
  layout();
  return 0;
}

// Rebuilds accountIds_ and the selector's items in step, because selectedIndex is used as an index
// into both. The chosen id is saved before the clearing, since the index means nothing afterwards.
// With A and C listed and C chosen (index 1), a login of B moves C to index 2.
void CDockingChangePasswordWnd::fillAccountList() {
  const std::string kept =
      selector_.hasChoice() ? accountIds_[static_cast<std::size_t>(selector_.selectedIndex)] : std::string();
  accountIds_.clear();
  selector_.items.clear();
  selector_.selectedIndex = -1;
  // Set before the early returns, so an empty list shows it with or without a proxy.
  selector_.placeholder = gbk("(无已登录账户)");
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  accountIds_ = proxy->loggedInAccounts();
  std::sort(accountIds_.begin(), accountIds_.end());
  for (const std::string& id : accountIds_) selector_.items.push_back(accountItemText(id));
  if (accountIds_.empty()) return;
  // The default account matters only when nothing was chosen before. A previous choice that has
  // logged out falls back to the first entry, not to the default.
  const std::string wanted = kept.empty() ? proxy->defaultAccountId() : kept;
  const auto it = std::find(accountIds_.begin(), accountIds_.end(), wanted);
  selector_.selectedIndex = it != accountIds_.end() ? static_cast<int32_t>(it - accountIds_.begin()) : 0;
}

// Places the child windows and stores the rectangles that painting and clicks use. The selector is
// no window, so only its rectangle is set.
void CDockingChangePasswordWnd::layout() {
  if (hwnd() == nullptr) return;
  // The edits and the selector write in the standard font of the screen the pane is on now.
  if (const gfx::HFONT now = ui::docking::uiSlotFont(kFontSlot); now != font_) {
    font_ = now;
    for (auto& e : edits_)
      if (e.hwnd() != nullptr) pui::SendMessage(e.hwnd(), pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(&font_), 1);
  }
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  const int x = contentLeft(), r = client.right - px(20);
  selector_.rect = pui::RECT{x, px(22), r, px(52)};
  // In a very narrow pane the edits, eyes and buttons keep their last places; the width computed
  // below would otherwise shrink towards zero and then go negative.
  if (r - x <= px(34)) return;
  for (int i = 0; i < 3; ++i) {
    const pui::RECT box = fieldBox(2 + i);
    // The edit lies 1 px inside the frame and leaves 26 px for the eye. For a field from 98 to 320
    // it covers 99 to 293, and the eye 294 to 319.
    pui::MoveWindow(edits_[static_cast<std::size_t>(i)].hwnd(), box.left + 1, box.top + 1, (r - x) - px(26) - 2,
                    px(30) - 2, true);
    eyeRects_[static_cast<std::size_t>(i)] = pui::RECT{r - px(26), box.top + 1, r - 1, box.bottom - 1};
  }
  const int buttonTop = px(kButtonTop);
  // Two 84 px buttons and a 16 px gap make 184 px, placed 10 px right of centre: in a 340 px
  // client, confirm starts at 88 and cancel at 188.
  const int confirmLeft = (pui::Width(client) - (px(16) + 2 * px(84))) / 2 + px(10);
  pui::MoveWindow(confirm_.hwnd(), confirmLeft, buttonTop, px(84), px(kButtonHeight), true);
  pui::MoveWindow(cancel_.hwnd(), confirmLeft + px(84) + px(16), buttonTop, px(84), px(kButtonHeight), true);
}

// Sets the scale itself, since it does not rely on being called from windowProc. It also writes
// kindRects_, so the radio choices can be clicked only after a first paint.
void CDockingChangePasswordWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  dc.FillRect(client, gfx::CreateSolidBrush(0x000000));
  dc.SetBkMode(gfx::TRANSPARENT);
  const gfx::HGDIOBJ oldFont = dc.SelectObject(ui::docking::uiSlotFont(kFontSlot));
  const char* labels[] = {"账号", "密码类型", "旧密码", "新密码", "确认密码"};
  dc.SetTextColor(kLabel);
  for (int row = 0; row < 5; ++row) {
    pui::RECT r{px(20), rowTop(row), px(20) + labelWidth(), rowTop(row) + px(30)};
    const std::string text = gbk(labels[row]);
    dc.DrawTextA(text.c_str(), -1, &r, gfx::DT_RIGHT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  }
  selector_.paint(&dc, &font_);

  int x = contentLeft();
  const char* kinds[] = {"登录密码", "资金密码"};
  for (int k = 0; k < 2; ++k) {
    const pui::RECT radio{x, rowTop(1), x + px(20), rowTop(1) + px(30)};
    chart::engine::drawIconGdiplus(&dc, radio, k == kind_ ? kRadioOn : kRadioOff, px(20), 1.0f);
    pui::RECT caption{x + px(20) + px(4), rowTop(1), x + px(20) + px(4) + labelWidth(), rowTop(1) + px(30)};
    dc.SetTextColor(kFieldText);
    const std::string text = gbk(kinds[k]);
    dc.DrawTextA(text.c_str(), -1, &caption, gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    // The clickable area spans icon and caption. At 96 DPI the first choice covers 98 to 190 and
    // the second starts at 210.
    kindRects_[static_cast<std::size_t>(k)] = pui::RECT{x, rowTop(1), caption.right, rowTop(1) + px(30)};
    x = caption.right + px(20);
  }

  // The focused field gets the highlighted frame. This stays right only because windowProc
  // repaints the pane on the edits' focus notifications.
  const pui::HWND focus = pui::GetFocus();
  for (int i = 0; i < 3; ++i) {
    const pui::RECT box = fieldBox(2 + i);
    dc.FillRect(box, gfx::CreateSolidBrush(kFieldBack));
    dc.FrameRect(box, gfx::CreateSolidBrush(focus == edits_[static_cast<std::size_t>(i)].hwnd() ? kFocusFrame : kFrame));
    chart::engine::drawIconGdiplus(&dc, eyeRects_[static_cast<std::size_t>(i)],
                                   shown_[static_cast<std::size_t>(i)] ? kEyeShown : kEyeHidden, px(18), 1.0f);
  }
  if (!message_.empty()) {
    pui::RECT line{px(20), px(256), client.right - px(20), px(278)};
    dc.SetTextColor(messageIsError_ ? kError : kSuccess);
    dc.DrawTextA(message_.c_str(), -1, &line, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
  }
  // The DC must get its former font back before it returns to the caller.
  if (oldFont) dc.SelectObject(oldFont);
}

// Takes UTF-8 and stores the converted text, because paintGdi draws it with DrawTextA. The whole
// pane is invalidated, so a replaced message disappears as well.
void CDockingChangePasswordWnd::setMessage(const char* utf8, bool error) {
  message_ = gbk(utf8);
  messageIsError_ = error;
  pui::InvalidateRect(hwnd(), nullptr, false);
}

// shown_ decides both the edit's mask character and the icon painted for the eye, so the two are
// updated together. Field values double as array indexes.
void CDockingChangePasswordWnd::toggleShown(Field f) {
  shown_[f] = !shown_[f];
  pui::SendMessage(edits_[f].hwnd(), pui::EM_SETPASSWORDCHAR, shown_[f] ? 0 : hiddenChar_, 0);
  pui::InvalidateRect(hwnd(), &eyeRects_[f], false);
}

void CDockingChangePasswordWnd::onLeftButtonDown(pui::POINT p) {
  // The list is read again before the selector sees the click, so accounts that logged in or out
  // since are reflected. With nothing to choose, the click ends here and the placeholder is
  // repainted.
  if (selector_.enabled && pui::PtInRect(selector_.rect, p)) {
    fillAccountList();
    if (selector_.items.empty()) {
      pui::InvalidateRect(hwnd(), nullptr, false);
      return;
    }
  }
  // The callback only records the index; the account itself is looked up in accountIds_ when
  // submit runs.
  if (selector_.onLButtonDown(hwnd(), p, [this](int32_t index) {
        selector_.selectedIndex = index;
        pui::InvalidateRect(hwnd(), nullptr, false);
      }))
    return;
  for (int k = 0; k < 2; ++k) {
    if (!pui::PtInRect(kindRects_[static_cast<std::size_t>(k)], p)) continue;
    if (kind_ != k) {
      kind_ = k;
      pui::InvalidateRect(hwnd(), nullptr, false);
    }
    return;
  }
  for (int i = 0; i < 3; ++i)
    if (pui::PtInRect(eyeRects_[static_cast<std::size_t>(i)], p)) return toggleShown(static_cast<Field>(i));
}

// Reports the first failed check and puts the focus on the edit concerned. The checks form one
// else-if chain without early returns, so every branch reaches the wipes at the end; a new check
// should keep to that.
void CDockingChangePasswordWnd::submit() {
  std::string oldPassword = editText(edits_[kOld].hwnd());
  std::string newPassword = editText(edits_[kNew].hwnd());
  std::string confirmPassword = editText(edits_[kConfirm].hwnd());
  const std::string account =
      selector_.hasChoice() ? accountIds_[static_cast<std::size_t>(selector_.selectedIndex)] : std::string();
  auto refuse = [&](const char* text, pui::HWND focus) {
    setMessage(text, true);
    if (focus != nullptr) pui::SetFocus(focus);
  };
  if (account.empty()) {
    refuse("没有已登录账户, 无法修改密码", nullptr);
  } else if (oldPassword.empty()) {
    refuse("旧密码不能为空", edits_[kOld].hwnd());
  } else if (newPassword.empty()) {
    refuse("新密码不能为空", edits_[kNew].hwnd());
  } else if (confirmPassword.empty()) {
    refuse("确认密码不能为空", edits_[kConfirm].hwnd());
  } else if (newPassword != confirmPassword) {
    refuse("新密码和确认密码不相同", edits_[kConfirm].hwnd());
  } else if (QKClientProxy* proxy = clientProxy()) {
    int32_t code = 0;
    std::string text;
    const int32_t result = kind_ == 1 ? proxy->changeFundsPassword(account.c_str(), oldPassword, newPassword, &code, &text)
                                      : proxy->changeTradingPassword(account.c_str(), oldPassword, newPassword, &code, &text);
    // The result has three outcomes: -2 for a trading channel that is not ready, 0 for success,
    // anything else for a failure with the returned text. Positive results are put in front of it:
    // 42 with "x" shows as "42: x".
    if (result == -2) {
      setMessage("交易通道未就绪", true);
    } else if (result != 0) {
      if (text.size() > 511) text.resize(511);
      char prefix[24] = "";
      if (result > 0) std::snprintf(prefix, sizeof prefix, "%d: ", result);
      setMessage((prefix + text).c_str(), true);
    } else {
      setMessage(kind_ == 1 ? "修改资金密码成功" : "修改登录密码成功", false);
      // The pane stays open for the delay so the success message can be read; WM_TIMER then closes
      // it.
      startTrackedTimer(kCloseTimer, kCloseDelayMs);
    }
  }
  wipe(oldPassword);
  wipe(newPassword);
  wipe(confirmPassword);
}

// Sees key presses before the focused edit does; returning true swallows them. Keys aimed at
// anything but the three edits go to the base class.
bool CDockingChangePasswordWnd::preTranslateMessage(pui::MSG& msg) {
  if (msg.message == pui::WM_KEYDOWN) {
    const bool inEdit = std::any_of(edits_.begin(), edits_.end(), [&](const auto& e) { return e.hwnd() == msg.hwnd; });
    if (inEdit) {
      // The high bit of the key state means the key is down. WM_KEYDOWN carries virtual key codes,
      // so 'C' and 'X' match whatever the shift state.
      const bool ctrl = (pui::GetKeyState(pui::VK_CONTROL) & 0x8000) != 0;
      if (msg.wParam == pui::VK_RETURN) {
        submit();
        return true;
      }
      if (msg.wParam == pui::VK_ESCAPE) {
        ui::docking::requestClosePane(this);
        return true;
      }
      if (ctrl && (msg.wParam == 'C' || msg.wParam == 'X')) return true;  // a password is never copied out
    }
  }
  return CDockingWndZRBase::preTranslateMessage(msg);
}

pui::LRESULT CDockingChangePasswordWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  // Sizes follow this pane's monitor, also for messages sent to it while another window's is handled.
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first; layout() then reads the client area.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      return r;
    }
    case pui::WM_ERASEBKGND:
      // Claims the background as erased: paintGdi fills the whole client area itself, and a
      // separate erase would flicker.
      return 1;
    case pui::WM_LBUTTONDOWN:
      onLeftButtonDown(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_COMMAND: {
      const pui::WORD code = pui::HIWORD(w), id = pui::LOWORD(w);
      if ((code == pui::EN_SETFOCUS || code == pui::EN_KILLFOCUS) && id >= kEditIds[0] && id <= kEditIds[2]) {
        pui::InvalidateRect(hwnd(), nullptr, false);
        return 0;
      }
      return CDockingWndZRBase::windowProc(m, w, l);
    }
    case pui::WM_TIMER:
      if (w == kCloseTimer) {
        // Window timers repeat until killed, so this one is stopped before the close is requested.
        pui::KillTimer(hwnd(), kCloseTimer);
        ui::docking::requestClosePane(this);
        return 0;
      }
      return CDockingWndZRBase::windowProc(m, w, l);
    default:
      return CDockingWndZRBase::windowProc(m, w, l);
  }
}

void registerChangePasswordPaneType() {
  ui::docking::registerPaneType(kChangePasswordPaneType, [] { return new CDockingChangePasswordWnd; }, false, false);
}

}  // namespace panes::settings
