#pragma once
// A node of a docking manager's layout tree: a split node with two children and a ratio, or a tab
// node naming the pane frame placed over its rectangle. A node owns its children; frames are not owned.

#include <memory>

#include "platform/ui/types.h"

namespace ui::docking {

class QKDockingPaneFrame;

struct DockLayoutNode {
    bool isTabNode = false;
    int direction = 0;    // 0: side by side (vertical bar), 1: stacked (horizontal bar)
    float ratio = 0.5f;   // share of the first child after the bar, 0.1 to 0.9
    DockLayoutNode* parent = nullptr;
    std::unique_ptr<DockLayoutNode> first, second;
    QKDockingPaneFrame* frame = nullptr;
    platform::ui::RECT rect;
    platform::ui::RECT bar;
};

using DockNodePtr = std::unique_ptr<DockLayoutNode>;

DockNodePtr makeTabNode(QKDockingPaneFrame* frame);
// First empty: second; second empty: first; else a split with the ratio clamped to 0.1 to 0.9.
DockNodePtr makeSplitNode(int direction, float ratio, DockNodePtr first, DockNodePtr second);
float clampRatio(float r);

}  // namespace ui::docking
