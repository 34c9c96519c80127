/*
 * Builds, places and closes the toast cards. show makes room in the group, then create lays the
 * card out, makes its window and renders it; show lists the card and restackAll gives it a
 * position. The list in toasts() is shared by these steps and holds plain pointers, while each
 * card deletes itself in postNcDestroy. Closing therefore runs through destroyWindow: WM_DESTROY
 * takes the card off the list and restacks the rest. Layout must come before rendering and hit
 * testing, since both read the rectangles it stores.
 */
#include "ui/controls/popups/toast_notify_wnd.h"

#include <algorithm>
#include <memory>

#include "app/tracked_timers.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/strategy_contract.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/layered.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/control_text.h"
#include "ui/docking/pane_link.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {

constexpr const char* kToastClass = "CToastNotifyWnd";
// These are ARGB values for the Gp calls, with the opacity in the top byte. The COLORREF constants
// below go to GDI text calls and carry no alpha.
constexpr uint32_t kCardFill = 0xFF252526, kCardBorder = 0xFF454545, kFirstButton = 0xFF0E639C,
                   kFirstButtonHot = 0xFF1177BB, kOtherButton = 0xFF3A3D41, kOtherButtonHot = 0xFF45494E,
                   kCloseHot = 0xFF4E4E4E, kCross = 0xFF9D9D9D, kCrossHot = 0xFFE7E7E7;
constexpr pui::COLORREF kTextColour = 0xCCCCCC, kButtonText = 0xFFFFFF;
constexpr int kInfoIcon = 401, kWarningIcon = 402, kErrorIcon = 403;

// Cards are appended as they open, so the order is oldest first; show and restackAll depend on
// that. The pointers do not own the cards.
std::vector<CToastNotifyWnd*>& toasts() {
  static std::vector<CToastNotifyWnd*> open;
  return open;
}

const gfx::HFONT& toastFont(int32_t slot) {
  static const gfx::HFONT fallback = gfx::GetStockObject(gfx::DEFAULT_GUI_FONT);
  const gfx::HFONT& f = uiFont(slot);
  return f ? f : fallback;
}

// The floor of 14 keeps rows and buttons from collapsing when the font reports a small or zero
// height.
int lineHeight() { return std::max(uiLineHeight(), 14); }

void roundRectPath(gfx::DC& dc, float x, float y, float w, float h, float r, uint32_t argb, bool fill, float pen) {
  if (fill)
    dc.GpFillRoundRect(x, y, w, h, r, argb);
  else
    dc.GpDrawRoundRect(x, y, w, h, r, argb, pen);
}

// Rectangles that do not overlap give left >= right or top >= bottom. The pixel loops in render
// then run zero times, so no separate empty test is needed there.
pui::RECT intersect(const pui::RECT& a, const pui::RECT& b) {
  return pui::RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

}  // namespace

const std::vector<CToastNotifyWnd*>& CToastNotifyWnd::openToasts() { return toasts(); }

// Alpha falls by 3 for each pixel away from the card. For m = 6 the pairs run from (6, 8) to (1,
// 23); from k = 9 on the alpha would be negative, so a larger margin adds no rings beyond k = 8.
std::vector<std::pair<int, int>> CToastNotifyWnd::shadowRings(int m) {
  std::vector<std::pair<int, int>> rings;
  for (int k = m; k >= 1; --k)
    if (26 - 3 * k > 0) rings.emplace_back(k, 26 - 3 * k);
  return rings;
}

CToastNotifyWnd* CToastNotifyWnd::show(const std::u16string& title, const std::u16string& text, int64_t strategyId,
                                       int32_t kind, bool sticky, const std::vector<ToastButton>& buttons,
                                       int32_t group) {
  // The group is counted afresh on each turn, because destroying a card changes the list through
  // its WM_DESTROY. The loop ends with at most four cards in the group, which leaves room for the
  // new one.
  for (;;) {
    std::vector<CToastNotifyWnd*> same;
    for (CToastNotifyWnd* t : toasts())
      if (t->group == group) same.push_back(t);
    if (static_cast<int>(same.size()) < kGroupLimit) break;
    // The list is oldest first, so the first card that is not sticky is also the oldest such card.
    // With five sticky cards the front one goes.
    auto victim = std::find_if(same.begin(), same.end(), [](CToastNotifyWnd* t) { return !t->sticky; });
    CToastNotifyWnd* oldest = victim != same.end() ? *victim : same.front();
    if (oldest->hwnd() != nullptr && pui::IsWindow(oldest->hwnd()))
      oldest->destroyWindow();  // its WM_DESTROY takes it off the list
    else
      toasts().erase(std::find(toasts().begin(), toasts().end(), oldest));
  }
  auto* card = new CToastNotifyWnd();
  card->title = title;
  card->text = text;
  card->strategyId = strategyId;
  card->kind = kind;
  card->sticky = sticky;
  card->group = group;
  card->buttons = buttons;
  // The card joins the list after its window exists, so a failed card is deleted here without
  // having to be taken off again.
  if (!card->create()) {
    delete card;
    return nullptr;
  }
  toasts().push_back(card);
  // Runs after the push because it places listed cards; until then the new window sits at the
  // origin where create made it.
  restackAll();
  return card;
}

// Left edge of title and message: shadow margin, padding, icon and gap. With a margin of 6 and
// scaled96 returning its argument this is 6 + 16 + 18 + 12 = 52, and contentRight is 6 + 400 - 16
// = 390.
int CToastNotifyWnd::textLeft() const { return margin + scaled96(16) + scaled96(18) + scaled96(12); }
int CToastNotifyWnd::contentRight() const { return margin + scaled96(400) - scaled96(16); }

void CToastNotifyWnd::layout() {
  // Must be set first: contentRight and textLeft both add the margin.
  margin = scaled96(6);
  const int M = margin, W = scaled96(400), N = contentRight(), lineH = lineHeight();
  const int xt = textLeft();
  const int ww = std::max(N - xt, 40);
  gfx::DC& dc = gfx::ScreenMeasuringDC();
  gfx::HGDIOBJ old = dc.SelectObject(toastFont(ce::Normal));
  // DT_CALCRECT draws nothing and grows the rectangle to the wrapped text. Width and font match
  // those render uses, so the lines break at the same places and the measured height fits.
  pui::RECT calc{0, 0, ww, 10000};
  dc.DrawTextW(text.c_str(), static_cast<int>(text.size()), &calc, gfx::DT_CALCRECT | gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
  textHeight = std::max(lineH, static_cast<int>(calc.bottom - calc.top));
  std::vector<int> widths;
  int sum = 0;
  for (const ToastButton& b : buttons) {
    pui::RECT lr{0, 0, 10000, 100};
    dc.DrawTextW(b.label.c_str(), static_cast<int>(b.label.size()), &lr,
                 gfx::DT_CALCRECT | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
    // Label width plus padding on both sides, with a minimum. At unscaled sizes a 50 pixel label
    // gives 78, and a 20 pixel label gives 48, raised to 64.
    const int bw = std::max(2 * scaled96(14) + static_cast<int>(lr.right - lr.left), scaled96(64));
    widths.push_back(bw);
    sum += bw;
  }
  // The measuring DC is shared, so the earlier font goes back before leaving.
  if (old) dc.SelectObject(old);
  titleTop = scaled96(14) + M;
  textTop = titleTop + lineH + scaled96(4) + 4;
  int bottom = textTop + textHeight;
  // layout can run again on the same card; without the clear, old rectangles would pile up and no
  // longer match the indexes of buttons.
  buttonRects.clear();
  if (!buttons.empty()) {
    const int top = bottom + scaled96(12), h = lineH + 12;
    // The row of buttons ends at the right content edge. Widths 78 and 64 with a gap of 8 and N =
    // 390 start at 240, giving 240 to 318 and 326 to 390.
    int x = N - (sum + scaled96(8) * (static_cast<int>(buttons.size()) - 1));
    for (int bw : widths) {
      buttonRects.push_back(pui::RECT{x, top, x + bw, top + h});
      x += bw + scaled96(8);
    }
    bottom = top + h;
  }
  // bottom already contains the upper margin, so M is taken off to get the card's height before
  // both margins are added. With bottom = 56, padding 14 and M = 6, the card is 64 high and the
  // window 76.
  height = bottom + scaled96(14) - M + 2 * M;
  width = W + 2 * M;
  closeRect = pui::RECT{N - scaled96(20), titleTop, N, titleTop + scaled96(20)};
}

bool CToastNotifyWnd::create() {
  if (!pui::IsClassRegistered(kToastClass))
    pui::RegisterClass(pui::WNDCLASS{kToastClass, pui::CS_HREDRAW | pui::CS_VREDRAW, pui::LoadCursor(pui::IDC_HAND), nullptr});
  // The window is created with the width and height computed here.
  layout();
  if (!Window::create(kToastClass, u"", pui::WS_POPUP,
                      pui::WS_EX_TOPMOST | pui::WS_EX_TOOLWINDOW | pui::WS_EX_LAYERED | pui::WS_EX_NOACTIVATE,
                      pui::RECT{0, 0, width, height}, applicationMainWindow()))
    return false;
  render();
  pui::ShowWindow(hwnd(), pui::SW_SHOWNOACTIVATE);
  // Sticky cards get no timer and stay until a click, the group limit or another destroy removes
  // them.
  if (!sticky) setTrackedTimer(hwnd(), kCloseTimer, kCloseAfterMs);
  return true;
}

void CToastNotifyWnd::render() {
  gfx::Image img(width, height, gfx::PixelFormat::Argb32Premultiplied);
  std::unique_ptr<gfx::DC> dc = gfx::DC::ForImage(img);
  // Without a DC the previous picture stays in place.
  if (!dc) return;
  const int M = margin, W = scaled96(400), H = height - 2 * M, N = contentRight(), xt = textLeft();
  dc->GpClear(0x00000000);
  // Rings go from the outermost inwards. With M = 6 the ring for k = 6 starts at 0 and is W + 12
  // wide, exactly the window, so the shadow is not cut off.
  for (const auto& [k, alpha] : shadowRings(M)) {
    roundRectPath(*dc, static_cast<float>(M - k), static_cast<float>(M - k), static_cast<float>(W + 2 * k),
                  static_cast<float>(H + 2 * k), static_cast<float>(k + scaled96(5)),
                  static_cast<uint32_t>(alpha) << 24, false, 1.6f);
  }
  const float r = static_cast<float>(scaled96(5));
  dc->GpFillRoundRect(static_cast<float>(M), static_cast<float>(M), static_cast<float>(W), static_cast<float>(H), r, kCardFill);
  // The half-pixel shift puts the one-pixel border on pixel centres, so it is not smeared over two
  // columns or rows.
  dc->GpDrawRoundRect(M + 0.5f, M + 0.5f, static_cast<float>(W - 1), static_cast<float>(H - 1), r, kCardBorder, 1.0f);
  // Any kind other than 1 or 2 falls back to the information icon.
  const int iconId = kind == 1 ? kWarningIcon : kind == 2 ? kErrorIcon : kInfoIcon;
  const int is = scaled96(18);
  const pui::RECT iconRect{M + scaled96(16), titleTop + 1, M + scaled96(16) + is, titleTop + 1 + is};
  ce::drawImageCentered(*dc, ce::getCachedImage(ce::mapIconId(iconId, is)), iconRect, is, is, 1.0f);
  for (size_t i = 0; i < buttonRects.size(); ++i) {
    const pui::RECT& b = buttonRects[i];
    const bool hot = static_cast<int32_t>(i) == hoverButton;
    const uint32_t fill = i == 0 ? (hot ? kFirstButtonHot : kFirstButton) : (hot ? kOtherButtonHot : kOtherButton);
    dc->GpFillRoundRect(static_cast<float>(b.left), static_cast<float>(b.top), static_cast<float>(b.right - b.left),
                        static_cast<float>(b.bottom - b.top), static_cast<float>(scaled96(2)), fill);
  }
  if (closeHover)
    dc->GpFillRoundRect(static_cast<float>(closeRect.left), static_cast<float>(closeRect.top),
                        static_cast<float>(pui::Width(closeRect)), static_cast<float>(pui::Height(closeRect)), 3.0f,
                        kCloseHot);
  const float cx = (closeRect.left + closeRect.right) / 2.0f, cy = (closeRect.top + closeRect.bottom) / 2.0f;
  const uint32_t cross = closeHover ? kCrossHot : kCross;
  dc->GpDrawLine(cx - 4, cy - 4, cx + 4, cy + 4, cross, 1.3f);
  dc->GpDrawLine(cx + 4, cy - 4, cx - 4, cy + 4, cross, 1.3f);

  dc->SetBkMode(gfx::TRANSPARENT);
  const int lineH = lineHeight();
  // The title stops 8 pixels before the close cross and is shortened with an ellipsis; max keeps
  // the width from turning negative.
  const pui::RECT titleRect{xt, titleTop, std::max(xt, static_cast<int>(closeRect.left) - 8), titleTop + lineH + 4};
  const pui::RECT textRect{xt, textTop, N, textTop + textHeight};
  gfx::HGDIOBJ old = dc->SelectObject(toastFont(ce::Bold));
  dc->SetTextColor(kTextColour);
  pui::RECT tr = titleRect;
  dc->DrawTextW(title.c_str(), static_cast<int>(title.size()), &tr,
                gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_END_ELLIPSIS | gfx::DT_NOPREFIX);
  dc->SelectObject(toastFont(ce::Normal));
  pui::RECT mr = textRect;
  dc->DrawTextW(text.c_str(), static_cast<int>(text.size()), &mr, gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
  dc->SetTextColor(kButtonText);
  for (size_t i = 0; i < buttonRects.size(); ++i) {
    pui::RECT br = buttonRects[i];
    dc->DrawTextW(buttons[i].label.c_str(), static_cast<int>(buttons[i].label.size()), &br,
                  gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
  }
  if (old) dc->SelectObject(old);
  // The DC is released before the pixels are read and changed directly, so drawing into the image
  // has ended.
  dc.reset();

  // Text drawing may leave the alpha of its pixels behind: the text areas on the card are opaque.
  const pui::RECT inner{M + 1, M + 1, M + W - 1, height - M - 1};
  std::vector<pui::RECT> opaque{titleRect, textRect};
  opaque.insert(opaque.end(), buttonRects.begin(), buttonRects.end());
  for (const pui::RECT& area : opaque) {
    const pui::RECT a = intersect(intersect(area, inner), pui::RECT{0, 0, width, height});
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x) img.setPixel(x, y, img.pixel(x, y) | 0xFF000000u);
  }
  picture = img;
  if (hwnd() != nullptr) {
    const pui::SIZE size{width, height};
    // The null position keeps the window where restackAll put it. 255 adds no further transparency
    // to the picture's own alpha.
    pui::UpdateLayeredWindow(hwnd(), nullptr, &size, picture, 255);
  }
}

void CToastNotifyWnd::restackAll() {
  pui::RECT work{0, 0, 0, 0};
  const pui::HWND main = applicationMainWindow();
  if (main != nullptr && pui::IsWindow(main)) {
    pui::MONITORINFOEXW info{};
    if (pui::GetMonitorInfoW(pui::MonitorFromWindow(main, pui::MONITOR_DEFAULTTONEAREST), &info)) work = info.rcWork;
  }
  // Used when there is no main window or its monitor gave no work area.
  if (pui::Width(work) <= 0) pui::SystemParametersInfoW(pui::SPI_GETWORKAREA, 0, &work, 0);
  auto place = [](CToastNotifyWnd* t, int x, int y) {
    pui::SetWindowPos(t->hwnd(), pui::HWND_TOPMOST, x, y, t->width, t->height,
                      pui::SWP_SHOWWINDOW | pui::SWP_NOACTIVATE);
  };
  int offset = 0;
  // Walks newest first, so the newest card of group 0 sits at the bottom and older ones move up.
  for (auto it = toasts().rbegin(); it != toasts().rend(); ++it) {
    CToastNotifyWnd* t = *it;
    if (t->group != 0 || t->hwnd() == nullptr) continue;
    const int M = t->margin;
    // The margin is added back so that the visible card, not its shadow, keeps 12 pixels from the
    // work area. For right = 1920, width 412 and M = 6, x is 1502 and the card's edge is 1908.
    place(t, work.right + M - t->width - 12, work.bottom + M - offset - t->height - 12);
    // Neighbouring shadows overlap, leaving 8 pixels between visible cards. Height 76 with M = 6
    // advances by 72.
    offset += t->height - 2 * M + 8;
  }
  int total = 0, count = 0;
  // The first card counts in full, the later ones by their step. Two cards of height 76 with M = 6
  // total 76 + 72 = 148, which is what the loop below covers.
  for (CToastNotifyWnd* t : toasts())
    if (t->group == 1 && t->hwnd() != nullptr) total += t->height + (count++ > 0 ? 8 - 2 * t->margin : 0);
  int y = (work.top + work.bottom) / 2 - total / 2;
  for (CToastNotifyWnd* t : toasts()) {
    if (t->group != 1 || t->hwnd() == nullptr) continue;
    place(t, (work.left + work.right) / 2 - t->width / 2, y);
    y += t->height - 2 * t->margin + 8;
  }
}

void CToastNotifyWnd::onMouseMove(pui::POINT p) {
  // A leave request is used up when WM_MOUSELEAVE arrives. The flag avoids asking again on each
  // move, and windowProc clears it on leave.
  if (!trackingLeave) {
    pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE, hwnd(), 0};
    trackingLeave = pui::TrackMouseEvent(&tme);
  }
  const bool onClose = !pui::IsRectEmpty(closeRect) && pui::PtInRect(closeRect, p);
  int32_t hot = -1;
  for (size_t i = 0; i < buttonRects.size(); ++i)
    if (pui::PtInRect(buttonRects[i], p)) {
      hot = static_cast<int32_t>(i);
      break;
    }
  // Moves inside the same button or over plain card area skip the costly redraw.
  if (onClose != closeHover || hot != hoverButton) {
    closeHover = onClose;
    hoverButton = hot;
    render();
  }
}

void CToastNotifyWnd::onClick(pui::POINT p) {
  // The shadow belongs to the window but not to the card, so clicks there do nothing.
  if (!pui::PtInRect(pui::RECT{margin, margin, width - margin, height - margin}, p)) return;
  if (pui::PtInRect(closeRect, p)) {
    // Destroying the window ends in postNcDestroy, which deletes this object, so the handler
    // returns without touching a member.
    destroyWindow();
    return;
  }
  for (size_t i = 0; i < buttonRects.size(); ++i) {
    if (!pui::PtInRect(buttonRects[i], p)) continue;
    std::function<void()> action = buttons[i].onClick;
    if (action) action();
    if (hwnd() != nullptr) destroyWindow();
    return;
  }
  if (strategyId != 0) {
    std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(strategyId);
    if (strategy && applicationMainWindow() != nullptr) {
      // The context receives a raw pointer to this contract, so the contract must outlive the
      // broadcast; the strategy is handed over as a copy.
      const std::unique_ptr<tillerbay::ZRContract> contract(tillerbay::strategyContract(strategy.get()));
      if (contract) {
        const ui::docking::PaneLinkContext context(nullptr, contract.get(), std::make_shared<FutureStrategy>(*strategy));
        ui::docking::broadcastPaneLink(hwnd(), context, 3);
      }
    }
  }
  destroyWindow();
}

pui::LRESULT CToastNotifyWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  switch (m) {
    case pui::WM_PAINT:
      // The layered window shows the picture from render, so there is nothing to draw. The area
      // must still be validated, or WM_PAINT would keep coming.
      pui::ValidateRect(hwnd(), nullptr);
      return 0;
    case pui::WM_ERASEBKGND:
      return 1;
    case pui::WM_TIMER:
      if (w == kCloseTimer) {
        pui::KillTimer(hwnd(), kCloseTimer);
        destroyWindow();
        return 0;
      }
      break;
    case pui::WM_LBUTTONDOWN:
      onClick(p);
      return 0;
    case pui::WM_MOUSEMOVE:
      onMouseMove(p);
      return 0;
    case pui::WM_MOUSELEAVE:
      trackingLeave = false;
      if (closeHover || hoverButton >= 0) {
        closeHover = false;
        hoverButton = -1;
        render();
      }
      return 0;
    case pui::WM_DESTROY: {
      pui::KillTimer(hwnd(), kCloseTimer);
      auto& open = toasts();
      // The card leaves the list before restackAll, so the others close the gap. This also lets
      // the loop in show make progress.
      open.erase(std::remove(open.begin(), open.end(), this), open.end());
      const pui::LRESULT r = defWindowProc(m, w, l);
      restackAll();
      return r;
    }
    default:
      break;
  }
  return defWindowProc(m, w, l);
}

}  // namespace ui::controls
