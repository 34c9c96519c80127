#include "panes/settings/login/sign_in_wnd.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "app/app_settings.h"
#include "app/frontend_tasks.h"
#include "app/service_endpoints.h"
#include "app/signed_in_user.h"
#include "app/tracked_timers.h"
#include "app/ui_scale.h"
#include "app/web_service_client.h"
#include "app/web_service_context.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "db/rate_and_maker_data.h"
#include "panes/settings/login/interface_library_check.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/os/code_page.h"
#include "platform/os/credential_store.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/shell.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "sign_in_images_resources.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/theme_manager.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

// Posted to the window by its jobs: the sign-in's answer (lParam: a SignInOutcome*), a progress text
// of the library check (lParam: a std::string* in GBK), the end of the check, and a stop of the program.
constexpr pui::UINT kAnswerMessage = 0x0C70, kProgressMessage = 0x0C71, kChecksDoneMessage = 0x0C72,
                    kStopMessage = 0x0C73;
constexpr int kFontSlot = 2;
constexpr int kBannerId = 405, kChecked = 383, kUnchecked = 384, kEyeShown = 393, kEyeHidden = 394;
constexpr pui::WPARAM kHiddenChar = 0x25CF;
constexpr int kBannerWidth = 1827, kBannerHeight = 731;
constexpr pui::COLORREF kFocusFill = 0x1E1E1E, kIdleFill = 0x373532, kEditText = 0xEBEBEB, kFocusPen = 0xAE741F,
                        kIdlePen = 0x403D3A, kLabel = 0xD2CCC8, kItem = 0xE2DCD7, kLinkIdle = 0xA09A96,
                        kError = 0x282DEB, kStatus = 0xB4AFAA, kWhite = 0xFFFFFF, kBody = 0x302F2D;

std::atomic<pui::HWND> g_open{nullptr};
std::atomic<bool> g_stopAsked{false};

int px(int n) { return static_cast<int>(static_cast<float>(n) * currentUiScale() + 0.5f); }
std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

// The standard font of the UI font set of the current scale.
const gfx::HFONT& slotFont() { return chart::engine::getUIScaleFontSet()->fonts[kFontSlot]; }

int textWidth(gfx::DC* dc, const std::string& gbkText) {
  return chart::engine::getCachedTextExtent(dc, gbkText.c_str(), slotFont()).cx;
}

std::string editText(pui::HWND edit) {
  std::string out;
  platform::os::utf16ToGbk(pui::GetWindowText(edit), out);
  return out;
}

std::string cut(const std::string& text, std::size_t n) { return text.substr(0, std::min(text.size(), n)); }

void wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

// Posts a heap record; frees it when the window is gone.
template <typename T>
void postRecord(pui::HWND window, pui::UINT message, std::unique_ptr<T> record) {
  if (pui::PostMessage(window, message, 0, reinterpret_cast<pui::LPARAM>(record.get()))) record.release();
}

std::mutex g_storeMutex;
SignInPasswordStore g_store;  // guarded by g_storeMutex; empty: the user's credential store

SignInPasswordStore passwordStore() {
  std::lock_guard<std::mutex> lock(g_storeMutex);
  if (g_store.read && g_store.keep && g_store.forget) return g_store;
  SignInPasswordStore real;
  real.read = [](const std::string& email) { return platform::os::readCredential(email); };
  real.keep = [](const std::string& email, const std::string& password) {
    platform::os::CredentialError error;
    if (platform::os::storeCredential(email, password, &error)) return true;
    TracePrintUtf8("[SignIn] 保存自动登录密码失败: %s\n", error.text.c_str());
    return false;
  };
  real.forget = [](const std::string& email) {
    platform::os::CredentialError error;
    if (platform::os::deleteCredential(email, &error)) return true;
    TracePrintUtf8("[SignIn] 删除自动登录密码失败: %s\n", error.text.c_str());
    return false;
  };
  return real;
}

// The password is kept only while automatic sign-in is wanted.
void keepPassword(const std::string& emailGbk, const std::string& password, bool keep) {
  const SignInPasswordStore store = passwordStore();
  const std::string email = platform::os::gbkToUtf8(emailGbk);
  if (keep)
    store.keep(email, password);
  else
    store.forget(email);
}

}  // namespace

CUserLoginWnd* CUserLoginWnd::open(pui::HWND anchor) {
  static std::once_flag once;
  std::call_once(once, [] {
    register_sign_in_images_resources();
    pui::SetPostedPayloadReleaser(kAnswerMessage, [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<SignInOutcome*>(l); });
    pui::SetPostedPayloadReleaser(kProgressMessage, [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<std::string*>(l); });
  });
  auto* w = new CUserLoginWnd();
  if (!w->createAppWindow()) {
    delete w;
    return nullptr;
  }
  w->createControls();
  w->restoreRemembered();
  {
    const UiScaleScope scale(w->hwnd());
    const int h = w->lineHeight();
    const int banner = px(300) * kBannerHeight / kBannerWidth;
    const int height = px(44) + banner + px(36) + (h + px(10)) + px(16) + (h + px(10)) + px(20) + h + px(16) + h +
                       px(14) + px(44) + px(16) + h + px(30);
    const int b = w->borderWidth();
    w->placeCentered(px(560) - 2 * b, height - w->captionHeight() - b, anchor);
  }
  pui::SetForegroundWindow(w->hwnd());
  pui::SetActiveWindow(w->hwnd());
  w->focusEdit(pui::GetWindowTextLengthW(w->emailEdit().hwnd()) > 0 ? 1 : 0);
  g_open.store(w->hwnd());
  if (g_stopAsked.load()) pui::PostMessage(w->hwnd(), kStopMessage, 0, 0);
  return w;
}

int32_t CUserLoginWnd::runModal() { return runModalLoop(); }

int CUserLoginWnd::lineHeight() const { return chart::engine::uiFontSlotTextHeight(kFontSlot) + px(4); }

void CUserLoginWnd::createControls() {
  const UiScaleScope scale(hwnd());
  const pui::DWORD style = pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_TABSTOP | pui::ES_AUTOHSCROLL;
  for (int i = 0; i < 2; ++i) {
    ui::controls::QKFlatEdit& e = edits_[static_cast<std::size_t>(i)];
    e.textColour = kEditText;
    e.backgroundColour = kIdleFill;
    e.borderColour = e.focusBorderColour = kIdleFill;
    const pui::DWORD s = style | (i == 1 ? pui::ES_PASSWORD : 0);
    if (!e.create(s, 0, pui::RECT{0, 0, 10, 10}, hwnd(), i == 0 ? kSignInEmailId : kSignInPasswordId)) continue;
    if (const gfx::HFONT* font = chart::engine::getUIScaleFontSet()->fontHandles[kFontSlot])
      pui::SendMessage(e.hwnd(), pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(font), 1);
    if (i == 1) pui::SendMessage(e.hwnd(), pui::EM_SETPASSWORDCHAR, kHiddenChar, 0);
  }
  if (button_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kSignInButtonId)) {
    button_.setText(gbk("登录").c_str());
    button_.setColors(ui::controls::RoundButtonColors{0xCD7A00, 0xE0911C, 0xAA6400, 0x3E3C3C, kWhite, kWhite, kWhite,
                                                      0x6E6E6E, 0xCD7A00, 0x302F2D});
    button_.setClickHandler([this](int32_t) { signIn(); });
  }
  updateEditFocusColours();
}

void CUserLoginWnd::restoreRemembered() {
  const AppSettings& s = appSettings();
  if (s.loginRememberUserName == 0) return;
  std::u16string email;
  platform::os::gbkToUtf16(utf8ToAcpString(s.loginLastUserName.c_str()), email);
  pui::SetWindowTextW(emailEdit().hwnd(), email.c_str());
  remember_ = true;
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // The back end keeps the user record under the e-mail as the service returned it (32 characters).
  const std::unique_ptr<CTPUser> stored = proxy->loadMakerUser(s.loginLastUserName.c_str());
  if (stored == nullptr || s.loginAutoSignIn == 0) return;
  std::optional<std::string> password = passwordStore().read(s.loginLastUserName);
  if (!password) return;
  autoSignIn_ = true;
  std::u16string wide = platform::os::utf8ToUtf16(*password);
  wipe(*password);
  pui::SetWindowTextW(passwordEdit().hwnd(), wide.c_str());
  std::fill(wide.begin(), wide.end(), u'\0');
  countingDown_ = true;
  countdown_ = 5;
  setTrackedTimer(hwnd(), kSignInTimerId, 1000);
}

void CUserLoginWnd::onTimer() {
  if (!countingDown_) return;
  char line[64];
  std::snprintf(line, sizeof line, "自动登录%d秒", countdown_);
  setStatus(gbk(line), false);
  if (countdown_-- > 1) return;
  if (autoSignIn_) {
    signIn();
  } else {
    countingDown_ = false;
    pui::KillTimer(hwnd(), kSignInTimerId);
  }
}

void CUserLoginWnd::cancelAutoSignIn() {
  countingDown_ = false;
  pui::KillTimer(hwnd(), kSignInTimerId);
  setStatus({}, false);
}

// The password kept for the automatic sign-in (under the e-mail of the last sign-in) goes with it.
void CUserLoginWnd::turnAutoSignInOff() {
  autoSignIn_ = false;
  cancelAutoSignIn();
  const std::string& last = appSettings().loginLastUserName;
  if (!last.empty()) keepPassword(utf8ToAcpString(last), {}, false);
}

void CUserLoginWnd::setStatus(std::string text, bool error) {
  status_ = std::move(text);
  statusIsError_ = error;
  pui::InvalidateRect(hwnd(), &statusLine_, false);
  pui::UpdateWindow(hwnd());
}

void CUserLoginWnd::signIn() {
  if (signingIn_ || closing) return;
  countingDown_ = false;
  pui::KillTimer(hwnd(), kSignInTimerId);
  typedEmail_ = editText(emailEdit().hwnd());
  std::string password = editText(passwordEdit().hwnd());
  // The service sees the digest only; empty texts go as they are and the service answers for them.
  std::string digest = passwordDigest(password);
  const pui::HWND self = hwnd();
  const bool posted = startWebSignIn(platform::os::gbkToUtf8(typedEmail_), std::move(digest),
                                     [self](SignInOutcome outcome) {
                                       postRecord(self, kAnswerMessage, std::make_unique<SignInOutcome>(std::move(outcome)));
                                     });
  if (!posted) {
    wipe(password);
    setStatus(gbk("连接服务器失败!"), true);
    return;
  }
  typedPassword_ = platform::os::gbkToUtf8(password);
  wipe(password);
  signingIn_ = true;
  button_.setEnabled(false);
  setStatus(gbk("正在登录…"), false);
}

void CUserLoginWnd::onAnswer(const SignInOutcome& outcome) {
  if (!outcome.ok) {
    signingIn_ = false;
    button_.setEnabled(true);
    // A password the service refused is no longer kept for the automatic sign-in.
    if (outcome.message.rfind("登录失败", 0) == 0) keepPassword(typedEmail_, {}, false);
    wipe(typedPassword_);
    setStatus(gbk(outcome.message.c_str()), true);
    if (stopAsked_) finish(0);
    return;
  }
  AppSettings& s = appSettings();
  s.loginLastUserName = platform::os::gbkToUtf8(typedEmail_);
  s.loginRememberUserName = remember_ ? 1 : 0;
  s.loginAutoSignIn = autoSignIn_ ? 1 : 0;
  saveConfigJson();
  setSignedInUser(SignedInUser{cut(outcome.userId, 32), cut(outcome.email, 127), cut(outcome.userName, 127),
                               cut(outcome.mobile, 15)});
  setWebToken(cut(outcome.token, 64));

  CTPUser user{};
  std::strncpy(user.user_id, outcome.userId.c_str(), sizeof user.user_id - 1);
  std::strncpy(user.email, outcome.email.c_str(), sizeof user.email - 1);
  setStatus({}, false);
  // The credential store, the back end's user record and the library check may all block: one job.
  const pui::HWND self = hwnd();
  auto job = [self, user, email = typedEmail_, password = std::move(typedPassword_), keep = autoSignIn_,
              check = programInterfaceLibraryCheck()]() mutable {
    keepPassword(email, password, keep);
    wipe(password);
    if (QKClientProxy* proxy = clientProxy()) proxy->saveMakerUser(&user);
    finishInterfaceLibraryCheck(ensureInterfaceLibraries(check, [self](const std::string& line) {
      postRecord(self, kProgressMessage, std::make_unique<std::string>(line));
    }));
    pui::PostMessage(self, kChecksDoneMessage, 0, 0);
  };
  typedPassword_.clear();
  if (qk_frontend_tasks::post(nullptr, std::move(job)) != qk_frontend_tasks::PostResult::Posted) finish(1);
}

void CUserLoginWnd::finish(int32_t result) {
  signingIn_ = false;
  closeWithResult(result);
}

bool CUserLoginWnd::mayClose(int) { return !signingIn_; }

void CUserLoginWnd::toggleItem(Item item) {
  if (signingIn_) return;
  switch (item) {
    case kRemember:
      remember_ = !remember_;
      if (!remember_ && autoSignIn_) turnAutoSignInOff();
      break;
    case kAutoSignIn:
      if (autoSignIn_)
        turnAutoSignInOff();
      else
        autoSignIn_ = remember_ = true;
      break;
    case kRecoveryLink: openAuthServicePage("/forgot"); return;
    case kSignUpLink: openAuthServicePage("/signup"); return;
    case kEye:
      passwordShown_ = !passwordShown_;
      pui::SendMessage(passwordEdit().hwnd(), pui::EM_SETPASSWORDCHAR, passwordShown_ ? 0 : kHiddenChar, 0);
      pui::InvalidateRect(passwordEdit().hwnd(), nullptr, false);
      break;
    case kNone: return;
  }
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CUserLoginWnd::focusEdit(int index) {
  const pui::HWND e = edits_[static_cast<std::size_t>(index)].hwnd();
  pui::SetFocus(e);
  pui::SendMessage(e, pui::EM_SETSEL, 0, -1);
  pui::SendMessage(e, pui::EM_SCROLLCARET, 0, 0);
}

void CUserLoginWnd::updateEditFocusColours() {
  const pui::HWND focus = pui::GetFocus();
  for (ui::controls::QKFlatEdit& e : edits_) {
    if (e.hwnd() == nullptr) continue;
    const pui::COLORREF fill = e.hwnd() == focus ? kFocusFill : kIdleFill;
    e.backgroundColour = e.borderColour = e.focusBorderColour = fill;
    pui::SendMessage(e.hwnd(), pui::EM_SETBKGNDCOLOR, 0, static_cast<pui::LPARAM>(fill));
    pui::InvalidateRect(e.hwnd(), nullptr, false);
  }
  pui::InvalidateRect(hwnd(), &emailBox_, false);
  pui::InvalidateRect(hwnd(), &passwordBox_, false);
}

pui::RECT CUserLoginWnd::itemRect(Item item) const {
  switch (item) {
    case kRemember: return rememberItem_;
    case kAutoSignIn: return autoItem_;
    case kRecoveryLink: return recovery_;
    case kSignUpLink: return signUp_;
    case kEye: return eye_;
    case kNone: break;
  }
  return {};
}

CUserLoginWnd::Item CUserLoginWnd::hitTestItem(pui::POINT p) const {
  for (Item item : {kRemember, kAutoSignIn, kRecoveryLink, kSignUpLink, kEye})
    if (pui::PtInRect(itemRect(item), p)) return item;
  return kNone;
}

void CUserLoginWnd::layoutBody(const pui::RECT& body) {
  const UiScaleScope scale(hwnd());
  const int h = lineHeight();
  const int cx = (body.left + body.right) / 2, x0 = body.left + px(60), x1 = body.right - px(60);
  const int bannerHeight = px(300) * kBannerHeight / kBannerWidth;
  banner_ = pui::RECT{cx - px(300) / 2, body.top + px(44), cx - px(300) / 2 + px(300), body.top + px(44) + bannerHeight};
  pui::HDC dc = pui::GetDC(hwnd());
  const int labels = std::max(textWidth(dc, gbk("账号")), textWidth(dc, gbk("密码")));
  labelX_ = x0;
  const int boxLeft = x0 + px(14) + labels, boxRight = x1 - px(8) - px(28), boxHeight = px(5) + h + px(5);
  emailBox_ = pui::RECT{boxLeft, banner_.bottom + px(36), boxRight, banner_.bottom + px(36) + boxHeight};
  passwordBox_ = pui::RECT{boxLeft, emailBox_.bottom + px(16), boxRight, emailBox_.bottom + px(16) + boxHeight};
  eye_ = pui::RECT{x1 - px(28), passwordBox_.top, x1, passwordBox_.bottom};
  const int row = passwordBox_.bottom + px(20);
  rememberItem_ = pui::RECT{x0, row, x0 + px(18) + px(8) + textWidth(dc, gbk("记住账号")), row + h};
  autoItem_ = pui::RECT{rememberItem_.right + px(28), row,
                        rememberItem_.right + px(28) + px(18) + px(8) + textWidth(dc, gbk("自动登录")), row + h};
  recovery_ = pui::RECT{x1 - textWidth(dc, gbk("忘记密码?")), row, x1, row + h};
  statusLine_ = pui::RECT{x0, row + h + px(16), x1, row + h + px(16) + h};
  const pui::RECT button{cx - px(220) / 2, statusLine_.bottom + px(14), cx - px(220) / 2 + px(220),
                         statusLine_.bottom + px(14) + px(44)};
  const int signUpWidth = textWidth(dc, gbk("还没有账号? 注册"));
  signUp_ = pui::RECT{cx - signUpWidth / 2, button.bottom + px(16), cx - signUpWidth / 2 + signUpWidth,
                      button.bottom + px(16) + h};
  auto placeEdit = [&](ui::controls::QKFlatEdit& e, const pui::RECT& box) {
    if (e.hwnd() == nullptr) return;
    const int top = box.top + (pui::Height(box) - h) / 2;
    pui::MoveWindow(e.hwnd(), box.left + px(12), top, pui::Width(box) - 2 * px(12), h, true);
  };
  placeEdit(emailEdit(), emailBox_);
  placeEdit(passwordEdit(), passwordBox_);
  if (button_.hwnd() != nullptr) pui::MoveWindow(button_.hwnd(), button.left, button.top, px(220), px(44), true);
  pui::ReleaseDC(hwnd(), dc);
}

void CUserLoginWnd::paintBody(gfx::DC& dc, const pui::RECT& body) {
  const UiScaleScope scale(hwnd());
  namespace ce = chart::engine;
  dc.FillRect(body, ui::docking::getThemeSolidBrush(kBody));
  if (const gfx::Image* banner = ce::getCachedImage(kBannerId))
    ce::drawImageCentered(dc, banner, banner_, pui::Width(banner_), pui::Height(banner_), 1.0f);
  const gfx::HGDIOBJ oldFont = dc.SelectObject(slotFont());
  dc.SetBkMode(gfx::TRANSPARENT);
  const pui::HWND focus = pui::GetFocus();
  auto text = [&](int x, const pui::RECT& band, const std::string& t, pui::COLORREF colour) {
    dc.SetTextColor(colour);
    const int textHeight = ce::uiFontSlotTextHeight(kFontSlot);
    dc.TextOutA(x, band.top + (pui::Height(band) - textHeight) / 2, t.c_str(), static_cast<int>(t.size()));
  };
  struct Field {
    const pui::RECT* box;
    const char* label;
    pui::HWND edit;
  };
  for (const Field& f : {Field{&emailBox_, "账号", emailEdit().hwnd()}, Field{&passwordBox_, "密码", passwordEdit().hwnd()}}) {
    text(labelX_, *f.box, gbk(f.label), kLabel);
    const bool focused = f.edit != nullptr && f.edit == focus;
    const gfx::HGDIOBJ oldPen = dc.SelectObject(ui::docking::getThemePen(1, focused ? kFocusPen : kIdlePen));
    const gfx::HGDIOBJ oldBrush = dc.SelectObject(ui::docking::getThemeSolidBrush(focused ? kFocusFill : kIdleFill));
    dc.RoundRect(f.box->left, f.box->top, f.box->right, f.box->bottom, px(10), px(10));
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
  }
  ce::drawIconGdiplus(&dc, eye_, passwordShown_ ? kEyeShown : kEyeHidden, px(20), hovered_ == kEye ? 1.0f : 0.7f);
  auto check = [&](const pui::RECT& r, bool on, const char* caption, Item item) {
    const pui::RECT square{r.left, r.top + (pui::Height(r) - px(18)) / 2, r.left + px(18), r.top + (pui::Height(r) - px(18)) / 2 + px(18)};
    ce::drawIconGdiplus(&dc, square, on ? kChecked : kUnchecked, px(18), 1.0f);
    text(r.left + px(18) + px(8), r, gbk(caption), hovered_ == item ? kWhite : kItem);
  };
  check(rememberItem_, remember_, "记住账号", kRemember);
  check(autoItem_, autoSignIn_, "自动登录", kAutoSignIn);
  auto link = [&](const pui::RECT& r, const char* caption, Item item) {
    const pui::COLORREF colour = hovered_ == item ? kItem : kLinkIdle;
    text(r.left, r, gbk(caption), colour);
    const int underline = r.top + (pui::Height(r) - ce::uiFontSlotTextHeight(kFontSlot)) / 2 + ce::uiFontSlotTextHeight(kFontSlot);
    const gfx::HGDIOBJ oldPen = dc.SelectObject(ui::docking::getThemePen(1, colour));
    dc.MoveToEx(r.left, underline, nullptr);
    dc.LineTo(r.right, underline);
    dc.SelectObject(oldPen);
  };
  link(recovery_, "忘记密码?", kRecoveryLink);
  if (!status_.empty()) {
    dc.SetTextColor(statusIsError_ ? kError : kStatus);
    pui::RECT r = statusLine_;
    dc.DrawTextA(status_.c_str(), static_cast<int>(status_.size()), &r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  }
  link(signUp_, "还没有账号? 注册", kSignUpLink);
  if (oldFont) dc.SelectObject(oldFont);
}

bool CUserLoginWnd::preTranslateMessage(pui::MSG& msg) {
  if (msg.message == pui::WM_KEYDOWN && (msg.hwnd == hwnd() || pui::IsChild(hwnd(), msg.hwnd))) {
    switch (msg.wParam) {
      case pui::VK_ESCAPE:
        if (!signingIn_) closeWithResult(0);
        return true;
      case pui::VK_RETURN: signIn(); return true;
      case pui::VK_TAB: focusEdit(pui::GetFocus() == emailEdit().hwnd() ? 1 : 0); return true;
      default: break;
    }
  }
  return CPopupWndBase::preTranslateMessage(msg);
}

pui::LRESULT CUserLoginWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_TIMER:
      if (w == kSignInTimerId) {
        onTimer();
        return 0;
      }
      break;
    case pui::WM_COMMAND: {
      const pui::UINT id = pui::LOWORD(w);
      const pui::WORD code = pui::HIWORD(w);
      if ((id == kSignInEmailId || id == kSignInPasswordId) && (code == pui::EN_SETFOCUS || code == pui::EN_KILLFOCUS)) {
        updateEditFocusColours();
        return 0;
      }
      break;
    }
    case pui::WM_MOUSEMOVE: {
      const Item now = hitTestItem(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      if (now != hovered_) {
        hovered_ = now;
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      break;
    }
    case pui::WM_MOUSELEAVE:
      if (hovered_ != kNone) {
        hovered_ = kNone;
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      break;
    case pui::WM_SETCURSOR:
      if (hovered_ != kNone && pui::LOWORD(static_cast<pui::WPARAM>(l)) == pui::HTCLIENT) {
        pui::SetCursor(pui::LoadCursor(pui::IDC_HAND));
        return 1;
      }
      break;
    case pui::WM_LBUTTONDOWN: {
      const Item item = hitTestItem(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      if (item != kNone) {
        toggleItem(item);
        return 0;
      }
      break;
    }
    case kAnswerMessage: {
      std::unique_ptr<SignInOutcome> outcome(reinterpret_cast<SignInOutcome*>(l));
      if (outcome) onAnswer(*outcome);
      return 0;
    }
    case kProgressMessage: {
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(l));
      if (line) setStatus(std::move(*line), false);
      return 0;
    }
    case kChecksDoneMessage: finish(stopAsked_ ? 0 : 1); return 0;
    case kStopMessage:
      stopAsked_ = true;
      if (!signingIn_) closeWithResult(0);
      return 0;
    case pui::WM_DESTROY: {
      pui::HWND self = hwnd();
      g_open.compare_exchange_strong(self, nullptr);
      pui::KillTimer(hwnd(), kSignInTimerId);
      break;
    }
    default: break;
  }
  return CPopupWndBase::windowProc(m, w, l);
}

bool showUserLoginWindow() {
  CUserLoginWnd* w = CUserLoginWnd::open();
  return w != nullptr && w->runModal() == 1;
}

void stopSignInWindows() {
  g_stopAsked.store(true);
  if (pui::HWND open = g_open.load()) pui::PostMessage(open, kStopMessage, 0, 0);
}

pui::HWND openSignInWindow() { return g_open.load(); }

void setSignInPasswordStoreForTest(SignInPasswordStore store) {
  std::lock_guard<std::mutex> lock(g_storeMutex);
  g_store = std::move(store);
}

bool openAuthServicePage(const char* path) {
  const std::string base = authServiceBase();
  if (base.rfind("https://", 0) != 0) {
    TracePrintUtf8("[SignIn] 服务地址不是 https, 不打开: %s\n", base.c_str());
    return false;
  }
  return pui::OpenWebAddress(platform::os::utf8ToUtf16(base + path));
}

}  // namespace panes::settings
