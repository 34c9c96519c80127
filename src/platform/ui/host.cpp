// The toolkit side of every window: one QWidget per window. Mouse, key, focus, activation and paint
// events are turned into the layer's own records and messages here; nothing else in the layer
// depends on how the toolkit delivers them.
#include "platform/ui/host.h"

#include "platform/gfx/dc.h"
#include "platform/gfx/fonts.h"

#include <QtGui/QBitmap>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui/caret_state.h"
#include "platform/ui/input.h"
#include "platform/ui/input_router.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/keys.h"
#include "platform/ui/key_map.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/monitor_watch.h"
#include "platform/ui/styles.h"

namespace platform::ui::detail {
namespace {

int g_depth = 0;
std::vector<QPointer<QWidget>> g_retired;
std::vector<PaintFrame> g_paintStack;
bool g_reapPosted = false;
std::vector<HWND> g_lastRaise;  // the windows the last raise asked the window system for, in order
// Our top-levels as the window system stacks them, front first, so far as our own requests decide it:
// a native window is made in front of the others and a raise brings it to the front.
std::vector<HWND> g_nativeStack;
// Tests hold the activations asked of the window system to answer them later, as a display server does.
constexpr size_t kHeldMax = 32;
bool g_holdActivations = false;
std::vector<HWND> g_heldActivations;

void nativeToFront(HWND h) {
    g_nativeStack.erase(std::remove(g_nativeStack.begin(), g_nativeStack.end(), h), g_nativeStack.end());
    g_nativeStack.insert(g_nativeStack.begin(), h);
}

QRect toQ(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

int buttonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 3;
    default: return 0;
    }
}

WPARAM keysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM k = 0;
    if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
    if (mods & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

void postReap() {
    if (g_reapPosted) return;
    g_reapPosted = true;
    QMetaObject::invokeMethod(qApp, [] {
        g_reapPosted = false;
        reapRetiredHosts();
    }, Qt::QueuedConnection);
}

class Host : public QWidget {
public:
    Host(HWND h, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), hwnd_(h) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(false);
    }

    HWND hwnd() const { return hwnd_; }
    QImage& surface() { return image_; }

    bool event(QEvent* e) override {
        ++g_depth;
        bool handled = dispatch(e);
        --g_depth;
        if (g_depth == 0 && !g_retired.empty()) postReap();
        return handled;
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        // What was only to be shown again (a whole frame a paint presented) is copied from the kept
        // surface; the window paints the rest, unless it was asked for again since.
        const QRegion copyOnly = (showOnly_ & e->region()) - pending_;
        showOnly_ -= e->region();
        const QRegion asked = e->region() - copyOnly;
        beginUpdateRegion(asked);
        paint(asked.boundingRect(), copyOnly);
    }

private:
    bool dispatch(QEvent* e) {
        WindowRecord* rec = lookup(hwnd_);
        if (!rec || rec->destroying) {
            return QWidget::event(e);
        }
        switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(e);
            MouseInput in;
            in.kind = e->type() == QEvent::MouseMove            ? MouseKind::Move
                      : e->type() == QEvent::MouseButtonPress   ? MouseKind::Press
                      : e->type() == QEvent::MouseButtonRelease ? MouseKind::Release
                                                                : MouseKind::DoubleClick;
            in.button = buttonOf(me->button());
            QPointF g = me->globalPosition();
            in.screen = POINT{static_cast<int32_t>(std::floor(g.x())), static_cast<int32_t>(std::floor(g.y()))};
            in.keys = keysOf(me->buttons(), me->modifiers());
            in.time = me->timestamp();
            routeMouse(rootHandle(rec), in);
            return true;
        }
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(e);
            QPointF g = we->globalPosition();
            POINT p{static_cast<int32_t>(g.x()), static_cast<int32_t>(g.y())};
            QPoint d = we->angleDelta();
            WPARAM keys = keysOf(we->buttons(), we->modifiers());
            if (d.y() != 0) routeWheel(rootHandle(rec), p, d.y(), false, keys);
            if (d.x() != 0) routeWheel(rootHandle(rec), p, d.x(), true, keys);
            return true;
        }
        case QEvent::Leave:
            if (detail::isTopLevel(*rec)) pointerLeft(hwnd_);
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            KeyInput in = keyInputOf(*ke, e->type() == QEvent::KeyPress);
            routeKey(rootHandle(rec), in);
            return true;
        }
        case QEvent::InputMethod:
            inputMethod(static_cast<QInputMethodEvent*>(e));
            return true;
        case QEvent::ShortcutOverride:
            e->accept();  // every key reaches the window procedure, none is a toolkit shortcut
            return true;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (detail::isTopLevel(*rec)) onNativeActivation(hwnd_, e->type() == QEvent::WindowActivate);
            return QWidget::event(e);
        case QEvent::Close:
            // The window system asks to close: the window decides (WM_CLOSE), the toolkit does not.
            e->ignore();
            callWindowProc(*rec, WM_CLOSE, 0, 0);
            return true;
        default:
            return QWidget::event(e);
        }
    }

    HWND rootHandle(WindowRecord* rec) {
        WindowRecord* root = rootOf(rec);
        return root ? root->handle : hwnd_;
    }

    void paint(const QRect& area, const QRegion& copyOnly) {
        WindowRecord* rec = lookup(hwnd_);
        if (!rec || rec->destroying) return;
        if (image_.size() != size()) {
            QImage next(size(), QImage::Format_ARGB32_Premultiplied);
            next.fill(Qt::transparent);
            if (!image_.isNull()) {
                QPainter copy(&next);
                copy.setCompositionMode(QPainter::CompositionMode_Source);
                copy.drawImage(0, 0, image_);
            }
            image_ = std::move(next);
            rec->eraseNext = true;
        }
        if (image_.isNull()) return;
        if (!rec->perPixelAlpha && !area.isEmpty()) paintMessages(*rec, area);
        rec = lookup(hwnd_);  // the procedures may have destroyed the window
        if (!rec) return;
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (!area.isEmpty()) drawUpdateRegion(p, area);
        for (const QRect& r : copyOnly) p.drawImage(r, image_, r);
        // The caret goes on the screen only, never into the kept surface.
        const CaretState& c = caret();
        if (c.hwnd == hwnd_ && caretVisible()) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(QRect(c.pos.x + rec->inset.left, c.pos.y + rec->inset.top, c.size.cx, c.size.cy), Qt::white);
        }
    }

    void inputMethod(QInputMethodEvent* e) {
        HWND target = GetFocus();
        if (!target) target = hwnd_;
        ImeState& st = ime();
        auto u16 = [](const QString& s) {
            return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
        };
        st.comp = u16(e->preeditString());
        st.result = u16(e->commitString());
        st.cursor = static_cast<int>(st.comp.size());
        for (const auto& a : e->attributes())
            if (a.type == QInputMethodEvent::Cursor) st.cursor = a.start;
        if (!st.composing && (!st.comp.empty() || !st.result.empty())) {
            st.composing = true;
            SendMessage(target, WM_IME_STARTCOMPOSITION, 0, 0);
        }
        LPARAM flags = (st.comp.empty() ? 0 : (GCS_COMPSTR | GCS_CURSORPOS)) | (st.result.empty() ? 0 : GCS_RESULTSTR);
        if (flags) {
            const WPARAM last = st.result.empty() ? (st.comp.empty() ? 0 : st.comp.back()) : st.result.back();
            SendMessage(target, WM_IME_COMPOSITION, last, flags);
        }
        if (st.composing && st.comp.empty()) {
            st.composing = false;
            SendMessage(target, WM_IME_ENDCOMPOSITION, 0, 0);
        }
        st.result.clear();
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override {
        if (q == Qt::ImEnabled) return true;
        if (q == Qt::ImCursorRectangle) {
            const CaretState& c = caret();
            if (WindowRecord* cr = lookup(c.hwnd)) {
                POINT origin = clientOriginOnScreen(*cr);
                POINT o{c.pos.x + origin.x, c.pos.y + origin.y};
                QPoint local = mapFromGlobal(QPoint(o.x, o.y));
                return QRect(local, QSize(c.size.cx, c.size.cy));
            }
        }
        if (q == Qt::ImFont && ime().hasFont) {
            const gfx::LOGFONTW& lf = ime().font;
            const std::u16string_view face(lf.lfFaceName);
            const std::u16string family = gfx::MapFaceName(face);
            QFont font(QString::fromUtf16(family.data(), static_cast<qsizetype>(family.size())));
            const int px = gfx::EmPixelsForLogHeight(face, lf.lfHeight, lf.lfWeight, lf.lfItalic != 0);
            if (px > 0) font.setPixelSize(px);
            font.setBold(lf.lfWeight >= 600);
            font.setItalic(lf.lfItalic != 0);
            return font;
        }
        return QWidget::inputMethodQuery(q);
    }

    // A device context on part of the kept surface, for WM_ERASEBKGND and WM_NCPAINT.
    struct SurfaceDc {
        QPainter painter;
        std::unique_ptr<gfx::DC> dc;
        SurfaceDc(QImage& img, QRect area, QRect clip, int dpi) : painter(&img) {
            painter.translate(area.topLeft());
            painter.setClipRect(clip);
            dc = gfx::DC::ForNativePainter(&painter, area.width(), area.height(), dpi);
        }
        ~SurfaceDc() { dc.reset(); }
    };

    void paintMessages(WindowRecord& rec, const QRect& area) {
        HWND h = rec.handle;
        const int stride = static_cast<int>(image_.bytesPerLine());
        auto* bits = reinterpret_cast<uint32_t*>(image_.bits());
        const RECT in = rec.inset;
        const int dpi = static_cast<int>(GetDpiForWindow(h));
        if (in.left || in.top || in.right || in.bottom) {
            SurfaceDc nc(image_, image_.rect(), image_.rect(), dpi);
            callWindowProc(rec, WM_NCPAINT, reinterpret_cast<WPARAM>(nc.dc.get()), 0);
            if (!lookup(h)) return;
        }
        const int cw = std::max(0, image_.width() - in.left - in.right);
        const int ch = std::max(0, image_.height() - in.top - in.bottom);
        if (cw == 0 || ch == 0) return;
        QRect client = area.translated(-in.left, -in.top).intersected(QRect(0, 0, cw, ch));
        if (client.isEmpty()) return;
        PaintFrame f;
        f.hwnd = h;
        f.bits = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bits) + in.top * stride) + in.left;
        f.width = cw;
        f.height = ch;
        f.stride = stride;
        f.dirty = RECT{client.left(), client.top(), client.right() + 1, client.bottom() + 1};
        f.erase = rec.eraseNext;
        f.dpi = dpi;
        f.image = &image_;
        f.origin = POINT{in.left, in.top};
        f.rects = updateRectsInClient(QPoint(in.left, in.top), client);
        rec.eraseNext = false;
        if (f.erase) {
            SurfaceDc erase(image_, QRect(in.left, in.top, cw, ch), client, dpi);
            if (callWindowProc(rec, WM_ERASEBKGND, reinterpret_cast<WPARAM>(erase.dc.get()), 0) != 0) f.erase = false;
            if (!lookup(h)) return;
        }
        g_paintStack.push_back(f);
        WindowRecord* live = lookup(h);
        if (live) callWindowProc(*live, WM_PAINT, 0, 0);
        const bool shownWhole = g_paintStack.back().showWhole;
        g_paintStack.pop_back();
        live = lookup(h);
        if (!live) return;
        ++live->paintCount;
        if (shownWhole) {
            // The paint put a whole frame on the kept surface: the rest of the client area reaches
            // the screen too, copied without another WM_PAINT.
            const QRegion rest = QRegion(QRect(in.left, in.top, cw, ch)) - painting_;
            if (!rest.isEmpty()) {
                showOnly_ += rest;
                update(rest);
            }
        }
        if ((live->exStyle & WS_EX_LAYERED) && (live->layeredFlags & LWA_COLORKEY)) {
            applyColorKey(*live);
            shapeToKeptPixels(*live);
        }
    }

    void applyColorKey(const WindowRecord& rec) {
        const uint32_t key = 0xFF000000u | (uint32_t(GetRValue(rec.colorKey)) << 16) |
                             (uint32_t(GetGValue(rec.colorKey)) << 8) | uint32_t(GetBValue(rec.colorKey));
        for (int y = 0; y < image_.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image_.scanLine(y));
            for (int x = 0; x < image_.width(); ++x)
                if (row[x] == key) row[x] = 0;
        }
    }

    // A window system without a compositor shows the keyed-out pixels of a top-level black: the
    // window is shaped to the pixels it keeps (within its own region, when it has one).
    void shapeToKeptPixels(const WindowRecord& rec) {
        if (!detail::isTopLevel(rec) || image_.isNull()) return;
        QRegion kept(QBitmap::fromImage(image_.createAlphaMask()));
        if (!rec.region.empty()) {
            QRegion own;
            for (const RECT& r : rec.region) own += toQ(r);
            kept &= own;
        }
        if (kept != mask()) setMask(kept);
    }

    static KeyInput keyInputOf(const QKeyEvent& ke, bool down) {
        KeyInput in;
        in.down = down;
        in.vk = virtualKeyOf(ke.key(), ke.nativeVirtualKey(), ke.modifiers());
        in.autoRepeat = ke.isAutoRepeat();
        in.scan = ke.nativeScanCode();
        in.extended = ke.modifiers() & Qt::KeypadModifier ? false : isExtendedKey(in.vk);
        QString t = ke.text();
        in.text.assign(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<size_t>(t.size()));
        in.ctrl = ke.modifiers() & Qt::ControlModifier;
        in.alt = ke.modifiers() & Qt::AltModifier;
        in.shift = ke.modifiers() & Qt::ShiftModifier;
        return in;
    }

public:
    // --- the update region: what was asked to be painted and not painted yet, and what this paint covers ---
    void notePendingUpdate(const QRect& r) { pending_ += r.intersected(rect()); }
    // Paints what is pending now (everything when nothing was asked for).
    void repaintPending() {
        if (pending_.isEmpty()) repaint();
        else repaint(pending_);
    }
    // Copies what a whole frame left to be shown from the kept surface onto the screen, at once.
    void showRestNow() {
        if (!showOnly_.isEmpty()) repaint(showOnly_);
    }

private:
    void beginUpdateRegion(const QRegion& region) {
        painting_ = region;
        pending_ -= region;
    }
    // The painted region's rectangles that meet the client area, in client coordinates.
    std::vector<RECT> updateRectsInClient(QPoint origin, const QRect& client) const {
        std::vector<RECT> out;
        for (const QRect& r : painting_) {
            const QRect c = r.translated(-origin).intersected(client);
            if (!c.isEmpty()) out.push_back(RECT{c.left(), c.top(), c.right() + 1, c.bottom() + 1});
        }
        return out;
    }
    // The kept surface onto the screen inside the painted region only.
    void drawUpdateRegion(QPainter& p, const QRect& area) const {
        if (painting_.rectCount() <= 1) {
            p.drawImage(area, image_, area);
            return;
        }
        for (const QRect& r : painting_) p.drawImage(r, image_, r);
    }

    HWND hwnd_;
    QImage image_;
    QRegion pending_;   // asked for through updateHost, not painted yet
    QRegion painting_;  // the region of the paint being handled
    QRegion showOnly_;  // to be copied from the kept surface to the screen, no WM_PAINT needed
};

Host* hostOf(WindowRecord& rec) { return static_cast<Host*>(rec.widget); }

Qt::WindowFlags topLevelFlags(const WindowRecord& rec) {
    Qt::WindowFlags f;
    const bool noActivate = rec.exStyle & WS_EX_NOACTIVATE;
    const bool topmost = rec.exStyle & WS_EX_TOPMOST;
    if (noActivate && topmost) {
        f = Qt::ToolTip | Qt::WindowDoesNotAcceptFocus;
    } else if (noActivate) {
        f = Qt::Tool | Qt::WindowDoesNotAcceptFocus;
    } else if ((rec.exStyle & WS_EX_TOOLWINDOW) || (rec.owner && !(rec.exStyle & WS_EX_APPWINDOW))) {
        f = Qt::Tool;
    } else {
        f = Qt::Window;
    }
    if ((rec.style & WS_CAPTION) != WS_CAPTION) f |= Qt::FramelessWindowHint;
    if (topmost) f |= Qt::WindowStaysOnTopHint;
    if (rec.exStyle & WS_EX_TRANSPARENT) f |= Qt::WindowTransparentForInput;
    return f;
}

QWidget* widgetOf(HWND h) {
    WindowRecord* r = lookup(h);
    return r ? static_cast<QWidget*>(r->widget) : nullptr;
}

}  // namespace

int hostDepth() { return g_depth; }

void showWholeFrame(HWND h) {
    for (auto it = g_paintStack.rbegin(); it != g_paintStack.rend(); ++it)
        if (it->hwnd == h) {
            it->showWhole = true;
            // From now on an update of part of it is an update of all of it: the whole frame its next
            // paint draws reaches the screen with that paint, not a frame later.
            if (WindowRecord* rec = lookup(h)) rec->wholeFrames = true;
            return;
        }
}

const PaintFrame* currentPaint(HWND h) {
    for (auto it = g_paintStack.rbegin(); it != g_paintStack.rend(); ++it)
        if (it->hwnd == h) return &*it;
    return nullptr;
}

void createHost(WindowRecord& rec) {
    Host* host;
    if (!isTopLevel(rec)) {
        host = new Host(rec.handle, widgetOf(rec.parent), Qt::Widget);
        // Every child host takes the toolkit's mouse events and routes them as its top-level would
        // (moves over a system control's frame become non-client ones). A host the toolkit passed over
        // would take its children with it: the toolkit's own controls inside a window of ours would
        // never hear a click.
        host->setMouseTracking(true);
        if (rec.exStyle & WS_EX_TRANSPARENT) host->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        host = new Host(rec.handle, widgetOf(rec.owner), topLevelFlags(rec));
        host->setMouseTracking(true);
        host->setAttribute(Qt::WA_InputMethodEnabled);
        if (rec.exStyle & WS_EX_NOACTIVATE) host->setAttribute(Qt::WA_ShowWithoutActivating);
        if (rec.exStyle & WS_EX_LAYERED) host->setAttribute(Qt::WA_TranslucentBackground);
        host->winId();  // a native window now, so its screen can be followed
        nativeToFront(rec.handle);
        watchScreen(rec);
    }
    rec.widget = host;
    applyGeometry(rec);
    applyTitle(rec);
}

void retireHost(WindowRecord& rec) {
    Host* host = hostOf(rec);
    rec.widget = nullptr;
    g_nativeStack.erase(std::remove(g_nativeStack.begin(), g_nativeStack.end(), rec.handle), g_nativeStack.end());
    if (!host) return;
    host->hide();
    if (g_depth == 0 && host->parentWidget() == nullptr) {
        delete host;
        return;
    }
    g_retired.emplace_back(host);
    postReap();
}

void reapRetiredHosts() {
    if (g_depth != 0) return;
    auto doomed = std::move(g_retired);
    g_retired.clear();
    // Top-level hosts first: deleting them takes their retired children along (the pointers clear).
    std::stable_partition(doomed.begin(), doomed.end(),
                          [](const QPointer<QWidget>& w) { return w && w->isWindow(); });
    for (auto& w : doomed)
        if (w) delete w.data();
}

void applyGeometry(WindowRecord& rec) {
    Host* host = hostOf(rec);
    if (!host) return;
    RECT r = rec.rect;
    if (!isTopLevel(rec)) {
        if (WindowRecord* p = lookup(rec.parent)) {
            r.left += p->inset.left;
            r.right += p->inset.left;
            r.top += p->inset.top;
            r.bottom += p->inset.top;
        }
    }
    QRect g = toQ(r);
    if (host->geometry() != g) host->setGeometry(g);
}

void applyStacking(WindowRecord& rec) {
    if (isTopLevel(rec)) return;
    WindowRecord* p = lookup(rec.parent);
    if (!p) return;
    // Qt paints later siblings over earlier ones: raise from the back to the front.
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
        if (QWidget* w = widgetOf(*it)) w->raise();
}

void applyVisibility(WindowRecord& rec, bool activate) {
    Host* host = hostOf(rec);
    if (!host) return;
    bool show = rec.style & WS_VISIBLE;
    if (show) {
        if (isTopLevel(rec) && !activate) host->setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (rec.maximized && isTopLevel(rec)) {
            host->setGeometry(toQ(rec.rect));
        }
        host->setVisible(true);
        if (isTopLevel(rec) && !(rec.exStyle & WS_EX_NOACTIVATE))
            host->setAttribute(Qt::WA_ShowWithoutActivating, false);
    } else {
        host->setVisible(false);
    }
}

void applyFlags(WindowRecord& rec) {
    Host* host = hostOf(rec);
    if (!host) return;
    if (!isTopLevel(rec)) {
        host->setAttribute(Qt::WA_TransparentForMouseEvents, (rec.exStyle & WS_EX_TRANSPARENT) != 0);
        return;
    }
    if (QWindow* w = host->windowHandle()) {
        // Run-time changes go to the native window, so it is not re-created.
        w->setFlag(Qt::WindowTransparentForInput, rec.exStyle & WS_EX_TRANSPARENT);
        w->setFlag(Qt::WindowStaysOnTopHint, rec.exStyle & WS_EX_TOPMOST);
        w->setFlag(Qt::WindowDoesNotAcceptFocus, rec.exStyle & WS_EX_NOACTIVATE);
    }
    host->setAttribute(Qt::WA_ShowWithoutActivating, rec.exStyle & WS_EX_NOACTIVATE);
    // Opacity needs a compositor; the offscreen platform has none (the composer applies it there).
    static const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!offscreen) {
        double opacity = 1.0;
        if ((rec.exStyle & WS_EX_LAYERED) && (rec.layeredFlags & LWA_ALPHA)) opacity = rec.alpha / 255.0;
        if (rec.cloaked) opacity = 0.0;
        if (host->windowOpacity() != opacity) host->setWindowOpacity(opacity);
    }
}

void applyParent(WindowRecord& rec) {
    Host* host = hostOf(rec);
    if (!host) return;
    bool visible = rec.style & WS_VISIBLE;
    if (isTopLevel(rec)) {
        host->setParent(widgetOf(rec.owner), topLevelFlags(rec));
    } else {
        host->setParent(widgetOf(rec.parent), Qt::Widget);
    }
    applyGeometry(rec);
    if (visible) host->setVisible(true);
}

void applyMask(WindowRecord& rec, const RECT* rects, int n) {
    Host* host = hostOf(rec);
    if (!host) return;
    if (!rects || n <= 0) {
        host->clearMask();
        return;
    }
    QRegion region;
    for (int i = 0; i < n; ++i) region += toQ(rects[i]);
    host->setMask(region);
}

void applyTitle(WindowRecord& rec) {
    Host* host = hostOf(rec);
    if (!host || !isTopLevel(rec)) return;
    // A window without text would be named after the program by the window system; a single space
    // keeps the title bar and the task list from showing "kestrune" for every window.
    const QString title = rec.text.empty() ? QStringLiteral(" ")
                                           : QString::fromUtf16(rec.text.data(), static_cast<qsizetype>(rec.text.size()));
    if (host->windowTitle() != title) host->setWindowTitle(title);
}

void raiseNative(WindowRecord& rec) {
    // Without a window manager nothing keeps owned and top-most windows in front of a raised one
    // (floating panes would sink behind the main frame): what stands in front of it is raised after it.
    g_lastRaise = nativeRaiseOrder(rec.handle);
    for (HWND h : g_lastRaise) nativeToFront(h);
    // The offscreen platform has no stacking of its own (the layer's z-order is the truth there).
    static const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (offscreen) return;
    for (HWND h : g_lastRaise)
        if (WindowRecord* r = lookup(h))
            if (Host* host = hostOf(*r)) host->raise();
}

const std::vector<HWND>& lastNativeRaise() { return g_lastRaise; }
const std::vector<HWND>& nativeStacking() { return g_nativeStack; }

void activateNative(WindowRecord& rec) {
    if (g_holdActivations) {
        if (g_heldActivations.size() == kHeldMax) g_heldActivations.erase(g_heldActivations.begin());
        g_heldActivations.push_back(rec.handle);
        return;
    }
    if (Host* host = hostOf(rec)) host->activateWindow();
}

void holdNativeActivations(bool hold) {
    g_holdActivations = hold;
    if (!hold) g_heldActivations.clear();
}

int answerNativeActivations() {
    // What an answer makes the layer ask is held again, for the next round.
    const std::vector<HWND> asked = std::exchange(g_heldActivations, {});
    for (HWND h : asked) {
        if (WindowRecord* r = lookup(h))
            if (Host* host = hostOf(*r)) host->activateWindow();
        QCoreApplication::processEvents();
    }
    return static_cast<int>(asked.size());
}

void focusNative(WindowRecord& rec) {
    Host* host = hostOf(rec);
    if (!host) return;
    // A host without focus policy takes keys through its top-level; a system edit takes Qt focus.
    if (QWidget* focusTarget = host->focusProxy()) {
        focusTarget->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* w = host->window()) {
        if (QWidget* f = w->focusWidget()) f->clearFocus();
    }
}

void setNativeCursor(WindowRecord& top, int idc) {
    Host* host = hostOf(top);
    if (!host) return;
    if (const QCursor* image = imageCursorOf(static_cast<uintptr_t>(idc))) {
        host->setCursor(*image);
        return;
    }
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (idc) {
    case IDC_IBEAM: shape = Qt::IBeamCursor; break;
    case IDC_WAIT: shape = Qt::WaitCursor; break;
    case IDC_CROSS: shape = Qt::CrossCursor; break;
    case IDC_UPARROW: shape = Qt::UpArrowCursor; break;
    case IDC_SIZENWSE: shape = Qt::SizeFDiagCursor; break;
    case IDC_SIZENESW: shape = Qt::SizeBDiagCursor; break;
    case IDC_SIZEWE: shape = Qt::SizeHorCursor; break;
    case IDC_SIZENS: shape = Qt::SizeVerCursor; break;
    case IDC_SIZEALL: shape = Qt::SizeAllCursor; break;
    case IDC_NO: shape = Qt::ForbiddenCursor; break;
    case IDC_HAND: shape = Qt::PointingHandCursor; break;
    case IDC_APPSTARTING: shape = Qt::BusyCursor; break;
    case IDC_HELP: shape = Qt::WhatsThisCursor; break;
    case 0: shape = Qt::BlankCursor; break;
    default: break;
    }
    if (host->cursor().shape() != shape) host->setCursor(shape);
}

void updateHost(WindowRecord& rec, const RECT* client, bool erase) {
    Host* host = hostOf(rec);
    if (!host) return;
    if (erase) rec.eraseNext = true;
    if (!client || rec.wholeFrames) {
        host->notePendingUpdate(host->rect());
        host->update();
        return;
    }
    const QRect r = toQ(*client).translated(rec.inset.left, rec.inset.top);
    host->notePendingUpdate(r);
    host->update(r);
}

void repaintHost(WindowRecord& rec, const RECT* client) {
    Host* host = hostOf(rec);
    if (!host || !host->isVisible()) return;
    if (!client || rec.wholeFrames) host->repaintPending();
    else host->repaint(toQ(*client).translated(rec.inset.left, rec.inset.top));
    // A whole frame painted for part of the window: the rest reaches the screen before this returns.
    host->showRestNow();
}

void scrollHost(WindowRecord& rec, int dx, int dy, const RECT* area) {
    Host* host = hostOf(rec);
    if (!host) return;
    QImage& img = host->surface();
    QRect client(rec.inset.left, rec.inset.top, host->width() - rec.inset.left - rec.inset.right,
                 host->height() - rec.inset.top - rec.inset.bottom);
    QRect r = area ? toQ(*area).translated(rec.inset.left, rec.inset.top).intersected(client) : client;
    if (!img.isNull() && !r.isEmpty()) {
        QImage part = img.copy(r);
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setClipRect(r);
        p.drawImage(r.topLeft() + QPoint(dx, dy), part);
    }
    // The uncovered strip is painted again; the rest was moved in the kept surface.
    QRegion exposed(r);
    exposed -= r.translated(dx, dy).intersected(r);
    host->update(exposed);
}

bool hostUpdatePending(WindowRecord& rec, RECT* client) {
    (void)rec;
    if (client) *client = RECT{};
    return false;
}

void setLayeredContent(WindowRecord& rec, const void* bits, int w, int h, int stride) {
    Host* host = hostOf(rec);
    if (!host) return;
    QImage src(static_cast<const uchar*>(bits), w, h, stride, QImage::Format_ARGB32_Premultiplied);
    host->surface() = src.copy();
    rec.perPixelAlpha = true;
    ++rec.paintCount;
    host->update();
}

// For the composer and test helpers in this folder.
void* hostSurfaceImage(WindowRecord& rec) {
    Host* host = hostOf(rec);
    return host ? &host->surface() : nullptr;
}

}  // namespace platform::ui::detail
