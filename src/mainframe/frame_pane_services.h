#pragma once
// What the main frame lends the pane base: its window, the posted-function message, the question of a
// pane whose settings could not be saved, the layout save of a workspace and whether a workspace is
// closing all of its panes. Installed when the frame is created. UI thread.

#include <functional>
#include <string>

#include "platform/ui/types.h"

// `frameWindow` gives the frame's window (null once it is gone), `rootDir` the root of its workspace
// files, `guardEnable` raises (+1) and lowers (-1) its guard against the WM_ENABLE of panes' modal
// operations.
void installFramePaneBaseServices(std::function<platform::ui::HWND()> frameWindow, std::function<std::string()> rootDir,
                                  std::function<void(int delta)> guardEnable);
