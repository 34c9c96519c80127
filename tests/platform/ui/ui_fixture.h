#pragma once
// A fixture for window tests: the offscreen UI with two screens, a recording window class, and a
// check that every window a test made is gone at its end.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"

namespace kestrune_ui_test {

using namespace platform::ui;
namespace uit = platform::ui::testing;
namespace gfx = platform::gfx;

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A window that records every message and lets a test answer some of them.
class Recorder : public Window {
public:
    std::vector<Seen> seen;
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> handler;  // true: answered
    std::function<bool(MSG&)> preTranslate;
    bool ncDestroyed = false;

    LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
        seen.push_back(Seen{hwnd(), m, w, l});
        LRESULT r = 0;
        if (handler && handler(m, w, l, r)) return r;
        return defWindowProc(m, w, l);
    }
    bool preTranslateMessage(MSG& msg) override { return preTranslate && preTranslate(msg); }
    void postNcDestroy() override { ncDestroyed = true; }

    // The messages of the given numbers, in order.
    std::vector<UINT> only(std::initializer_list<UINT> wanted) const {
        std::vector<UINT> out;
        for (const Seen& s : seen)
            for (UINT w : wanted)
                if (s.message == w) out.push_back(s.message);
        return out;
    }
    int count(UINT m) const {
        int n = 0;
        for (const Seen& s : seen) n += s.message == m;
        return n;
    }
    const Seen* last(UINT m) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->message == m) return &*it;
        return nullptr;
    }
};

inline const char* kPlainClass = "KsTestPlain";
inline const char* kDblClass = "KsTestDbl";

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ui::testing::StartOffscreen();
        static bool registered = [] {
            static const COLORREF white = RGB(255, 255, 255);
            RegisterClass(WNDCLASS{kPlainClass, 0, nullptr, &white});
            RegisterClass(WNDCLASS{kDblClass, CS_DBLCLKS, nullptr, &white});
            return true;
        }();
        (void)registered;
        baseline_ = LiveWindowCount();
    }
    void TearDown() override {
        for (auto& w : owned_)
            if (w->hwnd()) DestroyWindow(w->hwnd());
        owned_.clear();
        platform::ui::testing::PumpFor(1);
        EXPECT_EQ(LiveWindowCount(), baseline_) << "a window outlived its test";
    }
    // A top-level popup (visible) or child window owned by the test.
    Recorder& make(DWORD style, RECT r, HWND parent = nullptr, DWORD ex = 0, const char* cls = kPlainClass,
                   UINT id = 0) {
        owned_.push_back(std::make_unique<Recorder>());
        Recorder& w = *owned_.back();
        EXPECT_TRUE(w.create(cls, u"test", style, ex, r, parent, id));
        return w;
    }
    Recorder& top(RECT r, DWORD ex = 0, const char* cls = kPlainClass) {
        return make(WS_POPUP | WS_VISIBLE, r, nullptr, ex, cls);
    }
    Recorder& child(HWND parent, RECT r, const char* cls = kPlainClass, UINT id = 0) {
        return make(WS_CHILD | WS_VISIBLE, r, parent, 0, cls, id);
    }

    int baseline_ = 0;
    std::vector<std::unique_ptr<Recorder>> owned_;
};

}  // namespace kestrune_ui_test
