#pragma once
// The user's hand and eyes on the panes of the first day: clicks at the places the panes last painted
// their parts at, the panes found as the workspace holds them, and pictures of windows as the screen
// shows them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/d2d_types.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "platform/ui/styles.h"
#include "ui/controls/popups/product_select_wnd.h"
#include "ui/controls/tables/table_view2.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_refs.h"

namespace first_day_test {

namespace uit = platform::ui::testing;

inline platform::ui::POINT toScreen(platform::ui::HWND h, int x, int y) {
  platform::ui::POINT p{x, y};
  platform::ui::ClientToScreen(h, &p);
  return p;
}
inline platform::ui::POINT centreOf(platform::ui::HWND h, const platform::gfx::RectF& r) {
  return toScreen(h, static_cast<int>(std::lround((r.left + r.right) / 2)), static_cast<int>(std::lround((r.top + r.bottom) / 2)));
}
inline platform::ui::POINT centreOf(platform::ui::HWND h, const platform::ui::RECT& r) {
  return toScreen(h, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The user's click on a window's part at a screen point: delivered to the window's top-level, as the
// display server does (over it may lie click-through windows of ours, the ladder's hover marker or
// a tool tip, which a real display leaves out of the hit test).
inline void click(platform::ui::HWND h, platform::ui::POINT screen) {
  uit::Click(1, screen, platform::ui::GetAncestor(h, platform::ui::GA_ROOT));
}
inline void doubleClick(platform::ui::HWND h, platform::ui::POINT screen) {
  uit::DoubleClick(1, screen, platform::ui::GetAncestor(h, platform::ui::GA_ROOT));
}

// The first live pane of the type that `accept` takes (every one without it).
template <class Pane>
Pane* findPane(const std::function<bool(Pane&)>& accept = {}) {
  std::vector<ui::docking::CDockingWndZRBase*> panes;
  ui::docking::collectAllPanes(panes);
  for (ui::docking::CDockingWndZRBase* p : panes)
    if (auto* pane = dynamic_cast<Pane*>(p))
      if (platform::ui::IsWindow(pane->hwnd()) && (!accept || accept(*pane))) return pane;
  return nullptr;
}

// Waits for the pane found by `find`; null when it never came.
template <class Pane>
Pane* awaitPane(const std::function<bool(Pane&)>& accept = {}, int timeoutMs = 30000) {
  Pane* found = nullptr;
  uit::PumpUntil([&] { return (found = findPane<Pane>(accept)) != nullptr; }, timeoutMs);
  return found;
}

// The front-most visible top-level window of ours of the class, or null.
template <class W>
W* topWindow() {
  for (platform::ui::HWND h = platform::ui::GetTopWindow(nullptr); h != nullptr;
       h = platform::ui::GetWindow(h, platform::ui::GW_HWNDNEXT))
    if (auto* w = dynamic_cast<W*>(platform::ui::Window::fromHandle(h)))
      if (platform::ui::IsWindowVisible(h)) return w;
  return nullptr;
}

// In the product picker open now: the exchange's tab, then the product's cell (the first one for an
// empty code). False when the picker, the exchange or the product is not shown.
inline bool pickProduct(const std::string& exchangeCode, const std::string& product) {
  ui::controls::CPopupProductSelectWnd* picker = nullptr;
  if (!uit::PumpUntil([&] { return (picker = topWindow<ui::controls::CPopupProductSelectWnd>()) != nullptr; }, 10000))
    return false;
  platform::ui::UpdateWindow(picker->hwnd());
  for (std::size_t i = 0; i < picker->items.size() && i < picker->exchangeTabRects.size(); ++i) {
    if (picker->items[i].exchangeCode != exchangeCode) continue;
    click(picker->hwnd(), centreOf(picker->hwnd(), picker->exchangeTabRects[i]));
    platform::ui::UpdateWindow(picker->hwnd());
    const auto& products = picker->items[i].products;
    for (std::size_t k = 0; k < products.size() && k < picker->productRects.size(); ++k)
      if (product.empty() || products[k].first == product) {
        click(picker->hwnd(), centreOf(picker->hwnd(), picker->productRects[k]));
        return true;
      }
  }
  return false;
}

// A click on the pane header's button of the text (UTF-8); false when the header shows none.
inline bool clickHeaderButton(ui::docking::CDockingWndZRBase& pane, const std::string& text) {
  ui::docking::CPaneHeaderBar* bar = pane.headerBar();
  if (bar == nullptr) return false;
  platform::ui::UpdateWindow(pane.hwnd());
  for (const auto& b : bar->buttons())
    if (b->visible && b->text == text) {
      click(pane.hwnd(), centreOf(pane.hwnd(), b->rect));
      return true;
    }
  return false;
}

// The screen point of a table row (from 1) in its host, a few pixels into its first column.
inline platform::ui::POINT tableRowPoint(const ui::controls::CTableScrollView2& table, int32_t row) {
  const platform::ui::RECT view = table.viewRect();
  const int32_t h = table.rowHeight();
  return toScreen(table.host, view.left + 12, view.top + (row - table.firstRow) * h + h / 2);
}

// What the screen shows of a window now, after its pending paints.
inline std::optional<platform::gfx::Image> windowPicture(platform::ui::HWND h, const std::string& name) {
  platform::ui::UpdateWindow(h);
  platform::ui::RECT shown{};
  platform::ui::GetWindowRect(h, &shown);
  const std::string path = uit::OutputPath(name + ".png");
  if (!platform::ui::SaveDesktopPng(path.c_str(), shown)) return std::nullopt;
  auto image = platform::gfx::Image::loadPng(path);
  std::filesystem::remove(path);
  return image;
}

// The pixels of a part of a picture (client rectangle `r` of a window whose client origin lies at
// (ox, oy) in it) that `match` takes.
inline int countPixels(const platform::gfx::Image& image, int ox, int oy, const platform::gfx::RectF& r,
                       const std::function<bool(uint32_t)>& match) {
  int n = 0;
  for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y)
    for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
      if (match(image.pixel(ox + x, oy + y))) ++n;
  return n;
}

inline int red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int blue(uint32_t p) { return static_cast<int>(p & 0xFF); }

}  // namespace first_day_test
