#pragma once
// A workspace's panes as a whole: writing every pane's window state through before the workspace's
// layout is saved, and tearing the panes down when the workspace is closed, switched away from or
// shut down. UI thread only.

namespace ui::docking {

class QKWorkspace;

// Set while a workspace's panes are torn down.
bool& workspacesTearingDown();

// Writes the whole window state of every live pane of the workspace, then writes each through to its
// file; false when any could not be written (the caller then keeps the old layout file).
bool checkpointWorkspacePanes(const QKWorkspace& ws);

// Writes through every pane's state (unless the workspace is being deleted), moves its state revision
// on so no reference resolves to it, drops its subscriptions, marks it closing and destroys it; then
// the manager's frames and floats go.
void teardownWorkspacePanes(QKWorkspace& ws);

}  // namespace ui::docking
