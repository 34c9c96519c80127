#pragma once
// The main frame's menus as item lists: titled groups of commands in columns. The same lists feed the
// popup menus of the caption buttons and the quick toolbar (whose buttons repeat chosen commands), and
// tell the quick-toolbar settings pane which commands may be placed. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/types.h"

class CMainFrame;

struct CPopupMenuWndItem {
  int32_t id = 0;          // 0 a group title, -1 a separator or a column break
  char text[128] = {};     // GBK
  bool checked = false;
  bool reserved = false;
  bool disabled = false;
  bool columnBreak = false;
  std::shared_ptr<std::vector<CPopupMenuWndItem>> subMenu;
  bool trailing = false;

  CPopupMenuWndItem() = default;
  // Every other field false, zero or empty; the text is cut at 127 bytes.
  CPopupMenuWndItem(int32_t id, const char* gbk, bool checked);
};

void buildSystemMenu(CMainFrame* frame, std::vector<CPopupMenuWndItem>& items);
void buildTradingMenu(CMainFrame* frame, std::vector<CPopupMenuWndItem>& items);
void buildOptionsMenu(CMainFrame* frame, std::vector<CPopupMenuWndItem>& items);
void buildHelpMenu(CMainFrame* frame, std::vector<CPopupMenuWndItem>& items);

// The quick-toolbar file's command ids: one decimal per line (at most 64 characters read), only values
// above 0, in file order; empty for a missing file.
std::vector<int> readQuickToolbarFile(const std::string& path);

// Shows the items as a popup menu at a screen point; the chosen command id, 0 when dismissed.
int trackMenuItems(const std::vector<CPopupMenuWndItem>& items, platform::ui::POINT screen, platform::ui::HWND owner);
