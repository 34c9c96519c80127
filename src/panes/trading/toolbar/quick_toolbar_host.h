#pragma once
// What the quick toolbar setting pane asks of the main frame, installed by the program's wiring: the
// menus whose commands may be placed, the frame's quick-toolbar command list, the file that keeps it
// and the rebuild of the toolbar. An empty member: no main frame. UI thread.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/popups/popup_menu_wnd.h"

namespace panes::trading {

struct QuickToolbarMenu {
  std::string name;  // GBK
  std::vector<ui::controls::CPopupMenuWndItem> items;
};

struct QuickToolbarHost {
  std::function<std::vector<QuickToolbarMenu>()> menus;
  std::function<std::vector<int>()> commands;
  std::function<void(std::vector<int>)> setCommands;
  std::function<std::string()> filePath;  // UTF-8
  std::function<void()> rebuild;
};

void installQuickToolbarHost(QuickToolbarHost host);
const QuickToolbarHost& quickToolbarHost();

}  // namespace panes::trading
