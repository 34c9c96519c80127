#pragma once
// The seams of the main frame to subsystems that come later, each with a working default. UI thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/types.h"

struct FutureStrategy;
namespace tillerbay {
class ZRContract;
}

namespace ui::docking {
class QKDockingPane;
}

// What the frame needs of subsystems that come later; every member has a working default.
struct MainFrameServices {
  // Creates the workspaces at start from the workspace catalogue.
  std::function<void(platform::ui::HWND frame)> restoreWorkspaces;
  // A key no workspace has.
  std::function<std::string()> makeWorkspaceKey;
  // Writes the workspace catalogue from the workspace list.
  std::function<void()> saveWorkspaceCatalog;
  // Copies a workspace's layout and pane-state files under a new key.
  std::function<bool(const std::string& from, const std::string& to)> duplicateWorkspaceFiles;
  // Deletes a closed workspace's layout file and pane-state folder.
  std::function<void(const std::string& key)> deleteWorkspaceFiles;
  // A question with two buttons ("是", "否") or a message with one ("确定"); `onConfirmed` runs once the
  // user pressed "是" (or "确定"), after the popup is gone, and never when it was declined or closed.
  // Default: the themed confirmation popup, which returns at once.
  std::function<void(platform::ui::HWND owner, const std::u16string& title, const std::u16string& text,
                     bool twoButtons, std::function<void()> onConfirmed)>
      confirm;
  // Floats a new pane at a screen rectangle in the current workspace (docked when it cannot float).
  std::function<void(ui::docking::QKDockingPane* pane, const platform::ui::RECT& screen)> floatPane;
  // A toast: title, text, level, closes by itself.
  std::function<void(const std::u16string& title, const std::u16string& text, int level, bool autoClose)> toast;
  // The client strategies, for the exit questions; default: copies of the client strategy map's.
  std::function<std::vector<std::shared_ptr<const FutureStrategy>>()> clientStrategies;
  // The "about" command.
  std::function<void()> showAbout;
  // The order ladder's trading hot keys: true when they took the key (none until that pane exists).
  std::function<bool(const platform::ui::MSG&)> handleTradingHotkey;
  // Binds the direct order pane the frame opened to a contract (nothing until that pane exists).
  std::function<void(ui::docking::QKDockingPane* pane, const tillerbay::ZRContract& contract)> bindDirectOrderPane;
  // The single-leg contract of the chart the trader looks at (the active pane, else the first chart of
  // the current workspace), or null; the pointer is valid for the call only.
  std::function<const tillerbay::ZRContract*()> frontChartContract;
  // Points the reconciliation report the frame opened at an account (nothing until that pane exists).
  std::function<void(ui::docking::QKDockingPane* pane, const std::string& accountId)> startReconcile;
  // The reversed view flipped (to the value given), before the chart panes hear of it: the charts'
  // own setting follows it.
  std::function<void(bool reversed)> reversedViewChanged;
};
void installMainFrameServices(MainFrameServices services);
MainFrameServices& mainFrameServices();
