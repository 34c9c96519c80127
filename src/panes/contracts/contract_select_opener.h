#pragma once
// How the rest of the program brings up the docked contract selection pane: shown (created when
// absent, floating over the main window) and bound to a link group and a logged-in account.

#include "platform/ui/types.h"

namespace panes::contracts {

// accountId may be null or empty; an account that is not logged in is ignored.
void showContractSelectPane(platform::ui::HWND frame, int linkGroup, const char* accountId);

}  // namespace panes::contracts
