#pragma once
// The main frame's menus as item lists: titled groups of commands in columns. The same lists feed the
// popup menus of the caption buttons and the quick toolbar (whose buttons repeat chosen commands), and
// tell the quick-toolbar settings pane which commands may be placed. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/types.h"

#include "ui/controls/popups/popup_menu_wnd.h"

class CMainFrame;

// Group titles are disabled items of id 0, each followed by a "-" separator; an item with columnBreak
// ends a column of groups.
using ui::controls::CPopupMenuWndItem;

void buildSystemMenu(CMainFrame* frame, std::vector<CPopupMenuWndItem>& items);
void buildTradingMenu(CMainFrame* frame, std::vector<CPopupMenuWndItem>& items);
void buildOptionsMenu(CMainFrame* frame, std::vector<CPopupMenuWndItem>& items);
void buildHelpMenu(CMainFrame* frame, std::vector<CPopupMenuWndItem>& items);

// The quick-toolbar file's command ids: one decimal per line (at most 64 characters read), only values
// above 0, in file order; empty for a missing file.
std::vector<int> readQuickToolbarFile(const std::string& path);

