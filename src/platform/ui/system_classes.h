#pragma once
// Procedures of the layer's own window classes (internal to platform/ui).

#include "platform/ui/window_table.h"

class QWidget;

namespace platform::ui::detail {

// The default window behaviour (DefWindowProc).
LRESULT defaultProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l);
// The class procedure of a system class ("Edit", "RichEdit20W", "SysTreeView32"); defaultProc for the rest.
LRESULT classProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l);
// The date control's procedure and widget (date_control.cpp).
LRESULT dateClassProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l);
void createDateControl(WindowRecord& rec, const CREATESTRUCTW& cs);
// Builds the widget of a system-class window right after its host exists.
void createSystemControl(WindowRecord& rec, const CREATESTRUCTW& cs);
// WM_SETFONT of a control on a toolkit widget: wParam is a `const gfx::HFONT*` (the window keeps it
// for WM_GETFONT) and the widget draws its text in that font, whose pixels are already those of the
// window's scale; a null wParam or one that holds no font gives the widget the toolkit's font again.
void setControlFont(WindowRecord& rec, QWidget* widget, WPARAM font);
// The tree view's part of the two ("SysTreeView32").
void createTreeViewControl(WindowRecord& rec, const CREATESTRUCTW& cs);
LRESULT treeViewClassProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l);
// The registry entry of a class name (system classes included); null when unknown.
const ClassInfo* findClass(const char* name);

}  // namespace platform::ui::detail
