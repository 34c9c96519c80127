#pragma once
// The pane type registry: pane type id → factory and two flags (dockable; restore-excluded, i.e. never
// brought back by a layout restore). Filled at start with every pane type of the program; the only
// way the layout reader and the main frame's commands create panes by type. UI thread, except the
// registrations, which run during static initialisation.

#include <functional>
#include <map>

#include "platform/ui/types.h"

namespace ui::docking {

class QKDockingPane;

using PaneFactory = std::function<QKDockingPane*()>;

struct PaneTypeEntry {
    PaneFactory factory;
    bool dockable = true;
    bool restoreExcluded = false;
};

// Ordered by type id; comes into being on first use.
std::map<int, PaneTypeEntry>& PaneTypeRegistry();

// A null factory does nothing; a known type gets the new factory and flags.
void registerPaneType(int type, PaneFactory factory, bool dockable, bool restoreExcluded);

// A new hidden pane, or null: unknown type, pane id 0, the id taken in the host's workspace, a
// restore-excluded type during a layout restore, a factory giving nothing, a window that failed.
QKDockingPane* createPaneByType(int type, const char16_t* title, int paneId, platform::ui::HWND host);

// Set while a docking layout is being restored.
bool& layoutRestoreInProgress();

// The workspace of the host window, as the registry sees it (set by the workspace code): equal keys
// mean one workspace; null means none.
void setPaneWorkspaceLookups(const void* (*ofHost)(platform::ui::HWND), const void* (*ofPane)(QKDockingPane*));

// Registers the program's pane types whose panes are not built yet: their factory says so and makes
// nothing. A pane's own subsystem registers its real factory over it.
void registerProgramPaneTypes();
// False for a type no pane is built for yet (unknown, or only the stand-in of registerProgramPaneTypes).
bool paneTypeBuilt(int type);

}  // namespace ui::docking
