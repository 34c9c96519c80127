// Message routing of the main frame: the application-wide pre-translation of input and the custom
// messages the client proxy and the front end post to the frame, fanned out to panes by type.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "app/main_frame_poster.h"
#include "app/ui_scale.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "mainframe/frame_messages.h"
#include "mainframe/main_frame.h"
#include "mainframe/main_frame_services.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/proxy/ui_thread_poster.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/workspace.h"

namespace pui = platform::ui;
using pui::LPARAM;
using pui::UINT;
using pui::WPARAM;
using tillerbay::UiNotice;
using ui::docking::QKDockingPane;
using ui::docking::QKDockingPaneFrame;
using ui::docking::QKWorkspace;
using ui::docking::QKWorkspaceList;

namespace {

// Starts as false with each run and is changed only by notifyReverseViewChanged; other code reads
// it through reversedViewOn.
bool g_reversedView = false;

// Collects the live panes of a type, leaving out those being destroyed or without a window, so
// callers can post to hwnd() directly. The vector is a snapshot of plain pointers and owns
// nothing, so it should be used at once and not stored.
std::vector<QKDockingPane*> panesOfType(int paneType) {
  std::vector<QKDockingPane*> out;
  for (QKDockingPane* p : ui::docking::livePanes())
    if (p->paneType() == paneType && !p->destroyed() && p->hwnd() != nullptr) out.push_back(p);
  return out;
}

// A pane that belongs to no workspace counts as visible; only one in a hidden workspace is
// refused.
bool inVisibleWorkspaceOrNone(QKDockingPane* p) {
  QKWorkspace* ws = QKWorkspaceList::instance().findPaneWorkspace(p);
  return ws == nullptr || ws->visible;
}

void repaintFrameOf(QKDockingPane* p) {
  if (auto* f = static_cast<QKDockingPaneFrame*>(p->frame()); f != nullptr && f->hwnd() != nullptr)
    pui::InvalidateRect(f->hwnd(), nullptr, false);
}

bool isEditClass(pui::HWND h) {
  // Zero-filled, so if the call writes nothing the name is empty and matches none of the classes.
  char name[64] = {};
  pui::GetClassNameA(h, name, sizeof name);
  // The code editor (the formula editor) is a text input too; the grids' editors are "Edit" windows.
  return std::strcmp(name, "Edit") == 0 || std::strcmp(name, "EDIT") == 0 || std::strcmp(name, "RichEdit") == 0 ||
         std::strcmp(name, "RICHEDIT") == 0 || std::strncmp(name, "RichEdit20", 10) == 0 ||
         std::strcmp(name, "QKCodeEdit") == 0;
}

std::u16string fromGbk(const char* gbk) {
  std::u16string out;
  platform::os::gbkToUtf16(gbk, out);
  return out;
}

}  // namespace

// Gives the account's name, or its id when the name is blank. An empty id, a missing account list
// or an unknown account gives an empty string, which callers test before using it.
std::u16string accountDisplayName(const std::string& accountId) {
  if (accountId.empty() || !tillerbay::frontendAccountList) return {};
  const CTPAccount* account = tillerbay::findAccountById(accountId.c_str());
  if (account == nullptr) return {};
  // strnlen bounds the read to the array, which may be filled to its last byte without a
  // terminator.
  const std::string name(account->account_name, strnlen(account->account_name, sizeof account->account_name));
  return fromGbk((name.empty() ? accountId : name).c_str());
}

bool reversedViewOn() { return g_reversedView; }

int reloadPaperCtpChartPanes() {
  int reloaded = 0;
  // Counts only panes whose reloadLocalSeries returned true; panes that are closing or have no
  // window are passed over.
  for (QKDockingPane* p : panesOfType(kChartPaneType)) {
    auto* pane = dynamic_cast<ui::docking::CDockingWndZRBase*>(p);
    if (pane == nullptr || pane->closing() || pane->hwnd() == nullptr) continue;
    UiScaleScope scope(pane->hwnd());
    if (pane->reloadLocalSeries()) ++reloaded;
  }
  TracePrintUtf8("[回放窗] restart 图表重载广播: %d 个 PAPERCTP 图表窗已重载\n", reloaded);
  return reloaded;
}

// Flips the flag before anything else, so the service, the notice and the panes' repaints all work
// with the new value.
void notifyReverseViewChanged() {
  g_reversedView = !g_reversedView;
  if (const auto& follow = mainFrameServices().reversedViewChanged) follow(g_reversedView);
  notifyCommandResult(0, g_reversedView ? "图表已切换为反转视图 —— DOM 方向快捷键(↑/↓)语义已同步互换(↑=卖 ↓=买)"
                                        : "图表已恢复正常视角 —— DOM 方向快捷键恢复(↑=买 ↓=卖)");
  // Chart panes get a message as well as a repaint of their frame; the DOM panes further down are
  // only repainted.
  for (QKDockingPane* p : panesOfType(kChartPaneType)) {
    pui::PostMessage(p->hwnd(), kReverseViewChangedMessage, 0, 0);
    repaintFrameOf(p);
  }
  for (QKDockingPane* p : panesOfType(kDomPaneType)) repaintFrameOf(p);
}

// Delivers one message to the panes of a type and returns how many took it. Link group -1 means no
// filter by group or workspace; send chooses a synchronous SendMessage over a post.
int postToPanesOfType(int paneType, int linkGroup, UINT message, WPARAM wParam, LPARAM lParam, bool send,
                      QKDockingPane* sourcePane) {
  auto& list = QKWorkspaceList::instance();
  std::vector<QKDockingPane*> targets;
  for (QKDockingPane* p : panesOfType(paneType)) {
    // Within a link group the workspace matters too. With a source pane, targets must share its
    // workspace, unless there are no workspaces at all; without one, they must be in the current
    // workspace.
    if (linkGroup != -1) {
      if (p->linkGroup() != linkGroup) continue;
      QKWorkspace* ws = list.findPaneWorkspace(p);
      if (sourcePane != nullptr) {
        if (!list.workspaces().empty()) {
          QKWorkspace* sourceWs = list.findPaneWorkspace(sourcePane);
          // A source pane that is in no workspace reaches nobody, even panes that are in none
          // themselves.
          if (sourceWs == nullptr || ws != sourceWs) continue;
        }
      } else if (ws == nullptr || ws != list.current) {
        continue;
      }
    }
    targets.push_back(p);
  }
  // Other messages give the same lParam to each target, so it must not be a pointer that a
  // receiver frees. Only the notice message has the copying below.
  if (message != tillerbay::kUiNoticeMessage) {
    int reached = 0;
    for (QKDockingPane* p : targets) {
      if (send) pui::SendMessage(p->hwnd(), message, wParam, lParam);
      if (send || pui::PostMessage(p->hwnd(), message, wParam, lParam)) ++reached;
    }
    return reached;
  }
  // A notice: the first target takes the given record, every further one a copy; a record whose post
  // failed is freed, and so is the given one when no target took it.
  std::unique_ptr<UiNotice> given(reinterpret_cast<UiNotice*>(lParam));
  if (!given) return 0;
  // Copied before the loop, because the first target takes the given record and may have freed it
  // by the time the second needs a copy.
  const UiNotice original = *given;
  int reached = 0;
  for (QKDockingPane* p : targets) {
    // Moving leaves given empty, so from the second target on a copy is made. With three targets
    // and a failed first post, that record is freed at the end of its turn and the other two still
    // get copies.
    std::unique_ptr<UiNotice> record = given ? std::move(given) : std::make_unique<UiNotice>(original);
    const LPARAM l = reinterpret_cast<LPARAM>(record.get());
    if (send) {
      // Released before the call because the receiver frees the record during SendMessage; keeping
      // ownership here would free it twice.
      record.release();  // the receiver frees it
      pui::SendMessage(p->hwnd(), message, wParam, l);
      ++reached;
    } else if (pui::PostMessage(p->hwnd(), message, wParam, l)) {
      // Ownership passes only once the post has succeeded; otherwise record still holds the notice
      // and frees it.
      record.release();
      ++reached;
    }
  }
  return reached;
}

// Moves the function to the heap and posts its address. On false it was not queued: the function
// is destroyed without being run, and the caller must handle that.
bool postToUiThread(pui::HWND frame, std::function<void()> fn) {
  auto owned = std::make_unique<std::function<void()>>(std::move(fn));
  if (frame == nullptr || !pui::PostMessage(frame, kPostedFunctionMessage, 0, reinterpret_cast<LPARAM>(owned.get())))
    return false;
  owned.release();  // the frame runs and frees it
  return true;
}

// A false result also covers the case where no workspace is current.
bool currentWorkspaceHasPaneOfType(int paneType) {
  QKWorkspace* current = QKWorkspaceList::instance().current;
  if (current == nullptr) return false;
  for (QKDockingPane* p : panesOfType(paneType))
    if (QKWorkspaceList::instance().findPaneWorkspace(p) == current) return true;
  return false;
}

// Sees input before it reaches its window. True means the message is used up; false lets it go on,
// even where this method has acted on it.
bool CMainFrame::preTranslateMessage(pui::MSG& msg) {
  const pui::HWND editor = tabBar_.editorWindow();
  // While a tab is being renamed, the editor's Enter and Escape end the renaming. Its other
  // messages return false at once, so typing a name triggers no hot key.
  if (tabBar_.renaming() && editor != nullptr && msg.hwnd == editor) {
    if (msg.message == pui::WM_KEYDOWN && msg.wParam == pui::VK_RETURN) {
      tabBar_.commitRename();
      return true;
    }
    if (msg.message == pui::WM_KEYDOWN && msg.wParam == pui::VK_ESCAPE) {
      // An edit that is already ending is not cancelled a second time, but the key is still
      // swallowed.
      if (!tabBar_.ending()) tabBar_.cancelRename();
      return true;
    }
    return false;
  }
  // Key presses made with Alt held arrive as WM_SYSKEYDOWN, so both messages are needed for hot
  // keys that include Alt.
  if (msg.message == pui::WM_KEYDOWN || msg.message == pui::WM_SYSKEYDOWN) {
    const pui::HWND focus = pui::GetFocus();
    // With the focus in a text field the keys belong to the text, so neither the trading hot keys
    // nor the reversed view are tried.
    if (focus == nullptr || !isEditClass(focus)) {
      // The trading hot keys come first: a key they take is not tested against the reversed view.
      if (const auto& hotkey = mainFrameServices().handleTradingHotkey; hotkey && hotkey(msg)) return true;
      const int vk = static_cast<int>(msg.wParam);
      // Shift, Ctrl or Alt pressed alone is the start of a combination and is not looked up.
      if (vk != pui::VK_SHIFT && vk != pui::VK_CONTROL && vk != pui::VK_MENU) {
        const int32_t code = makeHotkeyCode(vk);
        // Code 0 is excluded, so a setting of 0 matches no key.
        if (code != 0 && code == appSettings().hotkeyReverseView) {
          notifyReverseViewChanged();
          return true;
        }
      }
    }
    return false;
  }
  if (msg.message == pui::WM_MOUSEWHEEL) {
    const pui::POINT screen{pui::GET_X_LPARAM(msg.lParam), pui::GET_Y_LPARAM(msg.lParam)};
    // Starts at the window under the pointer instead of the message's target, and climbs the
    // parents until it meets a pane frame.
    for (pui::HWND h = pui::WindowFromPoint(screen); h != nullptr; h = pui::GetParent(h)) {
      auto* frame = dynamic_cast<QKDockingPaneFrame*>(pui::Window::fromHandle(h));
      if (frame == nullptr) continue;
      pui::POINT client = screen;
      pui::ScreenToClient(h, &client);
      const pui::RECT& strip = frame->captionRect();
      // The wheel scrolls tabs only over the caption strip of a frame with at least two panes. The
      // right and bottom edges are exclusive, as usual for rectangles.
      if (frame->panes().size() >= 2 && client.x >= strip.left && client.x < strip.right && client.y >= strip.top &&
          client.y < strip.bottom) {
        // Turning the wheel towards the user gives a negative delta, such as -120, and scrolls by
        // +1; a delta of +120 scrolls by -1.
        frame->scrollTabs(pui::GET_WHEEL_DELTA_WPARAM(msg.wParam) <= 0 ? 1 : -1);
        return true;
      }
      // Only the nearest frame counts; when the pointer is off its strip, outer frames are not
      // tried.
      break;
    }
    return false;
  }
  // A click anywhere inside a pane, including its child windows, makes the pane active. The method
  // still returns false, so the click itself also reaches its window.
  if (msg.message == pui::WM_LBUTTONDOWN || msg.message == pui::WM_RBUTTONDOWN || msg.message == pui::WM_MBUTTONDOWN) {
    for (pui::HWND h = msg.hwnd; h != nullptr; h = pui::GetParent(h)) {
      auto* pane = dynamic_cast<QKDockingPane*>(pui::Window::fromHandle(h));
      if (pane == nullptr) continue;
      if (pane != ui::docking::activeDockingPane()) {
        auto* frame = static_cast<QKDockingPaneFrame*>(pane->frame());
        // The frame's manager does the switch when there is one; a pane without a frame or manager
        // is written straight into the shared active-pane variable.
        if (frame != nullptr && frame->manager() != nullptr) frame->manager()->setActivePane(pane);
        else ui::docking::activeDockingPane() = pane;
      }
      break;
    }
  }
  return false;
}

// Takes ownership of the record. The display level filters only the status row; the operation log
// receives notices of each level.
void CMainFrame::onNotice(UiNotice* raw) {
  std::unique_ptr<UiNotice> notice(raw);
  if (!notice) return;
  if (notice->level >= appSettings().displayOutputLevel) {
    // A copy, because the record itself may be handed to the log pane below and then no longer
    // belongs to the frame.
    lastNotice_ = std::make_unique<UiNotice>(*notice);
    ++noticesShown_;
    invalidateStatusRow();
  }
  // The current workspace must have a log pane, but then the notice goes to log panes in all
  // workspaces. Otherwise the record is freed on return.
  if (currentWorkspaceHasPaneOfType(kOperationLogPaneType))
    postToPanesOfType(kOperationLogPaneType, -1, tillerbay::kUiNoticeMessage, 0,
                      reinterpret_cast<LPARAM>(notice.release()), false, nullptr);
}

// Calls onNotice directly instead of posting, so the status row's notice is already updated when
// this returns.
void CMainFrame::showNotice(int level, const char* utf8) { onNotice(makeUiNotice(level, utf8ToAcpString(utf8).c_str()).release()); }

void CMainFrame::onTradingConnected(WPARAM w, LPARAM l) {
  for (int type : {12, 13, 14, 15, 16, 17})
    for (QKDockingPane* p : panesOfType(type)) pui::PostMessage(p->hwnd(), kTradingConnectedMessage, w, l);
  // Sent straight to the log panes, without onNotice, so the text does not replace the notice in
  // the status row.
  postToPanesOfType(kOperationLogPaneType, -1, tillerbay::kUiNoticeMessage, 0,
                    reinterpret_cast<LPARAM>(makeUiNotice(1, utf8ToAcpString("交易连接建立").c_str()).release()),
                    false, nullptr);
  if (appSettings().playSoundWhenTrade != 0 && noticeServices().playNotifySound) noticeServices().playNotifySound(1);
  invalidateStatusRow();
}

void CMainFrame::onTriggerLineFired(LPARAM l) {
  std::unique_ptr<TriggeredNote> record(reinterpret_cast<TriggeredNote*>(l));
  if (!record) return;
  // The line is looked up by its id here, on the UI thread; a line deleted meanwhile still answers.
  std::u16string text;
  // The text is put together inside the callback, so no reference to the line is kept after the
  // lookup ends.
  const bool found = withClientTriggerLine(record->id, [&](TriggerOrder& line) {
    char price[64];
    // Four decimals are always written: 3521.5 becomes 3521.5000.
    std::snprintf(price, sizeof price, "%.4f", line.y1);
    // The line's description is held in the system code page, as the trigger-line list shows it.
    std::u16string remark;
    platform::os::gbkToUtf16(std::string_view(line.trigged_desc, strnlen(line.trigged_desc, sizeof line.trigged_desc)),
                             remark);
    text = fromGbk(line.contract) + u"  线价 " + fromGbk(price) + u"\n" + remark;
  });
  // With no line to describe, the user still gets a toast, carrying the id alone.
  if (!found) text = u"触发线[" + fromGbk(std::to_string(record->id).c_str()) + u"] 已触发";
  mainFrameServices().toast(u"触发线提示", text, 0, true);
}

void CMainFrame::onCloseReminder(LPARAM l) {
  std::unique_ptr<CloseReminderRecord> record(reinterpret_cast<CloseReminderRecord*>(l));
  if (!record) return;
  std::u16string prefix;
  // The account's name is put in front only when several accounts are logged in; with one account
  // it would add nothing.
  if (hasMultipleLoggedInAccounts()) {
    const std::u16string name =
        accountDisplayName(std::string(record->accountId, strnlen(record->accountId, sizeof record->accountId)));
    if (!name.empty()) prefix = name + u" ";
  }
  char text[128];
  std::snprintf(text, sizeof text, "%d", record->minutesBeforeClose);
  char when[16];
  // Splits a time stored as one number: 1455 gives 14 and 55, so "14:55", and 905 becomes "09:05"
  // through the zero padding.
  std::snprintf(when, sizeof when, "%02d:%02d", record->closeHhmm / 100, record->closeHhmm % 100);
  mainFrameServices().toast(u"收盘提醒", prefix + u"还有 " + fromGbk(text) + u" 分钟收盘(" + fromGbk(when) + u"), 已禁止开仓", 1,
                            false);
}

// Owns the text, which must come from malloc. Each receiving pane gets its own malloc copy under a
// different message and has to release it with free.
void CMainFrame::onStrategyNotice(LPARAM l) {
  char* text = reinterpret_cast<char*>(l);
  if (text == nullptr) return;
  // Counts the terminator, so memcpy copies a complete string.
  const std::size_t n = std::strlen(text) + 1;
  for (int type : {17, 12, 13, 20, 50}) {
    for (QKDockingPane* p : panesOfType(type)) {
      if (!inVisibleWorkspaceOrNone(p)) continue;
      char* copy = static_cast<char*>(std::malloc(n));
      if (copy == nullptr) continue;
      std::memcpy(copy, text, n);
      // A failed post leaves the copy without a receiver, so it is freed here.
      if (!pui::PostMessage(p->hwnd(), kStrategyNoticeCopyMessage, 0, reinterpret_cast<LPARAM>(copy))) std::free(copy);
    }
  }
  std::free(text);
}

// The log message arrives from the proxy under one constant and is routed here under the other;
// the build stops if their values drift apart.
static_assert(kAutotradeLogMessage == kMsgAutotradeLog);

void CMainFrame::onAutotradeLog(LPARAM l) {
  const std::unique_ptr<ProxyLogMessage> line(reinterpret_cast<ProxyLogMessage*>(l));
  if (!line) return;
  // SendMessage returns only after the pane has handled the line, so all panes can read the one
  // record. They must not free it or keep the pointer, since it is deleted when this method
  // returns.
  for (QKDockingPane* p : panesOfType(kAutotradeLogPaneType)) pui::SendMessage(p->hwnd(), kAutotradeLogMessage, 0, l);
}

// Routes the frame's own messages; true means handled. Records passed by pointer belong to the
// handler called, so each message must be routed to just one of them.
bool CMainFrame::handleCustomMessage(UINT m, WPARAM w, LPARAM l) {
  // The proxy's handler has first choice; a message it takes does not reach the switch.
  if (handleProxyUiMessage(m, w, l)) return true;
  switch (m) {
    case tillerbay::kUiNoticeMessage:
      onNotice(reinterpret_cast<UiNotice*>(l));
      return true;
    case kAutotradeLogMessage:
      onAutotradeLog(l);
      return true;
    case kTradingConnectedMessage:
      onTradingConnected(w, l);
      return true;
    case kTriggerLineFiredMessage:
      onTriggerLineFired(l);
      return true;
    case kCloseReminderMessage:
      onCloseReminder(l);
      return true;
    // An id of 0 is forwarded to no pane but still counts as handled.
    case kTriggerLineChangedMessage:
      // The line travels as its id: every receiver looks it up in the client registry itself.
      if (w != 0)
        for (int type : {kChartPaneType, kDomPaneType, kTriggerLineListPaneType})
          for (QKDockingPane* p : panesOfType(type)) pui::PostMessage(p->hwnd(), kTriggerLineChangedMessage, w, 0);
      return true;
    case kMultiLegContractChangedMessage:
      for (QKDockingPane* p : panesOfType(kChartPaneType)) pui::PostMessage(p->hwnd(), m, w, l);
      return true;
    case kStrategyNoticeMessage:
      onStrategyNotice(l);
      return true;
    case kCaptionButtonMessage:
      onCaptionButton(static_cast<int>(w));
      return true;
    case kDomHoverPriceMessage:
      domHover_.deliver(static_cast<uint64_t>(w));
      return true;
    case kMenuBarTrackingMessage:
      // The cast through int32_t restores the sign of screen coordinates, which are negative left
      // of or above the primary monitor: 0xFFFFFF38 in a 64-bit parameter becomes -200.
      onMenuBarTracking(static_cast<int>(static_cast<int32_t>(w)), static_cast<int>(static_cast<int32_t>(l)));
      return true;
    case kPaperAccountConnectedMessage:
      reloadPaperCtpChartPanes();
      return true;
    case kStopRequestMessage:
      // Both flags are set before onClose runs, so it finds the two exit questions already
      // answered.
      autoTradeQuestionAnswered_ = true;
      copyTradingQuestionAnswered_ = true;
      onClose();
      return true;
    default:
      return false;
  }
}
