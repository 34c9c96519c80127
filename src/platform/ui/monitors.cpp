/*
 * Answers Win32-style questions about monitors, DPI and system metrics from the toolkit's QScreen
 * list, and tells windows when their DPI changes. A monitor handle is a position in the sorted
 * list from screens() plus one; screenOf and handleOf convert between the two against the list as
 * it stands at that moment. Window and rectangle queries resolve to a handle, then to a screen,
 * then to its DPI or areas. For change messages, watchScreen connects the toolkit's signals to
 * checkDpiChange, which compares the current DPI with the record's lastDpi.
 */
#include "platform/ui/monitors.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QStyleHints>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/ui/messages.h"
#include "platform/ui/monitor_watch.h"
#include "platform/ui/window_table.h"

namespace platform::ui {
namespace {

// The primary monitor is the one at the origin, as the window system places it; the toolkit's own
// idea of the primary screen is only the fallback.
QScreen* primary() {
    if (!qGuiApp) return nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().contains(QPoint(0, 0))) return s;
    return QGuiApplication::primaryScreen();
}

// Monitors in a stable order: the primary first, then by position.
QList<QScreen*> screens() {
    if (!qGuiApp) return {};
    QList<QScreen*> list = QGuiApplication::screens();
    QScreen* p = primary();
    // Screens with the same top-left corner keep the toolkit's order, because the sort is stable.
    // The handles depend on this order, so two calls with an unchanged layout must give the same
    // list.
    std::stable_sort(list.begin(), list.end(), [p](QScreen* a, QScreen* b) {
        if ((a == p) != (b == p)) return a == p;
        QPoint pa = a->geometry().topLeft(), pb = b->geometry().topLeft();
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return list;
}

QScreen* screenOf(HMONITOR m) {
    auto list = screens();
    // Handles start at 1 so that null can mean no monitor: handle 1 is list[0], the primary. A
    // handle names a place in the order, not a screen, so it may name another screen after the
    // layout changes.
    auto i = reinterpret_cast<intptr_t>(m) - 1;
    if (i < 0 || i >= list.size()) return nullptr;
    return list[static_cast<int>(i)];
}

HMONITOR handleOf(QScreen* s) {
    auto list = screens();
    auto i = list.indexOf(s);
    return i < 0 ? nullptr : reinterpret_cast<HMONITOR>(static_cast<intptr_t>(i) + 1);
}

// QRect::right() is left + width - 1, while a RECT's right and bottom lie one past the last pixel.
// A 1920 wide screen at 0 has right() 1919 but gives a RECT ending at 1920.
RECT toRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The DPI override from the environment, read once.
const std::map<std::string, UINT>& dpiOverrides() {
    static const std::map<std::string, UINT> m = [] {
        std::map<std::string, UINT> out;
        const char* env = std::getenv("KESTRUNE_MONITOR_DPI");
        if (!env) return out;
        std::string s(env);
        size_t pos = 0;
        while (pos < s.size()) {
            size_t comma = s.find(',', pos);
            std::string item = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            // The last colon splits the item, so a screen name may itself contain colons.
            // "DP-1:144" stores 144 under "DP-1".
            size_t colon = item.rfind(':');
            if (colon != std::string::npos) {
                int dpi = std::atoi(item.c_str() + colon + 1);
                // Text that is not a number reads as 0 and drops out here with other values
                // outside 48 to 960. A name given twice keeps its last valid value.
                if (dpi >= 48 && dpi <= 960) out[item.substr(0, colon)] = static_cast<UINT>(dpi);
            }
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
        return out;
    }();
    return m;
}

UINT dpiOf(QScreen* s) {
    if (!s) return 96;
    auto& o = dpiOverrides();
    auto it = o.find(s->name().toStdString());
    if (it != o.end()) return it->second;
    return static_cast<UINT>(std::lround(s->logicalDotsPerInch()));
}

QScreen* nearestScreen(const QPoint& p) {
    QScreen* best = nullptr;
    long long bestDist = LLONG_MAX;
    for (QScreen* s : screens()) {
        QRect g = s->geometry();
        // The distance is 0 on an axis where the point lies within the screen's span. For (2000,
        // 1100) and a 1920x1080 screen at the origin, dx is 2000 - 1919 = 81 and dy is 1100 - 1079
        // = 21, so d is 6561 + 441 = 7002.
        long long dx = p.x() < g.left() ? g.left() - p.x() : (p.x() > g.right() ? p.x() - g.right() : 0);
        long long dy = p.y() < g.top() ? g.top() - p.y() : (p.y() > g.bottom() ? p.y() - g.bottom() : 0);
        long long d = dx * dx + dy * dy;
        // The strict comparison leaves a tie with the earlier screen, so the primary wins over an
        // equally near one.
        if (d < bestDist) {
            bestDist = d;
            best = s;
        }
    }
    return best;
}

// A null nearest screen is not found by handleOf and gives a null handle, as does a flag value
// other than the two tested here.
HMONITOR fallback(DWORD flags, QScreen* nearest) {
    if (flags == MONITOR_DEFAULTTOPRIMARY) return handleOf(primary());
    if (flags == MONITOR_DEFAULTTONEAREST) return handleOf(nearest);
    return nullptr;
}

void sendToDescendants(HWND h, UINT m, WPARAM w) {
    detail::WindowRecord* rec = detail::lookup(h);
    if (!rec) return;
    // Works on a copy and looks each child up again, since a window procedure may create, destroy
    // or reparent windows while the messages go out. A parent hears the message before its own
    // children.
    auto children = rec->children;
    for (HWND c : children) {
        if (detail::WindowRecord* cr = detail::lookup(c)) {
            detail::callWindowProc(*cr, m, w, 0);
            sendToDescendants(c, m, w);
        }
    }
}

}  // namespace

HMONITOR MonitorFromPoint(POINT p, DWORD flags) {
    QPoint q(p.x, p.y);
    for (QScreen* s : screens())
        if (s->geometry().contains(q)) return handleOf(s);
    return fallback(flags, nearestScreen(q));
}

HMONITOR MonitorFromRect(const RECT* r, DWORD flags) {
    if (!r) return fallback(flags, nullptr);
    // An empty rectangle is widened to one pixel, so it can still overlap the screen it lies on.
    QRect q(r->left, r->top, std::max(1, Width(*r)), std::max(1, Height(*r)));
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* s : screens()) {
        QRect i = s->geometry().intersected(q);
        long long a = i.isEmpty() ? 0 : static_cast<long long>(i.width()) * i.height();
        // The largest overlap wins. An 800 wide window at x = 1600, across a 1920 wide primary and
        // a neighbour to its right, has 320 columns on the first and 480 on the second, so at
        // equal heights it belongs to the second.
        if (a > bestArea) {
            bestArea = a;
            best = s;
        }
    }
    if (best) return handleOf(best);
    return fallback(flags, nearestScreen(q.center()));
}

HMONITOR MonitorFromWindow(HWND h, DWORD flags) {
    detail::WindowRecord* rec = detail::lookup(h);
    if (!rec) return fallback(flags, nullptr);
    RECT r = detail::windowRectOnScreen(*rec);
    return MonitorFromRect(&r, flags);
}

bool GetMonitorInfoW(HMONITOR m, MONITORINFOEXW* info) {
    if (!info) return false;
    *info = MONITORINFOEXW{};
    QScreen* s = screenOf(m);
    if (!s) {
        // With no screens the MonitorFrom functions return null, so null is accepted here and
        // described as a single 1280x800 primary. With screens present, an unknown handle fails.
        if (!screens().isEmpty()) return false;
        info->rcMonitor = info->rcWork = RECT{0, 0, 1280, 800};
        info->dwFlags = MONITORINFOF_PRIMARY;
        return m == nullptr;
    }
    info->rcMonitor = toRect(s->geometry());
    info->rcWork = toRect(s->availableGeometry());
    info->dwFlags = s == primary() ? MONITORINFOF_PRIMARY : 0;
    QString name = s->name();
    // At most 31 UTF-16 units are copied, which leaves index 31 for the terminator.
    int n = std::min<int>(static_cast<int>(name.size()), 31);
    std::memcpy(info->szDevice, name.utf16(), static_cast<size_t>(n) * sizeof(char16_t));
    info->szDevice[n] = 0;
    return true;
}

int MonitorCount() { return static_cast<int>(screens().size()); }

HMONITOR MonitorAt(int index) {
    return index >= 0 && index < MonitorCount() ? reinterpret_cast<HMONITOR>(static_cast<intptr_t>(index) + 1) : nullptr;
}

UINT GetDpiForWindow(HWND h) {
    detail::WindowRecord* rec = detail::lookup(h);
    if (!rec) return 0;
    // Goes through the root window, so a child has its top-level's DPI even where it hangs over
    // another monitor. The 0 returned above for an unknown window makes checkDpiChange do nothing.
    return dpiOf(screenOf(MonitorFromWindow(detail::rootOf(rec)->handle, MONITOR_DEFAULTTONEAREST)));
}

UINT GetDpiForSystem() { return dpiOf(primary()); }

HRESULT GetDpiForMonitor(HMONITOR m, int, UINT* x, UINT* y) {
    QScreen* s = screenOf(m);
    if (!s || !x || !y) return E_INVALIDARG;
    *x = *y = dpiOf(s);
    return S_OK;
}

int GetSystemMetricsForDpi(int sm, UINT dpi) {
    // Sizes are kept for 96 DPI and scaled: a 32 pixel icon becomes 48 at 144. The border,
    // double-click and drag values below stay fixed at any DPI.
    auto scale = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
    switch (sm) {
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVTHUMB: case SM_CXHTHUMB:
    case SM_CYVSCROLL: case SM_CXHSCROLL: return scale(17);
    case SM_CYCAPTION: return scale(23);
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return scale(32);
    case SM_CXSMICON: case SM_CYSMICON: return scale(16);
    case SM_CYMENU: return scale(20);
    case SM_CXMIN: return scale(136);
    case SM_CYMIN: return scale(39);
    case SM_CXSIZE: case SM_CYSIZE: return scale(36);
    case SM_CXFRAME: case SM_CYFRAME: return scale(4);
    case SM_CXPADDEDBORDER: return scale(4);
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    default: return GetSystemMetrics(sm);
    }
}

int GetSystemMetrics(int sm) {
    QScreen* first = primary();
    QRect pg = first ? first->geometry() : QRect(0, 0, 1280, 800);
    QRect virt;
    // The union of the screens can start at negative coordinates. A 1920x1080 primary with a
    // 1280x1024 screen at (-1280, 0) gives left -1280, width 3200 and height 1080.
    for (QScreen* s : screens()) virt |= s->geometry();
    if (virt.isEmpty()) virt = pg;
    switch (sm) {
    case SM_CXSCREEN: return pg.width();
    case SM_CYSCREEN: return pg.height();
    case SM_XVIRTUALSCREEN: return virt.left();
    case SM_YVIRTUALSCREEN: return virt.top();
    case SM_CXVIRTUALSCREEN: return virt.width();
    case SM_CYVIRTUALSCREEN: return virt.height();
    // Counts at least one, in keeping with the 1280x800 monitor assumed when there are no screens.
    case SM_CMONITORS: return std::max(1, MonitorCount());
    default: return GetSystemMetricsForDpi(sm, 96);
    }
}

bool SystemParametersInfoW(UINT spi, UINT param, void* out, UINT winIni) {
    return SystemParametersInfoForDpi(spi, param, out, winIni, GetDpiForSystem());
}

bool SystemParametersInfoForDpi(UINT spi, UINT, void* out, UINT, UINT dpi) {
    if (!out) return false;
    switch (spi) {
    case SPI_GETNONCLIENTMETRICS: {
        if (!qApp) return false;
        const QFont font = QApplication::font();
        // The application font is set in pixels, one pixel at 96 DPI; a point size counts 72 to the inch.
        const double at96 = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
        if (at96 <= 0) return false;
        // A DPI of 0 counts as 96. A 9 point font is 9 * 96 / 72 = 12 pixels at 96 DPI, and the
        // height returned for 144 DPI is -18.
        const UINT d = dpi != 0 ? dpi : 96;
        static_cast<NONCLIENTMETRICSW*>(out)->lfMessageFontHeight =
            -static_cast<int32_t>(std::lround(at96 * static_cast<double>(d) / 96.0));
        return true;
    }
    case SPI_GETWORKAREA: {
        MONITORINFOEXW mi;
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
        *static_cast<RECT*>(out) = mi.rcWork;
        return true;
    }
    case SPI_GETWHEELSCROLLLINES:
        *static_cast<UINT*>(out) = qGuiApp ? static_cast<UINT>(QGuiApplication::styleHints()->wheelScrollLines()) : 3;
        return true;
    case SPI_GETWHEELSCROLLCHARS:
        *static_cast<UINT*>(out) = 3;
        return true;
    default: return false;
    }
}

namespace detail {

void checkDpiChange(HWND top) {
    WindowRecord* rec = lookup(top);
    if (!rec || !isTopLevel(*rec)) return;
    UINT dpi = GetDpiForWindow(top);
    if (dpi == 0 || dpi == rec->lastDpi) return;
    const UINT old = rec->lastDpi;
    // Stored before the first message, so a nested call made from a handler finds the DPI already
    // current and does not announce it again.
    rec->lastDpi = dpi;
    const WPARAM w = MAKEWPARAM(dpi, dpi);
    sendToDescendants(top, WM_DPICHANGED_BEFOREPARENT, w);
    // A handler may have destroyed the window, so the record is fetched again before it is read.
    if (!(rec = lookup(top))) return;
    // The suggested rectangle keeps the top-left corner and scales the size by the DPI ratio.
    RECT r = rec->rect;
    // From 96 to 144 DPI, an 800x600 window at (100, 100) gets the suggestion (100, 100, 1300,
    // 1000). The rectangle lives on this stack frame, so a handler must copy it to use it after
    // the message returns.
    RECT suggested{r.left, r.top, r.left + MulDiv(Width(r), static_cast<int>(dpi), static_cast<int>(old)),
                   r.top + MulDiv(Height(r), static_cast<int>(dpi), static_cast<int>(old))};
    callWindowProc(*rec, WM_DPICHANGED, w, reinterpret_cast<LPARAM>(&suggested));
    if (!lookup(top)) return;
    sendToDescendants(top, WM_DPICHANGED_AFTERPARENT, w);
}

void watchScreen(WindowRecord& top) {
    auto* widget = static_cast<QWidget*>(top.widget);
    if (!widget) return;
    // Sets the starting DPI before any signal is connected, so the first message marks a real
    // change rather than the window's creation.
    top.lastDpi = GetDpiForWindow(top.handle);
    QWindow* w = widget->windowHandle();
    if (!w) return;
    HWND h = top.handle;
    // The lambdas hold the handle instead of the record, so checkDpiChange can find that the
    // window is gone. With the QWindow as context object, Qt drops the connections when it is
    // destroyed.
    auto follow = [h, w](QScreen* s) {
        if (!s) return;
        QObject::connect(s, &QScreen::logicalDotsPerInchChanged, w, [h] { checkDpiChange(h); });
        checkDpiChange(h);
    };
    QObject::connect(w, &QWindow::screenChanged, w, follow);
    // screenChanged reports only later moves, so the screen the window starts on is connected
    // here.
    if (QScreen* s = w->screen())
        QObject::connect(s, &QScreen::logicalDotsPerInchChanged, w, [h] { checkDpiChange(h); });
}

}  // namespace detail
}  // namespace platform::ui
