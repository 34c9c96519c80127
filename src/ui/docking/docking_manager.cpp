/*
 * Keeps a binary tree of split and tab nodes and turns it into window positions: a split divides
 * its rectangle at a bar, a tab node places a pane frame. Inserting a subtree, removing a frame
 * and releasing a dragged bar change the tree and then call recalcLayout, which moves the frames,
 * informs their panes and repaints. A floating frame hosts a manager of this same class,
 * recognised by miniFrame_, which hands requests to float a pane to its owner. A removed frame
 * leaves the tree at once, but its window waits in pendingFrames_ for a posted message.
 */
#include "ui/docking/docking_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/monitors.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/theme_manager.h"

namespace ui::docking {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::POINT;
using pui::RECT;

namespace {

constexpr const char* kManagerClass = "QKDockingManager";
constexpr const char* kGhostClass = "QKDockingSplitterGhost";
constexpr int IDC_ARROW = 32512, IDC_SIZEWE = 32644, IDC_SIZENS = 32645;

// Stands in for the bar during a drag, so the panes are not laid out again until the button is
// released.
class SplitterGhost : public pui::Window {};

// First child before second, so frames come out left to right and top to bottom. insertSubtree
// takes the front one as its default target.
void collect(const DockLayoutNode* n, std::vector<QKDockingPaneFrame*>& out) {
    if (n == nullptr) return;
    if (n->isTabNode) {
        if (n->frame != nullptr) out.push_back(n->frame);
        return;
    }
    collect(n->first.get(), out);
    collect(n->second.get(), out);
}

// Tests the bars as the last layout pass stored them, so the point must be in the manager's client
// coordinates.
DockLayoutNode* hitSplit(DockLayoutNode* n, POINT p) {
    if (n == nullptr || n->isTabNode) return nullptr;
    if (pui::PtInRect(n->bar, p)) return n;
    if (DockLayoutNode* h = hitSplit(n->first.get(), p)) return h;
    return hitSplit(n->second.get(), p);
}

// The owning slot of a node: its parent's child pointer, or the root.
DockNodePtr& slotOf(DockNodePtr& root, DockLayoutNode* node) {
    DockLayoutNode* p = node->parent;
    if (p == nullptr) return root;
    // What is not the first child is taken to be the second, so `node` must really be in this
    // tree. The reference is into the parent and dies with it.
    return p->first.get() == node ? p->first : p->second;
}

// Until a factory is set, createFloatingFrame returns null and panes stay docked.
FloatingFrameFactory g_makeFloat = nullptr;

}  // namespace

void setFloatingFrameFactory(FloatingFrameFactory make) { g_makeFloat = make; }

QKDockingManager::QKDockingManager() = default;

QKDockingManager::~QKDockingManager() {
    // Done here and not left to the base class, because WM_DESTROY still needs this class's
    // windowProc and members to tear the layout down.
    if (hwnd() != nullptr) destroyWindow();
    delete ghost_;
}

bool QKDockingManager::createWindow(pui::HWND host, int controlId) {
    if (!pui::IsClassRegistered(kManagerClass)) pui::RegisterClass(pui::WNDCLASS{kManagerClass, 0, nullptr, nullptr});
    // The starting size is nominal; WM_SIZE lays the tree out for the real one. Clipping the
    // children keeps the background fill off the frames.
    return create(kManagerClass, u"", pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_CLIPSIBLINGS | pui::WS_CLIPCHILDREN, 0,
                  RECT{0, 0, 10, 10}, host, static_cast<pui::UINT>(controlId));
}

int QKDockingManager::barThickness() const { return scaleForWindow(3, hwnd()); }

// Stores a rectangle in each node below `node` and moves the frames whose rectangle changed. Those
// are collected in `moved`, so that their panes can be informed after the whole pass.
void QKDockingManager::layoutNode(DockLayoutNode* node, const RECT& rect, std::vector<QKDockingPaneFrame*>& moved,
                                  pui::HDWP& batch) {
    // Compared before it is overwritten; an unchanged frame is neither moved nor reported.
    const bool same = node->rect == rect;
    node->rect = rect;
    if (node->isTabNode) {
        if (node->frame != nullptr && node->frame->hwnd() != nullptr && !same) {
            constexpr pui::UINT flags = pui::SWP_NOZORDER | pui::SWP_NOACTIVATE | pui::SWP_NOCOPYBITS;
            // Into the pass's batch; a move the batch refuses (it ends the batch) is made at once.
            pui::HDWP next = batch != nullptr ? pui::DeferWindowPos(batch, node->frame->hwnd(), nullptr, rect.left, rect.top,
                                                                    pui::Width(rect), pui::Height(rect), flags)
                                              : nullptr;
            if (next == nullptr)
                pui::SetWindowPos(node->frame->hwnd(), nullptr, rect.left, rect.top, pui::Width(rect), pui::Height(rect),
                                  flags);
            // Once this is null it stays null, and the remaining frames of the pass are moved one
            // by one.
            batch = next;
            moved.push_back(node->frame);
        }
        return;
    }
    const int t = barThickness();
    RECT a = rect, b = rect;
    if (node->direction == 1) {
        // The bar is taken off before the ratio applies: a height of 603 with a bar of 3 at ratio
        // 0.5 gives 300, the bar, and 300. An area thinner than the bar counts as 0, not as a
        // negative height.
        const int avail = std::max(0, pui::Height(rect) - t);
        const int y = rect.top + static_cast<int>(std::lround(avail * node->ratio));
        a.bottom = y;
        node->bar = RECT{rect.left, y, rect.right, y + t};
        b.top = y + t;
    } else {
        const int avail = std::max(0, pui::Width(rect) - t);
        const int x = rect.left + static_cast<int>(std::lround(avail * node->ratio));
        a.right = x;
        node->bar = RECT{x, rect.top, x + t, rect.bottom};
        b.left = x + t;
    }
    layoutNode(node->first.get(), a, moved, batch);
    layoutNode(node->second.get(), b, moved, batch);
}

// Has two modes. With a zoomed frame, that frame fills the area and the others are hidden;
// otherwise the tree is laid out. Without a window it does nothing, so the tree can be changed
// before the window exists.
void QKDockingManager::recalcLayout() {
    if (hwnd() == nullptr) return;
    RECT area;
    pui::GetClientRect(hwnd(), &area);
    std::vector<QKDockingPaneFrame*> frames = collectFrames(root_.get());
    bool zoomDone = false;
    if (zoomed_ != nullptr) {
        DockLayoutNode* leaf = findLeaf(root_.get(), zoomed_);
        if (leaf != nullptr) {
            for (QKDockingPaneFrame* f : frames)
                if (f != zoomed_ && f->hwnd() != nullptr && pui::IsWindowVisible(f->hwnd()))
                    pui::ShowWindow(f->hwnd(), pui::SW_HIDE);
            pui::SetWindowPos(zoomed_->hwnd(), nullptr, area.left, area.top, pui::Width(area), pui::Height(area),
                              pui::SWP_NOZORDER | pui::SWP_NOACTIVATE | pui::SWP_NOCOPYBITS | pui::SWP_SHOWWINDOW);
            // Just this leaf is updated; the rest of the tree keeps the rectangles from before the
            // zoom.
            leaf->rect = area;
            for (QKDockingPane* p : zoomed_->panes())
                if (p->hwnd() != nullptr) p->onDockLayoutChanged();
            zoomApplied_ = true;
            zoomDone = true;
        } else {
            // The zoomed frame is no longer in the tree, so the zoom lapses and the normal layout
            // below runs.
            zoomed_ = nullptr;
        }
    }
    if (!zoomDone) {
        // zoomed_ may already be null by now, so a separate flag remembers that frames were hidden
        // and have to be shown again.
        if (zoomApplied_) {
            for (QKDockingPaneFrame* f : frames)
                if (f->hwnd() != nullptr) pui::ShowWindow(f->hwnd(), pui::SW_SHOWNA);
            zoomApplied_ = false;
            // The zoomed frame's node still holds the whole area: lay everything out afresh.
            std::vector<DockLayoutNode*> stack{root_.get()};
            while (!stack.empty()) {
                DockLayoutNode* n = stack.back();
                stack.pop_back();
                if (n == nullptr) continue;
                // layoutNode skips rectangles that did not change; an emptied one makes it move
                // the frame again.
                n->rect = RECT{};
                stack.push_back(n->first.get());
                stack.push_back(n->second.get());
            }
        }
        if (root_) {
            std::vector<QKDockingPaneFrame*> moved;
            // The frames move together once every node holds its new rectangle.
            pui::HDWP batch = pui::BeginDeferWindowPos(8);
            layoutNode(root_.get(), area, moved, batch);
            // A null batch means that the moves were already made singly.
            if (batch != nullptr) pui::EndDeferWindowPos(batch);
            // Panes are informed after the batch has ended, when their frames have their final
            // size.
            for (QKDockingPaneFrame* f : moved)
                for (QKDockingPane* p : f->panes())
                    if (p->hwnd() != nullptr) p->onDockLayoutChanged();
        }
    }
    // Repaints before returning, so the old bars do not stay visible until the next paint message.
    pui::RedrawWindow(hwnd(), nullptr, pui::RDW_INVALIDATE | pui::RDW_UPDATENOW | pui::RDW_ALLCHILDREN | pui::RDW_NOERASE);
    if (miniFrame_ != nullptr) miniFrame_->syncCaption();
}

void QKDockingManager::setZoomedFrame(QKDockingPaneFrame* frame) {
    // A frame from another tree counts as null, which ends a zoom that is running.
    if (frame != nullptr && findLeaf(root_.get(), frame) == nullptr) frame = nullptr;
    if (frame == zoomed_) return;
    zoomed_ = frame;
    recalcLayout();
}

void QKDockingManager::setActivePane(QKDockingPane* pane) {
    // Set even when this manager's own active pane stays the same, because a pane of another
    // manager may have become the active one since. Null leaves it alone.
    if (pane != nullptr) activeDockingPane() = pane;
    if (pane == activePane_) return;
    QKDockingPaneFrame* oldFrame = activePane_ != nullptr ? static_cast<QKDockingPaneFrame*>(activePane_->frame()) : nullptr;
    QKDockingPaneFrame* newFrame = pane != nullptr ? static_cast<QKDockingPaneFrame*>(pane->frame()) : nullptr;
    activePane_ = pane;
    // The highlight belongs to the frame, so changing between two tabs of one frame repaints
    // nothing here.
    if (oldFrame != nullptr && oldFrame != newFrame && oldFrame->highlighted()) {
        oldFrame->setHighlighted(false);
        pui::InvalidateRect(oldFrame->hwnd(), nullptr, false);
    }
    if (newFrame != nullptr && !newFrame->highlighted()) {
        newFrame->setHighlighted(true);
        pui::InvalidateRect(newFrame->hwnd(), nullptr, false);
    }
    // Posted, not sent, so the host handles it after the present call has finished. The pane in it
    // can be null.
    if (hwnd() != nullptr)
        pui::PostMessage(pui::GetParent(hwnd()), kActivePaneChangedMessage, 0, reinterpret_cast<pui::LPARAM>(pane));
}

// Puts the pane into `target` if that frame is in this tree or the pane had no frame before.
// Otherwise a new frame is made below the whole layout with `share` of the height. Returns the
// frame used, or null without a pane window or a new frame.
QKDockingPaneFrame* QKDockingManager::dockPane(QKDockingPane* pane, QKDockingPaneFrame* target, float share) {
    if (pane == nullptr || pane->hwnd() == nullptr) return nullptr;
    auto* current = static_cast<QKDockingPaneFrame*>(pane->frame());
    if (current != nullptr && current == target) return target;
    const bool hadFrame = current != nullptr;
    if (current != nullptr) {
        auto* from = static_cast<QKDockingManager*>(current->manager());
        FloatingFrame* oldMini = from != nullptr ? from->miniFrame() : nullptr;
        auto* receiver = target != nullptr && target->manager() != nullptr ? static_cast<QKDockingManager*>(target->manager()) : this;
        // A pane leaving a floating frame keeps that window's size for its next float, if it goes
        // to a main docking area or was alone there with a merged caption. The size is read before
        // removePane, which can leave the window empty.
        if (oldMini != nullptr && oldMini->frameWindow() != nullptr &&
            (receiver->miniFrame() == nullptr || (oldMini->singlePane() == pane && current->captionMerged()))) {
            RECT wr;
            pui::GetWindowRect(oldMini->frameWindow(), &wr);
            if (pui::Width(wr) > 0 && pui::Height(wr) > 0) pane->setFloatSize(pui::Width(wr), pui::Height(wr));
        }
        current->removePane(pane);
    }
    // Searched after the removal, which may have changed the tree.
    if (target != nullptr && (findLeaf(root_.get(), target) != nullptr || !hadFrame)) {
        target->addPane(pane, true);
        return target;
    }
    QKDockingPaneFrame* frame = QKDockingPaneFrame::createInManager(this);
    if (frame == nullptr) return nullptr;
    frame->addPane(pane, true);
    DockNodePtr node = makeTabNode(frame);
    if (root_) {
        // The ratio belongs to the first child, here the old layout: a share of 0.3 for the new
        // frame means a ratio of 0.7.
        root_ = makeSplitNode(1, 1.0f - share, std::move(root_), std::move(node));
        root_->parent = nullptr;
        recalcLayout();
    } else {
        setRoot(std::move(node));
    }
    return frame;
}

// Makes this manager the owner of the subtree's frames and moves their windows under its own.
// Steps already done are skipped, so insertOrSetRoot and insertSubtree can both call it for the
// same tree.
void QKDockingManager::adoptTree(DockLayoutNode* subtree) {
    for (QKDockingPaneFrame* f : collectFrames(subtree)) {
        if (f->manager() != this) {
            f->setManager(this);
            for (QKDockingPane* p : f->panes()) p->onFrameChanged();
        }
        if (f->hwnd() != nullptr && hwnd() != nullptr && pui::GetParent(f->hwnd()) != hwnd())
            pui::SetParent(f->hwnd(), hwnd());
        // Merged captions exist only inside floating frames, so a main docking area turns them
        // off.
        if (miniFrame_ == nullptr && f->captionMerged()) f->setCaptionMerged(false);
    }
}

// Positions 0 to 3 split the target, or the whole layout if there is none, on the left, top, right
// or bottom. Position 4 adds the panes as tabs and does not use `share`.
void QKDockingManager::insertSubtree(DockNodePtr subtree, QKDockingPaneFrame* target, int position, float share) {
    if (!subtree) return;
    adoptTree(subtree.get());
    if (position == 4) {
        if (target == nullptr) {
            std::vector<QKDockingPaneFrame*> mine = collectFrames(root_.get());
            if (!mine.empty()) target = mine.front();
        }
        if (target == nullptr) {
            setRoot(std::move(subtree));
            return;
        }
        for (QKDockingPaneFrame* f : collectFrames(subtree.get())) {
            // Copied because addPane can take the pane out of the list being walked.
            const std::vector<QKDockingPane*> panes = f->panes();
            for (QKDockingPane* p : panes) target->addPane(p, false);
        }
        recalcLayout();
        return;  // the subtree's nodes are freed here; its emptied frames scheduled themselves
    }
    if (!root_) {
        setRoot(std::move(subtree));
        return;
    }
    DockLayoutNode* anchor = target != nullptr ? findLeaf(root_.get(), target) : nullptr;
    // With a null target, or one outside this tree, the subtree takes a side of the whole layout.
    if (anchor == nullptr) anchor = root_.get();
    // Saved now because makeSplitNode points the anchor at the new split. The slot itself stays
    // where it is, in the old parent or root_; its content alone is exchanged.
    DockLayoutNode* oldParent = anchor->parent;
    DockNodePtr& slot = slotOf(root_, anchor);
    DockNodePtr anchorOwned = std::move(slot);
    // Left and right split side by side, top and bottom stack. With share 0.3, position 0 makes
    // the subtree the first child at ratio 0.3, while position 2 makes it the second at ratio 0.7.
    const int direction = (position == 0 || position == 2) ? 0 : 1;
    DockNodePtr split = (position == 0 || position == 1)
                            ? makeSplitNode(direction, share, std::move(subtree), std::move(anchorOwned))
                            : makeSplitNode(direction, 1.0f - share, std::move(anchorOwned), std::move(subtree));
    split->parent = oldParent;
    slot = std::move(split);
    recalcLayout();
}

void QKDockingManager::insertOrSetRoot(DockNodePtr subtree) {
    if (!subtree) return;
    adoptTree(subtree.get());
    // An existing layout keeps the left half and the new tree gets the right.
    if (root_) insertSubtree(std::move(subtree), nullptr, 2, 0.5f);
    else setRoot(std::move(subtree));
}

// Hands the nodes over without a new layout pass. The pointers to a pane and a frame in the tree
// are cleared, as both leave with it. The frames still name this manager until adoptTree gives
// them another.
DockNodePtr QKDockingManager::takeTree() {
    activePane_ = nullptr;
    zoomed_ = nullptr;
    DockNodePtr tree = std::move(root_);
    if (miniFrame_ != nullptr) miniFrame_->syncCaption();
    return tree;
}

FloatingFrame* QKDockingManager::createFloatingFrame(const RECT& rect) {
    if (g_makeFloat == nullptr) return nullptr;
    return g_makeFloat(hwnd() != nullptr ? pui::GetParent(hwnd()) : nullptr, *this, rect);
}

namespace {

// A new float is at least as large as the pane's minimum, the size its resize tracker keeps, at the
// DPI of the monitor it comes up on; it grows around its centre.
void keepMinimumFloatSize(const QKDockingPane& pane, RECT& rect) {
    if (pane.minFloatWidth() <= 0 && pane.minFloatHeight() <= 0) return;
    pui::UINT dpi = 0, unused = 0;
    pui::GetDpiForMonitor(pui::MonitorFromRect(&rect, pui::MONITOR_DEFAULTTONEAREST), pui::MDT_EFFECTIVE_DPI, &dpi, &unused);
    // 96 is used when the monitor's DPI could not be read.
    const unsigned d = dpi != 0 ? dpi : 96;
    const auto grow = [](int32_t& low, int32_t& high, int wanted) {
        // The odd pixel goes to the high side: 150 wide with 201 wanted lacks 51, so the low edge
        // moves by 25 and the high edge by 26.
        const int missing = wanted - (high - low);
        if (missing <= 0) return;
        low -= missing / 2;
        high += missing - missing / 2;
    };
    if (pane.minFloatWidth() > 0) grow(rect.left, rect.right, scaleForDpi(pane.minFloatWidth(), d));
    if (pane.minFloatHeight() > 0) grow(rect.top, rect.bottom, scaleForDpi(pane.minFloatHeight(), d));
}

}  // namespace

// Moves the pane into a floating frame of its own. A rectangle with a size is taken as the
// starting point, one without a size supplies the corner, and an all-zero one centres the float
// over the host window. Null means that no float was made.
FloatingFrame* QKDockingManager::floatPane(QKDockingPane* pane, RECT rect, bool show) {
    if (miniFrame_ != nullptr && miniFrame_->owningManager() != nullptr)
        return miniFrame_->owningManager()->floatPane(pane, rect, show);
    if (pane == nullptr || pane->hwnd() == nullptr) return nullptr;
    int w = pane->floatWidth(), h = pane->floatHeight();
    if (w <= 0 || h <= 0) {
        RECT client;
        pui::GetClientRect(pane->hwnd(), &client);
        w = std::max(200, pui::Width(client));
        h = std::max(120, pui::Height(client));
    }
    const pui::HWND owner = hwnd() != nullptr ? pui::GetParent(hwnd()) : nullptr;
    if (rect == RECT{}) {
        RECT host{};
        if (owner != nullptr) pui::GetWindowRect(owner, &host);
        const int cx = (host.left + host.right) / 2, cy = (host.top + host.bottom) / 2;
        // Adding w after halving keeps odd widths exact: centre 500 and width 401 give 300 to 701.
        rect = RECT{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    } else if (pui::Width(rect) <= 0 || pui::Height(rect) <= 0) {
        rect.right = rect.left + w;
        rect.bottom = rect.top + h;
    }
    // The minimum size is applied after the pane's own adjustment, so it has the last word.
    pane->adjustFloatRect(rect);
    keepMinimumFloatSize(*pane, rect);
    // The floating frame and its pane frame are made before the pane leaves its frame, so a float that
    // cannot be made leaves the pane where it was.
    FloatingFrame* mini = createFloatingFrame(rect);
    if (mini == nullptr) return nullptr;
    QKDockingManager& inner = *mini->hostedManager();
    QKDockingPaneFrame* frame = QKDockingPaneFrame::createInManager(&inner);
    if (frame == nullptr) {
        pui::DestroyWindow(mini->frameWindow());
        return nullptr;
    }
    if (auto* current = static_cast<QKDockingPaneFrame*>(pane->frame()); current != nullptr && current->manager() != nullptr)
        current->removePane(pane);
    // The frame is filled before it becomes the root, so the layout pass in setRoot already finds
    // the pane in it and informs it of its size.
    inner.dockPane(pane, frame, 0.5f);
    inner.setRoot(makeTabNode(frame));
    if (show) pui::ShowWindow(mini->frameWindow(), pui::SW_SHOWNA);
    inner.setActivePane(pane);
    return mini;
}

// Null and repeated frames are ignored. The list holds plain pointers, so a float that goes away
// has to be taken out with removeFloat.
void QKDockingManager::addFloat(FloatingFrame* frame) {
    if (frame != nullptr && std::find(floats_.begin(), floats_.end(), frame) == floats_.end()) floats_.push_back(frame);
}

void QKDockingManager::removeFloat(FloatingFrame* frame) {
    floats_.erase(std::remove(floats_.begin(), floats_.end(), frame), floats_.end());
}

void QKDockingManager::syncFloatingCaption() {
    if (miniFrame_ != nullptr) miniFrame_->syncCaption();
}

// Frees the nodes of a former tree but not the frame windows they name; those must have been moved
// or destroyed before.
void QKDockingManager::setRoot(DockNodePtr tree) {
    root_ = std::move(tree);
    if (root_) root_->parent = nullptr;
    recalcLayout();
}

void QKDockingManager::removeFrame(QKDockingPaneFrame* frame) {
    // destroyAllPanes empties the frames itself, and removals reported meanwhile must not change
    // the tree under it.
    if (tearingDown_ || frame == nullptr) return;
    if (DockLayoutNode* leaf = findLeaf(root_.get(), frame)) {
        DockLayoutNode* parent = leaf->parent;
        if (parent != nullptr) {
            // The sibling is taken out first because the parent owns it and is about to be freed.
            // In a split of A and a split of B and C, removing B puts C in the inner split's
            // place, and A is untouched.
            DockNodePtr sibling = std::move(parent->first.get() == leaf ? parent->second : parent->first);
            DockNodePtr& parentSlot = slotOf(root_, parent);
            sibling->parent = parent->parent;
            parentSlot = std::move(sibling);  // frees the parent and the leaf
        } else {
            root_.reset();
        }
        if (zoomed_ == frame) zoomed_ = nullptr;
    }
    // The window is not destroyed here because the call can come from the frame's own code.
    // Without a manager window no message is posted, and the frame waits in the list for
    // destroyAllPanes.
    if (std::find(pendingFrames_.begin(), pendingFrames_.end(), frame) == pendingFrames_.end())
        pendingFrames_.push_back(frame);
    if (hwnd() != nullptr) pui::PostMessage(hwnd(), kDestroyEmptiedFrameMessage, 0, reinterpret_cast<pui::LPARAM>(frame));
    recalcLayout();
}

// Floats go first, then panes, then the frames that held them. The pointers to the zoomed frame
// and the active pane are cleared too, and the manager can take a new tree afterwards.
void QKDockingManager::destroyAllPanes() {
    tearingDown_ = true;
    zoomed_ = nullptr;
    zoomApplied_ = false;
    if (miniFrame_ == nullptr) {
        // Copied because a closing float can remove itself from floats_. A manager inside a
        // floating frame skips this step.
        const std::vector<FloatingFrame*> floats = floats_;
        for (FloatingFrame* f : floats)
            if (f->frameWindow() != nullptr) pui::DestroyWindow(f->frameWindow());
    }
    for (QKDockingPane* p : collectPanes())
        if (p->hwnd() != nullptr) p->destroyWindow();
    // Collected before the reset, which frees the nodes naming the frames.
    std::vector<QKDockingPaneFrame*> frames = collectFrames(root_.get());
    root_.reset();
    for (QKDockingPaneFrame* f : frames)
        if (f->hwnd() != nullptr) f->destroyWindow();
    // Frames waiting for their message are no longer in the tree, so the loop above missed them.
    // Their messages still arrive, find no entry and are ignored.
    const std::vector<QKDockingPaneFrame*> pending = std::move(pendingFrames_);
    pendingFrames_.clear();
    for (QKDockingPaneFrame* f : pending)
        if (f->hwnd() != nullptr) f->destroyWindow();
    activePane_ = nullptr;
    tearingDown_ = false;
    if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// Covers this tree alone; panes in floating frames belong to the managers hosted there.
std::vector<QKDockingPane*> QKDockingManager::collectPanes() const {
    std::vector<QKDockingPane*> out;
    for (QKDockingPaneFrame* f : collectFrames(root_.get()))
        for (QKDockingPane* p : f->panes()) out.push_back(p);
    return out;
}

std::vector<QKDockingPaneFrame*> QKDockingManager::collectFrames(const DockLayoutNode* subtree) {
    std::vector<QKDockingPaneFrame*> out;
    collect(subtree, out);
    return out;
}

// Also used to test whether a frame is in the tree. A null frame gives null, even if a tab node
// has no frame.
DockLayoutNode* QKDockingManager::findLeaf(DockLayoutNode* n, const QKDockingPaneFrame* frame) {
    if (n == nullptr || frame == nullptr) return nullptr;
    if (n->isTabNode) return n->frame == frame ? n : nullptr;
    if (DockLayoutNode* h = findLeaf(n->first.get(), frame)) return h;
    return findLeaf(n->second.get(), frame);
}

// An empty tree counts as dockable.
bool QKDockingManager::allPanesDockable(const DockLayoutNode* subtree) {
    for (QKDockingPaneFrame* f : collectFrames(subtree))
        for (QKDockingPane* p : f->panes())
            if (!p->dockable()) return false;
    return true;
}

DockLayoutNode* QKDockingManager::hitTestSplitter(POINT p) const {
    // While a frame is zoomed it covers the bars, and a root that is a tab node has none.
    if (zoomed_ != nullptr || !root_ || root_->isTabNode) return nullptr;
    return hitSplit(root_.get(), p);
}

float QKDockingManager::ratioFromPoint(const DockLayoutNode* node, POINT p) const {
    const int t = barThickness();
    int extent, offset;
    if (node->direction == 1) {
        extent = pui::Height(node->rect) - t;
        // The point stands for the middle of the bar. For a height of 603 and a bar of 3, y 301
        // gives offset 300 of 600, so ratio 0.5, and barRectForRatio puts the bar back at 300 to
        // 303.
        offset = p.y - node->rect.top - t / 2;
    } else {
        extent = pui::Width(node->rect) - t;
        offset = p.x - node->rect.left - t / 2;
    }
    // Avoids dividing by zero or a negative number when the area is hardly larger than the bar.
    if (extent < 2) extent = 1;
    return clampRatio(static_cast<float>(offset) / static_cast<float>(extent));
}

// Rounds as layoutNode does, so the bar lands where the ghost was shown.
RECT QKDockingManager::barRectForRatio(const DockLayoutNode* node, float ratio) const {
    const int t = barThickness();
    const RECT& r = node->rect;
    if (node->direction == 1) {
        const int y = r.top + static_cast<int>(std::lround((pui::Height(r) - t) * ratio));
        return RECT{r.left, y, r.right, y + t};
    }
    const int x = r.left + static_cast<int>(std::lround((pui::Width(r) - t) * ratio));
    return RECT{x, r.top, x + t, r.bottom};
}

void QKDockingManager::paint() {
    pui::PaintScope ps(hwnd());
    const ThemePalette& theme = QKThemeManager::instance().current();
    if (!surface_.ensureTarget(hwnd())) {
        pui::InvalidateRect(hwnd(), nullptr, false);
        return;
    }
    gfx::DeviceContext* t = surface_.target();
    t->BeginDraw();
    t->SetAntialiasMode(gfx::AntialiasMode::Aliased);
    RECT rc;
    pui::GetClientRect(hwnd(), &rc);
    if (auto* b = surface_.brush(theme.dockBackground))
        t->FillRectangle(gfx::RectF{0, 0, static_cast<float>(rc.right), static_cast<float>(rc.bottom)}, *b);
    // Bars are painted from the rectangles of the last layout pass. A zoomed frame hides them, so
    // they are left out then.
    if (zoomed_ == nullptr && root_ && !root_->isTabNode) {
        std::vector<const DockLayoutNode*> stack{root_.get()};
        while (!stack.empty()) {
            const DockLayoutNode* n = stack.back();
            stack.pop_back();
            if (n == nullptr || n->isTabNode) continue;
            if (auto* b = surface_.brush(theme.splitter))
                t->FillRectangle(gfx::RectF{static_cast<float>(n->bar.left), static_cast<float>(n->bar.top),
                                            static_cast<float>(n->bar.right), static_cast<float>(n->bar.bottom)},
                                 *b);
            stack.push_back(n->second.get());
            stack.push_back(n->first.get());
        }
    }
    // A frame that failed to draw is not presented.
    if (surface_.endDraw()) surface_.present(ps);
}

// A bar drag runs through three messages: the press picks the node and shows the ghost, moves
// shift the ghost, and the release writes the ratio and lays out. Until then the tree is
// unchanged, so a lost capture has just the ghost to hide.
pui::LRESULT QKDockingManager::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    switch (m) {
        case pui::WM_CREATE: {
            const pui::LRESULT r = defWindowProc(m, w, l);
            if (r != -1) QKThemeManager::instance().registerWindow(hwnd());
            return r;
        }
        case pui::WM_DESTROY:
            QKThemeManager::instance().unregisterWindow(hwnd());
            // Runs while the manager's window still exists, and closes the floats of a main
            // manager too.
            destroyAllPanes();
            if (ghost_ != nullptr && ghost_->hwnd() != nullptr) ghost_->destroyWindow();
            surface_.releaseTarget();
            return defWindowProc(m, w, l);
        case pui::WM_SIZE: {
            const pui::LRESULT r = defWindowProc(m, w, l);
            // A minimised window reports zero size; the layout is then left alone.
            if (pui::LOWORD(static_cast<uintptr_t>(l)) > 0 && pui::HIWORD(static_cast<uintptr_t>(l)) > 0) recalcLayout();
            return r;
        }
        case pui::WM_PAINT:
            paint();
            return 0;
        case pui::WM_ERASEBKGND:
            // Claims the background as erased, since paint fills the whole client area; erasing
            // first would flicker.
            return 1;
        case pui::WM_LBUTTONDOWN: {
            const POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
            DockLayoutNode* hit = hitTestSplitter(p);
            if (hit == nullptr) return defWindowProc(m, w, l);
            dragNode_ = hit;
            dragRatio_ = hit->ratio;
            // Made on the first drag and kept for later ones.
            if (ghost_ == nullptr) ghost_ = new SplitterGhost;
            if (ghost_->hwnd() == nullptr) {
                // Static because the window class is given its address.
                static const pui::COLORREF white = pui::RGB(255, 255, 255);
                if (!pui::IsClassRegistered(kGhostClass)) pui::RegisterClass(pui::WNDCLASS{kGhostClass, 0, nullptr, &white});
                ghost_->create(kGhostClass, u"", pui::WS_CHILD, 0, RECT{0, 0, 1, 1}, hwnd());
            }
            const RECT g = barRectForRatio(hit, dragRatio_);
            pui::SetWindowPos(ghost_->hwnd(), pui::HWND_TOP, g.left, g.top, pui::Width(g), pui::Height(g),
                              pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW);
            // Keeps the moves and the release coming here when the cursor leaves the bar or the
            // window.
            pui::SetCapture(hwnd());
            return 0;
        }
        case pui::WM_MOUSEMOVE:
            if (dragNode_ != nullptr && pui::GetCapture() == hwnd()) {
                const POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
                dragRatio_ = ratioFromPoint(dragNode_, p);
                const RECT g = barRectForRatio(dragNode_, dragRatio_);
                RECT old;
                pui::GetWindowRect(ghost_->hwnd(), &old);
                POINT tl{old.left, old.top};
                pui::ScreenToClient(hwnd(), &tl);
                // Several cursor positions can round to the same bar position; nothing is moved or
                // repainted then.
                if (tl.x != g.left || tl.y != g.top) {
                    pui::SetWindowPos(ghost_->hwnd(), pui::HWND_TOP, g.left, g.top, pui::Width(g), pui::Height(g),
                                      pui::SWP_NOACTIVATE | pui::SWP_NOCOPYBITS);
                    pui::RedrawWindow(hwnd(), nullptr, pui::RDW_INVALIDATE | pui::RDW_UPDATENOW | pui::RDW_ALLCHILDREN |
                                                           pui::RDW_NOERASE);
                }
                return 0;
            }
            return defWindowProc(m, w, l);
        case pui::WM_LBUTTONUP:
            if (dragNode_ != nullptr) {
                DockLayoutNode* node = dragNode_;
                // Cleared before the capture is released, because ReleaseCapture sends
                // WM_CAPTURECHANGED and the handler below would take the drag for a cancelled one.
                dragNode_ = nullptr;
                pui::ReleaseCapture();
                if (ghost_ != nullptr && ghost_->hwnd() != nullptr) pui::ShowWindow(ghost_->hwnd(), pui::SW_HIDE);
                const POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
                // Taken from the release point itself; dragRatio_ serves the ghost only.
                node->ratio = clampRatio(ratioFromPoint(node, p));
                recalcLayout();
                return 0;
            }
            return defWindowProc(m, w, l);
        case pui::WM_CAPTURECHANGED:
            // The capture went elsewhere mid-drag (a popup, another window): the drag ends where it
            // began, the ratio as it was.
            if (dragNode_ != nullptr) {
                dragNode_ = nullptr;
                if (ghost_ != nullptr && ghost_->hwnd() != nullptr) pui::ShowWindow(ghost_->hwnd(), pui::SW_HIDE);
                return 0;
            }
            return defWindowProc(m, w, l);
        case pui::WM_SETCURSOR:
            // Child windows pass this message up to their parent, so the cursor is set only when
            // it is over the manager's own client area.
            if (reinterpret_cast<pui::HWND>(w) == hwnd() && pui::LOWORD(static_cast<uintptr_t>(l)) == pui::HTCLIENT) {
                const DockLayoutNode* n = dragNode_;
                if (n == nullptr) {
                    POINT p;
                    pui::GetCursorPos(&p);
                    pui::ScreenToClient(hwnd(), &p);
                    n = hitTestSplitter(p);
                }
                if (n != nullptr) {
                    // Direction 0 has a vertical bar that moves sideways, direction 1 a horizontal
                    // one that moves up and down.
                    pui::SetCursor(pui::LoadCursor(n->direction == 0 ? IDC_SIZEWE : IDC_SIZENS));
                    return pui::TRUE;
                }
                (void)IDC_ARROW;
            }
            return defWindowProc(m, w, l);
        case kThemeChangedMessage:
            pui::InvalidateRect(hwnd(), nullptr, false);
            return 0;
        case kDestroyEmptiedFrameMessage: {
            auto* frame = reinterpret_cast<QKDockingPaneFrame*>(l);
            // The frame may have been destroyed since the message was posted, so the pointer is
            // only compared with the list until it is found there.
            auto it = std::find(pendingFrames_.begin(), pendingFrames_.end(), frame);
            if (it == pendingFrames_.end()) return 0;
            pendingFrames_.erase(it);
            // A frame that has been given panes again in the meantime is kept.
            if (frame->hwnd() != nullptr && frame->panes().empty()) frame->destroyWindow();
            return 0;
        }
        case pui::WM_DPICHANGED_AFTERPARENT:
            // The bar thickness depends on the window's DPI, so the rectangles change even if the
            // client area does not.
            recalcLayout();
            return 0;
        default:
            return defWindowProc(m, w, l);
    }
}

}  // namespace ui::docking
