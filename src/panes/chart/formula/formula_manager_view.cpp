// The formula manager's layout, painting and mouse.
#include <algorithm>
#include <cmath>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "panes/chart/formula/formula_manager_pane.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace panes::chart_formula {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;
using platform::os::utf16ToGbk;
using platform::os::utf8ToGbk;

namespace {

// Scales a pixel size by the UI scale, rounding to nearest with halves away from zero: at scale
// 1.5, sc(13) is 19.5, so 20. Sums of scaled parts can differ by a pixel from the scaled sum, so a
// position should be built from the same parts everywhere it is used.
int sc(int n) { return static_cast<int>(std::lround(n * currentUiScale())); }

void fill(gfx::DC& dc, const pui::RECT& r, pui::COLORREF c) { dc.FillRect(r, ce::getCachedSolidBrush(c)); }

// The frame is one pixel wide at every UI scale.
void outline(gfx::DC& dc, const pui::RECT& r, pui::COLORREF c) { dc.FrameRect(r, ce::getCachedSolidBrush(c)); }

// LineTo stops before its end point, so callers that want the last pixel drawn pass an end one
// pixel further on.
void line(gfx::DC& dc, int x0, int y0, int x1, int y1) {
  dc.MoveToEx(x0, y0, nullptr);
  dc.LineTo(x1, y1);
}

// A null window is skipped, so the layout can run before a control has been created.
void move(pui::HWND h, const pui::RECT& r) {
  if (h != nullptr) pui::MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, true);
}

}  // namespace

// Brings strip_ in line with the tabs, the UI scale and tabScroll. Hit testing and painting index
// strip_ by tab number, so this has to run after tabs are added, removed or renamed and before
// strip_ is used again.
void CDockingIndicatorManagerWnd::layoutTabStrip() {
  const FormulaManagerLayout l = layout();
  std::vector<int> widths;
  const float scale = currentUiScale();
  for (const auto& t : tabs) {
    // Text is measured again only when the title or the scale differs from what the stored width
    // was measured for; this matters because each paint and each click comes through here.
    if (t->measuredTitle != t->title || t->measuredScale != scale) {
      t->titleWidth = ui::controls::gbkTextWidth(utf16ToGbk(t->title).c_str(), ui::controls::uiFont(2));
      t->measuredTitle = t->title;
      t->measuredScale = scale;
    }
    widths.push_back(t->titleWidth);
  }
  strip_ = layoutFormulaTabStrip(l.left, l.right, scale, widths, tabScroll);
  // The scroll the layout settled on is taken back, so callers may add or subtract a whole step
  // without checking the range themselves.
  tabScroll = strip_.scroll;
}

// The first layout gives the tab's present place, from which the new scroll is worked out; the
// second moves the rectangles to that scroll. Without the first, the scroll could be computed from
// a strip older than the tab.
void CDockingIndicatorManagerWnd::scrollTabIntoView(int index) {
  layoutTabStrip();
  tabScroll = scrollFormulaTabIntoView(strip_, index);
  layoutTabStrip();
}

void CDockingIndicatorManagerWnd::layoutControls() {
  if (hwnd() == nullptr) return;
  const FormulaManagerLayout l = layout();
  move(formulaTree, l.tree);
  layoutTabStrip();
  // Each tab owns its own name box and editor, all children of this pane, so the others must be
  // hidden. With currentTab at -1 no index matches and all are hidden.
  for (size_t i = 0; i < tabs.size(); ++i) {
    const int show = static_cast<int>(i) == currentTab ? pui::SW_SHOW : pui::SW_HIDE;
    if (tabs[i]->nameEdit && tabs[i]->nameEdit->hwnd() != nullptr) pui::ShowWindow(tabs[i]->nameEdit->hwnd(), show);
    if (tabs[i]->editor && tabs[i]->editor->hwnd() != nullptr) pui::ShowWindow(tabs[i]->editor->hwnd(), show);
  }
  // Only the current tab's windows are placed. The others keep their old rectangles, so a switch
  // of tab needs this method again, not just a show and a hide.
  if (FormulaEditorTab* t = current()) {
    if (t->nameEdit) move(t->nameEdit->hwnd(), l.nameEdit);
    if (t->editor) move(t->editor->hwnd(), l.editor);
  }
  // The open cell edit is committed before copyTableIntoTab, so that the table's rows already hold
  // the typed text when it runs, and before the table is moved from under its edit box.
  paramTable.commitEdit(true);
  copyTableIntoTab();
  const FormulaParamAreaLayout area = layoutFormulaParamArea(l.paramArea, currentUiScale());
  move(paramTable.hwnd(), area.table);
  move(deleteButton.hwnd(), l.deleteButton);
  move(saveButton.hwnd(), l.saveButton);
}

// Paints from strip_ as it stands, which must hold a title and a close rectangle for each tab;
// paintGdi lays the strip out just before the call.
void CDockingIndicatorManagerWnd::paintTabStrip(gfx::DC& dc) {
  fill(dc, strip_.strip, 0x191919);
  const int saved = dc.SaveDC();
  // Half-scrolled tabs are cut off at the tab area, so they do not run into the scroll arrows. The
  // restore further down lifts the clip before the arrows are drawn.
  dc.IntersectClipRect(strip_.tabArea.left, strip_.tabArea.top, strip_.tabArea.right, strip_.tabArea.bottom);
  dc.SelectObject(ui::controls::uiFont(2));
  dc.SetBkMode(gfx::TRANSPARENT);
  const int penWidth = std::max(1, static_cast<int>(std::lround(currentUiScale())));
  for (size_t i = 0; i < tabs.size(); ++i) {
    const pui::RECT& r = strip_.titles[i];
    if (r.right <= strip_.tabArea.left || r.left >= strip_.tabArea.right) continue;
    const bool isCurrent = static_cast<int>(i) == currentTab;
    // The sheet icon is centred in a 28 pixel tab height: at scale 1 it starts (28 - 13) / 2 = 7
    // pixels down.
    const int gx = r.left + sc(8), gy = r.top + (sc(28) - sc(13)) / 2;
    outline(dc, pui::RECT{gx, gy, gx + sc(11), gy + sc(13)}, 0xFFAB6B);
    // Painting the top right corner in the strip's colour makes the sheet look folded there.
    fill(dc, pui::RECT{gx + sc(11) - 4, gy, gx + sc(11), gy + 4}, 0x191919);
    // The text starts after the icon and its gap, 8 + 11 + 10 = 29 pixels in at scale 1, and ends
    // 4 pixels before the close cross; a longer title gets an ellipsis.
    pui::RECT text{r.left + sc(8) + sc(11) + sc(10), r.top, strip_.closes[i].left - 4, r.bottom};
    dc.SetTextColor(isCurrent ? 0x0069FF : 0xC8C8C8);
    const std::string title = utf16ToGbk(tabs[i]->title);
    dc.DrawTextA(title.c_str(), static_cast<int>(title.size()), &text,
                 gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
    const pui::RECT& c = strip_.closes[i];
    const int cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2, h = sc(4);
    const bool hot = static_cast<int>(i) == hoverCloseTab;
    if (hot) {
      // The hover square reaches 3 scaled pixels past the cross on each side: at scale 1 from cx -
      // 7 up to cx + 8, which is 15 pixels wide.
      const int half = sc(4) + sc(3);
      fill(dc, pui::RECT{cx - half, cy - half, cx + half + 1, cy + half + 1}, 0x464646);
    }
    dc.SelectObject(ce::getCachedPen(penWidth, hot ? 0xEBEBEB : 0x80766F));
    line(dc, cx - h, cy - h, cx + h + 1, cy + h + 1);
    line(dc, cx + h, cy - h, cx - h - 1, cy + h + 1);
    if (isCurrent) fill(dc, pui::RECT{r.left, r.bottom - 2, r.right, r.bottom}, 0x0069FF);
  }
  dc.SelectObject(ce::getCachedPen(1, 0x80766F));
  // The plus sign is drawn while the clip is still on, as it scrolls with the tabs and can be
  // partly or wholly out of view.
  const int nx = (strip_.newTab.left + strip_.newTab.right) / 2, ny = (strip_.newTab.top + strip_.newTab.bottom) / 2;
  line(dc, nx - sc(5), ny, nx + sc(5) + 1, ny);
  line(dc, nx, ny - sc(5), nx, ny + sc(5) + 1);
  dc.RestoreDC(saved);
  // An empty left rectangle means the strip has no scroll arrows. RestoreDC also dropped the
  // selected pen, so it is selected again.
  if (!pui::IsRectEmpty(strip_.scrollLeft)) {
    dc.SelectObject(ce::getCachedPen(1, 0x80766F));
    const int hh = sc(4), hw = sc(4) / 2;
    for (int dir : {-1, 1}) {
      const pui::RECT& a = dir < 0 ? strip_.scrollLeft : strip_.scrollRight;
      // dir mirrors one shape: for -1 the stroke runs from x + hw at the top to x - hw in the
      // middle and back to x + hw, an arrow pointing left; for 1 it points right.
      const int x = (a.left + a.right) / 2, y = (a.top + a.bottom) / 2;
      line(dc, x - dir * hw, y - hh, x + dir * hw, y);
      line(dc, x + dir * hw, y, x - dir * hw, y + hh);
    }
  }
  fill(dc, pui::RECT{strip_.strip.left, strip_.strip.bottom - 1, strip_.strip.right, strip_.strip.bottom}, 0x242424);
}

// Besides drawing, this refreshes the rectangles and selected entries of the two selectors from
// the current tab. A change to the tab's type or primary therefore needs just a repaint to show.
void CDockingIndicatorManagerWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  fill(dc, client, 0x000000);
  layoutTabStrip();
  paintTabStrip(dc);
  const FormulaManagerLayout l = layout();
  dc.SelectObject(ui::controls::uiFont(2));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(0xC8C8C8);
  const struct {
    const char* text;
    int top;
  } labels[] = {{"名称:", l.rowTop[0]}, {"类型:", l.rowTop[1]}, {"画线:", l.rowTop[2]}, {"公式:", l.formulaRowTop}};
  for (const auto& label : labels) {
    pui::RECT r{l.left, label.top, l.left + l.labelWidth, label.top + l.rowHeight};
    const std::string text = utf8ToGbk(label.text);
    dc.DrawTextA(text.c_str(), -1, &r, gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  }
  const FormulaEditorTab* t = currentTab >= 0 ? tabs[static_cast<size_t>(currentTab)].get() : nullptr;
  typeSelector.rect = pui::RECT{l.left + l.labelWidth, l.rowTop[1], l.left + l.labelWidth + l.selectorWidth, l.rowTop[1] + l.rowHeight};
  // Type 1 is the first entry; any other type, and having no tab, gives the second. The next
  // selector treats primary the same way, and the callbacks in onLButtonDown map the entries back.
  typeSelector.selectedIndex = t != nullptr && t->type == 1 ? 0 : 1;
  chartSelector.rect = pui::RECT{l.left + l.labelWidth, l.rowTop[2], l.left + l.labelWidth + l.selectorWidth, l.rowTop[2] + l.rowHeight};
  chartSelector.selectedIndex = t != nullptr && t->primary == 1 ? 0 : 1;
  typeSelector.paint(&dc, &ui::controls::uiFont(2));
  chartSelector.paint(&dc, &ui::controls::uiFont(2));
  const FormulaParamAreaLayout area = layoutFormulaParamArea(l.paramArea, currentUiScale());
  if (!pui::IsRectEmpty(l.paramArea)) {
    pui::RECT band{l.paramArea.left, l.paramArea.top, l.paramArea.right, l.paramArea.top + sc(20)};
    dc.SelectObject(ui::controls::uiFont(2));
    dc.SetTextColor(0xC8C8C8);
    const std::string title = utf8ToGbk("参数设置");
    dc.DrawTextA(title.c_str(), -1, &band, gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    // The two buttons are plain drawings, not windows. onLButtonDown finds them through the same
    // layoutFormulaParamArea call, so both must keep using it.
    for (const auto& [r, glyph] : {std::pair{area.remove, "－"}, std::pair{area.add, "＋"}}) {
      fill(dc, r, 0x302D2D);
      outline(dc, r, 0x505050);
      pui::RECT g = r;
      dc.SetTextColor(0xDCDCDC);
      const std::string text = utf8ToGbk(glyph);
      dc.DrawTextA(text.c_str(), -1, &g, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    }
    outline(dc, l.paramArea, 0x3C3C3C);
  }
  outline(dc, l.editorFrame, 0x505050);
}

// Tests against the strip as last laid out. The strip is invalidated only when the cross under the
// mouse changes, so moving within one cross causes no repainting.
void CDockingIndicatorManagerWnd::onMouseMove(pui::POINT p) {
  int hover = -1;
  if (pui::PtInRect(strip_.strip, p)) {
    bool onClose = false;
    const int i = hitTestFormulaTab(strip_, p, &onClose);
    if (onClose) hover = i;
  }
  if (hover != hoverCloseTab) {
    hoverCloseTab = hover;
    pui::InvalidateRect(hwnd(), &strip_.strip, false);
  }
}

// Lays the strip out afresh, then tests in order: scroll arrows, new tab, tabs. A click in the
// strip ends here even when it hits nothing, so it cannot reach the controls below.
void CDockingIndicatorManagerWnd::onLButtonDown(pui::POINT p) {
  layoutTabStrip();
  if (pui::PtInRect(strip_.strip, p)) {
    if (pui::PtInRect(strip_.scrollLeft, p)) {
      tabScroll -= kTabScrollStep;
      layoutTabStrip();
      repaint();
    } else if (pui::PtInRect(strip_.scrollRight, p)) {
      tabScroll += kTabScrollStep;
      layoutTabStrip();
      repaint();
    } else if (pui::PtInRect(strip_.newTab, p) && pui::PtInRect(strip_.tabArea, p)) {
      newFormulaTab();
    } else {
      bool onClose = false;
      const int i = hitTestFormulaTab(strip_, p, &onClose);
      // The cross lies within its tab, so it is tested first; otherwise a click on it would
      // activate the tab instead of asking to close it.
      if (i >= 0 && onClose) requestCloseTab(i);
      else if (i >= 0) activateTab(i);
    }
    return;
  }
  // The parameter buttons and the selectors work on the current tab, so without one they ignore
  // the click.
  if (current() == nullptr) return;
  const FormulaManagerLayout l = layout();
  const FormulaParamAreaLayout area = layoutFormulaParamArea(l.paramArea, currentUiScale());
  if (pui::PtInRect(area.add, p)) {
    if (!paramTable.addParam())
      ui::controls::CPopupConfirmWnd::show(utf8ToGbk("提示").c_str(), utf8ToGbk("一个公式最多 10 个参数").c_str(), 0, nullptr);
    return;
  }
  if (pui::PtInRect(area.remove, p)) {
    if (!paramTable.removeSelectedParam())
      ui::controls::CPopupConfirmWnd::show(utf8ToGbk("提示").c_str(), utf8ToGbk("请先点选要删除的参数行").c_str(), 0, nullptr);
    return;
  }
  if (pui::PtInRect(l.paramArea, p)) return;
  // The window handle is captured by value because the choice may arrive after the pane's window
  // is gone. IsWindow is tested first, and the members are read only if it holds.
  const pui::HWND self = hwnd();
  if (typeSelector.onLButtonDown(self, p, [this, self](int32_t index) {
        if (!pui::IsWindow(self) || current() == nullptr) return;
        current()->type = index == 1 ? 2 : 1;
        repaint();
      }))
    return;
  chartSelector.onLButtonDown(self, p, [this, self](int32_t index) {
    if (!pui::IsWindow(self) || current() == nullptr) return;
    // The first entry stores 1 and the other stores 0, the reverse of the mapping in paintGdi.
    current()->primary = index == 0 ? 1 : 0;
    repaint();
  });
}

pui::LRESULT CDockingIndicatorManagerWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE: return onCreate(w, l);
    // paintGdi fills the whole client area, so erasing the background first would only add
    // flicker.
    case pui::WM_ERASEBKGND: return 1;
    case pui::WM_SIZE: {
      // The base class handles the new size first, then the child windows are placed.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layoutControls();
      repaint();
      if (FormulaEditorTab* t = current(); t != nullptr && t->editor && t->editor->hwnd() != nullptr)
        pui::InvalidateRect(t->editor->hwnd(), nullptr, false);
      return r;
    }
    case pui::WM_LBUTTONDOWN: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      layoutTabStrip();
      // Worked out before the click is handled, since handling it can open or close tabs. The base
      // class gets the click only when it fell outside the strip with no tab open.
      const bool ours = pui::PtInRect(strip_.strip, p) || current() != nullptr;
      onLButtonDown(p);
      if (ours) return 0;
      break;
    }
    case pui::WM_MOUSEMOVE:
      onMouseMove(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      break;
    case pui::WM_MOUSELEAVE:
      if (hoverCloseTab != -1) {
        hoverCloseTab = -1;
        pui::InvalidateRect(hwnd(), &strip_.strip, false);
      }
      break;
    case pui::WM_SETFOCUS: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      // The pane has no text input of its own, so focus is passed on once the base class has dealt
      // with the message.
      focusCurrentEditor();
      return r;
    }
    case pui::WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const pui::NMHDR*>(l);
      if (hdr != nullptr && hdr->idFrom == kFormulaTreeId && hdr->code == pui::TVN_SELCHANGEDW) {
        const int index = selectedFormulaIndex();
        // A negative index, when the selection stands for no formula, opens nothing, yet the
        // notice still counts as handled.
        if (index >= 0) openFormulaTab(index);
        return 0;
      }
      break;
    }
    default: break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

}  // namespace panes::chart_formula
