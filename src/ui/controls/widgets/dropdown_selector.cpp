#include "ui/controls/widgets/dropdown_selector.h"

#include <cmath>

#include "app/ui_scale.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/render/d3d_window_context.h"
#include "core/code_page.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/ui/geometry.h"
#include "platform/ui/window.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr int kArrowIcon = 387;
constexpr pui::COLORREF kBoxFill = 0x001E1E1E, kBoxFrame = 0x00505050, kFlatHover = 0x003C3838;

int roundScaled(double n) { return static_cast<int>(std::lround(n * currentUiScale())); }
int arrowSize() { return static_cast<int>(0.6 * ce::getScaledMetric(ce::UiMetric{ce::TextHeight, 0})); }
}  // namespace

int ZRDropdownSelector::arrowZoneWidth() { return roundScaled(10) + arrowSize(); }

const std::string& ZRDropdownSelector::shownText() const {
  return hasChoice() ? items[static_cast<size_t>(selectedIndex)] : placeholder;
}

pui::RECT ZRDropdownSelector::textRect() const {
  const int inset = flatStyle == 0 ? roundScaled(8) : roundScaled(2);
  return pui::RECT{rect.left + inset, rect.top, rect.right - arrowZoneWidth(), rect.bottom};
}

pui::RECT ZRDropdownSelector::arrowRect() const {
  const int n = arrowSize();
  const int cx = (2 * rect.right - arrowZoneWidth()) / 2, cy = (rect.top + rect.bottom) / 2;
  return pui::RECT{cx - n / 2, cy - n / 2, cx - n / 2 + n, cy - n / 2 + n};
}

void ZRDropdownSelector::paint(gfx::DC* hdc, const gfx::HFONT* font) const {
  if (hdc == nullptr || pui::IsRectEmpty(rect)) return;
  hdc->SetBkMode(gfx::TRANSPARENT);
  if (flatStyle == 0) {
    hdc->FillRect(rect, ce::getCachedSolidBrush(kBoxFill));
    const gfx::HGDIOBJ oldPen = hdc->SelectObject(ce::getCachedPen(std::max(1, roundScaled(1)), kBoxFrame));
    const gfx::HGDIOBJ oldBrush = hdc->SelectObject(gfx::GetStockObject(gfx::NULL_BRUSH));
    hdc->Rectangle(rect.left, rect.top, rect.right, rect.bottom);
    if (oldPen) hdc->SelectObject(oldPen);
    if (oldBrush) hdc->SelectObject(oldBrush);
  } else if (hovered && enabled) {
    hdc->FillRect(rect, ce::getCachedSolidBrush(kFlatHover));
  }
  const std::string& text = shownText();
  if (!text.empty()) {
    const gfx::HGDIOBJ old = hdc->SelectObject(font != nullptr && *font ? *font : uiFont(ce::Normal));
    hdc->SetTextColor(textColour());
    pui::RECT tr = textRect();
    hdc->DrawTextA(text.c_str(), static_cast<int>(text.size()), &tr,
                   gfx::DT_END_ELLIPSIS | gfx::DT_SINGLELINE | gfx::DT_VCENTER);
    if (old) hdc->SelectObject(old);
  }
  const int n = arrowSize();
  ce::drawImageCentered(*hdc, ce::getCachedImage(ce::mapIconId(kArrowIcon, n)), arrowRect(), n, n, 1.0f);
}

void ZRDropdownSelector::render(tillerbay::D3DWindowContext* ctx, const gfx::TextFormat* format) const {
  if (ctx == nullptr || pui::IsRectEmpty(rect)) return;
  const gfx::RectF r{static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
                     static_cast<float>(rect.bottom)};
  if (flatStyle == 0)
    ce::d2dDrawRect(ctx, r, 1.0f, true, 1.0f, kBoxFrame, kBoxFill);
  else if (hovered && enabled)
    ce::d2dDrawRect(ctx, r, 0.0f, true, 1.0f, kFlatHover, kFlatHover);
  const std::string& text = shownText();
  if (!text.empty() && format != nullptr && ctx->d2dContext) {
    const pui::RECT tr = textRect();
    ctx->d2dContext->PushAxisAlignedClip(gfx::RectF{static_cast<float>(tr.left), r.top, static_cast<float>(tr.right), r.bottom},
                                         gfx::AntialiasMode::Aliased);
    ce::d2dDrawTextAt(ctx, acpToUtf8(text.c_str()), gfx::PointF{static_cast<float>(tr.left), (r.top + r.bottom) / 2},
                      textColour(), format, 1, 0, 0.0f);
    ctx->d2dContext->PopAxisAlignedClip();
  }
  ce::d2dDrawIcon(ctx, arrowRect(), kArrowIcon, arrowSize(), 1.0f);
}

bool ZRDropdownSelector::onLButtonDown(pui::HWND host, pui::POINT client, SelectCallback onSelect) {
  if (!enabled || pui::IsRectEmpty(rect) || !pui::PtInRect(rect, client)) return false;
  openList(host, std::move(onSelect));
  return true;
}

void ZRDropdownSelector::openList(pui::HWND host, SelectCallback onSelect) {
  showDropdownList(host, rect, items, selectedIndex, [this, cb = std::move(onSelect)](int32_t i) {
    selectedIndex = i;
    if (cb) cb(i);
  });
}

void showDropdownList(pui::HWND host, const pui::RECT& rect, const std::vector<std::string>& choices, int32_t current,
                      std::function<void(int32_t)> onPick) {
  if (host == nullptr || !pui::IsWindow(host) || choices.empty()) return;
  std::vector<CPopupMenuWndItem> menu;
  menu.reserve(choices.size());
  for (size_t i = 0; i < choices.size(); ++i)
    menu.emplace_back(static_cast<int32_t>(i), choices[i].c_str(), static_cast<int32_t>(i) == current);
  pui::POINT tl{rect.left, rect.top}, br{rect.right, rect.bottom};
  pui::ClientToScreen(host, &tl);
  pui::ClientToScreen(host, &br);
  const pui::RECT anchor{tl.x, tl.y, br.x, br.y};
  const int32_t count = static_cast<int32_t>(choices.size());
  CPopupMenuWnd::show(pui::POINT{anchor.left, anchor.bottom}, menu,
                      [host, count, current, pick = std::move(onPick)](int id, char*) {
                        if (!pui::IsWindow(host) || id < 0 || id >= count || id == current) return;
                        if (pick) pick(id);
                      },
                      1, 0, {}, &anchor, nullptr, 0, pui::Width(anchor));
}

}  // namespace ui::controls
