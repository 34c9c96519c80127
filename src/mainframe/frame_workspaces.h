#pragma once
// What the main frame asks of the workspace list beyond the list itself. UI thread only.

#include <string>
#include <vector>

namespace ui::docking {
class QKWorkspace;
}

// Whether the workspace lives in a floating window of its own instead of the main frame.
bool workspaceFloats(const ui::docking::QKWorkspace& ws);
// The titles of the list's workspaces, in list order.
std::vector<std::u16string> workspaceTitles();
// The position of the workspace in the list, -1 when it is not there.
int workspaceIndexOf(const ui::docking::QKWorkspace* ws);
// Switching, floating and docking wait while a docking drag is under way or a popup that holds the
// input is open (a toast or the about popup does not); the refusal says which (UTF-8), null when none.
const char* workspaceMoveRefusal();
bool workspaceMovesBlocked();
// Closing waits only for a docking drag (its own confirmation is a popup).
bool workspaceCloseBlocked();
