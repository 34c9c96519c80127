#pragma once
// The custom messages the main frame handles and sends, and the front-end helpers around them: the
// hot-key code, the logged-in account questions, the reversed-view switch and the posting of one
// message to every pane of a type. UI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "app/hotkey_code.h"
#include "app/logged_in_accounts.h"
#include "platform/ui/types.h"

namespace ui::docking {
class QKDockingPane;
}

inline constexpr platform::ui::UINT kTradingConnectedMessage = 0x810;
inline constexpr platform::ui::UINT kTriggerLineFiredMessage = 0xA15;
inline constexpr platform::ui::UINT kCloseReminderMessage = 0xA17;
// lParam: the client proxy's heap ProxyLogMessage of an auto-trade's log line (its id first), freed by
// the main frame; the log panes (type 32) get it sent, not owned, and show the lines of their auto-trade.
inline constexpr platform::ui::UINT kAutotradeLogMessage = 0xC01;
inline constexpr platform::ui::UINT kStrategyNoticeCopyMessage = 0xB00;
// wParam: the id of the trigger line that changed; receivers look it up in the client registry.
inline constexpr platform::ui::UINT kTriggerLineChangedMessage = 0xB01;
inline constexpr platform::ui::UINT kMultiLegContractChangedMessage = 0xB13;
inline constexpr platform::ui::UINT kStrategyNoticeMessage = 0xB20;
inline constexpr platform::ui::UINT kDomHoverPriceMessage = 0xC20;
inline constexpr platform::ui::UINT kMenuBarTrackingMessage = 0xC21;
inline constexpr platform::ui::UINT kReverseViewChangedMessage = 0xC38;
inline constexpr platform::ui::UINT kPaperAccountConnectedMessage = 0xC53;
// A request to stop from outside the program (SIGTERM, SIGINT): the staged shut-down of a close from
// the menu, without the exit questions, since no one is there to answer them.
inline constexpr platform::ui::UINT kStopRequestMessage = 0xC54;

// Pane types the frame talks to.
inline constexpr int kChartPaneType = 12, kDomPaneType = 13, kOperationLogPaneType = 40,
                     kTriggerLineListPaneType = 59, kAutotradeLogPaneType = 32;

// The close-reminder record of 0xA17 (the worker's 64-byte notice), owned by the receiver. 0xA15
// carries the proxy's TriggeredNote (trigger-line id, toast target).
struct CloseReminderRecord {
  int32_t minutesBeforeClose = 0;
  int32_t closeHhmm = 0;
  char accountId[33] = {};
  char pad[23] = {};
};
static_assert(sizeof(CloseReminderRecord) == 64);

// makeHotkeyCode: app/hotkey_code.h.

// hasMultipleLoggedInAccounts, getSoleLoggedInAccount: app/logged_in_accounts.h.
// The display name of a trading account of the account list (UTF-16), the account id when it has none;
// empty for an account the list does not know.
std::u16string accountDisplayName(const std::string& accountId);

bool reversedViewOn();
// Flips the reversed view, reports it as a notice, tells the chart panes (0xC38) and repaints the
// frames of the chart and DOM panes.
void notifyReverseViewChanged();
// Every chart pane of the local simulated account reloads its series; the number reloaded.
int reloadPaperCtpChartPanes();

// Sends or posts the message to the panes of the type: linkGroup -1 every such pane of all workspaces;
// otherwise those of that link group in the source pane's workspace (all workspaces when none exists)
// or, without a source pane, in the current workspace. For 0xC00 lParam is a notice: the first target
// gets it, every further one its own copy; it is freed when no target took it. The number reached.
int postToPanesOfType(int paneType, int linkGroup, platform::ui::UINT message, platform::ui::WPARAM wParam,
                      platform::ui::LPARAM lParam, bool send, ui::docking::QKDockingPane* sourcePane);

// Runs the function later on the UI thread through the frame's posted-function message (0xA13);
// false, with the function dropped, when the frame is gone.
bool postToUiThread(platform::ui::HWND frame, std::function<void()> fn);

// Whether a pane of the type exists in the current workspace.
bool currentWorkspaceHasPaneOfType(int paneType);
