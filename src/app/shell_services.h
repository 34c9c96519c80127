#pragma once
// What the start-up and the staged shut-down need of subsystems that come later (the sign-in window,
// the login list, the main frame, the docking framework and its panes, the chart engine's devices and
// drawing resources, the update check, the formula self-tests). Each is a replaceable function; an
// empty one means "not in this build" and the application does the least its step asks without it:
//
// - no update popups: no update check, and the self-update agent runs without a window (its log only);
// - no sign-in window: the local user (kLocalUserId) is signed in;
// - no login list: the account list is confirmed and the simulated account (PAPERCTP), when the back
//   end lists it, is logged in through the account-start command;
// - no main frame: a plain top-level window titled "Kestrune" stands in for it;
// - no panes or workspaces: the pane and workspace steps of the shut-down find nothing to do.
//
// Everything here runs on the UI thread.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/types.h"

struct CTPAccount;
class UpdateUi;

inline constexpr const char* kLocalUserId = "local";

struct ShellServices {
  // The popups of the update check and the self-update agent; without them there is no update check
  // and the agent runs without a window.
  std::function<UpdateUi*()> updateUi;
  // The maker-account sign-in window, modal; the signed-in user id, or empty when cancelled.
  std::function<std::string()> runSignIn;
  // The trading-account login list, modal; true when confirmed (IDOK).
  std::function<bool(const std::vector<CTPAccount*>& accounts)> runLoginList;
  // Creates and shows the main frame maximised; its window, or null when it could not be created.
  std::function<platform::ui::HWND()> createMainFrame;
  // Shared drawing resources and the 3-D device of the chart engine.
  std::function<void()> initUiScaleAndGdiResources;
  std::function<void()> destroyUiGdiResources;
  std::function<void()> createD3DContext;
  std::function<void()> destroyD3DContext;
  // Panes and workspaces, in the shut-down's order.
  std::function<void()> stopPaneTasks;             // every live pane stops its front-end tasks
  std::function<void()> waitPaneStateWrites;       // every pane's pending window-state write finished
  std::function<bool()> hasCurrentWorkspace;
  std::function<void()> saveWorkspaceCatalogAndLayouts;
  std::function<void()> checkpointPaneStates;      // unsaved window states written through
  std::function<void()> releaseDomCores;
  std::function<void()> destroyPaneWindows;
  std::function<void()> destroyWorkspaces;
  // The formula self-tests: (formula name, text, first replayed bar) or (study length, first replayed
  // bar) → empty when the full and the incremental evaluation agree, else the first difference.
  std::function<std::string(const char* name, const char* text, int start)> fullVsIncrementalSelfTest;
  std::function<std::string(const char* name, const char* text, int start)> tickAppendSelfTest;
  std::function<std::string(int length, int start)> trendLineBreakSelfTest;
};

void installShellServices(ShellServices services);
ShellServices shellServices();
