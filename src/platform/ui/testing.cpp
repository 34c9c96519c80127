/*
 * Drives the interface as a user would and reads back what the window system holds.
 * StartOffscreen() comes first, as it sets the environment the toolkit reads when it starts. Mouse
 * and key calls find a native window, hand it a synthetic window-system event and process events
 * before returning, so a test can check the result at once; wheel and input-method events are sent
 * straight to their target. Held buttons, the grab and a made-up clock carry over from one mouse
 * call to the next, so a press needs its release. Two pixel readers return what is shown and what
 * is kept.
 */
#include "platform/ui/testing.h"
#include "platform/ui/shown_pixels.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/os/process.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/host.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/styles.h"
#include "platform/ui/window_table.h"

// The toolkit's own entry for synthetic window-system input (what its test library uses).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace platform::ui::detail {
// Declared here by hand, so it has to be kept in step with its definition; KeptClientPixels casts
// the result to a QImage.
void* hostSurfaceImage(WindowRecord& rec);  // host.cpp
}

namespace platform::ui::testing {
namespace {

namespace fs = std::filesystem;

// The buttons held after the latest synthetic event, which is the state the toolkit is told.
Qt::MouseButtons g_buttons;
QPointer<QWindow> g_grab;  // the window holding the implicit grab while a button is down
// Event time in milliseconds. It goes up by 1 per mouse event and jumps by 1000 before a click, so
// double clicks do not depend on how fast the test runs.
int g_time = 1000;

fs::path tempRoot() {
    // A variable that is set but empty counts as unset. The error code keeps create_directories
    // from throwing when it fails.
    const char* t = std::getenv("KESTRUNE_TEST_TMP");
    fs::path root = t && *t ? fs::path(t) : fs::temp_directory_path();
    std::error_code ec;
    fs::create_directories(root, ec);
    return root;
}

QWindow* nativeOf(HWND h) {
    detail::WindowRecord* rec = detail::lookup(h);
    if (!rec) return nullptr;
    // Input goes to the native window of the top-level, so a child's handle leads to its root. The
    // result is null for a dead handle, a missing widget or a widget that has no native window
    // yet.
    rec = detail::rootOf(rec);
    auto* w = static_cast<QWidget*>(rec->widget);
    return w ? w->windowHandle() : nullptr;
}

QWindow* receiverAt(POINT p, HWND receiver) {
    // An explicit receiver wins, then the grab, then the first visible top-level whose rectangle
    // holds the point. The grab keeps a drag going to the window that took the press, even when
    // the pointer has left it.
    if (receiver) return nativeOf(receiver);
    if (g_buttons && g_grab) return g_grab;
    for (HWND h : std::vector<HWND>(detail::topLevels())) {
        detail::WindowRecord* r = detail::lookup(h);
        if (!r || !(r->style & WS_VISIBLE)) continue;
        if (PtInRect(detail::windowRectOnScreen(*r), p)) return nativeOf(h);
    }
    return nullptr;
}

Qt::MouseButton qtButton(int b) {
    return b == 1 ? Qt::LeftButton : b == 2 ? Qt::RightButton : b == 3 ? Qt::MiddleButton : Qt::NoButton;
}

Qt::KeyboardModifiers qtMods(unsigned m) {
    Qt::KeyboardModifiers q;
    if (m & Shift) q |= Qt::ShiftModifier;
    if (m & Ctrl) q |= Qt::ControlModifier;
    if (m & Alt) q |= Qt::AltModifier;
    return q;
}

void mouse(QEvent::Type type, int button, POINT p, HWND receiver, unsigned mods) {
    QWindow* w = receiverAt(p, receiver);
    if (!w) {
        // Nothing of ours under the pointer (the window that took the press may have closed on it): a
        // release still ends the press, as the display server ends it.
        if (type == QEvent::MouseButtonRelease) g_buttons &= ~qtButton(button);
        // Once no button is held the grab ends, so the next event is placed by its position again.
        if (!g_buttons) g_grab = nullptr;
        MouseLeaveAll();
        return;
    }
    // The state passed on is the one after the event: a press includes its own button, a release
    // does not. With left held, pressing right gives left and right; releasing left then leaves
    // right.
    if (type == QEvent::MouseButtonPress) {
        g_buttons |= qtButton(button);
        g_grab = w;
    } else if (type == QEvent::MouseButtonRelease) {
        g_buttons &= ~qtButton(button);
    }
    const QPointF global(p.x, p.y);
    // Global position less the window's corner: 300,200 over a window at 100,50 is 200,150
    // locally.
    const QPointF local = global - QPointF(w->geometry().topLeft());
    ++g_time;
    qt_handleMouseEvent(w, local, global, g_buttons, type == QEvent::MouseMove ? Qt::NoButton : qtButton(button),
                        type, qtMods(mods), g_time);
    // Cleared after delivery, because the last release still belongs to the window with the grab.
    if (!g_buttons) g_grab = nullptr;
    QCoreApplication::processEvents();
}

// Letters, digits and F1 to F12 are consecutive in both numberings, so an offset maps them: 'C' is
// Key_A + 2. A key that is not listed gives 0.
int qtKeyOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_RETURN: return Qt::Key_Return;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_OEM_PERIOD: return Qt::Key_Period;
    case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_OEM_PLUS: return Qt::Key_Equal;
    case VK_OEM_COMMA: return Qt::Key_Comma;
    default: return 0;
    }
}

// The text a key types, as an X keyboard would give it.
QString textOf(int vk, unsigned mods) {
    // Ctrl is tested first, so it wins over Shift. Ctrl+C gives 'C' - 'A' + 1 = 3, the control
    // character; Ctrl with a key other than a letter types nothing. Without Ctrl, adding 32 makes
    // the small letter: 65 ('A') becomes 97 ('a').
    if ((mods & Ctrl) && vk >= 'A' && vk <= 'Z') return QString(QChar(vk - 'A' + 1));
    if (mods & Ctrl) return {};
    if (vk >= 'A' && vk <= 'Z') return QString(QChar((mods & Shift) ? vk : vk + 32));
    if (vk >= '0' && vk <= '9') return QString(QChar(vk));
    switch (vk) {
    case VK_SPACE: return QStringLiteral(" ");
    case VK_ESCAPE: return QString(QChar(0x1B));
    case VK_RETURN: return QStringLiteral("\r");
    case VK_TAB: return QStringLiteral("\t");
    case VK_BACK: return QString(QChar(0x08));
    case VK_OEM_PERIOD: return QStringLiteral(".");
    case VK_OEM_MINUS: return QStringLiteral("-");
    case VK_OEM_COMMA: return QStringLiteral(",");
    case VK_OEM_PLUS: return QStringLiteral("=");
    default: return {};
    }
}

QWindow* keyReceiver() {
    HWND target = GetActiveWindow();
    // With no active window, keys go to the first top-level in the list, so a test can type before
    // anything was activated.
    if (!target && !detail::topLevels().empty()) target = detail::topLevels().front();
    return nativeOf(target);
}

void key(QEvent::Type type, int vk, unsigned mods, const QString& text) {
    QWindow* w = keyReceiver();
    if (!w) return;
    qt_handleKeyEvent(w, type, qtKeyOf(vk), qtMods(mods), text, false, 1);
    QCoreApplication::processEvents();
}

}  // namespace

void StartOffscreen() {
    if (IsUiStarted()) return;
    fs::path root = tempRoot();
    // The process id in the name keeps test programs that run side by side out of each other's
    // folder.
    fs::path runtime = root / ("ui-runtime-" + std::to_string(platform::os::currentProcessId()));
    std::error_code ec;
    fs::create_directories(runtime, ec);
    // A runtime directory is expected to be accessible to its owner alone.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace, ec);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    const char* realX = std::getenv("KESTRUNE_UI_TEST_X");
    // A real X display is used when the variable is exactly 1 and DISPLAY exists; otherwise the
    // offscreen platform gets two screens side by side. The second starts at x 1280 and has 144
    // dots per inch against a base of 96, a scale of 1.5, so a move across x 1280 tests a DPI
    // change.
    if (!(realX && std::string(realX) == "1" && std::getenv("DISPLAY"))) {
        fs::path config = runtime / "screens.json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // InitUi() makes the toolkit read it.
        std::ofstream(config) << R"({
  "synchronousWindowSystemEvents": true,
  "windowFrameMargins": false,
  "screens": [
    { "name": "Screen96", "x": 0, "y": 0, "width": 1280, "height": 800,
      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
    { "name": "Screen144", "x": 1280, "y": 0, "width": 1280, "height": 800,
      "logicalDpi": 144, "logicalBaseDpi": 96, "dpr": 1 }
  ]
}
)";
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString("offscreen:configfile=" + config.string()));
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // Static, because the application object keeps referring to argc and argv after this function
    // returns.
    static int argc = 1;
    static char name[] = "kestrune-ui-test";
    static char* argv[] = {name, nullptr};
    InitUi(argc, argv);
}

bool RealX() { return std::string(UiPlatformName()) == "xcb"; }

// Waits in slices of at most 20 ms, so a condition that changes without a message is still noticed
// soon. With 50 ms left the slice is 20, with 7 left it is 7. When time is up the condition gets
// one last test; a timeout of 0 therefore tests without pumping.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) return done();
        PumpMessageTimeout(static_cast<int>(std::min<qint64>(left, 20)));
    }
    return true;
}

void PumpFor(int ms) {
    // Loops because a single wait may end early; each new one asks for just the time that remains.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) PumpMessageTimeout(static_cast<int>(ms - clock.elapsed()));
}

void MouseMove(POINT p, HWND receiver) { mouse(QEvent::MouseMove, 0, p, receiver, None); }
void MouseDown(int b, POINT p, HWND receiver, unsigned mods) { mouse(QEvent::MouseButtonPress, b, p, receiver, mods); }
void MouseUp(int b, POINT p, HWND receiver, unsigned mods) { mouse(QEvent::MouseButtonRelease, b, p, receiver, mods); }

namespace {

// A press and its release. A display server queues the release behind the press: a loop of its own
// that the press's handling runs (a drag detection, a window's move) takes it from the queue, as it
// takes a user's release. Given only once the press returned, it would wait for a loop that waits
// for it.
void pressAndRelease(int b, POINT p, HWND receiver, unsigned mods) {
    // Shared flags, because the timer can fire after this function has returned, when plain locals
    // would be gone.
    auto released = std::make_shared<bool>(false);
    auto pressing = std::make_shared<bool>(true);
    const int depth = ModalLoopDepth();
    QTimer::singleShot(0, QCoreApplication::instance(), [=] {
        // Sends the release if the press is still being handled inside a deeper modal loop: depth
        // 0 before the press and 1 now means a loop is waiting. At an unchanged depth the timer
        // does nothing, and the release follows below.
        if (!*pressing || *released || ModalLoopDepth() <= depth) return;
        *released = true;
        MouseUp(b, p, receiver, mods);
    });
    MouseDown(b, p, receiver, mods);
    *pressing = false;
    // The flag prevents a second release when the timer has already sent one.
    if (!*released) MouseUp(b, p, receiver, mods);
}

}  // namespace

void Click(int b, POINT p, HWND receiver, unsigned mods) {
    g_time += 1000;  // far from any earlier click: never a double click by accident
    pressAndRelease(b, p, receiver, mods);
}

void DoubleClick(int b, POINT p, HWND receiver) {
    // The clock jumps once, not between the two clicks. From 1000 it goes to 2000, then press
    // 2001, release 2002, press 2003, release 2004: the presses are 2 ms apart, well within a
    // double click.
    g_time += 1000;
    pressAndRelease(b, p, receiver, None);
    pressAndRelease(b, p, receiver, None);
}

void Wheel(int delta, POINT p, HWND receiver, unsigned mods) {
    QWindow* w = receiverAt(p, receiver);
    if (!w) return;
    const QPointF global(p.x, p.y);
    const QPointF local = global - QPointF(w->geometry().topLeft());
    // The delta is in eighths of a degree, so 120 is one notch of a common wheel. The pixel delta
    // stays empty, as with a wheel that reports steps. sendEvent() returns after handling and does
    // not take ownership, so the event can live on the stack.
    QWheelEvent e(local, global, QPoint(), QPoint(0, delta), g_buttons, qtMods(mods), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

void MouseLeaveAll() {
    // Walks a copy, since handling a leave may close windows; nativeOf() gives null for a handle
    // that has died since.
    for (HWND h : std::vector<HWND>(detail::topLevels())) {
        if (QWindow* w = nativeOf(h)) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(w, &leave);
        }
    }
}

void KeyDown(int vk, unsigned mods) { key(QEvent::KeyPress, vk, mods, textOf(vk, mods)); }
void KeyUp(int vk, unsigned mods) { key(QEvent::KeyRelease, vk, mods, textOf(vk, mods)); }

void KeyPress(int vk, unsigned mods) {
    KeyDown(vk, mods);
    KeyUp(vk, mods);
}

void TypeText(std::u16string_view text) {
    // One press and release per UTF-16 unit, with key code 0, so the text alone carries the
    // character. The receiver is found anew each time because a character may close or switch the
    // window; when none is left, the rest of the text is dropped.
    for (char16_t c : text) {
        QString s(QChar(static_cast<ushort>(c)));
        QWindow* w = keyReceiver();
        if (!w) return;
        qt_handleKeyEvent(w, QEvent::KeyPress, 0, Qt::NoModifier, s, false, 1);
        qt_handleKeyEvent(w, QEvent::KeyRelease, 0, Qt::NoModifier, s, false, 1);
        QCoreApplication::processEvents();
    }
}

void ImeCompose(HWND h, std::u16string_view preedit, std::u16string_view commit) {
    detail::WindowRecord* rec = detail::lookup(h);
    if (!rec) return;
    auto* w = static_cast<QWidget*>(rec->widget);
    if (!w) return;
    // A control that passes its focus on gets the event where its text is really edited.
    QWidget* target = w->focusProxy() ? w->focusProxy() : w;
    auto q = [](std::u16string_view s) {
        return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
    };
    // Composition comes before commit, as when a user picks a candidate. Either may be empty,
    // which skips its event: an empty commit leaves the composition open, and an empty preedit
    // commits directly. The cursor attribute puts the caret at the end of the composed text.
    if (!preedit.empty()) {
        QList<QInputMethodEvent::Attribute> attrs;
        attrs << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, static_cast<int>(preedit.size()), 1);
        QInputMethodEvent e(q(preedit), attrs);
        QCoreApplication::sendEvent(target, &e);
    }
    // This event has no preedit text, so it ends the composition as it inserts the committed text.
    if (!commit.empty()) {
        QInputMethodEvent e;
        e.setCommitString(q(commit));
        QCoreApplication::sendEvent(target, &e);
    }
}

std::string OutputPath(const std::string& fileName) {
    const char* t = std::getenv("KESTRUNE_TEST_TMP");
    // Takes the parent of the temporary folder: with /build/tmp, a.png goes to /build/a.png.
    // Without the variable it is the current directory.
    fs::path dir = t && *t ? fs::path(t).parent_path() : fs::current_path();
    return (dir / fileName).string();
}

std::vector<HWND> LastNativeRaise() { return detail::lastNativeRaise(); }

namespace {
// Keeps the order and drops dead, hidden and child windows, so the native stacking and the layer's
// own z-order can be compared item by item.
std::vector<HWND> shownOf(const std::vector<HWND>& order) {
    std::vector<HWND> shown;
    for (HWND h : order)
        if (detail::WindowRecord* r = detail::lookup(h); r && detail::isTopLevel(*r) && (r->style & WS_VISIBLE))
            shown.push_back(h);
    return shown;
}
}  // namespace

std::vector<HWND> NativeStacking() { return shownOf(detail::nativeStacking()); }
std::vector<HWND> ShownZOrder() { return shownOf(detail::topLevels()); }

void HoldNativeActivations(bool hold) { detail::holdNativeActivations(hold); }
int AnswerNativeActivations() { return detail::answerNativeActivations(); }

HWND NativeActiveWindow() {
    QWidget* active = QApplication::activeWindow();
    if (!active) return nullptr;
    // An active toolkit window that matches none of the layer's top-levels gives null, the same as
    // no active window.
    for (HWND h : detail::topLevels())
        if (detail::WindowRecord* r = detail::lookup(h); r && r->widget == active) return h;
    return nullptr;
}

bool NativeShapeHas(HWND h, POINT p, bool* shaped) {
    detail::WindowRecord* rec = detail::lookup(h);
    auto* widget = rec ? static_cast<QWidget*>(rec->widget) : nullptr;
    const QRegion shape = widget ? widget->mask() : QRegion();
    if (shaped) *shaped = !shape.isEmpty();
    // An empty mask means the window has no shape: a live window then has the point wherever it
    // lies, and shaped is false. A dead handle gives false for both.
    return shape.isEmpty() ? widget != nullptr : shape.contains(QPoint(p.x, p.y));
}

std::u16string NativeTitle(HWND h) {
    QWindow* w = nativeOf(h);
    if (!w) return {};
    const QString t = w->title();
    // Copied, because the toolkit string ends with this function. For a child the title is its
    // top-level's.
    return std::u16string(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<size_t>(t.size()));
}

std::vector<uint32_t> ShownClientPixels(HWND h, int* width, int* height) {
    // Zeroed before the first early return, so an empty result comes with a size of 0 by 0.
    if (width) *width = 0;
    if (height) *height = 0;
    detail::WindowRecord* rec = detail::lookup(h);
    auto* widget = rec ? static_cast<QWidget*>(rec->widget) : nullptr;
    if (!widget || !widget->isVisible()) return {};
    QWidget* top = widget->window();
    QScreen* screen = top->screen();
    if (!screen || !top->windowHandle()) return {};
    const RECT in = rec->inset;
    // The grab is made on the top-level, so the client's corner is mapped into it. With insets of
    // 2 on each side, a 200 by 100 widget has a client area of 196 by 96 that starts at 2,2.
    const QPoint origin = widget->mapTo(top, QPoint(in.left, in.top));
    const int w = std::max(0, widget->width() - in.left - in.right);
    const int hgt = std::max(0, widget->height() - in.top - in.bottom);
    if (w == 0 || hgt == 0) return {};
    // The window system's own copy of the top-level (its backing store offscreen), not a new paint.
    const QImage shown = screen->grabWindow(top->winId(), origin.x(), origin.y(), w, hgt).toImage().convertToFormat(
        QImage::Format_ARGB32);
    // The copy below reads w pixels from each of hgt rows, so an image of another size is refused
    // rather than read past its end.
    if (shown.width() != w || shown.height() != hgt) return {};
    std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(hgt));
    for (int y = 0; y < hgt; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(shown.constScanLine(y));
        // Goes row by row, since image rows may be padded while the result is packed: pixel x,y
        // ends up at y * w + x.
        std::copy(row, row + w, out.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    if (width) *width = w;
    if (height) *height = hgt;
    return out;
}

std::vector<uint32_t> KeptClientPixels(HWND h, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    detail::WindowRecord* rec = detail::lookup(h);
    // Before the first paint there is nothing of the window's own to report.
    if (!rec || rec->paintCount == 0) return {};
    const auto* kept = static_cast<const QImage*>(detail::hostSurfaceImage(*rec));
    if (!kept || kept->isNull()) return {};
    const RECT in = rec->inset;
    const int w = std::max(0, kept->width() - in.left - in.right);
    const int hgt = std::max(0, kept->height() - in.top - in.bottom);
    std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(hgt));
    for (int y = 0; y < hgt; ++y) {
        // The image covers the whole window, so the insets are skipped: with a left inset of 8 and
        // a top inset of 30, client pixel 0,0 is image pixel 8,30. Values are copied as they are
        // kept, without the conversion that ShownClientPixels makes.
        const auto* row = reinterpret_cast<const uint32_t*>(kept->constScanLine(y + in.top)) + in.left;
        std::copy(row, row + w, out.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    if (width) *width = w;
    if (height) *height = hgt;
    return out;
}

}  // namespace platform::ui::testing
