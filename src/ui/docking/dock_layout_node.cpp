/*
 * Builds layout nodes so that a split has two children pointing back to it and a ratio within its
 * limits.
 */
#include "ui/docking/dock_layout_node.h"

namespace ui::docking {

float clampRatio(float r) {
    if (!(r >= 0.1f)) return 0.1f;  // NaN too
    if (r >= 0.9f) return 0.9f;
    return r;
}

DockNodePtr makeTabNode(QKDockingPaneFrame* frame) {
    auto n = std::make_unique<DockLayoutNode>();
    n->isTabNode = true;
    n->frame = frame;
    return n;
}

DockNodePtr makeSplitNode(int direction, float ratio, DockNodePtr first, DockNodePtr second) {
    if (!first) return second;
    if (!second) return first;
    auto n = std::make_unique<DockLayoutNode>();
    n->direction = direction;
    n->ratio = clampRatio(ratio);
    // The children get their back pointers here; the new node's own parent stays null for the
    // caller to set.
    first->parent = n.get();
    second->parent = n.get();
    n->first = std::move(first);
    n->second = std::move(second);
    return n;
}

}  // namespace ui::docking
