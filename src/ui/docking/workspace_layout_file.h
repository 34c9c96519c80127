#pragma once
// A workspace's layout file, <root>/conf/<key>_layout.json: the docking layout with the workspace's
// pane-id state ("paneIdHighWater", "inactivePanes"), the default layout, and the pane-id bookkeeping.
//
// A file that cannot be read or carries another version is kept aside (renamed with ".unreadable" or,
// for a newer version, ".newer") and the default layout is used in memory; the file is written again
// only when the layout is next saved. Writes are atomic (temporary file, then rename). UI thread only.

#include <filesystem>
#include <string>

#include <json/value.h>

namespace ui::docking {

class QKWorkspace;
struct PaneIdPool;

std::filesystem::path layoutFilePath(const std::filesystem::path& root, const std::string& key);

Json::Value makeLayoutTabsJson(int type, unsigned id, const char* titleUtf8);
Json::Value makeLayoutSplitJson(const char* dir, double ratio, Json::Value a, Json::Value b);
// The layout of a new workspace; `screenW` × `screenH` the primary screen, for the contract picker float.
Json::Value buildDefaultLayout(int screenW, int screenH);

void reservePaneId(PaneIdPool& pool, unsigned id);
void reservePaneIdsInTree(PaneIdPool& pool, const Json::Value& node);
void loadPaneIdState(PaneIdPool& pool, const Json::Value& document);

// False when the workspace is being deleted or has no manager window; the layout counts as loaded.
bool loadWorkspaceLayout(const std::filesystem::path& root, QKWorkspace& ws);
// Writes every pane's window state through first. False when the workspace is being deleted, has no
// manager window, its layout is not loaded, a pane's state or the layout cannot be written (the old
// file then stays).
bool saveWorkspaceLayout(const std::filesystem::path& root, QKWorkspace& ws);

}  // namespace ui::docking
