#pragma once
// The themed scroll bar window: a small child drawn in the theme's scroll colours, with two arrow
// buttons, a track and a thumb. The owner sets the range, page and position; the user moves it by the
// arrows (held: repeated after 400 ms, then every 50 ms), by clicks on the track (a page at a time)
// and by dragging the thumb, and `onScroll` reports each position the user gave it. UI thread only.

#include <cstdint>
#include <functional>

#include "platform/ui/types.h"
#include "platform/ui/window.h"

namespace ui::docking {

// The parts of a bar, as the hit test answers them.
enum QKScrollPart : int {
    kScrollNone = 0,
    kScrollFirstArrow = 1,  // up or left
    kScrollTrackBefore = 2,
    kScrollThumb = 3,
    kScrollTrackAfter = 4,
    kScrollSecondArrow = 5,  // down or right
};

// Where the parts of a bar lie in its client rectangle (pure geometry; tests call it directly).
struct QKScrollBarGeometry {
    platform::ui::RECT firstArrow{}, secondArrow{}, track{}, thumb{};
    bool hasThumb = false;
    int arrowLength = 0;
    int trackStart = 0;   // along the bar
    int trackExtent = 0;  // along the bar
    int thumbLength = 0;
};

QKScrollBarGeometry scrollBarGeometry(const platform::ui::RECT& client, bool horizontal, int32_t minimum,
                                      int32_t maximum, int32_t page, int32_t position) noexcept;
int scrollBarHitTest(const QKScrollBarGeometry& g, bool horizontal, platform::ui::POINT p) noexcept;

class QKScrollBar : public platform::ui::Window {
public:
    static constexpr uintptr_t kRepeatTimer = 1;
    static constexpr platform::ui::UINT kFirstRepeatMs = 400;
    static constexpr platform::ui::UINT kRepeatMs = 50;

    QKScrollBar() = default;
    ~QKScrollBar() override;

    // Called with the new position for every change the user makes.
    std::function<void(int32_t)> onScroll;

    // A hidden child of `parent` at (0, 0, 1, 1); the owner places and shows it.
    bool create(bool horizontal, platform::ui::HWND parent, platform::ui::UINT controlId);

    // maximum: the largest content position (inclusive); page: how much shows at once. No callback.
    void setRange(int32_t maximum, int32_t page);
    void setPosition(int32_t value);  // clamped; no callback
    // Clamped; when the position changes it is stored, repainted and reported through onScroll.
    void scrollTo(int32_t value);

    bool horizontal() const { return horizontal_ != 0; }
    int32_t minimum() const { return minimum_; }
    int32_t maximum() const { return maximum_; }
    int32_t page() const { return page_; }
    int32_t position() const { return position_; }
    int32_t maxPosition() const;  // max(minimum, maximum - page + 1)
    int hotPart() const { return hotPart_; }
    int pressedPart() const { return pressedPart_; }
    QKScrollBarGeometry geometry() const;

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

private:
    void paint();
    void invalidate();
    void stepFor(int part);
    void onButtonDown(platform::ui::POINT p);
    void onMouseMove(platform::ui::POINT p);
    void onTimer();

    uint8_t horizontal_ = 0;
    int32_t minimum_ = 0;
    int32_t maximum_ = 0;
    int32_t page_ = 1;
    int32_t position_ = 0;
    int32_t hotPart_ = kScrollNone;
    int32_t pressedPart_ = kScrollNone;
    uint8_t leaveTracked_ = 0;
    int32_t grabOffset_ = 0;
};

}  // namespace ui::docking
