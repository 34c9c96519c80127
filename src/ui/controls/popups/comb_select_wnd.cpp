/*
 * Shows the catalogue's visible types as a grid of cells under group headings, with a preview of
 * the hovered type at the right, and reports the chosen id through a callback. show() builds the
 * entry list, measures the cells, restores the saved size and scroll position and then displays
 * the window. layout() places the entries in content coordinates without scrolling; painting
 * subtracts scrollY and hit testing adds it back. The scrollbar rectangles are set while painting,
 * and the mouse handlers use them as last painted. Size and scroll are stored divided by the UI
 * scale, so they carry over to another scale.
 */
#include "ui/controls/popups/comb_select_wnd.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <json/value.h>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/nonclient.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/picker_popup.h"
#include "ui/docking/buffered_paint.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_refs.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr const char* kCombPickerClass = "CPopupCombSelectWnd";
// These are COLORREF values, blue in the high byte: kSelected 0xD47800 is blue D4, green 78, red
// 00. The catalogue's group colours have red in the high byte and need combColourRef first.
constexpr pui::COLORREF kChip = 0x29201D, kHot = 0x502822, kSelected = 0xD47800, kText = 0xFFFFFF,
                        kGrey = 0x808080, kTrack = 0x201E1E, kThumb = 0x5F5A5A, kFrame = 0x82604D;

int s(int n) { return scaled96(n); }
int lineHeight() { return uiLineHeight(); }

// A saved integer within [low, high), else -1.
int savedInt(const Json::Value& v, const char* key, int low, int high) {
  // The object test must come first, because JsonCpp does not allow a lookup by key in a value
  // such as a number or string. A missing key gives a null value, which fails isInt.
  if (!v.isObject() || !v[key].isInt()) return -1;
  const int n = v[key].asInt();
  return n >= low && n < high ? n : -1;
}
}  // namespace

// Room for three columns: preview, scrollbar strip, three cells with two gaps, two margins and the
// frame. At scale 1 with cells of 100 this is 330 + 7 + 300 + 8 + 12 + 2 = 659; layout() then gets
// a listRight of 321 and (321 - 12 + 4) / 104 = 3 columns. A change to the spacing there has to be
// repeated here.
int combPickerDefaultWidth(int cellWidth) { return s(330) + s(7) + 3 * cellWidth + 2 * s(4) + 2 * s(6) + 2; }

// Breaks between any two characters, not at words, and measures the whole candidate line again for
// each character. Empty text gives no lines.
std::vector<std::string> wrapGbkText(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  const gfx::HFONT& font = uiFont(ce::Normal);
  for (size_t p = 0; p < text.size();) {
    // A GBK lead byte is 0x81 or above and takes the next byte with it, so a character is never
    // split over two lines. A lead byte at the very end counts as a single byte, which keeps the
    // index inside the text.
    const size_t n = static_cast<unsigned char>(text[p]) >= 0x81 && p + 1 < text.size() && text[p + 1] != '\0' ? 2 : 1;
    const std::string next = line + text.substr(p, n);
    // The test for an empty line lets a character wider than the limit stand alone, instead of
    // first pushing an empty line.
    if (!line.empty() && gbkTextWidth(next.c_str(), font) > width) {
      lines.push_back(line);
      line = text.substr(p, n);
    } else {
      line = next;
    }
    p += n;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Returns null when the owner has no window or the picker's own window cannot be created; the
// callback is then not called. Otherwise the picker is shown and polling has started on return.
CPopupCombSelectWnd* CPopupCombSelectWnd::show(ui::docking::CDockingWndZRBase* owner, pui::POINT anchor,
                                               int32_t current, bool stockMode, PickCallback pick) {
  if (owner == nullptr || owner->hwnd() == nullptr) return nullptr;
  const ui::docking::PaneRef ref = owner->getPaneRef();
  ui::docking::PopupStateAccess access;
  ui::docking::makeLinkedStateAccessor(owner, access, "combinationType", "normal");
  if (!pui::IsClassRegistered(kCombPickerClass)) pui::RegisterClass(pui::WNDCLASS{kCombPickerClass, 0, nullptr, nullptr});
  auto* p = new CPopupCombSelectWnd;
  // The rectangle is provisional: the real size depends on the cell width, measured further down.
  // Until then layout() returns early because the cell size is not yet positive.
  if (!p->create(kCombPickerClass, u"选择组合策略", pui::WS_POPUP, pui::WS_EX_TOPMOST, pui::RECT{100, 100, 500, 400},
                 applicationMainWindow())) {
    delete p;
    return nullptr;
  }
  p->stateAccess = std::move(access);
  // Holds a reference to the pane rather than the owner pointer and resolves it when a type is
  // picked. If the pane no longer resolves, the choice is dropped.
  p->onPick = [ref, pick = std::move(pick)](int32_t id) {
    if (pick && ref.resolve() != nullptr) pick(id);
  };
  p->selectedType = p->previewType = current;
  p->stockOptionMode = stockMode;
  // Each entry holds either a group or a type, the other pointer being null. Both point into the
  // static catalogue, so the entries own nothing.
  for (const CombGroup& g : combGroups()) {
    bool header = false;
    for (const CombType& t : combTypes()) {
      if (t.group != g.id || t.hidden) continue;
      // A heading is added only when its first visible type turns up. Groups 7 and 8 contain
      // hidden types only and so get no heading.
      if (!header) p->entries.push_back(Entry{&g, nullptr});
      header = true;
      p->entries.push_back(Entry{nullptr, &t});
    }
  }
  int widest = 0;
  for (const Entry& e : p->entries)
    if (e.type != nullptr) widest = std::max(widest, gbkTextWidth(e.type->name.c_str(), uiFont(ce::Normal)));
  // All cells share the width of the longest name plus s(8) at each side, the same inset at which
  // painting starts the text.
  p->cellWidth = widest + 2 * s(8);
  p->cellHeight = lineHeight() + 2 * s(3);

  const Json::Value saved = ui::docking::PopupStateAccess::loadObject(p->stateAccess);
  const float scale = currentUiScale();
  const int savedW = savedInt(saved, "panel_w", 1, 10000), savedH = savedInt(saved, "panel_h", 1, 10000);
  // A width saved as 400 opens as 600 at scale 1.5. A missing or out-of-range value becomes 0 and
  // leads to the default size below.
  int width = savedW > 0 ? static_cast<int>(std::lround(savedW * scale)) : 0;
  int height = savedH > 0 ? static_cast<int>(std::lround(savedH * scale)) : 0;
  const pui::RECT work = ce::getMonitorWorkArea(anchor);
  // One unusable dimension discards both. The default height is at most three quarters of the work
  // area, for instance 450 of 600.
  if (width <= 100 || height <= 80) {
    width = combPickerDefaultWidth(p->cellWidth);
    height = std::min(s(470), (work.bottom - work.top) * 3 / 4);
  }
  // The size is cut to the work area before placing, since the position is worked out from the
  // final size.
  width = std::min(width, static_cast<int>(work.right - work.left));
  height = std::min(height, static_cast<int>(work.bottom - work.top));
  const pui::POINT at = placePicker(anchor, width, height, work, 20, 50);
  pui::SetWindowPos(p->hwnd(), pui::HWND_TOPMOST, at.x, at.y, width, height, pui::SWP_NOACTIVATE);
  // Must run before the scroll position is restored: maxScroll() needs the contentHeight set here,
  // and the clamp would otherwise use an outdated limit.
  p->layout();
  const int savedScroll = savedInt(saved, "scrollY", 0, 100000);
  p->scrollY = savedScroll > 0 ? std::clamp(static_cast<int>(std::lround(savedScroll * scale)), 0, p->maxScroll()) : 0;
  pui::ShowWindow(p->hwnd(), pui::SW_SHOWNOACTIVATE);
  pui::UpdateWindow(p->hwnd());
  pui::SetFocus(p->hwnd());
  p->startPolling();
  return p;
}

// Needs cellWidth and cellHeight and runs again on each size change. Example at scale 1 with a
// line height of 14, cells 20 high and three columns: the heading starts at 6, the first row at
// 24, and five types fill a second row from 48 to 68, so contentHeight is 74.
void CPopupCombSelectWnd::layout() {
  if (cellWidth <= 0 || cellHeight <= 0) return;
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  previewRect = pui::RECT{c.right - s(330), c.top + 1, c.right - 1, c.bottom - 1};
  const int listRight = previewRect.left - s(7) - 1;
  // n cells have only n - 1 gaps, so one gap is added to the available width before dividing by
  // cell plus gap. At least one column remains, which also keeps the row logic below working in a
  // narrow window.
  columns = std::max(1, (listRight - 2 * s(6) + s(4)) / (s(4) + cellWidth));
  entryRects.assign(entries.size(), pui::RECT{0, 0, 0, 0});
  int y = s(6), column = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].group != nullptr) {
      // Closes a row that is only partly filled; a full row has already moved y on and reset
      // column to 0.
      if (column > 0) y += s(4) + cellHeight;
      if (i > 0) y += s(6);
      entryRects[i] = pui::RECT{s(6), y, listRight - s(6), y + lineHeight()};
      y += lineHeight() + s(4);
      column = 0;
      continue;
    }
    const int x = s(6) + column * (s(4) + cellWidth);
    entryRects[i] = pui::RECT{x, y, x + cellWidth, y + cellHeight};
    if (++column == columns) {
      y += s(4) + cellHeight;
      column = 0;
    }
  }
  if (column > 0) y += cellHeight + s(4);
  // y already includes the gap after the last row, which is replaced here by the bottom margin.
  contentHeight = y + s(6) - s(4);
  // The wrapped lines depend on the preview width, which changes with the UI scale and not with
  // the window size, so ordinary resizing keeps the cache.
  if (s(330) != wrapWidth) {
    wrappedDescriptions.clear();
    wrapWidth = s(330);
  }
  // A taller window or more columns can lower the limit below the current position.
  scrollY = std::clamp(scrollY, 0, maxScroll());
}

int32_t CPopupCombSelectWnd::maxScroll() const {
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  return std::max(0, contentHeight - pui::Height(c));
}

// Takes client coordinates. The preview does not scroll and is ruled out first. The index may
// belong to a heading, so callers must check that the entry has a type.
int32_t CPopupCombSelectWnd::entryAt(pui::POINT pt) const {
  if (pui::PtInRect(previewRect, pt)) return -1;
  const pui::POINT content{pt.x, pt.y + scrollY};
  for (size_t i = 0; i < entryRects.size(); ++i)
    if (pui::PtInRect(entryRects[i], content)) return static_cast<int32_t>(i);
  return -1;
}

// Codes: 1 left, 2 right, 3 top, 4 top left, 5 top right, 6 bottom, 7 bottom left, 8 bottom right,
// 0 inside. BeginSystemResize receives them and the cursor table in windowProc is indexed by them,
// so the numbering must stay the same in all three places.
int CPopupCombSelectWnd::borderEdge(pui::POINT pt) const {
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  const int z = s(6);
  const bool left = pt.x < z, right = pt.x >= c.right - z, top = pt.y < z, bottom = pt.y >= c.bottom - z;
  if (top) return left ? 4 : right ? 5 : 3;
  if (bottom) return left ? 7 : right ? 8 : 6;
  return left ? 1 : right ? 2 : 0;
}

void CPopupCombSelectWnd::saveState(bool withSize) {
  if (!stateAccess.save) return;
  // Starts from the stored object so that other keys survive; without withSize the stored panel
  // size stays as it was.
  Json::Value state = ui::docking::PopupStateAccess::loadObject(stateAccess);
  if (!state.isObject()) return;
  const float scale = currentUiScale();
  if (withSize) {
    pui::RECT wr;
    // The window rectangle, not the client area, matches the size that show() passes to
    // SetWindowPos.
    pui::GetWindowRect(hwnd(), &wr);
    state["panel_w"] = static_cast<int>(std::lround(pui::Width(wr) / scale));
    state["panel_h"] = static_cast<int>(std::lround(pui::Height(wr) / scale));
  }
  state["scrollY"] = static_cast<int>(std::lround(scrollY / scale));
  stateAccess.save(state);
}

void CPopupCombSelectWnd::scrollTo(int32_t y) {
  // Callers may pass any value, such as a full page past the end; an unchanged position causes no
  // repaint.
  y = std::clamp(y, 0, maxScroll());
  if (y == scrollY) return;
  scrollY = y;
  pui::InvalidateRect(hwnd(), nullptr, false);
}

// True during a border resize or while this window has the mouse capture, as in a drag of the
// scrollbar thumb.
bool CPopupCombSelectWnd::pollPaused() const { return inSizeMove || pui::GetCapture() == hwnd(); }

void CPopupCombSelectWnd::paint() {
  pui::PaintScope scope(hwnd());
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  ui::docking::BufferedPaint buffer(scope.dc(), client);
  gfx::DC& dc = buffer.dc();
  const int dx = buffer.dx(), dy = buffer.dy();
  // Moves a client rectangle into the buffer by dx, dy and up by the scroll amount; fixed parts
  // such as the scrollbar pass 0.
  const auto shift = [&](pui::RECT a, int up) {
    return pui::RECT{a.left + dx, a.top - up + dy, a.right + dx, a.bottom - up + dy};
  };
  paintPickerBackground(dc, client, dx, dy);
  gfx::HGDIOBJ oldFont = dc.SelectObject(uiFont(ce::Normal));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_TOP);
  const int lineH = lineHeight();
  for (size_t i = 0; i < entries.size(); ++i) {
    const pui::RECT r = shift(entryRects[i], scrollY);
    // Skips entries wholly above or below the view. dy is taken off again because the comparison
    // is in client coordinates.
    if (r.bottom - dy <= 0 || r.top - dy >= client.bottom) continue;
    if (const CombGroup* g = entries[i].group) {
      dc.FillRect(pui::RECT{r.left, r.top + 1, r.left + s(3), r.bottom - 1}, ce::getCachedSolidBrush(combColourRef(g->colour)));
      dc.SetTextColor(kGrey);
      dc.TextOutA(r.left + s(3) + s(6), r.top, g->name.c_str(), static_cast<int>(g->name.size()));
      continue;
    }
    const CombType& t = *entries[i].type;
    dc.FillRect(r, ce::getCachedSolidBrush(static_cast<int32_t>(i) == hoverIndex ? kHot : kChip));
    const bool selected = t.id == selectedType;
    if (selected) dc.FrameRect(r, ce::getCachedSolidBrush(kSelected));
    // The selected colour wins over grey, so a current type that cannot be chosen in this mode
    // still appears as selected.
    dc.SetTextColor(selected ? kSelected : isCombTypeSelectable(t, stockOptionMode) ? kText : kGrey);
    dc.TextOutA(r.left + s(8), r.top + (pui::Height(r) - lineH) / 2, t.name.c_str(), static_cast<int>(t.name.size()));
  }
  const int ch = pui::Height(client);
  if (ch > 0 && ch < contentHeight) {
    scrollTrack = pui::RECT{previewRect.left - s(7), client.top + 1, previewRect.left - 1, client.bottom - 1};
    const int trackH = pui::Height(scrollTrack);
    // The thumb keeps the ratio of view to content but at least 20 pixels. With a view of 400,
    // content of 1000 and a track of 398 it is 159 high, and at the full scroll of 600 it starts
    // 239 below the track's top, ending exactly at its bottom.
    const int thumbH = std::max(20, ch * trackH / contentHeight);
    const int top = scrollTrack.top + (trackH - thumbH) * scrollY / std::max(1, contentHeight - ch);
    scrollThumb = pui::RECT{scrollTrack.left, top, scrollTrack.right, top + thumbH};
    dc.FillRect(shift(scrollTrack, 0), ce::getCachedSolidBrush(kTrack));
    dc.FillRect(shift(scrollThumb, 0), ce::getCachedSolidBrush(kThumb));
  } else {
    // Empty rectangles contain no point, so clicks cannot hit a scrollbar that is not drawn.
    scrollTrack = scrollThumb = pui::RECT{0, 0, 0, 0};
  }
  // Drawn after the list, so the preview covers anything that reaches into it, just as entryAt
  // tests it first.
  paintPreview(dc, dx, dy);
  if (oldFont) dc.SelectObject(oldFont);
}

void CPopupCombSelectWnd::paintPreview(gfx::DC& dc, int dx, int dy) {
  // Falls back from the last hovered type to the selected one and then to the first in the
  // catalogue, so an unknown id such as -1 still shows something.
  const CombType* t = findCombType(previewType);
  if (t == nullptr) t = findCombType(selectedType);
  if (t == nullptr) t = &combTypes().front();
  const pui::RECT pr = previewRect;
  dc.FillRect(pui::RECT{pr.left + dx, pr.top + dy, pr.right + dx, pr.bottom + dy}, ce::getCachedSolidBrush(0x000000));
  gfx::HGDIOBJ oldPen = dc.SelectObject(ce::getCachedPen(1, kFrame));
  const pui::POINT edge[2] = {{pr.left + dx, pr.top + dy}, {pr.left + dx, pr.bottom + dy}};
  dc.Polyline(edge, 2);
  const int x = pr.left + s(12), W = pr.right - 2 * s(12) - pr.left, lineH = lineHeight();
  const auto text = [&](int tx, int ty, const std::string& str, pui::COLORREF c) {
    dc.SetTextColor(c);
    dc.TextOutA(tx + dx, ty + dy, str.c_str(), static_cast<int>(str.size()));
  };
  const int titleY = pr.top + s(12);
  gfx::HGDIOBJ normal = dc.SelectObject(uiFont(ce::Bold));
  text(x, titleY, t->name, kText);
  dc.SelectObject(normal);
  const int T = titleY + ce::getUIScaleFontSet()->metrics[ce::BoldTextHeight] + 6;
  const auto gbk = [](const char* u) { return platform::os::utf8ToGbk(u); };
  const struct {
    std::string label;
    pui::COLORREF back;
  } tags[3] = {
      t->direction == 1    ? decltype(tags[0]){gbk("看涨"), 0x5454C8}
      : t->direction == -1 ? decltype(tags[0]){gbk("看跌"), 0x60A854}
      : t->direction == 2  ? decltype(tags[0]){gbk("双向"), 0xA8A040}
                           : decltype(tags[0]){gbk("中性"), 0x807878},
      {gbk(t->profitLimited ? "盈利有限" : "盈利无限"), 0x3C7896},
      t->riskLimited ? decltype(tags[0]){gbk("风险有限"), 0x5A825A} : decltype(tags[0]){gbk("风险无限"), 0x5A5AAA},
  };
  int bx = x;
  for (const auto& tag : tags) {
    const int w = gbkTextWidth(tag.label.c_str(), uiFont(ce::Normal)) + 10;
    dc.FillRect(pui::RECT{bx + dx, T + dy, bx + w + dx, T + lineH + 4 + dy}, ce::getCachedSolidBrush(tag.back));
    text(bx + 5, T + 2, tag.label, kText);
    bx += w + 6;
  }
  // The thumbnails are not shipped: the outline is drawn.
  const int top = T + lineH + 10, H = s(160) * W / std::max(1, s(320));
  // A line needs at least two points. The box keeps a 320 to 160 proportion: at scale 1, W is 305
  // and H is 152.
  if (t->payoffPoints.size() > 1) {
    dc.FillRect(pui::RECT{x + dx, top + dy, x + W + dx, top + H + dy}, ce::getCachedSolidBrush(kChip));
    dc.SelectObject(ce::getCachedPen(1, 0x545050));
    for (int px = x + 4; px < x + W - 4; px += 4) {
      const pui::POINT dot[2] = {{px + dx, top + H / 2 + dy}, {px + 1 + dx, top + H / 2 + dy}};
      dc.Polyline(dot, 2);
    }
    // Maps the 0 to 1 points into the box with 4 pixels spare on each side and turns v over, as y
    // grows downwards. With W = 305 and H = 152, u = .45 lands 137 from the left and v = .88 lands
    // 22 from the top.
    std::vector<pui::POINT> outline;
    for (const auto& [u, v] : t->payoffPoints)
      outline.push_back(pui::POINT{x + 4 + static_cast<int>((W - 8) * u) + dx, top + H - 4 - static_cast<int>((H - 8) * v) + dy});
    dc.SelectObject(ce::getCachedPen(1, kSelected));
    dc.Polyline(outline.data(), static_cast<int>(outline.size()));
  }
  int y = top + H + 10;
  const int room = pr.bottom - s(12);
  // Wrapping measures text for every character, so the lines are kept per type id; layout()
  // empties the cache when the width changes.
  auto& lines = wrappedDescriptions[t->id];
  if (lines.empty()) lines = wrapGbkText(t->description, W);
  for (const std::string& line : lines) {
    // Lines that would cross the bottom margin are left out whole rather than cut off; the leg
    // text below obeys the same limit.
    if (y + lineH > room) break;
    text(x, y, line, kText);
    y += lineH + 3;
  }
  y += 6;
  const std::string dot = gbk("· ");
  // Splits at "; ". The search cannot hit the middle of a character, because GBK trail bytes start
  // at 0x40, above the semicolon. The last part sets p to size + 2, which ends the loop.
  for (size_t p = 0; p <= t->legText.size();) {
    size_t q = t->legText.find("; ", p);
    if (q == std::string::npos) q = t->legText.size();
    if (y + lineH > room) break;
    text(x, y, dot + t->legText.substr(p, q - p), kGrey);
    y += lineH + 3;
    p = q + 2;
  }
  if (!isCombTypeSelectable(*t, stockOptionMode) && y + s(6) + lineH <= room)
    text(x, y + 4, gbk("(自动构腿开发中, 暂不可选)"), kGrey);
  if (oldPen) dc.SelectObject(oldPen);
}

// The order of the tests matters: the resize border lies over everything else, and the thumb lies
// inside the track, so it must be tried before the track.
void CPopupCombSelectWnd::onLButtonDown(pui::LPARAM l) {
  const pui::POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  if (const int edge = borderEdge(pt); edge != 0) {
    // Set before the resize begins and cleared by WM_EXITSIZEMOVE; pollPaused() reports true in
    // between.
    inSizeMove = true;
    pui::BeginSystemResize(hwnd(), edge);
    return;
  }
  if (pui::PtInRect(scrollThumb, pt)) {
    draggingThumb = true;
    dragStartY = pt.y;
    dragStartScroll = scrollY;
    pui::SetCapture(hwnd());
    return;
  }
  if (pui::PtInRect(scrollTrack, pt)) {
    pui::RECT c;
    pui::GetClientRect(hwnd(), &c);
    // A click beside the thumb moves by one view height towards the click.
    scrollTo(pt.y < scrollThumb.top ? scrollY - pui::Height(c) : scrollY + pui::Height(c));
    return;
  }
  const int32_t i = entryAt(pt);
  if (i < 0 || entries[static_cast<size_t>(i)].type == nullptr) return;
  const CombType& t = *entries[static_cast<size_t>(i)].type;
  // A type that cannot be chosen leaves the picker open; it can still be previewed by hovering.
  if (!isCombTypeSelectable(t, stockOptionMode)) return;
  // The callback and the id are moved to locals first, and nothing after destroyWindow() touches a
  // member, so the call does not depend on the object outliving its window.
  PickCallback pick = std::move(onPick);
  const int32_t id = t.id;
  destroyWindow();
  if (pick) pick(id);
}

void CPopupCombSelectWnd::onMouseMove(pui::LPARAM l) {
  const pui::POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  if (draggingThumb) {
    const int room = pui::Height(scrollTrack) - pui::Height(scrollThumb);
    // The reverse of the thumb placement in paint(). With a track of 398, a thumb of 159 and a
    // maximum of 600, a move of 100 pixels scrolls by 100 * 600 / 239 = 251. Counting from the
    // start of the drag keeps rounding errors from adding up.
    if (room > 0) scrollTo(dragStartScroll + (pt.y - dragStartY) * maxScroll() / room);
    return;
  }
  const int32_t i = entryAt(pt);
  if (i == hoverIndex) return;
  hoverIndex = i;
  pui::InvalidateRect(hwnd(), nullptr, false);
  // Headings and gaps leave the preview on the last type. Setting it after InvalidateRect is fine,
  // since that call only marks the window for a later paint.
  if (i >= 0 && entries[static_cast<size_t>(i)].type != nullptr) previewType = entries[static_cast<size_t>(i)].type->id;
}

pui::LRESULT CPopupCombSelectWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_LBUTTONDOWN:
      onLButtonDown(l);
      return 0;
    case pui::WM_LBUTTONUP:
      if (draggingThumb) {
        draggingThumb = false;
        pui::ReleaseCapture();
      }
      return 0;
    case pui::WM_MOUSEMOVE:
      onMouseMove(l);
      return 0;
    case pui::WM_MOUSEWHEEL: {
      // Two rows per wheel message; only the sign of the delta is used, not its amount.
      const int line = 2 * (cellHeight + s(4));
      scrollTo(scrollY + (pui::GET_WHEEL_DELTA_WPARAM(w) > 0 ? -line : line));
      return 1;
    }
    case pui::WM_SIZE:
      // A size with zero width or height has no usable layout and is ignored.
      if (pui::LOWORD(static_cast<pui::DWORD>(l)) > 0 && pui::HIWORD(static_cast<pui::DWORD>(l)) > 0) {
        layout();
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      return 0;
    case pui::WM_GETMINMAXINFO:
      if (cellWidth > 0) {
        auto* info = reinterpret_cast<pui::MINMAXINFO*>(l);
        // Wide enough for one column beside the preview: with cells of 100 at scale 1 this is 451,
        // and layout() then gets (113 - 12 + 4) / 104 = 1 column.
        info->ptMinTrackSize.x = cellWidth + 2 * s(6) + s(330) + s(7) + 2;
        info->ptMinTrackSize.y = 320;
      }
      return 0;
    case pui::WM_SETCURSOR: {
      pui::POINT pt{0, 0};
      pui::GetCursorPos(&pt);
      pui::ScreenToClient(hwnd(), &pt);
      // Indexed by the borderEdge code; the two diagonals alternate, so 4 and 8 share one cursor
      // and 5 and 7 the other.
      static constexpr int kCursors[9] = {0, pui::IDC_SIZEWE, pui::IDC_SIZEWE, pui::IDC_SIZENS, pui::IDC_SIZENWSE,
                                          pui::IDC_SIZENESW, pui::IDC_SIZENS, pui::IDC_SIZENESW, pui::IDC_SIZENWSE};
      if (const int edge = borderEdge(pt); edge != 0) {
        pui::SetCursor(pui::LoadCursor(kCursors[edge]));
        return 1;
      }
      break;
    }
    case pui::WM_ENTERSIZEMOVE:
      inSizeMove = true;
      return 0;
    case pui::WM_EXITSIZEMOVE: {
      inSizeMove = false;
      pui::RECT wr;
      pui::GetWindowRect(hwnd(), &wr);
      // The same limits as in show(), which would discard a smaller size on the next opening.
      if (pui::Width(wr) > 100 && pui::Height(wr) > 80) saveState(true);
      return 0;
    }
    case pui::WM_DESTROY:
      // Stores the scroll position only; the size was stored when a resize ended. A default size
      // is therefore not written as if the user had chosen it.
      saveState(false);
      if (draggingThumb && pui::GetCapture() == hwnd()) pui::ReleaseCapture();
      break;
    case pui::WM_PAINT:
      paint();
      return 0;
    // Reports the background as erased, because paint() fills the whole client area through its
    // buffer and a separate erase would flicker.
    case pui::WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return PolledPopupBase::windowProc(m, w, l);
}

}  // namespace ui::controls
