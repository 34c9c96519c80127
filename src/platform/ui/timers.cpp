// Window timers on toolkit timers owned by one object of the UI thread. A tick is dispatched like a
// queued WM_TIMER (pre-translation first), as the window system's loop retrieves it.
#include "platform/ui/timers.h"

#include <QtCore/QObject>
#include <QtCore/QTimerEvent>

#include <map>
#include <utility>

#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_table.h"

namespace platform::ui {
namespace {

// The two maps mirror each other: byWindow finds the toolkit timer of a window and id, byQt finds
// the window and id of a tick. An entry is added to or removed from both together.
class TimerHost : public QObject {
public:
    std::map<std::pair<HWND, uintptr_t>, int> byWindow;
    std::map<int, std::pair<HWND, uintptr_t>> byQt;

protected:
    void timerEvent(QTimerEvent* e) override {
        auto it = byQt.find(e->timerId());
        if (it == byQt.end()) return;
        // Copies the pair, since KillTimer erases the map entry, and a window procedure run by
        // dispatchQueued may do the same.
        auto [h, id] = it->second;
        if (!detail::lookup(h)) {
            KillTimer(h, id);
            return;
        }
        MSG m;
        m.hwnd = h;
        m.message = WM_TIMER;
        m.wParam = id;
        detail::dispatchQueued(m);
    }
};

TimerHost& host() {
    static auto* t = new TimerHost;
    return *t;
}

}  // namespace

uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms) {
    if (!IsUiThread() || !detail::lookup(h) || id == 0) return 0;
    TimerHost& t = host();
    auto key = std::make_pair(h, id);
    // Setting an id again restarts it with the new interval. If startTimer then fails, the old
    // timer is already gone.
    if (auto it = t.byWindow.find(key); it != t.byWindow.end()) {
        t.killTimer(it->second);
        t.byQt.erase(it->second);
        t.byWindow.erase(it);
    }
    // An interval of 0 becomes 1 ms.
    int qt = t.startTimer(static_cast<int>(ms < 1 ? 1 : ms), Qt::PreciseTimer);
    if (qt == 0) return 0;
    t.byWindow[key] = qt;
    t.byQt[qt] = key;
    return id;
}

bool KillTimer(HWND h, uintptr_t id) {
    TimerHost& t = host();
    auto it = t.byWindow.find(std::make_pair(h, id));
    if (it == t.byWindow.end()) return false;
    t.killTimer(it->second);
    t.byQt.erase(it->second);
    t.byWindow.erase(it);
    return true;
}

namespace detail {

void killAllTimers(HWND h) {
    TimerHost& t = host();
    // Keys sort by window, then id, so (h, 0) lies before the window's first timer and its entries
    // follow in one run: with ids 3 and 7, the loop removes both and stops at the next window.
    auto it = t.byWindow.lower_bound(std::make_pair(h, uintptr_t{0}));
    while (it != t.byWindow.end() && it->first.first == h) {
        t.killTimer(it->second);
        t.byQt.erase(it->second);
        it = t.byWindow.erase(it);
    }
}

}  // namespace detail
}  // namespace platform::ui
