/*
 * Places and shows small popup windows: a stack of notice toasts and a single about window. Open
 * toasts sit in one shared list in order of creation; show() makes room, creates the window and
 * adds it, the destructor takes it out, and both then call restack() to place the toasts of that
 * kind. The timer and clicks go through the base's close path, so the bookkeeping is left to the
 * destructors. The about popup has one shared pointer instead, set by show() and cleared by its
 * destructor.
 */
#include "mainframe/notice_popups.h"

#include <algorithm>
#include <cstdio>

#include "app/program_title.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/theme_manager.h"

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using ui::controls::kPopupCloseMessage;
using ui::controls::openPopupCount;

namespace {

constexpr uintptr_t kToastTimer = 1;
constexpr int kToastWidth = 320, kToastHeight = 120, kToastGap = 8;
constexpr int kAboutWidth = 360, kAboutHeight = 120;

// The list holds plain pointers and owns nothing: an entry is valid until the toast's destructor
// removes it.
std::vector<CNoticeToastPopup*>& toastList() {
  static std::vector<CNoticeToastPopup*> list;
  return list;
}

CAboutPopup*& aboutPopup() {
  static CAboutPopup* popup = nullptr;
  return popup;
}

// Without an owner the primary monitor counts; when the monitor can't be queried, a fixed 1280 ×
// 800 area stands in.
pui::RECT workAreaOf(pui::HWND owner) {
  pui::MONITORINFOEXW info{};
  const pui::HMONITOR monitor = owner != nullptr ? pui::MonitorFromWindow(owner, pui::MONITOR_DEFAULTTOPRIMARY)
                                                 : pui::MonitorFromPoint(pui::POINT{0, 0}, pui::MONITOR_DEFAULTTOPRIMARY);
  if (pui::GetMonitorInfoW(monitor, &info)) return info.rcWork;
  return pui::RECT{0, 0, 1280, 800};
}

}  // namespace

CNoticeToastPopup::CNoticeToastPopup() {
  // A toast is no dialog: it never holds up the workspace operations that wait for popups to close.
  openPopupCount() = std::max(0, openPopupCount() - 1);
}

CNoticeToastPopup::~CNoticeToastPopup() {
  ++openPopupCount();  // the base's destructor takes it off again
  auto& list = toastList();
  // A toast whose window could not be made was not listed yet; the erase then finds nothing.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  restack(autoClose_);
}

CNoticeToastPopup* CNoticeToastPopup::show(const std::u16string& title, const std::u16string& text, int level,
                                           bool autoClose, pui::HWND owner) {
  // The oldest of the kind goes when the kind is full.
  std::vector<CNoticeToastPopup*> same;
  for (CNoticeToastPopup* t : toastList())
    if (t->autoClose_ == autoClose) same.push_back(t);
  // The list is in order of creation, so the front of this filtered copy is the oldest; with five
  // open it goes before the sixth is made.
  if (same.size() >= static_cast<std::size_t>(kToastsPerGroup) && same.front()->hwnd() != nullptr)
    same.front()->destroyWindow();
  auto* toast = new CNoticeToastPopup;
  toast->text_ = text;
  toast->level_ = level;
  toast->autoClose_ = autoClose;
  if (!toast->create(title.c_str(), owner)) {
    delete toast;
    return nullptr;
  }
  pui::SetWindowLongExStyle(toast->hwnd(), pui::GetWindowLongExStyle(toast->hwnd()) | pui::WS_EX_NOACTIVATE);
  // Listed once the window exists and before restack(), whose SWP_SHOWWINDOW brings the new toast
  // on screen.
  toastList().push_back(toast);
  if (autoClose) pui::SetTimer(toast->hwnd(), kToastTimer, kToastLifetimeMs);
  restack(autoClose);
  return toast;
}

std::vector<CNoticeToastPopup*> CNoticeToastPopup::openToasts() { return toastList(); }

void CNoticeToastPopup::restack(bool autoClose) {
  int index = 0;
  for (CNoticeToastPopup* t : toastList()) {
    if (t->autoClose_ != autoClose || t->hwnd() == nullptr) continue;
    const pui::RECT work = workAreaOf(pui::GetWindow(t->hwnd(), pui::GW_OWNER));
    const int w = std::min(kToastWidth, pui::Width(work)), h = kToastHeight;
    int x = 0, y = 0;
    if (autoClose) {
      // Upwards from the bottom-right corner.
      x = work.right - kToastGap - w;
      // In a work area of 1920 × 1040 at the origin the first toast lands at (1592, 912), the next
      // one 128 px higher at 784.
      y = work.bottom - (index + 1) * (h + kToastGap);
    } else {
      // Downwards from the middle.
      x = work.left + (pui::Width(work) - w) / 2;
      y = work.top + pui::Height(work) / 3 + index * (h + kToastGap);
    }
    x = std::max(static_cast<int>(work.left), x);
    // A stack too tall for the area piles up at its edge: at 800 px high the fifth sticky toast
    // would start at 266 + 512 = 778 and is held at 680.
    y = std::clamp(y, static_cast<int>(work.top), static_cast<int>(work.bottom) - h);
    pui::SetWindowPos(t->hwnd(), pui::HWND_TOPMOST, x, y, w, h, pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW);
    ++index;
  }
}

pui::LRESULT CNoticeToastPopup::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  if (m == pui::WM_TIMER && w == kToastTimer) {
    pui::KillTimer(hwnd(), kToastTimer);
    // The flag keeps a second close message from being posted; posting lets this handler return
    // before the popup goes.
    if (!closing) {
      closing = true;
      pui::PostMessage(hwnd(), kPopupCloseMessage, 0, 0);
    }
    return 0;
  }
  if (m == pui::WM_LBUTTONDOWN && !pui::PtInRect(closeRect, pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)})) {
    userClose();  // a click on the card dismisses it
    return 0;
  }
  return CPopupWndBase::windowProc(m, w, l);
}

void CNoticeToastPopup::paintBody(gfx::DC& dc, const pui::RECT& body) {
  const auto& theme = ui::docking::QKThemeManager::instance().current();
  dc.FillRect(body, ui::docking::getThemeSolidBrush(theme.popupBody));
  const gfx::HGDIOBJ oldFont = dc.SelectObject(ui::docking::uiSlotFont(1));
  dc.SetBkMode(gfx::TRANSPARENT);
  // Colours are 0x00BBGGRR: level 2 and up is red, level 1 yellow, anything lower takes the
  // theme's text colour.
  dc.SetTextColor(level_ >= 2 ? 0x0000FF : level_ == 1 ? 0x00FFFF : theme.popupText);
  pui::RECT r{body.left + 10, body.top + 8, body.right - 10, body.bottom - 8};
  dc.DrawTextW(text_.c_str(), -1, &r, gfx::DT_LEFT | gfx::DT_WORDBREAK);
  dc.SelectObject(oldFont);
}

CAboutPopup* CAboutPopup::show(pui::HWND owner) {
  if (CAboutPopup* open = openOne()) {
    // The two flags make the zeros ignored, so the open popup is raised where it stands.
    pui::SetWindowPos(open->hwnd(), pui::HWND_TOPMOST, 0, 0, 0, 0, pui::SWP_NOMOVE | pui::SWP_NOSIZE);
    return open;
  }
  auto* popup = new CAboutPopup;
  if (!popup->create(u"关于", owner)) {
    delete popup;
    return nullptr;
  }
  aboutPopup() = popup;
  popup->placeCentered(kAboutWidth, kAboutHeight, owner);
  pui::ShowWindow(popup->hwnd(), pui::SW_SHOW);
  return popup;
}

CAboutPopup* CAboutPopup::openOne() {
  CAboutPopup* p = aboutPopup();
  // A popup whose window is already gone counts as closed, and show() then makes a new one.
  return p != nullptr && p->hwnd() != nullptr ? p : nullptr;
}

CAboutPopup::~CAboutPopup() {
  // A popup that failed in create() was not registered, and an older one may be deleted after a
  // newer took its place; neither may clear the other's entry.
  if (aboutPopup() == this) aboutPopup() = nullptr;
}

pui::LRESULT CAboutPopup::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  if (m == pui::WM_LBUTTONDOWN) {
    userClose();
    return 0;
  }
  return CPopupWndBase::windowProc(m, w, l);
}

std::u16string CAboutPopup::versionText() { return programTitle(); }

void CAboutPopup::paintBody(gfx::DC& dc, const pui::RECT& body) {
  const auto& theme = ui::docking::QKThemeManager::instance().current();
  dc.FillRect(body, ui::docking::getThemeSolidBrush(theme.popupBody));
  const gfx::HGDIOBJ oldFont = dc.SelectObject(ui::docking::uiSlotFont(1));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(theme.popupText);
  const std::u16string text = versionText();
  pui::RECT r = body;
  dc.DrawTextW(text.c_str(), -1, &r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_WORDBREAK);
  dc.SelectObject(oldFont);
}
