// The default window behaviour: what a window procedure's unhandled messages do.
#include <algorithm>
#include <cstring>

#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"

#include "platform/ui/caret_ime.h"
#include "platform/ui/geometry.h"
#include "platform/ui/host.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/nonclient.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/system_classes.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui::detail {

LRESULT editClassProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l);

namespace {

const COLORREF kFrameColour = RGB(110, 110, 110);  // thin borders

// Sorts a screen point into outside, client area or the ring between them. That ring resizes only
// for a top-level with a thick frame and no full caption; elsewhere it is plain border.
LRESULT hitTest(WindowRecord& rec, POINT screen) {
    RECT wr = windowRectOnScreen(rec);
    if (!PtInRect(wr, screen)) return HTNOWHERE;
    POINT o = clientOriginOnScreen(rec);
    // The client size is the window size less the insets: 200 wide with 1 on both sides leaves
    // 198.
    RECT client{o.x, o.y, o.x + Width(rec.rect) - rec.inset.left - rec.inset.right,
                o.y + Height(rec.rect) - rec.inset.top - rec.inset.bottom};
    if (PtInRect(client, screen)) return HTCLIENT;
    // WS_CAPTION is a mask of more than one bit that includes WS_BORDER, so it is compared whole;
    // a window with just a border does not count as captioned.
    if (isTopLevel(rec) && (rec.style & WS_THICKFRAME) && (rec.style & WS_CAPTION) != WS_CAPTION) {
        const bool left = screen.x < client.left, right = screen.x >= client.right;
        const bool top = screen.y < client.top, bottom = screen.y >= client.bottom;
        // Corners go first, since a corner point also satisfies a side test. With the client
        // origin at (100, 100) and insets of 2, (98, 99) is top-left and (98, 150) is left.
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    return HTBORDER;
}

int edgeOf(LRESULT ht) {
    switch (ht) {
    case HTLEFT: return WMSZ_LEFT;
    case HTRIGHT: return WMSZ_RIGHT;
    case HTTOP: return WMSZ_TOP;
    case HTTOPLEFT: return WMSZ_TOPLEFT;
    case HTTOPRIGHT: return WMSZ_TOPRIGHT;
    case HTBOTTOM: return WMSZ_BOTTOM;
    case HTBOTTOMLEFT: return WMSZ_BOTTOMLEFT;
    case HTBOTTOMRIGHT: return WMSZ_BOTTOMRIGHT;
    // 0 tells WM_NCLBUTTONDOWN that the hit was on no edge, so no resize starts.
    default: return 0;
    }
}

int cursorForHit(LRESULT ht) {
    switch (ht) {
    case HTLEFT: case HTRIGHT: return IDC_SIZEWE;
    case HTTOP: case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT: case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
    }
}

}  // namespace

// The order matters: the last system test catches every remaining system class and hands it to the
// edit procedure, so a class with other behaviour needs its branch above it.
LRESULT classProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l) {
    if (rec.cls && rec.cls->system == SystemClass::DatePicker) return dateClassProc(rec, m, w, l);
    if (rec.cls && rec.cls->system == SystemClass::TreeView) return treeViewClassProc(rec, m, w, l);
    if (rec.cls && rec.cls->system == SystemClass::Browser) return defaultProc(rec, m, w, l);
    if (rec.cls && rec.cls->system != SystemClass::None) return editClassProc(rec, m, w, l);
    return defaultProc(rec, m, w, l);
}

// Messages sent from here can destroy the window and its record with it. After such a send, look
// the handle up again before touching rec.
LRESULT defaultProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l) {
    const HWND h = rec.handle;
    switch (m) {
    case WM_NCCREATE: return TRUE;
    // The rectangle comes in as the window and goes out as its client area. A border plus a client
    // edge makes b 3, so 0, 0, 100, 20 becomes 3, 3, 97, 17. In a window 4 wide, the clamp gives
    // right = left = 3 rather than an inverted rectangle.
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(l);
        if (!r) return 0;
        int b = 0;
        if ((rec.style & WS_CAPTION) == WS_CAPTION && isTopLevel(rec)) {
            b = 0;  // the window manager's frame lies outside the window rectangle
        } else if (rec.style & WS_BORDER) {
            b = 1;
        }
        if (rec.exStyle & WS_EX_CLIENTEDGE) b += 2;
        r->left += b;
        r->top += b;
        r->right = std::max(r->left, r->right - b);
        r->bottom = std::max(r->top, r->bottom - b);
        return 0;
    }
    case WM_NCHITTEST: return hitTest(rec, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
    case WM_NCPAINT: {
        auto* dc = reinterpret_cast<gfx::DC*>(w);
        if (!dc) return 0;
        // The four strips come from the insets, so a side without an inset gets an empty strip.
        // Coordinates are relative to the window's corner, not the client's.
        const RECT in = rec.inset;
        const int cx = Width(rec.rect), cy = Height(rec.rect);
        auto brush = gfx::CreateSolidBrush(kFrameColour);
        dc->FillRect(RECT{0, 0, cx, in.top}, brush);
        dc->FillRect(RECT{0, cy - in.bottom, cx, cy}, brush);
        dc->FillRect(RECT{0, 0, in.left, cy}, brush);
        dc->FillRect(RECT{cx - in.right, 0, cx, cy}, brush);
        return 0;
    }
    case WM_ERASEBKGND: {
        auto* dc = reinterpret_cast<gfx::DC*>(w);
        // 0 reports that nothing was erased, which is also the answer for a class without a
        // background.
        if (!dc || !rec.cls || !rec.cls->hasBackground) return 0;
        RECT c;
        GetClientRect(h, &c);
        dc->FillRect(c, gfx::CreateSolidBrush(rec.cls->background));
        return 1;
    }
    case WM_PAINT: {
        PaintScope ps(h);
        return 0;
    }
    case WM_SETCURSOR: {
        // The parent is asked first, and its own default asks further up, so an ancestor can
        // override the cursor by answering nonzero.
        if ((rec.style & WS_CHILD) && rec.parent) {
            if (WindowRecord* p = lookup(rec.parent))
                if (callWindowProc(*p, WM_SETCURSOR, w, l)) return TRUE;
        }
        // The hit code is a signed 16-bit value: HTERROR is -2 and arrives as 0xFFFE, which
        // without the cast would read as 65534 and miss the test below.
        const LRESULT ht = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l)));
        // Here a parent was asked on behalf of its child; it declines, so that the child can set
        // its own cursor.
        if (reinterpret_cast<HWND>(w) != h) return FALSE;
        if (ht == HTCLIENT) {
            if (!rec.cls || !rec.cls->cursor) return FALSE;
            SetCursor(rec.cls->cursor);
            return TRUE;
        }
        if (ht == HTERROR) return FALSE;
        SetCursor(LoadCursor(cursorForHit(ht)));
        return TRUE;
    }
    case WM_MOUSEACTIVATE: {
        if ((rec.style & WS_CHILD) && rec.parent) {
            // A nonzero answer from the parent wins; otherwise the click activates.
            if (WindowRecord* p = lookup(rec.parent))
                if (LRESULT r = callWindowProc(*p, WM_MOUSEACTIVATE, w, l)) return r;
        }
        return MA_ACTIVATE;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // An unhandled wheel climbs from child to parent until a window handles it or a window
        // that is not a child ends the climb with 0.
        if ((rec.style & WS_CHILD) && rec.parent) return SendMessage(rec.parent, m, w, l);
        return 0;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<char16_t*>(l);
        if (!buf || w == 0) return 0;
        // The size in w includes the terminator: with w = 4, "Hello" yields "Hel" plus the zero
        // and returns 3. Zero was ruled out above, so the subtraction cannot wrap.
        size_t n = std::min(rec.text.size(), static_cast<size_t>(w) - 1);
        std::memcpy(buf, rec.text.data(), n * sizeof(char16_t));
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(rec.text.size());
    case WM_SETTEXT: {
        auto* t = reinterpret_cast<const char16_t*>(l);
        // A null pointer clears the text.
        rec.text = t ? std::u16string(t) : std::u16string();
        applyTitle(rec);
        return TRUE;
    }
    case WM_SETFONT: rec.font = reinterpret_cast<void*>(w); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(rec.font);
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(l);
        if (!wp) return 0;
        // Size and move messages are derived from this one, so a window that handles it without
        // passing it on gets neither from here.
        if (!(wp->flags & SWP_NOSIZE)) {
            RECT c;
            GetClientRect(h, &c);
            SendMessage(h, WM_SIZE, rec.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
        }
        // The WM_SIZE handler may have destroyed the window, hence the fresh lookup. WM_MOVE
        // carries the client origin: a window at 50 with a left inset of 1 reports 51.
        if (WindowRecord* live = lookup(h); live && !(wp->flags & SWP_NOMOVE)) {
            SendMessage(h, WM_MOVE, 0,
                        MAKELPARAM(live->rect.left + live->inset.left, live->rect.top + live->inset.top));
        }
        return 0;
    }
    case WM_GETMINMAXINFO: {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
        if (!mmi) return 0;
        mmi->ptMinTrackSize = POINT{1, 1};
        mmi->ptMaxTrackSize = POINT{32767, 32767};
        return 0;
    }
    case WM_NCLBUTTONDOWN: {
        const LRESULT ht = static_cast<LRESULT>(w);
        // Acts on the top-level, so a child that reports HTCAPTION for its own area drags the
        // whole window.
        WindowRecord* root = rootOf(&rec);
        if (!root) return 0;
        if (ht == HTCAPTION) BeginSystemMove(root->handle);
        else if (int edge = edgeOf(ht)) BeginSystemResize(root->handle, edge);
        return 0;
    }
    case WM_SYSCOMMAND: {
        WindowRecord* root = rootOf(&rec);
        if (!root) return 0;
        // The low four bits are a detail of the command, not part of it: 0xF008 is SC_SIZE
        // (0xF000) with edge 8, the bottom right corner.
        const WPARAM cmd = w & 0xFFF0;
        // Posted rather than sent, so the window is not closed while the handler that asked for it
        // is still running.
        if (cmd == SC_CLOSE) PostMessage(root->handle, WM_CLOSE, 0, 0);
        else if (cmd == SC_SIZE) BeginSystemResize(root->handle, static_cast<int>(w & 0x0F));
        else if (cmd == SC_MOVE) BeginSystemMove(root->handle);
        else if (cmd == SC_MAXIMIZE) ShowWindow(root->handle, SW_MAXIMIZE);
        else if (cmd == SC_MINIMIZE) ShowWindow(root->handle, SW_MINIMIZE);
        else if (cmd == SC_RESTORE) ShowWindow(root->handle, SW_RESTORE);
        return 0;
    }
    case WM_SYSKEYDOWN:
        if (w == static_cast<WPARAM>(VK_F4)) {
            // Goes through WM_SYSCOMMAND instead of closing directly, which lets the top-level
            // intercept the command.
            if (WindowRecord* root = rootOf(&rec)) SendMessage(root->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_IME_COMPOSITION:
        // The committed text arrives as characters.
        if (l & GCS_RESULTSTR) {
            // A copy of the text, so the loop is unaffected if a character's handler changes the
            // shared input-method state.
            ImeComposition c;
            ImmGetComposition(h, GCS_RESULTSTR, &c);
            for (char16_t ch : c.result) {
                // A character's handler may close the window; the rest of the text is then
                // dropped.
                if (!lookup(h)) break;
                SendMessage(h, WM_IME_CHAR, ch, 1);
            }
        }
        return 0;
    // Turns the character into an ordinary WM_CHAR, so a window that handles just that still
    // receives committed text.
    case WM_IME_CHAR: return SendMessage(h, WM_CHAR, w, l);
    case WM_NCACTIVATE: return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(w) != WA_INACTIVE && !rec.minimized) {
            HWND f = GetFocus();
            // Focus already on this window or inside it is left alone, so activation does not pull
            // it away from a child.
            if (f != h && !IsChild(h, f)) SetFocus(h);
        }
        return 0;
    default: return 0;
    }
}

}  // namespace platform::ui::detail
