// The posted-message queue and the loops, on the toolkit's event queue: one event per posted message,
// sent to a dispatcher object that lives on the UI thread. The toolkit's queue is thread-safe and
// keeps the order of each thread's posts; nested loops drain it like the outermost one.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/queue_start.h"
#include "platform/ui/thread_handoff.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui {
namespace detail {
namespace {

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::User + 0x4B);
const QEvent::Type kWakeType = static_cast<QEvent::Type>(QEvent::User + 0x4C);
const QEvent::Type kCallType = static_cast<QEvent::Type>(QEvent::User + 0x4D);

class PostedEvent : public QEvent {
public:
    explicit PostedEvent(const MSG& m) : QEvent(kPostedType), msg(m) {}
    MSG msg;
};

// A function run where the event is handled on the UI thread. A caller that waits for it gives a
// flag and a condition under its lock (a lock the thread sanitizer sees): set when the function
// returned, or when the event is dropped unrun (the queue torn down), so the wait always ends.
struct CallAnswer {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
};

class CallEvent : public QEvent {
public:
    CallEvent(std::function<void()> f, CallAnswer* a) : QEvent(kCallType), fn(std::move(f)), answer(a) {}
    ~CallEvent() override { signalAnswer(); }
    void run() {
        if (fn) fn();
        fn = nullptr;
        signalAnswer();
    }

private:
    // Notified under the lock: the waiter may return and destroy the answer as soon as it is free.
    void signalAnswer() {
        if (answer == nullptr) return;
        std::lock_guard lock(answer->mutex);
        answer->answered = true;
        answer->done.notify_all();
        answer = nullptr;
    }
    std::function<void()> fn;
    CallAnswer* answer;
};

std::mutex g_releaserMutex;
std::map<UINT, void (*)(WPARAM, LPARAM)> g_releasers;  // guarded by g_releaserMutex

void releasePayload(const MSG& m) {
    void (*release)(WPARAM, LPARAM) = nullptr;
    {
        std::lock_guard lock(g_releaserMutex);
        auto it = g_releasers.find(m.message);
        if (it != g_releasers.end()) release = it->second;
    }
    if (release) release(m.wParam, m.lParam);
}

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kPostedType || e->type() == kWakeType || e->type() == kCallType) acquireWherePostedRuns();
        if (e->type() == kCallType) {
            static_cast<CallEvent*>(e)->run();
            return true;
        }
        if (e->type() == kPostedType) {
            MSG m = static_cast<PostedEvent*>(e)->msg;
            if (m.hwnd && !lookup(m.hwnd)) {
                releasePayload(m);
                return true;
            }
            dispatchQueued(m);
            return true;
        }
        if (e->type() == kWakeType) return true;
        return QObject::event(e);
    }
};

std::atomic<Dispatcher*> g_dispatcher{nullptr};
std::atomic<bool> g_quit{false};
std::atomic<int> g_quitCode{0};
std::atomic<long long> g_uiThread{0};
int g_modalDepth = 0;
// The messages being handled, innermost last: a deque, so that a nested message never moves the record
// a caller of CurrentMessage holds. Per thread: the UI thread's is the one that counts.
thread_local std::deque<MSG> t_current;
std::function<bool(MSG&)> g_appHook;

// Every post builds its event whole before the release: what the event carries is written before
// the handler that reads it acquires.
void post(Dispatcher* d, QEvent* e) {
    releaseBeforePost();
    QCoreApplication::postEvent(d, e);
}

void wake() {
    if (Dispatcher* d = g_dispatcher.load()) post(d, new QEvent(kWakeType));
}

}  // namespace

void startQueue() {
    if (g_dispatcher.load()) return;
    g_uiThread = platform::os::currentThreadId();
    g_dispatcher = new Dispatcher;
}

void* dispatcherObject() { return g_dispatcher.load(); }

void runOnUiThread(std::function<void()> fn) {
    if (IsUiThread()) {
        fn();
        return;
    }
    queueOnUiThread(std::move(fn));
}

bool queueOnUiThread(std::function<void()> fn) {
    Dispatcher* d = g_dispatcher.load();
    if (!d) return false;
    post(d, new CallEvent(std::move(fn), nullptr));
    return true;
}

long long uiThreadId() { return g_uiThread.load(); }

bool dispatchQueued(MSG& msg) {
    msg.time = static_cast<DWORD>(platform::os::steadyMs());
    GetCursorPos(&msg.pt);
    t_current.push_back(msg);
    bool consumed = false;
    for (WindowRecord* r = lookup(msg.hwnd); r && !consumed;) {
        HWND self = r->handle;
        bool top = isTopLevel(*r);
        HWND up = r->parent;
        if (r->object) consumed = r->object->preTranslateMessage(msg);
        if (top || !lookup(self)) break;
        r = lookup(up);
    }
    if (!consumed && g_appHook) consumed = g_appHook(msg);
    if (!consumed) {
        if (WindowRecord* rec = lookup(msg.hwnd)) callWindowProc(*rec, msg.message, msg.wParam, msg.lParam);
    }
    t_current.pop_back();
    return consumed;
}

CurrentMessageScope::CurrentMessageScope(HWND h, UINT m, WPARAM w, LPARAM l) {
    MSG msg;
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = w;
    msg.lParam = l;
    if (!t_current.empty()) {
        msg.time = t_current.back().time;
        msg.pt = t_current.back().pt;
    } else {
        msg.time = static_cast<DWORD>(platform::os::steadyMs());
        GetCursorPos(&msg.pt);
    }
    t_current.push_back(msg);
}

CurrentMessageScope::~CurrentMessageScope() { t_current.pop_back(); }

bool dispatchQueued(HWND h, UINT m, WPARAM w, LPARAM l) {
    MSG msg;
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = w;
    msg.lParam = l;
    return dispatchQueued(msg);
}

}  // namespace detail

using namespace detail;

bool IsUiThread() {
    long long ui = g_uiThread.load();
    return ui != 0 && ui == platform::os::currentThreadId();
}

bool PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
    Dispatcher* d = g_dispatcher.load();
    if (!d) return false;
    if (h && !isLive(h)) return false;
    MSG msg;
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = w;
    msg.lParam = l;
    post(d, new PostedEvent(msg));
    return true;
}

LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (IsUiThread()) {
        WindowRecord* rec = lookup(h);
        return rec ? callWindowProc(*rec, m, w, l) : 0;
    }
    Dispatcher* d = g_dispatcher.load();
    if (!d || !isLive(h)) return 0;
    LRESULT result = 0;
    CallAnswer answer;
    post(d, new CallEvent(
                [&] {
                    if (WindowRecord* rec = lookup(h)) result = callWindowProc(*rec, m, w, l);
                },
                &answer));
    std::unique_lock lock(answer.mutex);
    answer.done.wait(lock, [&] { return answer.answered; });
    return result;
}

void PostQuitMessage(int code) {
    g_quitCode = code;
    g_quit = true;
    wake();
}

bool IsQuitRequested() { return g_quit.load(); }

bool PeekAndDispatch() {
    if (g_quit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !g_quit;
}

bool PumpMessage() {
    if (g_quit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !g_quit;
}

bool PumpMessageTimeout(int ms) {
    if (g_quit) return false;
    // A single-shot wake bounds the wait; whatever arrives earlier ends it sooner.
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(ms < 0 ? 0 : ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !g_quit;
}

int RunMessageLoop() {
    while (!g_quit) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_quit = false;
    return g_quitCode.load();
}

int RunModalLoop(const bool& done) {
    ++g_modalDepth;
    while (!done && !g_quit) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    --g_modalDepth;
    return done ? 0 : -1;
}

int ModalLoopDepth() { return g_modalDepth; }

const MSG* CurrentMessage() { return t_current.empty() ? nullptr : &t_current.back(); }

void SetAppPreTranslateHook(std::function<bool(MSG&)> hook) { g_appHook = std::move(hook); }

void SetPostedPayloadReleaser(UINT m, void (*release)(WPARAM, LPARAM)) {
    std::lock_guard lock(g_releaserMutex);
    if (release)
        g_releasers[m] = release;
    else
        g_releasers.erase(m);
}

DWORD GetMessageTime() {
    const MSG* m = CurrentMessage();
    return m ? m->time : static_cast<DWORD>(platform::os::steadyMs());
}

POINT GetMessagePos() {
    const MSG* m = CurrentMessage();
    if (m) return m->pt;
    POINT p;
    GetCursorPos(&p);
    return p;
}

}  // namespace platform::ui
