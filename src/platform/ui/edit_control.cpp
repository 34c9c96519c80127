// The "Edit" and "RichEdit20W" system classes on the toolkit's edit widgets: a single-line edit
// (QLineEdit), a multi-line one (QPlainTextEdit) and the rich edit (QTextEdit) fill the window's
// client area in the font WM_SETFONT gives them; their messages and notifications are the window
// system's. Keys reach the window's procedure first (pre-translation included); what it leaves to the
// class procedure goes on to the widget, so input methods, undo, the clipboard and password fields
// come with the widget.
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtGui/QFont>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPalette>
#include <QtGui/QTextCharFormat>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/input.h"
#include "platform/ui/input_router.h"
#include "platform/ui/keys.h"
#include "platform/ui/key_map.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/system_classes.h"

namespace platform::ui::detail {
namespace {

// Tells EditFilter whether a key message got as far as editClassProc. The filter clears it before
// each dispatch and editClassProc sets it, so a flag still clear afterwards means that the
// window's own procedure kept the key.
bool g_keyReachedClass = false;

QString q(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// The editor is found as the host's focus proxy, which createSystemControl sets last. Until then,
// and for a window without a widget, this gives null and editClassProc falls back to defaultProc.
QWidget* editorOf(WindowRecord& rec) {
    auto* host = static_cast<QWidget*>(rec.widget);
    return host ? host->focusProxy() : nullptr;
}

QString textOf(QWidget* e) {
    if (auto* l = qobject_cast<QLineEdit*>(e)) return l->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(e)) return p->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(e)) return t->toPlainText();
    return {};
}

// Setting the text emits the widget's textChanged signal, so a change made by the program sends
// EN_CHANGE just as typing does.
void setTextOf(QWidget* e, const QString& s) {
    if (auto* l = qobject_cast<QLineEdit*>(e)) l->setText(s);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(e)) p->setPlainText(s);
    else if (auto* t = qobject_cast<QTextEdit*>(e)) t->setPlainText(s);
}

// Takes the handle and looks the record up at each call, because the signal handlers that call it
// outlive any one record pointer. The id goes in the low word of wParam and the code in the high
// word.
void notifyParent(HWND h, WORD code) {
    WindowRecord* rec = lookup(h);
    if (!rec || !rec->parent) return;
    SendMessage(rec->parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(rec->id), code), reinterpret_cast<LPARAM>(h));
}

// The control's own procedure sees its notification first (as OCM_COMMAND), so a derived control
// can follow its text without its parent's help.
void reflectToSelf(HWND h, WORD code) {
    WindowRecord* rec = lookup(h);
    if (!rec) return;
    SendMessage(h, OCM_COMMAND, MAKEWPARAM(static_cast<int>(rec->id), code), reinterpret_cast<LPARAM>(h));
}

// Sits in front of the editor's events and passes focus, pointer moves and keys to the window
// layer. Returning false lets the widget handle the event, true keeps it from the widget. The
// editor is its QObject parent and deletes it.
class EditFilter : public QObject {
public:
    explicit EditFilter(HWND h, QObject* parent) : QObject(parent), hwnd_(h) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        WindowRecord* rec = lookup(hwnd_);
        if (!rec || rec->destroying) return false;
        switch (e->type()) {
        case QEvent::FocusIn: {
            // The toolkit hands the focus back to the field of a window it took for the active one;
            // which window is active is the layer's to say (a late answer of the window system to an
            // earlier activation gives it to no field).
            const WindowRecord* root = rootOf(rec);
            if (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason && root != nullptr &&
                root->handle != GetActiveWindow())
                return false;
            // SetFocus records the new focus before it moves the native one, so a FocusIn caused
            // by SetFocus itself finds the handle already in place and stops here. Only focus that
            // the toolkit moved, by a click for example, goes on.
            if (GetFocus() != hwnd_) SetFocus(hwnd_);
            return false;
        }
        case QEvent::MouseMove: {
            // The window hears of moves over its text too (a frame of its own may track the pointer);
            // the widget still gets the event.
            auto* me = static_cast<QMouseEvent*>(e);
            const QPointF g = me->globalPosition();
            MouseInput in;
            in.kind = MouseKind::Move;
            // The position is fractional and can be negative on a screen left of or above the
            // primary one. floor keeps the pixels even there: -0.5 becomes -1, where a plain cast
            // would give 0.
            in.screen = POINT{static_cast<int32_t>(std::floor(g.x())), static_cast<int32_t>(std::floor(g.y()))};
            in.keys = lastButtons();
            in.time = me->timestamp();
            routeMouse(nullptr, in);
            return false;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            const bool down = e->type() == QEvent::KeyPress;
            int vk = virtualKeyOf(ke->key(), ke->nativeVirtualKey(), ke->modifiers());
            if (vk == 0) return false;  // pure text input: the widget's own
            g_keyReachedClass = false;
            const bool alt = ke->modifiers() & Qt::AltModifier;
            // Repeat count 1, plus bits 30 and 31 (was down, is being released) on a release.
            LPARAM l = 1 | (down ? 0 : ((LPARAM{1} << 30) | (LPARAM{1} << 31)));
            const UINT m = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
            // Must come before the dispatch, so that a handler asking GetKeyState about this key
            // or a modifier sees the state that belongs to the event.
            setKeyDownFromEdit(vk, down, ke->modifiers());
            if (dispatchQueued(hwnd_, m, static_cast<WPARAM>(vk), l)) return true;
            // With the flag set, the key was left to the class procedure and goes on to the
            // widget, which does the actual editing. The flag is a global and no member, so it can
            // still be read if the handler destroyed the window and this filter with it.
            return !g_keyReachedClass;  // the window procedure kept it
        }
        default: return false;
        }
    }

private:
    static void setKeyDownFromEdit(int vk, bool down, Qt::KeyboardModifiers mods) {
        setKeyDown(VK_CONTROL, mods & Qt::ControlModifier);
        setKeyDown(VK_SHIFT, mods & Qt::ShiftModifier);
        setKeyDown(VK_MENU, mods & Qt::AltModifier);
        // Set after the modifiers, so that for a key that is itself a modifier, its own press or
        // release wins over what the event's flags say of it.
        setKeyDown(vk, down);
    }
    HWND hwnd_;
};

}  // namespace

// The font parameter is the address of an HFONT, not the font itself, and rec.font keeps that
// address. A null address, an empty handle, another kind of object or a font not yet resolved
// gives the widget Qt's default font.
void setControlFont(WindowRecord& rec, QWidget* widget, WPARAM font) {
    rec.font = reinterpret_cast<void*>(font);
    if (widget == nullptr) return;
    const auto* handle = reinterpret_cast<const gfx::HFONT*>(font);
    const auto* given = handle != nullptr && *handle && (*handle)->kind() == gfx::GdiKind::Font
                            ? static_cast<const gfx::Font*>(handle->get())
                            : nullptr;
    if (given != nullptr && given->resolved) widget->setFont(*static_cast<const QFont*>(given->resolved->native()));
    else widget->setFont(QFont());
}

// Date, browser and tree classes are handled elsewhere; the others get one Qt editor as a child of
// the host widget. The signal handlers capture the handle by value, not the record.
void createSystemControl(WindowRecord& rec, const CREATESTRUCTW& cs) {
    if (rec.cls->system == SystemClass::DatePicker) return createDateControl(rec, cs);
    if (rec.cls->system == SystemClass::Browser) return;  // the browser engine fills it when it starts
    if (rec.cls->system == SystemClass::TreeView) {
        createTreeViewControl(rec, cs);
        return;
    }
    auto* host = static_cast<QWidget*>(rec.widget);
    if (!host) return;
    QWidget* editor;
    const HWND h = rec.handle;
    if (rec.cls->system == SystemClass::RichEdit) {
        auto* t = new QTextEdit(host);
        t->setReadOnly(cs.style & ES_READONLY);
        // Pasted text comes in without its formatting; formatting is applied through
        // EM_SETCHARFORMAT.
        t->setAcceptRichText(false);
        QObject::connect(t, &QTextEdit::textChanged, t, [h] { notifyParent(h, EN_CHANGE); });
        editor = t;
    } else if (cs.style & ES_MULTILINE) {
        auto* p = new QPlainTextEdit(host);
        p->setReadOnly(cs.style & ES_READONLY);
        // A control that scrolls sideways by itself must not wrap, so ES_AUTOHSCROLL selects
        // NoWrap.
        p->setLineWrapMode((cs.style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        QObject::connect(p, &QPlainTextEdit::textChanged, p, [h] {
            reflectToSelf(h, EN_CHANGE);
            notifyParent(h, EN_CHANGE);
        });
        editor = p;
    } else {
        auto* l = new QLineEdit(host);
        l->setFrame(false);
        l->setReadOnly(cs.style & ES_READONLY);
        l->setMaxLength(32767);
        if (cs.style & ES_PASSWORD) l->setEchoMode(QLineEdit::Password);
        if (cs.style & ES_CENTER) l->setAlignment(Qt::AlignCenter);
        else if (cs.style & ES_RIGHT) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QObject::connect(l, &QLineEdit::textChanged, l, [h] {
            reflectToSelf(h, EN_CHANGE);
            notifyParent(h, EN_CHANGE);
        });
        editor = l;
    }
    // The signals are connected by now, so an initial text that is not empty already sends
    // EN_CHANGE from here.
    setTextOf(editor, q(cs.lpszName));
    // cs.cx and cs.cy are taken as including the inset, so both sides come off. The clamp keeps a
    // window smaller than its inset from giving a negative size: 10 wide with 6 on each side gives
    // 0.
    editor->setGeometry(rec.inset.left, rec.inset.top, std::max(0, cs.cx - rec.inset.left - rec.inset.right),
                        std::max(0, cs.cy - rec.inset.top - rec.inset.bottom));
    editor->installEventFilter(new EditFilter(h, editor));
    host->setFocusProxy(editor);
    editor->show();
}

// Exactly one of line, plain and rich is set, since the focus proxy is one of the three editor
// types. Branches that end in a bare else rely on this when they use rich unchecked.
LRESULT editClassProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l) {
    QWidget* e = editorOf(rec);
    if (!e) return defaultProc(rec, m, w, l);
    auto* line = qobject_cast<QLineEdit*>(e);
    auto* plain = qobject_cast<QPlainTextEdit*>(e);
    auto* rich = qobject_cast<QTextEdit*>(e);
    switch (m) {
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_CHAR:
        // Only marks the key as unhandled by the window. Editing happens in the widget once
        // EditFilter lets the event through; inserting here as well would type each character
        // twice.
        g_keyReachedClass = true;
        return 0;
    case WM_SETTEXT: {
        auto* t = reinterpret_cast<const char16_t*>(l);
        rec.text = t ? std::u16string(t) : std::u16string();
        setTextOf(e, q(t));
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<char16_t*>(l);
        if (!buf || w == 0) return 0;
        QString t = textOf(e);
        // wParam counts the terminator: with room for 4, hello is cut to hel plus the null, and 3
        // is returned. The zero check above keeps the subtraction from wrapping.
        size_t n = std::min(static_cast<size_t>(t.size()), static_cast<size_t>(w) - 1);
        std::memcpy(buf, t.utf16(), n * sizeof(char16_t));
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(textOf(e).size());
    case WM_SETFONT:
        setControlFont(rec, e, w);
        return 0;
    case WM_SIZE:  // the editor covers the client area; a derived control may draw a frame around it
        // Here the size in lParam is used as it is, with only the position moved by the inset,
        // unlike at creation.
        e->setGeometry(rec.inset.left, rec.inset.top, LOWORD(static_cast<uintptr_t>(l)), HIWORD(static_cast<uintptr_t>(l)));
        return 0;
    case EM_SETCUEBANNER:
        if (line) line->setPlaceholderText(q(reinterpret_cast<const char16_t*>(l)));
        return line ? TRUE : FALSE;
    case EM_GETCUEBANNER: {
        auto* buf = reinterpret_cast<char16_t*>(w);
        // The length is signed here, so zero and negative values must be refused before the cast
        // to size_t, where -1 would become a huge size.
        if (!line || !buf || l <= 0) return FALSE;
        const QString t = line->placeholderText();
        const size_t n = std::min(static_cast<size_t>(t.size()), static_cast<size_t>(l) - 1);
        std::memcpy(buf, t.utf16(), n * sizeof(char16_t));
        buf[n] = 0;
        return TRUE;
    }
    case EM_SETTEXTCOLOURS: {  // wParam: text colour, lParam: cue text colour
        QPalette p = e->palette();
        const auto c = [](WPARAM v) {
            const auto r = static_cast<COLORREF>(v);
            return QColor(GetRValue(r), GetGValue(r), GetBValue(r));
        };
        p.setColor(QPalette::Text, c(w));
        p.setColor(QPalette::PlaceholderText, c(static_cast<WPARAM>(l)));
        e->setPalette(p);
        return 0;
    }
    case EM_SETSEL: {
        int start = static_cast<int>(static_cast<intptr_t>(w)), end = static_cast<int>(l);
        const int len = static_cast<int>(textOf(e).size());
        if (start < 0) {
            if (line) line->deselect();
            return 0;
        }
        // A negative or too large end means the end of the text, so 0 and -1 select everything. A
        // start beyond the text is pulled back to its end.
        if (end < 0 || end > len) end = len;
        start = std::min(start, len);
        if (line) line->setSelection(start, end - start);
        if (plain || rich) {
            // textCursor returns a copy, so it has to be handed back. The first setPosition places
            // the anchor, the second moves only the caret.
            QTextCursor c = plain ? plain->textCursor() : rich->textCursor();
            c.setPosition(start);
            c.setPosition(end, QTextCursor::KeepAnchor);
            plain ? plain->setTextCursor(c) : rich->setTextCursor(c);
        }
        return 0;
    }
    // lParam points to two 32-bit positions, start then end. Going through EM_SETSEL gives them
    // the same clamping, and a start of -1 stays negative through the cast to WPARAM and back.
    case EM_EXSETSEL: return editClassProc(rec, EM_SETSEL, static_cast<WPARAM>(reinterpret_cast<const int32_t*>(l)[0]),
                                           reinterpret_cast<const int32_t*>(l)[1]);
    case EM_GETSEL: {
        int start = 0, end = 0;
        if (line) {
            // QLineEdit reports a selection start of -1 when nothing is selected, so the caret
            // position stands in for both ends.
            start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            end = line->hasSelectedText() ? line->selectionEnd() : start;
        } else {
            QTextCursor c = plain ? plain->textCursor() : rich->textCursor();
            start = c.selectionStart();
            end = c.selectionEnd();
        }
        if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(start);
        if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(end);
        // The result has 16 bits for each end: position 70000 comes back as 4464. Callers with
        // longer texts need the two pointers, which get the full values and may each be null. The
        // mask keeps the upper half of a 64-bit result zero.
        return static_cast<LRESULT>(MAKELPARAM(start, end)) & 0xFFFFFFFF;
    }
    case EM_REPLACESEL: {
        QString t = q(reinterpret_cast<const char16_t*>(l));
        // On all three widgets the insertion replaces the selection, or goes in at the caret when
        // there is none.
        if (line) line->insert(t);
        else if (plain) plain->insertPlainText(t);
        else rich->insertPlainText(t);
        return 0;
    }
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT:
        // Zero restores the maximum set at creation. The minimum is taken while the value is still
        // a WPARAM, so a huge limit cannot turn negative in the cast to int. A lower limit also
        // cuts text already in the line.
        if (line) line->setMaxLength(w == 0 ? 32767 : static_cast<int>(std::min<WPARAM>(w, 32767)));
        return 0;
    case EM_GETLIMITTEXT: return line ? line->maxLength() : std::numeric_limits<int32_t>::max();
    case EM_SETPASSWORDCHAR:
        if (line) line->setEchoMode(w ? QLineEdit::Password : QLineEdit::Normal);
        return 0;
    case EM_SETREADONLY:
        if (line) line->setReadOnly(w != 0);
        if (plain) plain->setReadOnly(w != 0);
        if (rich) rich->setReadOnly(w != 0);
        return TRUE;
    case EM_UNDO: case WM_UNDO:
        if (line) line->undo();
        else if (plain) plain->undo();
        else rich->undo();
        return TRUE;
    case EM_CANUNDO: return line ? line->isUndoAvailable() : (plain ? plain->document()->isUndoAvailable() : rich->document()->isUndoAvailable());
    case WM_COPY: if (line) line->copy(); else if (plain) plain->copy(); else rich->copy(); return 0;
    case WM_CUT: if (line) line->cut(); else if (plain) plain->cut(); else rich->cut(); return 0;
    case WM_PASTE: if (line) line->paste(); else if (plain) plain->paste(); else rich->paste(); return 0;
    // removeSelectedText works on a copy of the cursor, but that copy edits the editor's own
    // document, so it need not be handed back.
    case WM_CLEAR: if (line) line->del(); else if (plain) plain->textCursor().removeSelectedText(); else rich->textCursor().removeSelectedText(); return 0;
    case EM_SCROLLCARET:
        if (plain) plain->ensureCursorVisible();
        if (rich) rich->ensureCursorVisible();
        return TRUE;
    case EM_SETBKGNDCOLOR: {
        // Starts from the current palette, so the colours set by EM_SETTEXTCOLOURS survive a new
        // background.
        QPalette p = e->palette();
        const COLORREF c = static_cast<COLORREF>(l);
        p.setColor(QPalette::Base, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        e->setPalette(p);
        return 0;
    }
    case EM_SETCHARFORMAT: {
        const auto* cf = reinterpret_cast<const CHARFORMAT2W*>(l);
        if (cf == nullptr || (!rich && !plain)) return 0;
        // Holds only the properties named in dwMask. The merges below then leave everything else
        // as it was, so setting bold alone keeps colour and size.
        QTextCharFormat f;
        if (cf->dwMask & CFM_COLOR)
            f.setForeground(QColor(GetRValue(cf->crTextColor), GetGValue(cf->crTextColor), GetBValue(cf->crTextColor)));
        if (cf->dwMask & CFM_BOLD) f.setFontWeight((cf->dwEffects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
        if (cf->dwMask & CFM_ITALIC) f.setFontItalic((cf->dwEffects & CFE_ITALIC) != 0);
        if (cf->dwMask & CFM_FACE) f.setFontFamilies({QString::fromUtf16(cf->szFaceName)});
        // yHeight is in twips, twenty to a point: 240 gives 12 points.
        if ((cf->dwMask & CFM_SIZE) && cf->yHeight > 0) f.setFontPointSize(cf->yHeight / 20.0);
        QTextCursor c = rich ? rich->textCursor() : plain->textCursor();
        if (w & SCF_SELECTION) {
            c.mergeCharFormat(f);
            rich ? rich->setTextCursor(c) : plain->setTextCursor(c);
            rich ? rich->mergeCurrentCharFormat(f) : plain->mergeCurrentCharFormat(f);
        } else {
            // Selecting the whole document happens on the copied cursor, which is not handed back,
            // so the user's own selection stays. The merge after it sets the format for text typed
            // next.
            if (w & SCF_ALL) {
                c.select(QTextCursor::Document);
                c.mergeCharFormat(f);
            }
            rich ? rich->mergeCurrentCharFormat(f) : plain->mergeCurrentCharFormat(f);
        }
        return 1;
    }
    case WM_VSCROLL: {
        QScrollBar* bar = rich ? rich->verticalScrollBar() : plain ? plain->verticalScrollBar() : nullptr;
        if (bar == nullptr) return 0;
        if (LOWORD(w) == SB_BOTTOM) bar->setValue(bar->maximum());
        if (LOWORD(w) == SB_TOP) bar->setValue(bar->minimum());
        return 0;
    }
    // Counts paragraphs, not the rows a wrapped paragraph takes on screen; an empty document has
    // one.
    case EM_GETLINECOUNT: return plain ? plain->document()->blockCount() : rich ? rich->document()->blockCount() : 1;
    // SetFocus has already called focusNative when it sends this, so only the parent is left to be
    // told.
    case WM_SETFOCUS:
        notifyParent(rec.handle, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notifyParent(rec.handle, EN_KILLFOCUS);
        return 0;
    case WM_PAINT: case WM_ERASEBKGND: return defaultProc(rec, m, w, l);
    default: return defaultProc(rec, m, w, l);
    }
}

}  // namespace platform::ui::detail
