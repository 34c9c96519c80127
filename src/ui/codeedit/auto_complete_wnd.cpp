#include "ui/codeedit/auto_complete_wnd.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/docking/buffered_paint.h"
#include "ui/docking/scroll_bar.h"
#include "ui/docking/theme_manager.h"

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::POINT;
using pui::RECT;
using ui::docking::QKThemeManager;
using ui::docking::scaleForWindow;

namespace {

constexpr const char* kPopupClass = "QKAutoCompleteWnd";

}  // namespace

QKAutoCompleteWnd::QKAutoCompleteWnd() : bar_(std::make_unique<ui::docking::QKScrollBar>()) {}

QKAutoCompleteWnd::~QKAutoCompleteWnd() {
  if (hwnd()) destroyWindow();
}

bool QKAutoCompleteWnd::create(pui::HWND owner) {
  if (!pui::IsClassRegistered(kPopupClass))
    pui::RegisterClass(pui::WNDCLASS{kPopupClass, pui::CS_DBLCLKS, pui::LoadCursor(pui::IDC_ARROW), nullptr});
  return Window::create(kPopupClass, u"", pui::WS_POPUP | pui::WS_BORDER | pui::WS_CLIPCHILDREN,
                        pui::WS_EX_NOACTIVATE | pui::WS_EX_TOOLWINDOW, RECT{0, 0, 10, 10}, owner);
}

int QKAutoCompleteWnd::rowHeight() const {
  const int size = static_cast<int>(QKThemeManager::instance().current().gdiFontSize);
  const unsigned dpi = ui::docking::windowDpi(hwnd());
  int scaled = static_cast<int>(std::lround(static_cast<double>(size) * dpi / 96.0));
  if (size > 0 && scaled < 1) scaled = 1;
  return scaled + scaleForWindow(6, hwnd());
}

std::u16string QKAutoCompleteWnd::selectedWord() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(items_.size())) return {};
  return items_[static_cast<size_t>(selected_)];
}

void QKAutoCompleteWnd::showList(POINT point, int lineHeight, std::vector<std::u16string> words) {
  items_ = std::move(words);
  selected_ = top_ = 0;
  if (items_.empty()) {
    if (hwnd() && pui::IsWindowVisible(hwnd())) pui::ShowWindow(hwnd(), pui::SW_HIDE);
    return;
  }
  const int count = static_cast<int>(items_.size());
  visibleRows_ = std::min(count, kMaxRows);

  const gfx::HFONT font = font_ ? font_ : ui::docking::getThemeFont(hwnd());
  std::unique_ptr<gfx::DC> measure = gfx::DC::CreateMeasuringDC(static_cast<int>(ui::docking::windowDpi(hwnd())));
  int widest = 0;
  if (measure) {
    measure->SelectObject(font);
    for (const std::u16string& word : items_) {
      gfx::SIZE size{};
      measure->GetTextExtentPoint32W(word.data(), static_cast<int>(word.size()), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
    }
  }
  int width = widest + scaleForWindow(24, hwnd());
  if (count > visibleRows_) width += scaleForWindow(16, hwnd());
  width = std::max(width, scaleForWindow(160, hwnd()));
  const int height = visibleRows_ * rowHeight() + 2;

  pui::MONITORINFOEXW info{};
  RECT work{0, 0, 1280, 800};
  if (pui::GetMonitorInfoW(pui::MonitorFromPoint(point, pui::MONITOR_DEFAULTTONEAREST), &info)) work = info.rcWork;
  int x = point.x, y = point.y;
  if (y + height > work.bottom) y = point.y - lineHeight - height;
  if (x + width > work.right) x = work.right - width;
  x = std::max(x, static_cast<int>(work.left));
  y = std::max(y, static_cast<int>(work.top));

  pui::SetWindowPos(hwnd(), pui::HWND_TOP, x, y, width, height, pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW);
  updateScrollBar();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void QKAutoCompleteWnd::updateScrollBar() {
  if (!bar_->hwnd()) return;
  const int count = static_cast<int>(items_.size());
  if (count > visibleRows_) {
    bar_->setRange(count - 1, visibleRows_);
    bar_->setPosition(std::clamp(top_, 0, count - visibleRows_));
    RECT rc{};
    pui::GetClientRect(hwnd(), &rc);
    const int w = scaleForWindow(16, hwnd());
    pui::SetWindowPos(bar_->hwnd(), nullptr, rc.right - w, 0, w, rc.bottom,
                      pui::SWP_NOZORDER | pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW);
    barShown_ = true;
  } else {
    pui::ShowWindow(bar_->hwnd(), pui::SW_HIDE);
    barShown_ = false;
  }
}

void QKAutoCompleteWnd::setTop(int top) {
  const int count = static_cast<int>(items_.size());
  top_ = std::clamp(top, 0, std::max(0, count - visibleRows_));
  bar_->setPosition(top_);
}

void QKAutoCompleteWnd::moveSelection(int delta) {
  const int count = static_cast<int>(items_.size());
  if (count == 0) return;
  selected_ = std::clamp(selected_ + delta, 0, count - 1);
  int top = top_;
  if (selected_ < top) top = selected_;
  else if (selected_ >= top + visibleRows_) top = selected_ - visibleRows_ + 1;
  setTop(top);
  if (hwnd()) pui::InvalidateRect(hwnd(), nullptr, false);
}

int QKAutoCompleteWnd::rowAt(POINT p) const {
  const int row = p.y / std::max(rowHeight(), 1);
  const int index = top_ + row;
  return p.y >= 0 && index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
}

void QKAutoCompleteWnd::paint() {
  pui::PaintScope ps(hwnd());
  RECT rc{};
  pui::GetClientRect(hwnd(), &rc);
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  ui::docking::BufferedPaint buffer(ps.dc(), rc);
  gfx::DC* dc = &buffer.dc();
  const ui::docking::ThemePalette& t = QKThemeManager::instance().current();
  dc->FillRect(rc, ui::docking::getThemeSolidBrush(t.listBackground));
  dc->SelectObject(font_ ? font_ : ui::docking::getThemeFont(hwnd()));
  dc->SetBkMode(gfx::TRANSPARENT);
  const int h = rowHeight();
  const int inset = scaleForWindow(8, hwnd());
  const int right = rc.right - (barShown_ ? scaleForWindow(16, hwnd()) : 0);
  for (int i = 0; i < visibleRows_ && top_ + i < static_cast<int>(items_.size()); ++i) {
    const int index = top_ + i;
    RECT row{rc.left, i * h, right, (i + 1) * h};
    const bool selected = index == selected_;
    if (selected) dc->FillRect(row, ui::docking::getThemeSolidBrush(t.listSelection));
    dc->SetTextColor(selected ? t.listSelectionText : t.listText);
    RECT text = row;
    text.left += inset;
    text.right += inset;
    const std::u16string& word = items_[static_cast<size_t>(index)];
    dc->DrawTextW(word.data(), static_cast<int>(word.size()), &text, gfx::DT_NOPREFIX | gfx::DT_SINGLELINE | gfx::DT_VCENTER);
  }
}

pui::LRESULT QKAutoCompleteWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  switch (m) {
    case pui::WM_CREATE: {
      const pui::LRESULT r = defWindowProc(m, w, l);
      if (r == -1) return r;
      QKThemeManager::instance().registerWindow(hwnd());
      bar_->create(false, hwnd(), 1);
      bar_->onScroll = [this](int32_t p) {
        top_ = p;
        pui::InvalidateRect(hwnd(), nullptr, false);
      };
      return r;
    }
    case pui::WM_DESTROY:
      QKThemeManager::instance().unregisterWindow(hwnd());
      return defWindowProc(m, w, l);
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_ERASEBKGND:
      return 1;
    case pui::WM_LBUTTONDOWN:
    case pui::WM_LBUTTONDBLCLK: {
      const int index = rowAt(pt);
      if (index < 0) return 0;
      selected_ = index;
      pui::InvalidateRect(hwnd(), nullptr, false);
      if (m == pui::WM_LBUTTONDBLCLK && onAccept) {
        const std::u16string word = items_[static_cast<size_t>(index)];
        onAccept(word);
      }
      return 0;
    }
    case pui::WM_MOUSEWHEEL:
      setTop(top_ - (pui::GET_WHEEL_DELTA_WPARAM(w) / 120) * 3);
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    case ui::docking::kThemeChangedMessage:
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    default:
      return defWindowProc(m, w, l);
  }
}
