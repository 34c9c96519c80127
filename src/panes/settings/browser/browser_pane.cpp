/*
 * Runs a pane that paints a button bar itself and hosts a browser view as a child window below it.
 * startBrowser asks for a view on the current account's profile, and the answer arrives in a
 * callback that leads to onStarted or showFailure. view_, creating_ and generation_ together
 * describe the state: no browser, one being started, or one running. Changing the account goes
 * through teardown and a new start, because the profile folder is fixed when a view is started.
 * Painting stores the button rectangles that mouse handling later reads.
 */
#include "panes/settings/browser/browser_pane.h"

#include <algorithm>

#include "app/app_settings.h"
#include "app/kestrune_app.h"
#include "app/logged_in_accounts.h"
#include "app/setting_web_address.h"
#include "app/ui_scale.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "core/file_system.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/win_types.h"
#include "platform/os/code_page.h"
#include "platform/os/file_digest.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/theme_manager.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::BrowserFailure;
using ui::docking::rectF;

namespace {

constexpr pui::COLORREF kButtonFill = gfx::RGB(52, 56, 64), kButtonHover = gfx::RGB(74, 80, 92),
                        kButtonFrame = gfx::RGB(90, 94, 100), kCaption = gfx::RGB(220, 220, 220),
                        kMuted = gfx::RGB(150, 150, 150), kBackground = gfx::RGB(30, 32, 36),
                        kPageBackground = gfx::RGB(255, 255, 255);
constexpr int kButtonHeight = 22, kGap = 8, kLeft = 8, kTop = 3;
// The buttons in drawing order, with their widths.
constexpr struct {
  // A Button value, which indexes rects_ and the captions; it differs from the position in the
  // bar.
  int button;
  int width;
} kBar[] = {{CDockingWebViewWnd::kAccount, 150},
            {CDockingWebViewWnd::kSignInAgain, 86},
            {CDockingWebViewWnd::kReload, 64},
            {CDockingWebViewWnd::kOpenOutside, 132}};
constexpr const char* kStarting = "正在启动内嵌浏览器…";
constexpr const char* kSwitching = "正在切换账户…";

// The program's root, or the working folder before start-up named one.
std::string programRoot() {
  std::string root = appRootDir();
  return root.empty() ? currentDirectory() : root;
}

// Compares plain ASCII ranges, so dots, slashes, spaces and bytes above 0x7F all fail and send the
// id to the digest branch.
bool folderNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string browserProfileFolderName(const std::string& accountId) {
  if (accountId.empty()) return "default";
  // An id such as "acc_01" is used unchanged, while "acc.01" is hashed because of its dot.
  if (accountId.size() <= 32 && std::all_of(accountId.begin(), accountId.end(), folderNameChar)) return accountId;
  return platform::os::sha256Hex(accountId);
}

std::string browserProfileFolder(const std::string& root, const std::string& accountId) {
  return root + "/data/webview2/" + browserProfileFolderName(accountId);
}

std::string browserFailureText(BrowserFailure failure) {
  switch (failure) {
    case BrowserFailure::EngineMissing:
      return "未检测到内嵌浏览器组件 —— 可点上方「用外部浏览器打开」, 或装好组件后重开本窗口。";
    case BrowserFailure::ProfileFolder:
      return "内嵌浏览器启动失败(无法使用账户的浏览资料文件夹) —— 可点上方「用外部浏览器打开」。";
    default: return "内嵌浏览器启动失败(无法创建浏览窗口) —— 可点上方「用外部浏览器打开」。";
  }
}

CDockingWebViewWnd::CDockingWebViewWnd() : configuredAddress_(appSettings().browserStartUrl), status_(kStarting) {
  setPaneType(kBrowserPaneType);
  rememberFloatingGeometry = true;
  // startAddress_ stays empty for any other setting, so later code needs only an empty check
  // before it navigates or opens the address.
  if (isHttpsWebAddress(configuredAddress_)) startAddress_ = configuredAddress_;
}

std::string CDockingWebViewWnd::addressText() const {
  if (!startAddress_.empty()) return startAddress_;
  if (configuredAddress_.empty()) return "未设置起始网址 (设置项 browser_start_url)";
  return "起始网址不是 https 地址, 不打开";
}

std::string CDockingWebViewWnd::accountCaption() const {
  if (account_.empty()) return "账户: (未选)";
  const CTPAccount* record = tillerbay::findAccountById(account_.c_str());
  // Falls back to the id when the account has no record or its record has an empty name.
  const char* name = record != nullptr && record->account_name[0] != '\0' ? record->account_name : account_.c_str();
  return std::string("账户: ") + acpToUtf8(name);
}

int CDockingWebViewWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  // The base class creates its part first; -1 is passed on because it makes Windows abandon the
  // window's creation.
  if (OnCreate(w, l) == -1) return -1;
  // Keeps the pane's own painting out of the area covered by the child browser view.
  pui::ModifyStyle(hwnd(), 0, pui::WS_CLIPCHILDREN);
  // The account must be set before startBrowser, which derives the profile folder from it.
  if (clientProxy() != nullptr) account_ = getSoleLoggedInAccount();
  startBrowser(kStarting);
  return 0;
}

void CDockingWebViewWnd::startBrowser(const char* status) {
  // Allows one pending start or one view at a time. A caller that wants a different profile has to
  // run teardown first, otherwise this returns without doing anything.
  if (creating_ || view_ != nullptr || hwnd() == nullptr) return;
  creating_ = true;
  status_ = status;
  const int generation = ++generation_;
  const pui::HWND window = hwnd();
  const BrowserFailure failure = pui::StartBrowserView(
      window, browserProfileFolder(programRoot(), account_), [window, generation](const pui::BrowserStarted& started) {
        // The callback holds the window handle instead of the pane pointer, since the pane may be
        // gone by the time it runs. The cast gives null if the handle no longer belongs to such a
        // pane.
        auto* pane = dynamic_cast<CDockingWebViewWnd*>(pui::Window::fromHandle(window));
        if (pane == nullptr || pane->generation_ != generation) {
          // No pane has stored this view, so no teardown would ever reach it; it has to be
          // destroyed here.
          if (started.view != nullptr) pui::DestroyWindow(started.view);
          return;
        }
        pane->onStarted(started);
      });
  // A start can also fail at once through the return value; showFailure then clears creating_ so
  // that another attempt is possible.
  if (failure != BrowserFailure::None) showFailure(failure);
  setDirty();
}

void CDockingWebViewWnd::onStarted(const pui::BrowserStarted& started) {
  if (started.view == nullptr) {
    showFailure(started.failure);
    return;
  }
  creating_ = false;
  // Stored before layoutView, which does nothing while view_ is null.
  view_ = started.view;
  status_.clear();
  pui::BrowserSetBackground(view_, kPageBackground);
  layoutView();
  pui::ShowWindow(view_, pui::SW_SHOW);
  // Without a start address the view is shown but not sent to any page.
  if (!startAddress_.empty()) pui::BrowserNavigate(view_, platform::os::utf8ToUtf16(startAddress_));
  setDirty();
}

void CDockingWebViewWnd::showFailure(BrowserFailure failure) {
  creating_ = false;
  status_ = browserFailureText(failure);
  setDirty();
}

void CDockingWebViewWnd::teardown() {
  // Moving the generation on makes the answer of a start still under way mismatch. Calling
  // teardown again with no view is harmless, as it only raises the number once more.
  ++generation_;
  if (view_ != nullptr) pui::DestroyWindow(view_);
  view_ = nullptr;
  creating_ = false;
}

void CDockingWebViewWnd::layoutView() {
  if (view_ == nullptr) return;
  const UiScaleScope scale(hwnd());
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  // The bar height is scaled and rounded: at a scale of 1.5, 28 becomes 42. In a pane shorter than
  // the bar, top equals client.bottom and the view gets height 0.
  const int top = std::min(client.bottom, client.top + static_cast<int>(kBrowserBarHeight * currentUiScale() + 0.5f));
  pui::MoveWindow(view_, client.left, top, client.right - client.left, std::max(0, client.bottom - top), true);
}

// Places the buttons from left to right with a gap of 8 after each. With client.left at 0 they
// start at 8, 166, 260 and 332, and the last one ends at 464.
void CDockingWebViewWnd::layoutButtons(const pui::RECT& client) {
  int x = client.left + kLeft;
  for (const auto& b : kBar) {
    rects_[static_cast<std::size_t>(b.button)] = pui::RECT{x, client.top + kTop, x + b.width, client.top + kTop + kButtonHeight};
    x += b.width + kGap;
  }
}

// Right and bottom edges are exclusive and the gaps belong to no button. Before the first paint
// the rectangles are all empty, so the result is -1.
int CDockingWebViewWnd::buttonAt(pui::POINT p) const {
  for (int b : {kSignInAgain, kAccount, kOpenOutside, kReload}) {
    const pui::RECT& r = rects_[static_cast<std::size_t>(b)];
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return b;
  }
  return -1;
}

void CDockingWebViewWnd::paintDirect2D(ui::docking::D2DHwndSurface& surface, const pui::RECT& client, bool d3dPass) {
  if (d3dPass) return;
  gfx::DeviceContext* ctx = surface.target();
  if (ctx == nullptr) return;
  // Refreshed on each paint, so hit testing uses the positions last drawn.
  layoutButtons(client);
  ctx->FillRectangle(rectF(client), *surface.brush(kBackground));
  gfx::TextFormat* font = surface.textFormat(ui::docking::QKThemeManager::instance().current().faceName,
                                             static_cast<float>(std::max(1, static_cast<int>(uiFontSize()))), false, true);
  if (font == nullptr) return;
  const auto text = [&](const std::string& utf8, const pui::RECT& r, pui::COLORREF colour, gfx::TextAlignment align) {
    font->SetTextAlignment(align);
    font->SetParagraphAlignment(gfx::ParagraphAlignment::Center);
    ctx->DrawText(platform::os::utf8ToUtf16(utf8), *font, rectF(r), *surface.brush(colour));
  };
  // Indexed by Button value, not by bar order. The null entry is kAccount, whose text comes from
  // accountCaption instead.
  const char* captions[] = {"刷新", "用外部浏览器打开", nullptr, "重新登录"};
  for (const auto& b : kBar) {
    const pui::RECT& r = rects_[static_cast<std::size_t>(b.button)];
    ctx->FillRectangle(rectF(r), *surface.brush(hover_ == b.button ? kButtonHover : kButtonFill));
    // The half-pixel inset centres the one-unit outline on pixels, which keeps it sharp.
    ctx->DrawRectangle(gfx::RectF{r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f}, *surface.brush(kButtonFrame), 1.0f);
    text(b.button == kAccount ? accountCaption() : captions[b.button], r, kCaption, gfx::TextAlignment::Center);
  }
  const pui::RECT& last = rects_[kOpenOutside];
  // The right edge never falls left of the left edge. With the last button ending at 464 and a
  // client 300 wide, both are 472 and the text has no width.
  text(addressText(), pui::RECT{last.right + kGap, last.top, std::max(last.right + kGap, client.right - kGap), last.bottom}, kMuted,
       gfx::TextAlignment::Leading);
  if (view_ == nullptr && !status_.empty()) {
    const UiScaleScope scale(hwnd());
    // The same top edge as in layoutView, so the status text fills the area the view will take.
    const int top = std::min(client.bottom, client.top + static_cast<int>(kBrowserBarHeight * currentUiScale() + 0.5f));
    text(status_, pui::RECT{client.left, top, client.right, client.bottom}, kMuted, gfx::TextAlignment::Center);
  }
}

void CDockingWebViewWnd::pressButton(int button) {
  switch (button) {
    case kReload:
      // Doubles as a retry: after a failed start there is no view and nothing pending, so the
      // button starts the browser again.
      if (view_ != nullptr) pui::BrowserReload(view_);
      else if (!creating_) startBrowser(kStarting);
      break;
    case kOpenOutside:
      if (!startAddress_.empty()) openSettingWebAddress(startAddress_);
      break;
    case kAccount: showAccountMenu(); break;
    case kSignInAgain:
      if (view_ == nullptr) break;
      // Navigation waits for the deletion to report back, so the start page is requested without
      // the old cookies. The view is compared as well as the pane, because the account may have
      // been switched meanwhile and this view replaced.
      pui::BrowserDeleteAllCookies(view_, [window = hwnd(), view = view_] {
        auto* pane = dynamic_cast<CDockingWebViewWnd*>(pui::Window::fromHandle(window));
        if (pane != nullptr && pane->view_ == view && !pane->startAddress_.empty())
          pui::BrowserNavigate(view, platform::os::utf8ToUtf16(pane->startAddress_));
      });
      break;
    default: break;
  }
}

// Leaves out ids without an account record; showAccountMenu relies on that when it reads each
// record without a null check.
std::vector<std::string> CDockingWebViewWnd::menuAccounts() const {
  std::vector<std::string> ids;
  if (QKClientProxy* proxy = clientProxy())
    for (const std::string& id : proxy->loggedInAccounts())
      if (tillerbay::findAccountById(id.c_str()) != nullptr) ids.push_back(id);
  return ids;
}

void CDockingWebViewWnd::showAccountMenu() {
  // Kept in a member because the menu's callback returns only a number, which is looked up in this
  // list.
  menuIds_ = menuAccounts();
  if (menuIds_.empty()) return;
  std::vector<ui::controls::CPopupMenuWndItem> items;
  for (std::size_t i = 0; i < menuIds_.size(); ++i) {
    const CTPAccount* record = tillerbay::findAccountById(menuIds_[i].c_str());
    const char* caption = record->account_name[0] != '\0' ? record->account_name : menuIds_[i].c_str();
    // Item numbers start at 1, so the callback can treat anything below 1 as no choice. Choosing
    // item 2 selects menuIds_[1].
    items.emplace_back(static_cast<int32_t>(i + 1), caption, menuIds_[i] == account_);
  }
  const pui::RECT& r = rects_[kAccount];
  pui::POINT at{r.left, r.bottom};
  pui::ClientToScreen(hwnd(), &at);
  const pui::HWND window = hwnd();
  ui::controls::CPopupMenuWnd::show(at, items, [window](int id, char*) {
    auto* pane = dynamic_cast<CDockingWebViewWnd*>(pui::Window::fromHandle(window));
    if (pane == nullptr || id < 1 || static_cast<std::size_t>(id) > pane->menuIds_.size()) return;
    pane->chooseAccount(pane->menuIds_[static_cast<std::size_t>(id) - 1]);
  });
}

void CDockingWebViewWnd::chooseAccount(const std::string& accountId) {
  // Choosing the current account again keeps its running browser.
  if (hwnd() == nullptr || accountId == account_) return;
  account_ = accountId;
  // Must come before startBrowser, which returns early while a view or a pending start exists.
  teardown();
  startBrowser(kSwitching);
}

void CDockingWebViewWnd::onMouseMove(pui::POINT p) {
  const int button = buttonAt(p);
  if (button != hover_) {
    hover_ = button;
    setDirty();
  }
  // Windows sends WM_MOUSELEAVE only once per request, so the request is renewed on each move over
  // a button. Without it the highlight would remain after the pointer left the pane.
  if (button >= 0) {
    pui::TRACKMOUSEEVENT track{};
    track.dwFlags = pui::TME_LEAVE;
    track.hwndTrack = hwnd();
    pui::TrackMouseEvent(&track);
  }
}

pui::LRESULT CDockingWebViewWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE: return onCreate(w, l);
    case pui::WM_DESTROY:
      // Runs before the base class handles the message, so a start still pending can no longer
      // deliver a view to this pane.
      teardown();
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      // A size with zero width or height, as when minimised, leaves the view's placement
      // unchanged.
      if (pui::LOWORD(l) > 0 && pui::HIWORD(l) > 0) layoutView();
      return r;
    }
    case pui::WM_MOUSEMOVE:
      onMouseMove(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_MOUSELEAVE:
      if (hover_ != -1) {
        hover_ = -1;
        setDirty();
      }
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_LBUTTONDOWN: {
      const int button = buttonAt(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      // Clicks outside the buttons go on to the base class; a click on a button ends here.
      if (button < 0) return CDockingWndZRBase::windowProc(m, w, l);
      pressButton(button);
      return 0;
    }
    default: return CDockingWndZRBase::windowProc(m, w, l);
  }
}

void registerBrowserPaneType() {
  ui::docking::registerPaneType(kBrowserPaneType, [] { return new CDockingWebViewWnd; }, true, false);
}

}  // namespace panes::settings
