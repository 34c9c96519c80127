#pragma once
// The workspace catalogue <root>/conf/workspaces.json: which workspaces exist, in tab order, which is
// current and where the floating ones stand. It is held in AppSettings (the entry list and the
// current key), read at start, rebuilt from the workspace list and written after every workspace
// operation and at shut-down. Also the workspace-file helpers of the main frame's operations: new
// keys, the default floating rectangle, copying a workspace's files under a new key and removing a
// pane-state folder.
//
// A catalogue that cannot be read or carries a newer version is kept aside (see kept_aside_json.h)
// and the single default entry is used in memory; the file is written again only by the next snapshot
// that follows a change. Writes are atomic. UI thread only.

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/ui/types.h"
#include "ui/docking/kept_aside_json.h"

namespace ui::docking {

class QKWorkspace;

constexpr int kMaxCatalogEntries = 16;

std::filesystem::path workspaceCatalogPath(const std::filesystem::path& root);

// Fills the settings' catalogue and current key from the file; never leaves the list empty.
VersionedFile readWorkspaceCatalog(const std::filesystem::path& root);
// False (and "[WINDOW-STATE] workspace catalog save failed" traced) when the write fails.
bool writeWorkspaceCatalog(const std::filesystem::path& root);
// Rebuilds the catalogue from the workspace list, then writes it.
bool snapshotWorkspaceCatalog(const std::filesystem::path& root);

// What the main frame adds to the start-up restore.
struct WorkspaceStartHooks {
    // The floating-window callbacks of a workspace made from the catalogue.
    std::function<void(QKWorkspace&)> installCallbacks;
    // Starts (true) or stops the refresh timers of a workspace's panes.
    std::function<void(QKWorkspace&, bool run)> setPaneTimers;
};
// Makes every catalogue workspace in `mainFrame` (floating ones in their own frames, with their
// layouts), shows the current docked one with its layout, and snapshots the catalogue (written only
// when it came from a usable file: a default stays in memory until a change is saved).
void restoreWorkspacesAtStart(const std::filesystem::path& root, platform::ui::HWND mainFrame,
                              const WorkspaceStartHooks& hooks);

// "ws_<seconds>", else "ws_<seconds>_<n>" for n = 1, 2 …: no catalogue entry's or workspace's key.
std::string makeUniqueWorkspaceKey(std::time_t now = std::time(nullptr));
// Four fifths of the work area of the host's monitor (the primary one without a host), centred.
platform::ui::RECT defaultFloatRect(platform::ui::HWND host);

// Copies conf/<source>_layout.json and the source's valid pane-state files under `target`. False, with
// nothing of the target left behind, for invalid or equal keys, a target that has a layout file or a
// pane folder (even an empty one), a source layout that is not of version 3, or a failed write.
bool duplicateWorkspaceFiles(const std::filesystem::path& root, const std::string& source, const std::string& target);
// Deletes the folder's "*.json" files, then the folder (which stays when anything else is in it).
void deletePaneStateFolder(const std::filesystem::path& folder);

}  // namespace ui::docking
