/*
 * Remembers where a pane's floating frame stood on each monitor and brings it back there. Saving
 * turns the frame's rectangle into 96-DPI units relative to the monitor's work area and files it
 * under the monitor's device name in the pane's "geometry" state; restoring scales it for the
 * target monitor and clamps it into the work area. Questions about floating frames go through a
 * replaceable table of functions, which by default asks the program's own frame classes.
 */
#include "ui/docking/float_geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/monitors.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_type_registry.h"

namespace ui::docking {

namespace pui = platform::ui;

namespace {

// The floating frame whose manager holds the pane, or null.
QKDockingMiniFrame* miniFrameOf(QKDockingPane* pane) {
    // Walks from the pane to its frame, the frame's manager and that manager's mini frame; a null
    // or another type at any step gives null.
    auto* frame = pane != nullptr ? dynamic_cast<QKDockingPaneFrame*>(pane->frame()) : nullptr;
    auto* manager = frame != nullptr ? dynamic_cast<QKDockingManager*>(frame->manager()) : nullptr;
    FloatingFrame* f = manager != nullptr ? manager->miniFrame() : nullptr;
    return f != nullptr ? asMiniFrame(f) : nullptr;
}

QKDockingMiniFrame* miniFrameOfWindow(pui::HWND h) {
    return dynamic_cast<QKDockingMiniFrame*>(pui::Window::fromHandle(h));
}

// By default the program's own floating frames answer.
FloatingFrameLookup builtInLookup() {
    FloatingFrameLookup l;
    l.frameOf = [](QKDockingPane* pane) -> pui::HWND {
        QKDockingMiniFrame* f = miniFrameOf(pane);
        return f != nullptr ? f->hwnd() : nullptr;
    };
    l.paneCount = [](pui::HWND h) {
        QKDockingMiniFrame* f = miniFrameOfWindow(h);
        // A window that is no mini frame counts 0 panes, so callers that ask for exactly one
        // reject it.
        return f != nullptr && f->hostedManager() != nullptr ? static_cast<int>(f->hostedManager()->collectPanes().size())
                                                             : 0;
    };
    l.dragging = [](pui::HWND h) {
        QKDockingMiniFrame* f = miniFrameOfWindow(h);
        return f != nullptr && f->beingDragged;
    };
    l.maximised = [](pui::HWND h) {
        QKDockingMiniFrame* f = miniFrameOfWindow(h);
        return f != nullptr && f->maximized();
    };
    l.floatPane = [](QKDockingManager* m, QKDockingPane* pane, const pui::RECT& r) -> pui::HWND {
        FloatingFrame* f = m != nullptr ? m->floatPane(pane, r, false) : nullptr;
        return f != nullptr ? f->frameWindow() : nullptr;
    };
    return l;
}

FloatingFrameLookup& lookup() {
    static FloatingFrameLookup l = builtInLookup();
    return l;
}

}  // namespace

// A table without frameOf brings the built-in one back. Its other members may be empty, so they
// are tested before each call.
void installFloatingFrameLookup(FloatingFrameLookup l) { lookup() = l.frameOf ? std::move(l) : builtInLookup(); }
const FloatingFrameLookup& floatingFrameLookup() { return lookup(); }

pui::HWND soleFloatingFrameOf(QKDockingPane* pane) {
    const FloatingFrameLookup& l = lookup();
    if (!l.frameOf || pane == nullptr) return nullptr;
    pui::HWND frame = l.frameOf(pane);
    if (frame == nullptr || !pui::IsWindow(frame)) return nullptr;
    // The remembered geometry belongs to one pane, so a frame shared by several has no sole owner.
    // Without a paneCount function the frame is accepted.
    if (l.paneCount && l.paneCount(frame) != 1) return nullptr;
    return frame;
}

// An empty result means failure, and workArea and dpi then keep the caller's values. When only the
// DPI query fails, 96 is used and the call still succeeds.
std::string queryMonitorPlacement(pui::HMONITOR monitor, pui::RECT& workArea, double& dpi) {
    if (monitor == nullptr) return {};
    pui::MONITORINFOEXW info{};
    if (!pui::GetMonitorInfoW(monitor, &info)) return {};
    std::u16string name(info.szDevice);
    if (name.empty()) return {};
    workArea = info.rcWork;
    pui::UINT x = 0, y = 0;
    dpi = (pui::GetDpiForMonitor(monitor, pui::MDT_EFFECTIVE_DPI, &x, &y) == 0 && x != 0) ? x : 96.0;
    return platform::os::utf16ToUtf8(name);
}

Json::Value geometryJsonFromRect(const pui::RECT& f, const pui::RECT& work, double dpi) {
    if (!(dpi > 0)) dpi = 96.0;
    Json::Value e(Json::objectValue);
    // At 144 DPI with the work area starting at 1920, a frame from 2070 to 2970 gives x = 100 and
    // width = 600. The values stay fractional, so rounding happens only on the way back to pixels.
    e["x"] = static_cast<double>(f.left - work.left) * 96.0 / dpi;
    e["y"] = static_cast<double>(f.top - work.top) * 96.0 / dpi;
    e["width"] = static_cast<double>(f.right - f.left) * 96.0 / dpi;
    e["height"] = static_cast<double>(f.bottom - f.top) * 96.0 / dpi;
    return e;
}

// The entry comes from stored state, so each member is checked; on false, out is untouched.
bool geometryRectFromJson(const Json::Value& entry, const pui::RECT& work, double dpi, pui::RECT& out) {
    if (!entry.isObject() || !(dpi > 0) || work.right <= work.left || work.bottom <= work.top) return false;
    double v[4];
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const Json::Value& m = entry[names[i]];
        if (!m.isNumeric() || m.isBool()) return false;
        v[i] = m.asDouble();
        // The bound keeps the scaled values well within a 32-bit long, where lround would
        // otherwise have no defined result.
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > 1000000.0) return false;
    }
    if (!(v[2] > 0) || !(v[3] > 0)) return false;
    const long workW = work.right - work.left, workH = work.bottom - work.top;
    // The minimum of 100 × 60 is in real pixels, not scaled ones. The work area is applied last,
    // so it wins even when it is smaller than the minimum.
    const long w = std::min(std::max(std::lround(v[2] * dpi / 96.0), 100L), workW);
    const long h = std::min(std::max(std::lround(v[3] * dpi / 96.0), 60L), workH);
    long left = std::lround(v[0] * dpi / 96.0) + work.left;
    long top = std::lround(v[1] * dpi / 96.0) + work.top;
    // The size already fits the work area, so this bound never falls below its left edge. A frame
    // 600 wide stored at 1800 on a work area from 0 to 1920 moves to 1320.
    left = std::min(std::max(left, static_cast<long>(work.left)), work.right - w);
    top = std::min(std::max(top, static_cast<long>(work.top)), work.bottom - h);
    out = pui::RECT{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + w),
                    static_cast<int32_t>(top + h)};
    return true;
}

void CDockingWndZRBase::saveGeometryForMonitor(pui::HWND frame) {
    if (!stateActive() || !rememberFloatingGeometry || frame == nullptr || !pui::IsWindow(frame)) return;
    const FloatingFrameLookup& l = lookup();
    if (l.paneCount && l.paneCount(frame) != 1) return;
    // Frames moved by a layout restore were not placed by the user and must not replace the
    // remembered position.
    if (layoutRestoreInProgress()) return;
    // The rectangle of a maximised frame would overwrite the normal size it should return to.
    if ((l.maximised && l.maximised(frame)) || pui::IsZoomed(frame)) return;
    pui::RECT r;
    pui::GetWindowRect(frame, &r);
    pui::RECT work{0, 0, 0, 0};
    double dpi = 96.0;
    // A frame that spans monitors is filed under the one it overlaps most.
    const std::string name = queryMonitorPlacement(pui::MonitorFromRect(&r, pui::MONITOR_DEFAULTTONEAREST), work, dpi);
    if (name.empty()) return;
    // The section is read, changed and written back whole, which keeps the entries of the other
    // monitors.
    Json::Value geometry = readStateSection("geometry");
    if (!geometry["byScreen"].isObject()) geometry["byScreen"] = Json::Value(Json::objectValue);
    geometry["byScreen"][name] = geometryJsonFromRect(r, work, dpi);
    geometry["lastScreen"] = name;
    writeStateSection("geometry", geometry);
}

bool CDockingWndZRBase::restoreGeometryForMonitor(pui::HMONITOR monitor, pui::RECT& out) {
    pui::RECT work{0, 0, 0, 0};
    double dpi = 96.0;
    const std::string name = queryMonitorPlacement(monitor, work, dpi);
    if (name.empty()) return false;
    const Json::Value geometry = readStateSection("geometry");
    const Json::Value& byScreen = geometry["byScreen"];
    if (!byScreen.isObject()) return false;
    Json::Value entry = byScreen[name];
    // A monitor without an entry borrows that of the last saved one; being relative and free of
    // DPI, it lands at the matching spot here. If that is missing too, the conversion below fails.
    if (!entry.isObject() && geometry["lastScreen"].isString()) entry = byScreen[geometry["lastScreen"].asString()];
    return geometryRectFromJson(entry, work, dpi, out);
}

// Without a usable entry for the monitor under the cursor, the caller's rectangle stays as it is.
void CDockingWndZRBase::restoreFloatRect(pui::RECT& rect) {
    if (!rememberFloatingGeometry || layoutRestoreInProgress()) return;
    pui::POINT cursor{0, 0};
    pui::GetCursorPos(&cursor);
    pui::RECT r;
    if (restoreGeometryForMonitor(pui::MonitorFromPoint(cursor, pui::MONITOR_DEFAULTTONEAREST), r)) rect = r;
}

bool CDockingWndZRBase::moveFloatToCursorMonitor() {
    pui::HWND frame = soleFloatingFrameOf(this);
    if (frame == nullptr) return false;
    pui::RECT r;
    pui::GetWindowRect(frame, &r);
    pui::POINT cursor{0, 0};
    if (!pui::GetCursorPos(&cursor)) return false;
    pui::HMONITOR at = pui::MonitorFromPoint(cursor, pui::MONITOR_DEFAULTTONULL);
    // MONITOR_DEFAULTTONULL gives null for a cursor outside every monitor, and the frame then
    // stays put, as it does when it is already on the cursor's monitor.
    if (at == nullptr || at == pui::MonitorFromRect(&r, pui::MONITOR_DEFAULTTONEAREST)) return false;
    // Saved before the move, so the frame can later return to its old place. It also makes the old
    // monitor the last saved one, whose entry the restore below uses when the new monitor has
    // none.
    saveGeometryForMonitor(frame);
    pui::RECT target;
    if (!rememberFloatingGeometry || !restoreGeometryForMonitor(at, target)) {
        pui::RECT work{0, 0, 0, 0};
        double dpi = 96.0;
        queryMonitorPlacement(at, work, dpi);
        // Without remembered geometry the pixel size is kept, cut to the work area, and centred on
        // the cursor. With the cursor at 2000, a width of 600 and a work area from 1920, the left
        // edge would be 1700 and is moved to 1920.
        const int w = std::min(r.right - r.left, work.right - work.left);
        const int h = std::min(r.bottom - r.top, work.bottom - work.top);
        const int left = std::clamp(cursor.x - w / 2, work.left, work.right - w);
        const int top = std::clamp(cursor.y - h / 2, work.top, work.bottom - h);
        target = pui::RECT{left, top, left + w, top + h};
    }
    pui::SetWindowPos(frame, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                      pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
    return true;
}

}  // namespace ui::docking
