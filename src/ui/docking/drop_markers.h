#pragma once
// The windows of a docking drag: the five-way cross of frame markers, the four edge markers of a
// docking area and the translucent preview of where the panes would go. All are click-through,
// top-most, never activated; they exist only while a drag runs. Lengths use the system DPI. UI thread.

#include <memory>

#include "platform/ui/window.h"

namespace ui::docking {

class QKDropMarkerWnd : public platform::ui::Window {
public:
    // kind 0: five markers in a cross; 1: four markers along the edges of an area.
    bool create(int kind, platform::ui::HWND parent);
    int kind() const { return kind_; }
    platform::ui::RECT markers[5]{};  // client pixels, index = position; the fifth empty for kind 1
    int hotMarker = -1;

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

private:
    void paint();
    int kind_ = 0;
};

class QKDropPreviewWnd : public platform::ui::Window {
public:
    bool create(platform::ui::HWND parent);
    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
};

// A length at the system DPI: max(1, round(L × dpi / 96)).
int systemScaled(int length96);

class DropMarkerSet {
public:
    explicit DropMarkerSet(platform::ui::HWND host) : host_(host) {}
    ~DropMarkerSet();

    void showFrameMarkers(const platform::ui::RECT& frameRect);
    void showEdgeMarkers(const platform::ui::RECT& area);
    QKDropPreviewWnd* ensurePreview();
    void hideFrameMarkers();
    void hideEdgeMarkers();
    void hidePreview();
    void hideAll();
    // Puts the shown marker windows back in front of the preview, so the marker under the pointer
    // stays in sight (a window system without a compositor shows the preview opaque).
    void raiseMarkers();
    // Sets a marker window's hot marker and repaints it at once when it changed.
    void setHot(int kind, int index);

    QKDropMarkerWnd* frameMarkers() const { return frame_.get(); }
    QKDropMarkerWnd* edgeMarkers() const { return edge_.get(); }
    QKDropPreviewWnd* preview() const { return preview_.get(); }
    platform::ui::RECT frameRects[5]{};  // screen
    platform::ui::RECT edgeRects[4]{};   // screen
    bool frameShown = false, edgeShown = false;

private:
    platform::ui::HWND host_;
    std::unique_ptr<QKDropMarkerWnd> frame_, edge_;
    std::unique_ptr<QKDropPreviewWnd> preview_;
};

}  // namespace ui::docking
