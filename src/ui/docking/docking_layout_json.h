#pragma once
// A workspace's docking layout as JSON ("version" 3, "main" tree, "floats") and its rebuilding: the
// manager's layout is torn down and every pane made again by type.

#include <string>
#include <vector>

#include <json/value.h>

#include "ui/docking/dock_layout_node.h"

namespace ui::docking {

class QKDockingManager;
class FloatingFrame;

// A float is saved "visible" when its window is shown or when it is one of `hiddenWithWorkspace`,
// the floats hidden only because their workspace is not the current one (they come back shown).
Json::Value saveDockingLayout(const QKDockingManager& manager,
                              const std::vector<FloatingFrame*>& hiddenWithWorkspace = {});
// False (nothing changed) for an object of another shape or version; true once rebuilt.
bool restoreDockingLayout(QKDockingManager& manager, const Json::Value& layout);

Json::Value writeLayoutNode(const DockLayoutNode* node);
DockNodePtr readLayoutNode(const Json::Value& value, QKDockingManager& manager, int& paneCounter);

std::string cstringToUtf8(const std::u16string& text);
std::u16string utf8ToCStringW(const std::string& text);

// A plain-text dump of a manager's tree: one line per node, indented by depth, with its rectangle,
// and for tab nodes the tabs (the active one marked with "*"); then each floating frame with its window
// rectangle ("hidden" when not shown) and its own tree. Used by tests and diagnostics.
std::string dumpDockTree(const QKDockingManager& manager);

}  // namespace ui::docking
