/*
 * Measures the titles of the docked workspaces, places their tabs in a strip, draws them and
 * answers questions about the result. paint starts each cycle: it stores the rectangles in
 * layout_, and hitTest, insertionIndexAt and beginRename read them from there, so they find no tab
 * until a paint has run. A rename puts a child edit window over one tab; commitRename reads its
 * text and then ends it through cancelRename, which is also the way out without a result. The
 * ending_ flag keeps these two from running again inside each other while the window is being
 * destroyed.
 */
#include "mainframe/workspace_tab_bar.h"

#include <algorithm>
#include <memory>

#include "mainframe/frame_metrics.h"
#include "mainframe/frame_workspaces.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/input.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/monitors.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "ui/docking/theme_manager.h"
#include "ui/docking/workspace.h"

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::POINT;
using pui::RECT;
using ui::docking::QKThemeManager;
using ui::docking::QKWorkspaceList;

namespace {

// A default RECT counts as empty, which is how the layout says that a button is not shown.
bool emptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Counts bytes, not characters, because the text is GBK. The size starts at zero, so a failed
// measurement gives width 0.
int textWidth(gfx::DC& dc, const std::string& gbk) {
  pui::SIZE size{0, 0};
  dc.GetTextExtentPoint32A(gbk.data(), static_cast<int>(gbk.size()), &size);
  return size.cx;
}

int textHeight(gfx::DC& dc) {
  gfx::TEXTMETRICW tm{};
  return dc.GetTextMetricsW(&tm) ? tm.tmHeight : 16;
}

void fillRect(gfx::DC& dc, const RECT& r, pui::COLORREF c) { dc.FillRect(r, ui::docking::getThemeSolidBrush(c)); }

// Font slot 2, smaller by a pixel at a time (same weight and face) until its text fits the editor's
// client height, or it is 1 pixel high.
gfx::HFONT fittingEditorFont(pui::HWND editor) {
  gfx::HFONT font = frameFont(2);
  RECT client{};
  pui::GetClientRect(editor, &client);
  const int room = client.bottom - client.top;
  gfx::LOGFONTW lf{};
  // Without the font's description no smaller one can be made, so the slot's own font is used as
  // it is.
  if (!gfx::GetObjectLogFont(font, &lf)) return font;
  std::unique_ptr<gfx::DC> dc = gfx::DC::CreateMeasuringDC(pui::GetDpiForWindow(editor));
  // The previous object is put back after each measurement, so no candidate font is still selected
  // when the loop replaces it.
  auto heightOf = [&](const gfx::HFONT& f) {
    const gfx::HGDIOBJ old = dc->SelectObject(f);
    const int th = textHeight(*dc);
    dc->SelectObject(old);
    return th;
  };
  // lfHeight may be negative (character height) or positive (cell height). The loop counts down
  // the magnitude and puts the sign back, so -14 becomes -13 and keeps its meaning.
  int size = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  // dc has to be tested first, since heightOf dereferences it.
  while (dc && room < heightOf(font) && size > 1) {
    --size;
    lf.lfHeight = lf.lfHeight < 0 ? -size : size;
    font = gfx::CreateFontIndirectW(lf);
  }
  return font;
}

}  // namespace

TabStripMetrics TabStripMetrics::at(float s) {
  // The values are matched by position, so their order must follow the field order of
  // TabStripMetrics: the base lengths are inset 10, closeBox 12, titleGap 6, tabGap 3, radius 5,
  // button 22 and tabTopOffset 4.
  return TabStripMetrics{scaledLength(10, s), scaledLength(12, s), scaledLength(6, s), scaledLength(3, s),
                         scaledLength(5, s),  scaledLength(22, s), scaledLength(4, s)};
}

TabStripLayout layoutTabStrip(const RECT& strip, const std::vector<int>& indexes, const std::vector<int>& widths,
                              int currentPos, float scale) {
  TabStripLayout out;
  const TabStripMetrics m = TabStripMetrics::at(scale);
  // A strip this narrow, or one without height, gets no tabs and no buttons; all rectangles stay
  // empty.
  if (strip.right - strip.left <= scaledLength(40, scale) || strip.bottom - strip.top <= 0) return out;
  const int n = static_cast<int>(indexes.size());
  // The "+" button and its gap are taken off first, so the tabs can't push it out of the strip.
  const int w = (strip.right - strip.left) - m.button - m.tabGap;
  const int top = strip.top + m.tabTopOffset;
  const int bottom = strip.bottom;
  // The end of the tabs that fit from `first`; room for the ">>" button is kept before every tab but
  // the last, or before every tab once the window has slid.
  auto fit = [&](int first, bool alwaysKeepRoom) {
    int x = strip.left;
    int j = first;
    for (; j < n; ++j) {
      const int reserve = (alwaysKeepRoom || j != n - 1) ? m.button + m.tabGap : 0;
      // With a strip from 0 to 300, button 22 and gap 3, w is 275. Three tabs of width 100
      // starting at first = 0 need 128, 231 and 309, so the third doesn't fit and the result is 2.
      if (strip.left + w < x + widths[j] + m.tabGap + reserve) break;
      x += widths[j] + m.tabGap;
    }
    return j;
  };
  int first = 0;
  int end = fit(0, false);
  // Drops tabs from the left until the current one fits. In the example above with currentPos 2,
  // first becomes 1, the needs are 128 and 231, and tabs 1 and 2 are shown. A currentPos of -1
  // never enters the loop.
  while (currentPos >= end && first < currentPos) {
    ++first;
    end = fit(first, true);
  }
  if (currentPos >= end) end = first;  // not even the current tab alone fits: no tab is shown
  int x = strip.left;
  for (int j = first; j < end; ++j) {
    TabRect t;
    t.tab = RECT{x, top, x + widths[j], bottom};
    const int cy = (bottom + top - m.closeBox) / 2;
    // The close box sits one inset from the tab's right edge; paint derives the room for the title
    // from its left edge.
    t.closeBox = RECT{t.tab.right - m.closeBox - m.inset, cy, t.tab.right - m.inset, cy + m.closeBox};
    t.index = indexes[j];
    out.tabs.push_back(t);
    x += widths[j] + m.tabGap;
  }
  // Tabs hidden on either side bring up the list button. It directly follows the last shown tab,
  // at x = 206 in the example, and moves the "+" button on to 231.
  if (first > 0 || end < n) {
    out.listButton = RECT{x, top, x + m.button, bottom};
    x += m.tabGap + m.button;
  }
  out.addButton = RECT{x, top, x + m.button, bottom};
  return out;
}

std::string fitTitle(const std::string& gbk, int room, const std::function<int(const std::string&)>& measure) {
  // A room of zero or less also returns the whole title, so the caller gets no shortening in that
  // case.
  if (room <= 0 || measure(gbk) <= room) return gbk;
  std::size_t taken = 0;
  while (taken < gbk.size()) {
    // In GBK a byte from 0x80 up starts a two-byte character. Such a byte at the very end has no
    // partner and is taken alone, which keeps next within the string.
    const bool wide = static_cast<unsigned char>(gbk[taken]) >= 0x80 && taken + 1 < gbk.size();
    const std::size_t next = taken + (wide ? 2 : 1);
    // The dots are measured together with the text. At 8 pixels a byte and a room of 60,
    // "Workspace" (72) becomes "Work..." (56), because "Works..." would need 64. If not even one
    // character fits, the result is just the dots.
    if (measure(gbk.substr(0, next) + "...") > room) break;
    taken = next;
  }
  return gbk.substr(0, taken) + "...";
}

WorkspaceTabBar::WorkspaceTabBar() = default;
// Ends a running rename first, because the editor's change callback holds this object's address.
WorkspaceTabBar::~WorkspaceTabBar() { cancelRename(); }

pui::HWND WorkspaceTabBar::editorWindow() const { return editor_ ? editor_->hwnd() : nullptr; }

void WorkspaceTabBar::paint(pui::HDC hdc, pui::HWND frame, const RECT& strip, POINT cursor) {
  strip_ = strip;
  // Cleared before the null check, so after a paint without a DC the hit tests find nothing rather
  // than old rectangles.
  layout_ = TabStripLayout{};
  if (hdc == nullptr) return;
  gfx::DC& dc = *hdc;
  const float s = frameUiScale();
  const TabStripMetrics m = TabStripMetrics::at(s);
  const auto& theme = QKThemeManager::instance().current();
  const auto& list = QKWorkspaceList::instance();
  // Selected before any measuring, since the tab widths depend on the font in the DC.
  const gfx::HGDIOBJ oldFont = dc.SelectObject(frameFont(2));

  std::vector<int> indexes, widths;
  std::vector<std::string> titles;
  int currentPos = -1;
  for (std::size_t i = 0; i < list.workspaces().size(); ++i) {
    const auto& ws = *list.workspaces()[i];
    // Floating workspaces have no tab, so a tab's position and its list index can differ. With
    // workspaces 0, 1 and 2 where 1 floats, indexes is {0, 2}, and a current workspace 2 gives
    // currentPos 1.
    if (workspaceFloats(ws)) continue;
    if (list.current == &ws) currentPos = static_cast<int>(indexes.size());
    std::string gbk = platform::os::utf16ToGbk(ws.title);
    // Must agree with the room computed when drawing. A 50 pixel title gives 20 + 50 + 6 + 12 =
    // 88; the close box then starts at 66, and 66 - 6 - 10 leaves exactly 50.
    widths.push_back(2 * m.inset + textWidth(dc, gbk) + m.titleGap + m.closeBox);
    indexes.push_back(static_cast<int>(i));
    titles.push_back(std::move(gbk));
  }
  layout_ = layoutTabStrip(strip, indexes, widths, currentPos, s);
  (void)frame;

  const int th = textHeight(dc);
  // Counts floating workspaces too. hitTest uses the same condition, so a box that isn't drawn
  // can't be hit.
  const bool closable = list.workspaces().size() >= 2;
  dc.SetBkMode(gfx::TRANSPARENT);
  for (const TabRect& t : layout_.tabs) {
    const bool current = list.current == list.workspaces()[t.index].get();
    const bool hot = rectContains(t.tab, cursor);
    const pui::COLORREF fill = current ? theme.tabActiveBackground : hot ? theme.buttonHover : theme.captionBackground;
    // Only the top corners are rounded: the rounded shape runs past the clipped bottom edge.
    const int level = dc.SaveDC();
    dc.IntersectClipRect(t.tab.left, t.tab.top, t.tab.right, t.tab.bottom + (current ? 1 : 0));
    // With no pen the shape has no outline and comes out a pixel smaller, which the + 1 on the
    // right and bottom makes up for.
    const gfx::HGDIOBJ oldPen = dc.SelectObject(gfx::GetStockObject(gfx::NULL_PEN));
    const gfx::HGDIOBJ oldBrush = dc.SelectObject(ui::docking::getThemeSolidBrush(fill));
    dc.RoundRect(t.tab.left, t.tab.top, t.tab.right + 1, t.tab.bottom + m.radius + 1, 2 * m.radius, 2 * m.radius);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    dc.RestoreDC(level);

    // titles runs parallel to indexes. The search succeeds because each index in the layout was
    // copied from indexes.
    const std::string& full = titles[std::find(indexes.begin(), indexes.end(), t.index) - indexes.begin()];
    const int room = t.closeBox.left - t.tab.left - m.titleGap - m.inset;
    const std::string shown = fitTitle(full, room, [&](const std::string& x) { return textWidth(dc, x); });
    dc.SetTextColor(current ? theme.tabActiveText : theme.tabInactiveText);
    dc.TextOutA(t.tab.left + m.inset, t.tab.top + (t.tab.bottom - t.tab.top - th) / 2, shown.data(),
                static_cast<int>(shown.size()));

    if (closable && (current || hot)) {
      if (rectContains(t.closeBox, cursor))
        fillRect(dc, RECT{t.closeBox.left - 2, t.closeBox.top - 2, t.closeBox.right + 2, t.closeBox.bottom + 2},
                 theme.buttonHover);
      const int in = scaledLength(3, s);
      const gfx::HGDIOBJ pen = dc.SelectObject(ui::docking::getThemePen(
          std::max(1, scaledLength(1, s)), current ? theme.tabActiveText : theme.buttonGlyph));
      dc.MoveToEx(t.closeBox.left + in, t.closeBox.top + in, nullptr);
      dc.LineTo(t.closeBox.right - in, t.closeBox.bottom - in);
      dc.MoveToEx(t.closeBox.right - in, t.closeBox.top + in, nullptr);
      dc.LineTo(t.closeBox.left + in, t.closeBox.bottom - in);
      dc.SelectObject(pen);
    }
  }
  if (!emptyRect(layout_.listButton)) {
    const RECT& b = layout_.listButton;
    if (rectContains(b, cursor)) fillRect(dc, b, theme.buttonHover);
    dc.SetTextColor(theme.tabInactiveText);
    const int tw = textWidth(dc, ">>");
    dc.TextOutA(b.left + (b.right - b.left - tw) / 2, b.top + (b.bottom - b.top - th) / 2, ">>", 2);
  }
  if (insertionIndex >= 0 && !layout_.tabs.empty()) {
    // -1 means that no place for the marker has been found yet.
    int x = -1;
    for (const TabRect& t : layout_.tabs)
      if (t.index == insertionIndex) x = t.tab.left - m.tabGap / 2 - 1;
    if (insertionIndex > layout_.tabs.back().index) x = layout_.tabs.back().tab.right + m.tabGap / 2;
    if (x >= 0) {
      const int top = strip.top + m.tabTopOffset;
      fillRect(dc, RECT{x - 1, top, x + 2, strip.bottom}, theme.focusHighlight);
    }
  }
  if (dropHighlight) {
    const int widen = scaledLength(4, s);
    const int top = strip.top + m.tabTopOffset;
    // Polyline doesn't close a figure, so the first point is repeated as the fifth.
    const POINT outline[5] = {{strip.left - widen, top},
                              {strip.right + widen, top},
                              {strip.right + widen, strip.bottom - 1},
                              {strip.left - widen, strip.bottom - 1},
                              {strip.left - widen, top}};
    const gfx::HGDIOBJ pen =
        dc.SelectObject(ui::docking::getThemePen(std::max(1, scaledLength(2, s)), theme.focusHighlight));
    dc.Polyline(outline, 5);
    dc.SelectObject(pen);
  }
  if (!emptyRect(layout_.addButton)) {
    const RECT& b = layout_.addButton;
    if (rectContains(b, cursor)) fillRect(dc, b, theme.buttonHover);
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2, arm = scaledLength(5, s);
    const gfx::HGDIOBJ pen = dc.SelectObject(ui::docking::getThemePen(std::max(1, scaledLength(1, s)), theme.buttonGlyph));
    dc.MoveToEx(cx - arm, cy, nullptr);
    // LineTo leaves out its end pixel; the + 1 makes both arms of the cross equally long.
    dc.LineTo(cx + arm + 1, cy);
    dc.MoveToEx(cx, cy - arm, nullptr);
    dc.LineTo(cx, cy + arm + 1);
    dc.SelectObject(pen);
  }
  dc.SelectObject(oldFont);
}

// Tabs are tested before the buttons, and within a tab the close box comes before the rest of it.
// Outside everything the result has kind None and index -1.
WorkspaceTabHit WorkspaceTabBar::hitTest(POINT p) const {
  const bool closable = QKWorkspaceList::instance().workspaces().size() >= 2;
  for (const TabRect& t : layout_.tabs) {
    if (!rectContains(t.tab, p)) continue;
    if (closable && rectContains(t.closeBox, p)) return {WorkspaceTabHit::CloseBox, t.index};
    return {WorkspaceTabHit::Tab, t.index};
  }
  if (!emptyRect(layout_.addButton) && rectContains(layout_.addButton, p)) return {WorkspaceTabHit::AddButton, -1};
  if (!emptyRect(layout_.listButton) && rectContains(layout_.listButton, p)) return {WorkspaceTabHit::ListButton, -1};
  return {};
}

// Returns the list index before which a dragged tab would go. For tab 3 spanning 100 to 200, x =
// 149 gives 3 and x = 150 gives 4. A position in the gap before a tab gives that tab's index, one
// past the last tab gives its index plus one, and no tabs gives 0.
int WorkspaceTabBar::insertionIndexAt(int x) const {
  if (layout_.tabs.empty()) return 0;
  for (const TabRect& t : layout_.tabs) {
    if (x < t.tab.left) return t.index;
    if (x < t.tab.right) return t.index + (x >= (t.tab.left + t.tab.right) / 2 ? 1 : 0);
  }
  return layout_.tabs.back().index + 1;
}

void WorkspaceTabBar::beginRename(pui::HWND frame, int index, const std::u16string& title) {
  if (frame == nullptr || !pui::IsWindow(frame)) return;
  // An earlier rename is dropped without calling renameCallback, even if the new one then fails to
  // start. Only after that is the retired editor object released, including the one this call has
  // just retired.
  cancelRename();
  retiredEditor_.reset();
  const TabRect* t = nullptr;
  for (const TabRect& x : layout_.tabs)
    if (x.index == index) t = &x;
  if (t == nullptr) return;
  const float s = frameUiScale();
  const int margin = scaledLength(2, s);
  const int room = (t->tab.bottom - t->tab.top) - 2 * margin;
  // Tabs too low or too narrow for a usable edit field get no editor; the same goes for the check
  // on left, right and h below.
  if (room <= 2) return;
  int metric = 16;
  if (pui::HDC dc = pui::GetDC(frame)) {
    const gfx::HGDIOBJ old = dc->SelectObject(frameFont(2));
    metric = textHeight(*dc);
    dc->SelectObject(old);
    pui::ReleaseDC(frame, dc);
  }
  const int h = std::min(room, metric + 2);
  const int top = t->tab.top + margin + (room - h) / 2;
  const int left = t->tab.left + scaledLength(10, s) - scaledLength(3, s) - 1;
  const int right = emptyRect(t->closeBox) ? t->tab.right - scaledLength(10, s) : t->closeBox.left - scaledLength(4, s);
  if (left >= right || h - 1 <= 2) return;
  // The flat edit in the current tab's colours, with the theme's border and focus colours.
  const auto& theme = QKThemeManager::instance().current();
  auto editor = std::make_unique<ui::controls::QKFlatEdit>();
  editor->backgroundColour = theme.tabActiveBackground;
  editor->textColour = theme.tabActiveText;
  editor->borderColour = theme.editBorder;
  editor->focusBorderColour = theme.focusHighlight;
  // On failure the local pointer releases the control, and editor_ and editingIndex_ stay in their
  // cancelled state.
  if (!editor->create(0x50000080, 0, RECT{left, top - 1, right, top + h - 2}, frame, kRenameEditorId)) return;
  editor_ = std::move(editor);
  frame_ = frame;
  const pui::HWND e = editor_->hwnd();
  pui::SetWindowPos(e, nullptr, left, top - 1, right - left, h - 1,
                    pui::SWP_FRAMECHANGED | pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
  // Has to follow SetWindowPos, because the font is chosen by the final client height.
  editorFont_ = fittingEditorFont(e);
  // The message carries the address of the font object, so it must be the member and not a local
  // that ends with this call.
  pui::SendMessage(e, pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(&editorFont_), 1);
  editor_->onChange = [this](const std::u16string&) { cleanEditorInput(); };
  pui::SendMessage(e, pui::EM_LIMITTEXT, kMaxRenameChars, 0);
  pui::SetWindowTextW(e, title.c_str());
  // Set only after the title is in the field: until then commitRename returns at its first check.
  editingIndex_ = index;
  pui::ShowWindow(e, pui::SW_SHOWNOACTIVATE);
  pui::SetFocus(e);
  pui::SendMessage(e, pui::EM_SETSEL, 0, -1);
  pui::SendMessage(e, pui::EM_SCROLLCARET, 0, 0);
}

void WorkspaceTabBar::cleanEditorInput() {
  const pui::HWND e = editorWindow();
  if (e == nullptr) return;
  const std::u16string text = pui::GetWindowText(e);
  std::u16string clean;
  for (char16_t c : text) {
    if (c == u'\r' || c == u'\n') continue;
    clean.push_back(c == u'\t' ? u' ' : c);
  }
  // Returning on unchanged text also ends the chain if setting the text raises another change
  // notification: the second pass finds nothing to clean.
  if (clean == text) return;
  pui::SetWindowTextW(e, clean.c_str());
  // Replacing the text loses the caret position, so it is put at the end. "a", tab, "b", line
  // break becomes "a b" with the caret at 3.
  const auto end = static_cast<pui::WPARAM>(clean.size());
  pui::SendMessage(e, pui::EM_SETSEL, end, static_cast<pui::LPARAM>(end));
}

void WorkspaceTabBar::commitRename() {
  if (editingIndex_ < 0 || editorWindow() == nullptr || ending_) return;
  // The text and, below, the index must be copied out before cancelRename, which destroys the
  // window and sets editingIndex_ to -1.
  std::u16string text = pui::GetWindowText(editorWindow());
  // 0x3000 is the ideographic space, which Chinese input methods can produce.
  const auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; };
  while (!text.empty() && isSpace(text.back())) text.pop_back();
  std::size_t lead = 0;
  while (lead < text.size() && isSpace(text[lead])) ++lead;
  text.erase(0, lead);
  const int index = editingIndex_;
  cancelRename();
  // Called when the editor is already gone, so the callback may start another rename. An empty
  // text is passed on too, and the returned bool isn't used here.
  if (renameCallback) renameCallback(index, text);
}

void WorkspaceTabBar::cancelRename() {
  // Destroying the window can take its focus away, and handling that may call commitRename or
  // cancelRename again; the flag turns such nested calls into no-ops.
  if (ending_) return;
  ending_ = true;
  editingIndex_ = -1;
  if (editor_) {
    const pui::HWND e = editor_->hwnd();
    // Read before the window is destroyed, as afterwards the focus is gone. Focus returns to the
    // frame only if the editor had it, so a click into another window keeps it there.
    const bool hadFocus = e != nullptr && pui::GetFocus() == e;
    if (e != nullptr) editor_->destroyWindow();
    // The editor may be handling its own message now (the focus it lost commits the rename): its
    // object goes at the next rename, or with the bar.
    retiredEditor_ = std::move(editor_);
    if (hadFocus && frame_ != nullptr && pui::IsWindow(frame_)) pui::SetFocus(frame_);
    if (frame_ != nullptr && pui::IsWindow(frame_)) pui::InvalidateRect(frame_, nullptr, false);
  }
  ending_ = false;
}
