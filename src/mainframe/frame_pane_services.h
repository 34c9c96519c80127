#pragma once
// What the main frame lends the pane base: its window, the posted-function message, the question of a
// pane whose settings could not be saved, the layout save of a workspace and whether a workspace is
// closing all of its panes. Installed when the frame is created. UI thread.

void installFramePaneBaseServices();
