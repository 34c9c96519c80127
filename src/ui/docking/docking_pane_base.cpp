/*
 * Implements the shared base of dockable panes: a registry of live panes by instance id, window
 * message handling, timed repainting, per-pane saved state, and counted modal disabling. Other
 * code holds an id or a PaneRef and looks the pane up again at use, so a pane that has closed
 * resolves to null. State changes go through section reads and writes on a document bound to a
 * workspace key and pane id, and usually reach disk through a background writer. onPaneCreated
 * opens state for writing and canClose shuts it again, so closePane is meant to follow a canClose
 * that returned true.
 */
#include "ui/docking/docking_pane_base.h"

#include <algorithm>
#include <cmath>

#include "app/frontend_tasks.h"
#include "app/json_files.h"
#include "app/kestrune_app.h"
#include "app/tracked_timers.h"
#include "app/ui_scale.h"
#include "app/web_service_context.h"
#include "core/trace_print.h"
#include "db/async_db_writer.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/text_layout.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/shell.h"
#include "platform/ui/timers.h"
#include "platform/ui/layered.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/link_groups.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_ids.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/theme_manager.h"
#include "ui/docking/workspace.h"
#include "ui/docking/workspace_layout_file.h"

namespace ui::docking {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

// The constructor increments before use, so the first pane gets id 1 and 0 is never handed out.
// Ids are not reused within a run, which is what lets an id held after its pane is gone fail the
// lookup and not find another pane.
uint64_t& paneInstanceCounter() {
    static uint64_t counter = 0;
    return counter;
}

// Any entry of this table may be empty, so callers test an entry before calling it.
PaneBaseServices& services() {
    static PaneBaseServices s;
    return s;
}

// "全部账户"
constexpr const char* kAllAccountsUtf8 = "\xE5\x85\xA8\xE9\x83\xA8\xE8\xB4\xA6\xE6\x88\xB7";
// "窗口设置", "保存失败，窗口暂未关闭。请检查目录和磁盘权限后重试。" (GBK)
constexpr const char* kSaveFailedTitle = "\xB4\xB0\xBF\xDA\xC9\xE8\xD6\xC3";
constexpr const char* kSaveFailedText =
    "\xB1\xA3\xB4\xE6\xCA\xA7\xB0\xDC\xA3\xAC\xB4\xB0\xBF\xDA\xD4\xDD\xCE\xB4\xB9\xD8\xB1\xD5\xA1\xA3\xC7\xEB\xBC\xEC"
    "\xB2\xE9\xC4\xBF\xC2\xBC\xBA\xCD\xB4\xC5\xC5\xCC\xC8\xA8\xCF\xDE\xBA\xF3\xD6\xD8\xCA\xD4\xA1\xA3";

std::filesystem::path rootFolder() { return std::filesystem::path(appRootDir()); }

}  // namespace

// Replaces the whole table: an entry left empty in the argument clears the one installed before.
void installPaneBaseServices(PaneBaseServices s) { services() = std::move(s); }
const PaneBaseServices& paneBaseServices() { return services(); }

std::map<uint64_t, CDockingWndZRBase*>& paneInstanceMap() {
    static std::map<uint64_t, CDockingWndZRBase*> map;
    return map;
}

// Callbacks that may outlive a pane keep its id and come back through here. A pane still in the
// map but closing, or without a live window, also counts as gone, so a non-null result can be sent
// messages and asked for state.
CDockingWndZRBase* findPaneByInstanceId(uint64_t id) {
    auto& map = paneInstanceMap();
    auto it = map.find(id);
    if (it == map.end()) return nullptr;
    CDockingWndZRBase* p = it->second;
    if (p->closing() || p->hwnd() == nullptr || !pui::IsWindow(p->hwnd())) return nullptr;
    return p;
}

// Number of panes with a modal operation in progress, shared by all panes. It is returned by
// reference because endModal also resets it.
int& modalPaneCount() {
    static int count = 0;
    return count;
}

// --- references ---

CDockingWndZRBase* PaneRef::resolve() const {
    if (!valid) return nullptr;
    CDockingWndZRBase* p = findPaneByInstanceId(instanceId);
    if (p == nullptr) return nullptr;
    // Takes a fresh reference and compares it with the stored one. For example, a reference taken
    // at stateRevision 4 stops resolving once an account-list message, a link group change or a
    // frame change has raised the pane's revision to 5, even though the pane still exists.
    const PaneRef now = p->getPaneRef();
    if (!now.valid || now.instanceId != instanceId || now.stateRevision != stateRevision ||
        now.workspaceKey != workspaceKey || now.linkGroup != linkGroup)
        return nullptr;
    return p;
}

PaneRef CDockingWndZRBase::getPaneRef() const {
    PaneRef r;
    r.instanceId = instanceId_;
    r.stateRevision = stateRevision_;
    r.linkGroup = linkGroup();
    auto& list = QKWorkspaceList::instance();
    const QKWorkspace* ws = list.findPaneWorkspace(const_cast<CDockingWndZRBase*>(this));
    if (ws != nullptr) r.workspaceKey = ws->key;
    // With no workspaces at all, a pane is still referable under an empty key. Once at least one
    // workspace exists, a pane that belongs to none of them gives an invalid reference.
    r.valid = !closing() && (ws != nullptr || list.workspaces().empty());
    return r;
}

// --- lifecycle ---

CDockingWndZRBase::CDockingWndZRBase() {
    instanceId_ = ++paneInstanceCounter();
    paneInstanceMap().emplace(instanceId_, this);
    // stopPaneTasks stops work by owner address, and a new pane may be allocated where a stopped
    // one used to be, so the owner is resumed before it starts anything. OnCreate does the same
    // for the window handle, which the system can also reuse.
    qk_frontend_tasks::resumeOwner(this);
    headerBar_ = std::make_unique<CPaneHeaderBar>(nullptr);
}

CDockingWndZRBase::~CDockingWndZRBase() {
    auto& map = paneInstanceMap();
    // The entry is removed only while it still points at this object.
    if (auto it = map.find(instanceId_); it != map.end() && it->second == this) map.erase(it);
    headerBar_.reset();
    // The original bitmap is selected back first, since a GDI bitmap must not be deleted while a
    // DC still has it selected. The DC then goes before the bitmap.
    if (offscreenDc_ && offscreenOldBitmap_) offscreenDc_->SelectObject(offscreenOldBitmap_);
    offscreenDc_.reset();
    offscreenBitmap_.reset();
    render_.reset();
    layer_.reset();
}

pui::LRESULT CDockingWndZRBase::OnCreate(pui::WPARAM w, pui::LPARAM l) {
    qk_frontend_tasks::resumeOwner(hwnd());
    // Returning -1 from WM_CREATE makes the system abandon the window, so neither the timer nor
    // the account watcher is started in that case.
    if (onCreateMessage(w, l) == -1) return -1;
    dpiScale_ = 1.0f;
    layer_.reset();
    render_ = std::make_unique<D2DHwndSurface>();
    // A surface whose target cannot be made is dropped, so a null render_ means there is no
    // surface to draw on. onSize tests for this.
    if (!render_->ensureTarget(hwnd())) render_.reset();
    uiScale_ = currentUiScale();
    headerBar_ = std::make_unique<CPaneHeaderBar>(hwnd());
    startTrackedTimer(kRefreshTimerId, kRefreshPeriodMs);
    installAccountListWatcher();
    return 0;
}

// The pane's own account-list slot of the proxy's listener record (the first one is what a pane class
// sets for itself); filling it subscribes the window to the account pushes. Called on the stream
// thread, the watcher only posts, and only to a window that still exists.
void CDockingWndZRBase::installAccountListWatcher() {
    QKClientProxy* proxy = clientProxy();
    if (proxy == nullptr) return;
    const pui::HWND window = hwnd();
    // The slot is keyed by the window handle, the same key onNcDestroy passes to unsubscribeAll.
    // The lambda captures the handle and not the pane, so running it never touches the pane
    // object.
    proxy->listeners().setSlot(reinterpret_cast<uintptr_t>(window), kSlotPaneAccountAdded, [window](const void* record) {
        const auto* update = static_cast<const QKAccountListUpdate*>(record);
        if (update == nullptr || (update->kind != 1 && update->kind != 2)) return;
        if (pui::IsWindow(window)) pui::PostMessage(window, kAccountListChangedMessage, 0, 0);
    });
}

// The order matters. The id is reserved before anything can ask the pool for a new one, and
// stateActive_ is set last, so a write triggered while loading (loadState calls
// onAccountFilterChanged) is refused and cannot overwrite state that is only half read.
void CDockingWndZRBase::onPaneCreated() {
    if (QKWorkspace* ws = QKWorkspaceList::instance().findPaneWorkspace(this))
        reservePaneId(ws->paneIds, static_cast<uint32_t>(paneId()));
    UiScaleScope scope(hwnd());
    subscribe();
    QKDockingPane::loadState(Json::Value());  // the host's own part has nothing to read
    loadState(readStateSection("state"));
    const Json::Value geometry = readStateSection("geometry");
    const Json::Value& mem = geometry["floatMemory"];
    // floatMemory is [width, height], as saveWindowState writes it. Any other shape is ignored and
    // the current float size stays.
    if (mem.isArray() && mem.size() == 2 && mem[0].isInt() && mem[1].isInt())
        setFloatSize(mem[0].asInt(), mem[1].asInt());
    stateActive_ = true;
}

bool CDockingWndZRBase::canClose() {
    // State is saved before mayClose is asked. If the save fails or mayClose refuses, the pane
    // stays open with stateActive_ still set, so later changes continue to be stored.
    saveWindowState();
    if (!checkpointWindowState()) {
        if (services().confirm) services().confirm(this, kSaveFailedTitle, kSaveFailedText);
        return false;
    }
    if (!mayClose()) return false;
    // From here writeStateSection refuses, so nothing done during teardown can change the
    // document. The checkpoint above has already written its latest content, which makes snapshots
    // still queued out of date.
    stateActive_ = false;
    document_.supersedePendingWrites();
    return true;
}

void CDockingWndZRBase::closePane() {
    QKWorkspace* ws = QKWorkspaceList::instance().findPaneWorkspace(this);
    // Key, id and type are copied now because after destroyWindow neither the pane nor its members
    // may be touched. The workspace is then looked up again by key, not through the old pointer.
    const std::string key = ws != nullptr ? ws->key : std::string();
    const uint32_t id = static_cast<uint32_t>(paneId());
    const int type = paneType();
    stopPaneTasks(this);
    flushWindowState();
    unsubscribe();
    if (ws != nullptr && id != 0 && type > 1) {
        reservePaneId(ws->paneIds, id);
        addInactivePaneId(ws->paneIds, id, type);
    }
    destroyWindow();  // the object is gone after this
    const bool closingAll = services().closingAllPanes && services().closingAllPanes();
    // No layout is saved while the system is closing or all panes are being closed: each pane
    // would otherwise save a layout with itself already removed, and the panes would be missing at
    // the next start.
    if (!key.empty() && !systemCloseStarted.load() && !closingAll) {
        if (services().saveWorkspaceLayout) {
            services().saveWorkspaceLayout(key);
        } else if (QKWorkspace* still = QKWorkspaceList::instance().findByKey(key)) {
            saveWorkspaceLayout(rootFolder(), *still);
        }
    }
}

// Called from both closePane and onNcDestroy, so it has to stand being run twice. The revision
// bump and the hover cleanup are done only when markClosing returns false, and a second pass finds
// the timer list empty, since startTrackedTimer refuses once the pane is closing.
void stopPaneTasks(CDockingWndZRBase* pane) {
    if (pane == nullptr) return;
    if (!pane->markClosing()) {
        pane->bumpStateRevision();
        if (services().forgetPaneHover) services().forgetPaneHover(pane);
    }
    if (pane->hwnd() != nullptr)
        for (uintptr_t id : pane->trackedTimers_) pui::KillTimer(pane->hwnd(), id);
    pane->trackedTimers_.clear();
    // Tasks may be registered under the pane or under its window, so both owners are stopped.
    qk_frontend_tasks::stopOwner(pane, false);
    if (pane->hwnd() != nullptr) qk_frontend_tasks::stopOwner(pane->hwnd(), false);
}

// Jobs are stopped and joined before the wait on the writer, so that anything a job hands to the
// writer on its way out is covered by that wait.
void CDockingWndZRBase::flushWindowState() {
    qk_frontend_tasks::stopOwner(this, false);
    qk_frontend_tasks::joinJobsOf(this, false);
    if (hwnd() != nullptr) {
        qk_frontend_tasks::stopOwner(hwnd(), false);
        qk_frontend_tasks::joinJobsOf(hwnd(), false);
    }
    waitForUiWriterIdle();
}

// Runs before the base class handles WM_NCDESTROY, while hwnd() and the pane are still usable.
// Ending the modal state here re-enables the disabled window even when the pane is destroyed in
// the middle of a modal operation.
void CDockingWndZRBase::onNcDestroy() {
    stopPaneTasks(this);
    flushWindowState();
    endModal();
    // The window's typed subscriptions go, the account-list watcher with them, and so do those the pane
    // keyed by itself: a pane destroyed without being closed (a layout loaded over it, its floating
    // frame destroyed) would otherwise leave listeners that the next push runs on the freed pane.
    if (QKClientProxy* proxy = clientProxy()) {
        // A pane that takes ticks itself holds market-data subscriptions in its own name: none may
        // outlive its window.
        if (auto* handler = dynamic_cast<ITickMarketDataHandler*>(this)) proxy->ticks().unsubscribeTicksForHandler(handler);
        proxy->listeners().unsubscribeAll(reinterpret_cast<uintptr_t>(hwnd()));
        proxy->listeners().unsubscribeAll(reinterpret_cast<uintptr_t>(this));
    }
    pui::KillTimer(hwnd(), kRefreshTimerId);
}

// --- messages ---

pui::LRESULT CDockingWndZRBase::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    // The scale is checked before the message is handled, so that layout and drawing already use
    // the new scale.
    if (m == pui::WM_SIZE || m == pui::WM_PAINT || m == pui::WM_WINDOWPOSCHANGED || m == pui::WM_DPICHANGED_AFTERPARENT)
        checkUiScale();
    // A timer message may already be under way when the pane starts closing. It is swallowed and
    // its timer killed, so onTimer does not run on a pane being torn down.
    if (m == pui::WM_TIMER && (qk_frontend_tasks::stopping.load() != 0 || closing())) {
        pui::KillTimer(hwnd(), w);
        return 0;
    }
    pui::LRESULT result = 0;
    switch (m) {
        case pui::WM_CREATE:
            result = OnCreate(w, l);
            break;
        case pui::WM_PAINT:
            OnPaint();
            break;
        case pui::WM_ERASEBKGND: {
            auto* dc = reinterpret_cast<pui::HDC>(w);
            // The background is filled only until the first paint. After that the erase is just
            // reported as done, which avoids a flash of plain colour between frames.
            if (!paintedOnce_ && dc != nullptr) {
                pui::RECT rc;
                pui::GetClientRect(hwnd(), &rc);
                dc->FillRect(rc, getThemeSolidBrush(0x000000));
            }
            result = 1;
            break;
        }
        case pui::WM_NCMOUSEMOVE:
            pui::InvalidateRect(hwnd(), nullptr, true);
            result = QKDockingPane::windowProc(m, w, l);
            break;
        case pui::WM_NCDESTROY:
            onNcDestroy();
            result = QKDockingPane::windowProc(m, w, l);
            return result;  // the object may be gone
        case pui::WM_SIZE:
            result = QKDockingPane::windowProc(m, w, l);
            onSize(w, l);
            break;
        // With the mouse captured, the button can be released above the client area, giving a
        // negative y. Such a release does not reach the header bar but is still passed to the base
        // class.
        case pui::WM_LBUTTONUP:
            if (pui::GET_Y_LPARAM(l) >= 0 && headerBar_)
                headerBar_->hitTestClick(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
            result = QKDockingPane::windowProc(m, w, l);
            break;
        case pui::WM_MOUSEMOVE:
            onMouseMove(l);
            result = QKDockingPane::windowProc(m, w, l);
            break;
        case pui::WM_MOUSELEAVE:
            onMouseLeave();
            result = QKDockingPane::windowProc(m, w, l);
            break;
        case pui::WM_TIMER:
            onTimer(w);
            break;
        case pui::WM_COMMAND:
            result = OnCommand(w, l);
            break;
        case kAccountListChangedMessage:
            // The revision rises even while closing, which makes older PaneRefs stale. Only the
            // notification is held back.
            ++stateRevision_;
            if (!closing()) onDataChanged();
            break;
        case kHeaderButtonMessage:
            result = onHeaderButtonMessage(l);
            break;
        case kMarketDataMessage:
            if (QKClientProxy* proxy = clientProxy()) {
                // A non-zero wParam names the one subscriber to deliver to; zero delivers to all
                // of them.
                if (w != 0)
                    proxy->ticks().deliverToSubscriber(static_cast<int64_t>(w));
                else
                    proxy->ticks().deliverToAllSubscribers();
            }
            break;
        default:
            result = QKDockingPane::windowProc(m, w, l);
            break;
    }
    // Once the first paint has been handled, the cloak is taken off the top-level window, so a
    // window that was created cloaked appears with its content already drawn. The flag limits this
    // to once per pane.
    if (m == pui::WM_PAINT && !uncloaked_) {
        uncloaked_ = true;
        const int off = 0;
        pui::DwmSetWindowAttribute(pui::GetAncestor(hwnd(), pui::GA_ROOT), pui::DWMWA_CLOAK, &off, sizeof off);
    }
    return result;
}

pui::LRESULT CDockingWndZRBase::OnCommand(pui::WPARAM w, pui::LPARAM l) {
    // A negative result means the command is not a link group choice. In both cases the command
    // goes on to the base class.
    const int group = linkGroupFromCommand(pui::LOWORD(w));
    if (group >= 0) {
        if (group != linkGroup()) setLinkGroup(group);  // runs onLinkGroupChanged
        if (headerBar_ && headerBar_->groupButton() != nullptr) headerBar_->groupButton()->id = linkGroup();
        pui::InvalidateRect(hwnd(), nullptr, true);
    }
    return QKDockingPane::windowProc(pui::WM_COMMAND, w, l);
}

pui::LRESULT CDockingWndZRBase::onHeaderButtonMessage(pui::LPARAM l) {
    const int id = static_cast<int>(l);
    // The group button opens a menu and leaves the bar's selection alone; other ids become the
    // selected button before onHeaderButton runs.
    if (id == kGroupButtonId) {
        const pui::RECT* anchor =
            headerBar_ && headerBar_->groupButton() != nullptr ? &headerBar_->groupButton()->rect : nullptr;
        showLinkGroupMenu(hwnd(), false, false, anchor);
        return 0;
    }
    if (!headerBar_) return 0;
    headerBar_->selected = id;
    onHeaderButton(id);
    return 0;
}

void CDockingWndZRBase::onSize(pui::WPARAM, pui::LPARAM l) {
    const int w = pui::GET_X_LPARAM(l), h = pui::GET_Y_LPARAM(l);
    // A minimized window reports a size of 0 by 0. The surface then keeps its last size.
    if (w <= 0 || h <= 0) return;
    if (render_) render_->ensureTarget(hwnd());
    if (headerBar_) {
        headerBar_->originX = 0;
        headerBar_->originY = 0;
    }
}

void CDockingWndZRBase::onMouseMove(pui::LPARAM l) {
    // TrackMouseEvent gives a single WM_MOUSELEAVE per request, so the flag avoids asking again on
    // each move, and onMouseLeave clears it so that the next entry asks anew.
    if (!leaveTracking_) {
        pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE, hwnd(), 0};
        leaveTracking_ = pui::TrackMouseEvent(&tme);
    }
    // Moves over the header, plus 2 pixels of slack, repaint so that hover follows the pointer:
    // with a 24 pixel header, y up to 26 counts. The first move below it marks the pane dirty once
    // more to remove the hover; further moves down there cost no repaint.
    if (headerBarShown_ && pui::GET_Y_LPARAM(l) <= headerBarHeight() + 2) {
        setDirty();
        pointerOverHeader_ = true;
    } else {
        if (pointerOverHeader_) setDirty();
        pointerOverHeader_ = false;
    }
}

void CDockingWndZRBase::onMouseLeave() { leaveTracking_ = false; }

void CDockingWndZRBase::onTimer(uintptr_t id) {
    if (id == kRefreshTimerId) {
        // Many setDirty calls between two ticks lead to one repaint. The exchange reads and clears
        // the flag in one step, so a mark set just afterwards is kept for the next tick.
        if (dirty_.exchange(false, std::memory_order_acq_rel)) redraw();
        return;
    }
    defWindowProc(pui::WM_TIMER, id, 0);
}

void CDockingWndZRBase::redraw() { pui::InvalidateRect(hwnd(), nullptr, false); }

// --- timers ---

uintptr_t CDockingWndZRBase::startTrackedTimer(uintptr_t id, pui::UINT periodMs) {
    if (closing() || qk_frontend_tasks::stopping.load() != 0 || hwnd() == nullptr) return 0;
    // Plain SetTimer is the fallback when the tracked call yields 0. If both fail, 0 is returned
    // and the id is not recorded.
    if (setTrackedTimer(hwnd(), id, periodMs) == 0 && pui::SetTimer(hwnd(), id, periodMs) == 0) return 0;
    // Starting a running timer again, as startRefreshTimer may do, must not list its id twice.
    if (std::find(trackedTimers_.begin(), trackedTimers_.end(), id) == trackedTimers_.end())
        trackedTimers_.push_back(id);
    return id;
}

void CDockingWndZRBase::startRefreshTimer() {
    if (hwnd() == nullptr) return;
    startTrackedTimer(kRefreshTimerId, kRefreshPeriodMs);
    setDirty();
}

void CDockingWndZRBase::stopRefreshTimer() {
    if (paneType() == kDomPaneType && services().clearDomHoverPrice) services().clearDomHoverPrice(this);
    if (hwnd() != nullptr) pui::KillTimer(hwnd(), kRefreshTimerId);
}

// --- scale, help, identity ---

void CDockingWndZRBase::checkUiScale() {
    // Written as a negated comparison so that NaN is rejected along with zero and negative scales.
    if (!(uiScale_ > 0.0f) || closing() || rebuilding_) return;
    // The pane's own window decides: sent messages and paints carry no queued message to take it from.
    UiScaleScope scope(hwnd());
    const float now = currentUiScale();
    if (now == uiScale_) return;
    rebuilding_ = true;
    TracePrint("[UIScale] %s \xBB\xBB\xC6\xC1 %.3f -> %.3f, \xD6\xD8\xBD\xA8\xCE\xC4\xD7\xD6\xB8\xF1\xCA\xBD\n",
               className(), static_cast<double>(uiScale_), static_cast<double>(now));
    layer_.reset();
    gfx::clearTextLayoutCache();
    const float old = uiScale_;
    // The new scale is stored before the callbacks run, so a nested check during them finds the
    // scales equal and returns.
    uiScale_ = now;
    rebuilding_ = false;
    // The bar is scaled by the ratio of the two scales, not by the new scale: going from 1.5 to
    // 1.25 multiplies its sizes by about 0.833.
    if (headerBar_) headerBar_->scale(static_cast<double>(now) / static_cast<double>(old));
    if (paneBaseServices().uiScaleChanged) paneBaseServices().uiScaleChanged(this);
    onUiScaleChanged(old, now);
    setDirty();
}

void CDockingWndZRBase::openHelpPage() {
    std::string base = authServiceBase();
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Help pages open only over https.
    if (base.rfind("https://", 0) != 0) {
        TracePrint("help page of pane type %d not opened: the service address is not https\n", paneType());
        return;
    }
    // Trailing slashes were stripped from the base, so the path joins with exactly one. Pane type
    // 7 leads to /help/3.window_7.html.
    const std::string url = base + "/help/3.window_" + std::to_string(paneType()) + ".html";
    pui::OpenWebAddress(platform::os::utf8ToUtf16(url));
}

pui::COLORREF CDockingWndZRBase::accentColor() { return QKThemeManager::instance().current().accent; }

void CDockingWndZRBase::postDockLayoutChanged() {
    if (hwnd() != nullptr) pui::PostMessage(hwnd(), kDockLayoutChangedMessage, 0, 0);
}

void CDockingWndZRBase::saveFloatGeometry() { saveGeometryForMonitor(soleFloatingFrameOf(this)); }

void CDockingWndZRBase::onLinkGroupChanged() {
    ++stateRevision_;
    if (headerBar_ && headerBar_->groupButton() != nullptr) headerBar_->groupButton()->id = linkGroup();
    if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingWndZRBase::onFrameChanged() {
    ++stateRevision_;
    if (closing()) return;
    identityMove();
}

// Gives a pane that now sits in another workspace than its document a place in the new one.
// Nothing moves while the state is inactive, the document is unbound or the keys already agree,
// but the chart and DOM notifications at the end still run.
void CDockingWndZRBase::identityMove() {
    auto& list = QKWorkspaceList::instance();
    QKWorkspace* ws = list.findPaneWorkspace(this);
    if (ws != nullptr && stateActive_ && document_.bound() && document_.workspaceKey() != ws->key) {
        const std::string oldKey = document_.workspaceKey();
        const uint32_t oldId = static_cast<uint32_t>(paneId());
        // Saved while the document is still bound to the old key, so that the move starts from the
        // pane's current state.
        saveWindowState();
        checkpointWindowState();
        PaneIdPool& pool = ws->paneIds;
        uint32_t candidate = 0;
        // The old id is kept if the new pool has not reached it yet. For example, id 12 stays 12
        // when the pool's high water is 9, but with a high water of 15 a fresh id is taken from
        // the pool.
        if (oldId > highWaterOf(pool)) candidate = oldId;
        else candidate = nextPaneId(pool);
        bool moved = false;
        // A candidate that moveTo refuses is skipped and the next id tried. An id of 0 from the
        // pool means that none are left and ends the search.
        while (candidate != 0) {
            if (document_.moveTo(ws->key, candidate)) {
                moved = true;
                break;
            }
            candidate = nextPaneId(pool);
        }
        if (!moved) {
            TracePrint("[WINDOW-STATE] pane identity exhausted\n");
            return;
        }
        if (QKWorkspace* old = list.findByKey(oldKey)) reservePaneId(old->paneIds, oldId);
        reservePaneId(pool, candidate);
        setPaneId(static_cast<int>(candidate));
        const std::string newKey = ws->key;
        if (services().postToMainFrame) {
            // The save runs later on the main frame, so it captures keys and not workspace
            // pointers; a workspace deleted meanwhile is simply not found.
            services().postToMainFrame([newKey, oldKey] {
                auto save = [](const std::string& key) {
                    if (services().saveWorkspaceLayout) return services().saveWorkspaceLayout(key);
                    QKWorkspace* w = QKWorkspaceList::instance().findByKey(key);
                    return w != nullptr && saveWorkspaceLayout(rootFolder(), *w);
                };
                // The old layout is rewritten only after the new one was saved. If the first save
                // fails, the pane is still recorded in its old workspace and not lost from both.
                if (save(newKey)) save(oldKey);
            });
        }
    }
    if (paneType() == kDomPaneType && services().clearDomHoverPrice) services().clearDomHoverPrice(this);
    if (paneType() == kChartPaneType && services().chartPaneLinkChanged) services().chartPaneLinkChanged(this);
}

void CDockingWndZRBase::saveState(Json::Value& state) { state["accountFilter"] = accountFilter_; }

void CDockingWndZRBase::loadState(const Json::Value& state) {
    // When the filter is missing or not a string, the current one stays and no change is
    // announced.
    if (state.isObject() && state["accountFilter"].isString()) {
        accountFilter_ = state["accountFilter"].asString();
        onAccountFilterChanged();
    }
}

// --- window state ---

bool CDockingWndZRBase::ensureStateBound() {
    // A usable stateAccess stands in for the document, so nothing needs binding then. Otherwise
    // the document is loaded on first use, which requires a workspace that is not being deleted
    // and a non-zero pane id.
    if (stateAccess.usable() || document_.bound()) return true;
    QKWorkspace* ws = QKWorkspaceList::instance().findPaneWorkspace(this);
    if (ws == nullptr || ws->beingDeleted || paneId() == 0) return false;
    // Writes still queued must reach disk before the load, or it could read content older than
    // what was last saved.
    waitForUiWriterIdle();
    document_.load(rootFolder(), ws->key, static_cast<uint32_t>(paneId()), paneType());
    return true;
}

// The result is an object in all cases, empty when the section is missing, has another type or the
// state cannot be bound, so callers can index it without a check. It is a copy: changes count only
// once passed to writeStateSection.
Json::Value CDockingWndZRBase::readStateSection(const char* name, const char* member) {
    Json::Value empty(Json::objectValue);
    if (name == nullptr || !ensureStateBound()) return empty;
    const Json::Value source = stateAccess.usable() ? PopupStateAccess::loadObject(stateAccess) : document_.document();
    const Json::Value& section = source[name];
    if (!section.isObject()) return empty;
    const Json::Value& target = member != nullptr ? section[member] : section;
    return target.isObject() ? target : empty;
}

// Returns true once the new value is accepted. With the background writer that means queued, not
// yet on disk, and a later failure is only traced; checkpointWindowState is the call that reports
// whether the data was written.
bool CDockingWndZRBase::writeStateSection(const char* name, const Json::Value& value, const char* member) {
    if (!stateActive_ || hwnd() == nullptr || !pui::IsWindow(hwnd()) || !pui::IsUiThread() || name == nullptr)
        return false;
    QKWorkspace* ws = QKWorkspaceList::instance().findPaneWorkspace(this);
    if (ws == nullptr || ws->beingDeleted || !ensureStateBound()) return false;
    auto place = [&](Json::Value& object) {
        if (member != nullptr) {
            // With a member given, only that member is replaced and its siblings in the section
            // stay. A section that is not an object is reset to an empty one first.
            if (!object[name].isObject()) object[name] = Json::Value(Json::objectValue);
            object[name][member] = value;
        } else {
            object[name] = value;
        }
    };
    if (stateAccess.usable()) {
        Json::Value object = PopupStateAccess::loadObject(stateAccess);
        place(object);
        return stateAccess.save(object);
    }
    place(document_.document());
    // The revision is advanced before the snapshot is taken, so that the snapshot carries the new
    // one. The writer thread works on the snapshot and never reads document_, which stays with the
    // UI thread.
    document_.nextRevision();
    WindowStateSnapshot snapshot = document_.snapshot();
    if (AsyncDBWriter* writer = g_ui_async_writer.load(std::memory_order_acquire)) {
        writer->postTask([snapshot = std::move(snapshot)] {
            if (!snapshot.write())
                TracePrint("[WINDOW-STATE] asynchronous save failed: %s/%u\n", snapshot.workspaceKey.c_str(),
                           snapshot.paneId);
        });
        return true;
    }
    return snapshot.write();
}

bool CDockingWndZRBase::checkpointWindowState() {
    // An access object without a checkpoint function counts as saved, and so does a document that
    // was never bound, because there is nothing to write.
    if (stateAccess.usable()) return !stateAccess.checkpoint || stateAccess.checkpoint();
    if (!document_.bound()) return true;
    // Queued snapshots are older than this one. Waiting for them first keeps them from landing on
    // top of it.
    waitForUiWriterIdle();
    if (!document_.snapshot().write()) {
        TracePrint("[WINDOW-STATE] checkpoint failed: %s/%u\n", document_.workspaceKey().c_str(), document_.paneId());
        return false;
    }
    return true;
}

void CDockingWndZRBase::saveWindowState() {
    if (!stateActive_) return;
    saveGeometryForMonitor(soleFloatingFrameOf(this));
    // The stored section is read first and then updated, so members written separately, such as
    // "tables" from the column layout bindings, survive the save.
    Json::Value state = readStateSection("state");
    QKDockingPane::saveState(state);
    saveState(state);
    writeStateSection("state", state);
    Json::Value geometry = readStateSection("geometry");
    Json::Value memory(Json::arrayValue);
    memory.append(floatWidth());
    memory.append(floatHeight());
    geometry["floatMemory"] = memory;
    writeStateSection("geometry", geometry);
}

ColumnLayoutBinding CDockingWndZRBase::makeColumnLayoutBinding(const std::string& table, const std::string& variant,
                                                               const std::string& schema) {
    ColumnLayoutBinding b;
    b.schema = schema;
    // Both functions capture the id and not the pane, since the table holding the binding may call
    // them after the pane is gone. Load then gives an empty object and save does nothing.
    const uint64_t id = instanceId_;
    b.load = [id, table, variant]() -> Json::Value {
        CDockingWndZRBase* p = findPaneByInstanceId(id);
        if (p == nullptr) return Json::Value(Json::objectValue);
        const Json::Value tables = p->readStateSection("state", "tables");
        const Json::Value& t = tables[table];
        if (t.isObject() && t[variant].isObject()) return t[variant];
        return Json::Value(Json::objectValue);
    };
    b.save = [id, table, variant, schema](const Json::Value& value) {
        CDockingWndZRBase* p = findPaneByInstanceId(id);
        if (p == nullptr) return;
        Json::Value tables = p->readStateSection("state", "tables");
        if (!tables[table].isObject()) tables[table] = Json::Value(Json::objectValue);
        // The widths of a valid table state of the binding's schema are kept over what is stored.
        const Json::Value& stored = tables[table][variant];
        auto validFor = [&](const Json::Value& v) {
            return v.isObject() && v["schema"].isString() && v["schema"].asString() == schema && v["widths"].isObject();
        };
        if (validFor(value)) {
            // Merging is done column by column. With stored widths a=80 and b=120 and a new value
            // of a=100, the result is a=100 and b=120, so a column absent from the new value keeps
            // its width. Apart from the widths, a valid stored state keeps its own members.
            Json::Value merged = validFor(stored) ? stored : value;
            for (const std::string& k : value["widths"].getMemberNames()) merged["widths"][k] = value["widths"][k];
            tables[table][variant] = merged;
        }
        p->writeStateSection("state", tables, "tables");
    };
    return b;
}

// --- header bar and account filter ---

void CDockingWndZRBase::buildHeaderBar(const std::vector<std::string>& texts, int selectedId, bool withGroupButton,
                                       int buttonWidth) {
    // The bar is built aside and swapped in at the end, so the previous bar stays in place until
    // the new one is complete.
    auto bar = std::make_unique<CPaneHeaderBar>(hwnd());
    const int h = headerBarHeight();
    pui::HDC dc = pui::GetDC(hwnd());
    gfx::HGDIOBJ old;
    // The font is selected before measuring because text extents depend on the font in the DC. It
    // is put back before the DC is released.
    if (dc != nullptr) old = dc->SelectObject(uiSlotFont(1));
    int x = 10;
    for (size_t i = 0; i < texts.size(); ++i) {
        int w = 100;
        // A positive buttonWidth is used as it is, zero sizes each button to its text, and a
        // negative one leaves the fixed width of 100.
        if (buttonWidth > 0) {
            w = buttonWidth;
        } else if (buttonWidth == 0) {
            pui::SIZE ext{0, 0};
            if (dc != nullptr) {
                const std::u16string t = platform::os::utf8ToUtf16(texts[i]);
                dc->GetTextExtentPoint32W(t.c_str(), static_cast<int>(t.size()), &ext);
            }
            const double font = std::lround(uiFontSize() * currentUiScale());
            // The text width plus 1.2 times the scaled font size as padding. With a font size of
            // 12 at scale 1.5, that is 18, and a text 40 pixels wide gives 21.6 + 40, cut to 61;
            // the first button then spans x 10 to 71 and the next starts at 71.
            w = static_cast<int>(1.2 * font + ext.cx);
        }
        auto b = std::make_unique<HeaderButton>();
        b->text = texts[i];
        b->rect = pui::RECT{x, 0, x + w, h};
        b->id = static_cast<int32_t>(i);
        x += w;
        bar->buttons().push_back(std::move(b));
    }
    if (dc != nullptr) {
        if (old) dc->SelectObject(old);
        pui::ReleaseDC(hwnd(), dc);
    }
    bar->selected = selectedId;
    if (withGroupButton) {
        pui::RECT client{0, 0, 0, 0};
        if (hwnd() != nullptr) pui::GetClientRect(hwnd(), &client);
        auto g = std::make_unique<HeaderButton>();
        g->text = "Group";
        // A square as high as the header, 10 pixels in from the right edge: with a client width of
        // 400 and a height of 24 it spans x 366 to 390.
        g->rect = pui::RECT{client.right - h - 10, 0, client.right - 10, h};
        g->id = linkGroup();
        bar->setGroupButton(std::move(g));
    }
    headerBar_ = std::move(bar);
    headerBarShown_ = true;
}

std::string CDockingWndZRBase::accountFilterLabel() const {
    if (accountFilter_.empty()) return kAllAccountsUtf8;
    const std::string name = platform::os::gbkToUtf8(accountDisplayName(accountFilter_));
    return name.empty() ? kAllAccountsUtf8 : name;
}

void CDockingWndZRBase::applyAccountFilter(const char* accountId) {
    if (hwnd() == nullptr || !pui::IsWindow(hwnd())) return;
    // Null and an empty string both mean no filter.
    accountFilter_ = accountId != nullptr ? accountId : "";
    onAccountFilterChanged();
    // The section is read after onAccountFilterChanged has run, so anything that handler stored in
    // it is kept.
    Json::Value state = readStateSection("state");
    state["accountFilter"] = accountFilter_;
    writeStateSection("state", state);
}

// --- modal operations ---

namespace {

// Enables or disables a window; the main frame's is told first, so that it ignores the WM_ENABLE the
// change brings.
void enableGuarded(pui::HWND window, bool enable) {
    const PaneBaseServices& services = paneBaseServices();
    const bool frame = services.mainFrameWindow && services.mainFrameWindow() == window && services.guardMainFrameEnable;
    // EnableWindow sends WM_ENABLE before it returns, so raising and lowering the guard around the
    // call is enough to cover it.
    if (frame) services.guardMainFrameEnable(+1);
    pui::EnableWindow(window, enable);
    if (frame) services.guardMainFrameEnable(-1);
}

}  // namespace

void CDockingWndZRBase::beginModal(pui::HWND disable) {
    // One pane holds at most one modal operation; a second begin before endModal is ignored and
    // does not raise the count.
    if (modalActive_ || disable == nullptr) return;
    modalWindow_ = disable;
    modalActive_ = true;
    // Only the first modal pane disables the window, and later ones just raise the count.
    if (modalPaneCount()++ == 0 && pui::IsWindow(disable)) enableGuarded(disable, false);
    // The pane's own floating frame is enabled explicitly, so that the pane itself can still be
    // used during the modal operation.
    if (pui::HWND frame = floatingFrameLookup().frameOf ? floatingFrameLookup().frameOf(this) : nullptr)
        pui::EnableWindow(frame, true);
}

void CDockingWndZRBase::endModal() {
    // Makes the call harmless for a pane without a modal operation; onNcDestroy relies on this and
    // calls it unconditionally.
    if (!modalActive_) return;
    modalActive_ = false;
    const int before = modalPaneCount()--;
    // Only the last modal pane to end re-enables the window. With two active, the first to end
    // sees 2 and changes nothing, and the second sees 1 and enables and then activates the window
    // it recorded itself.
    if (before <= 1) {
        modalPaneCount() = 0;
        if (modalWindow_ != nullptr && pui::IsWindow(modalWindow_)) {
            enableGuarded(modalWindow_, true);
            pui::SetActiveWindow(modalWindow_);
        }
    }
    modalWindow_ = nullptr;
}

}  // namespace ui::docking
