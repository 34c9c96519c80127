/*
 * Keeps one caret and one input-method state for the whole UI, not one per window. The caret calls
 * change the shared state and ask the host to repaint the caret's rectangle; the blink timer flips
 * the phase and does the same. The composition calls update the shared input-method state and tell
 * Qt which of its properties to query again. Their window argument is checked for existence, but
 * does not select a state.
 */
#include "platform/ui/caret_ime.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QStyleHints>

#include "platform/ui/caret_state.h"
#include "platform/ui/host.h"
#include "platform/ui/window_table.h"

namespace platform::ui {
namespace detail {
namespace {

CaretState g_caret;
ImeState g_ime;

QTimer* blinkTimer() {
    // Created at the first use and kept for good, so the one timer serves every caret in turn.
    static QTimer* t = [] {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [] {
            g_caret.phaseOn = !g_caret.phaseOn;
            if (WindowRecord* rec = lookup(g_caret.hwnd)) {
                RECT r{g_caret.pos.x, g_caret.pos.y, g_caret.pos.x + g_caret.size.cx, g_caret.pos.y + g_caret.size.cy};
                updateHost(*rec, &r, false);
            }
        });
        return timer;
    }();
    return t;
}

void invalidateCaret() {
    if (WindowRecord* rec = lookup(g_caret.hwnd)) {
        // The caret's box in client coordinates: position (10, 4) with size 1 x 16 gives 10, 4,
        // 11, 20.
        RECT r{g_caret.pos.x, g_caret.pos.y, g_caret.pos.x + g_caret.size.cx, g_caret.pos.y + g_caret.size.cy};
        updateHost(*rec, &r, false);
    }
}

}  // namespace

const CaretState& caret() { return g_caret; }
bool caretVisible() { return g_caret.hwnd && g_caret.hideCount == 0 && g_caret.phaseOn; }
ImeState& ime() { return g_ime; }

}  // namespace detail

using namespace detail;

// There is one caret, so creating one removes the previous caret, whichever window had it. The new
// one starts with a hide count of 1 and needs a ShowCaret. A width or height of 0 or less becomes
// 1.
bool CreateCaret(HWND h, int width, int height) {
    if (!lookup(h)) return false;
    DestroyCaret();
    g_caret = CaretState{};
    g_caret.hwnd = h;
    g_caret.size = SIZE{width <= 0 ? 1 : width, height <= 0 ? 1 : height};
    return true;
}

bool DestroyCaret() {
    if (!g_caret.hwnd) return false;
    // Must come before the reset, which forgets the window and the rectangle to repaint.
    invalidateCaret();
    g_caret = CaretState{};
    blinkTimer()->stop();
    return true;
}

bool SetCaretPos(int x, int y) {
    if (!g_caret.hwnd) return false;
    // The old place is repainted before the move and the new place after it. Turning the phase on
    // keeps the caret visible while it is being moved.
    invalidateCaret();
    g_caret.pos = POINT{x, y};
    g_caret.phaseOn = true;
    invalidateCaret();
    return true;
}

bool GetCaretPos(POINT* p) {
    if (!p || !g_caret.hwnd) return false;
    *p = g_caret.pos;
    return true;
}

// Hides are counted: after two HideCaret calls on a shown caret, the first ShowCaret leaves 1 and
// the caret hidden, the second reaches 0 and shows it. Extra shows stop at 0 and cannot be saved
// up. A null window means whichever one has the caret.
bool ShowCaret(HWND h) {
    if (!g_caret.hwnd || (h && h != g_caret.hwnd)) return false;
    if (g_caret.hideCount > 0) --g_caret.hideCount;
    if (g_caret.hideCount == 0) {
        g_caret.phaseOn = true;
        blinkTimer()->start(static_cast<int>(GetCaretBlinkTime()));
        invalidateCaret();
    }
    return true;
}

bool HideCaret(HWND h) {
    if (!g_caret.hwnd || (h && h != g_caret.hwnd)) return false;
    ++g_caret.hideCount;
    blinkTimer()->stop();
    invalidateCaret();
    return true;
}

UINT GetCaretBlinkTime() {
    // The flash time covers a full on-and-off cycle, so 1000 ms gives a blink of 500 ms. A setting
    // of 0 or less gives 530.
    int flash = qGuiApp ? QGuiApplication::styleHints()->cursorFlashTime() : 1000;
    return static_cast<UINT>(flash > 0 ? flash / 2 : 530);
}

bool IsCaretShown() { return caretVisible(); }

bool ImmGetComposition(HWND h, DWORD gcs, ImeComposition* out) {
    if (!out || !lookup(h)) return false;
    *out = ImeComposition{};
    // A text that was not asked for stays empty, while the cursor is filled in regardless.
    if (gcs & 0x0008) out->comp = g_ime.comp;    // GCS_COMPSTR
    if (gcs & 0x0800) out->result = g_ime.result;  // GCS_RESULTSTR
    out->cursor = g_ime.cursor;
    return true;
}

bool ImmNotifyCancel(HWND h) {
    if (!lookup(h)) return false;
    g_ime.comp.clear();
    g_ime.composing = false;  // the next pre-edit starts a composition of its own
    if (qGuiApp) QGuiApplication::inputMethod()->reset();
    return true;
}

bool ImmSetCompositionWindow(HWND h, POINT pt) {
    if (!lookup(h)) return false;
    // The candidate window call ends here too, so the later of the two calls decides the one
    // stored point.
    g_ime.compositionAt = pt;
    if (qGuiApp) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    return true;
}

bool ImmSetCandidateWindow(HWND h, POINT pt) { return ImmSetCompositionWindow(h, pt); }

bool ImmSetCompositionFont(HWND h, const gfx::LOGFONTW& font) {
    if (!lookup(h)) return false;
    g_ime.font = font;
    g_ime.hasFont = true;
    if (qGuiApp) QGuiApplication::inputMethod()->update(Qt::ImFont);
    return true;
}

bool ImmGetCompositionFont(HWND h, gfx::LOGFONTW* font) {
    if (!font || !lookup(h) || !g_ime.hasFont) return false;
    *font = g_ime.font;
    return true;
}

}  // namespace platform::ui
