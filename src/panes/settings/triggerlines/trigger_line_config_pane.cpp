/*
 * Edits one trigger line in a small pane painted by hand. The pane works on its own copies, set by
 * loadTriggerLine; clicks, popups and menu commands change the copied line, and saveTriggerLine
 * sends it whole and waits for the result. Queries for proxy strategies are answered later,
 * through messages posted to the window that carry a heap object. Painting and clicking share
 * rects_: paintGdi records where each field was drawn, and clickAt tests the mouse against those
 * places.
 */
#include "panes/settings/triggerlines/trigger_line_config_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/command_result_notice.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/icons.h"
#include "core/code_page.h"
#include "panes/settings/autotrade/posted_answer.h"
#include "panes/settings/triggerlines/trigger_line_edit.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/os/code_page.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_trigger_lines.h"
#include "ui/controls/popups/num_select_popup.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/popups/text_input_wnd.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_ids.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using ui::controls::CPopupMenuWndItem;

namespace {

constexpr int kFontSlot = 2;
constexpr pui::COLORREF kWhite = 0xFFFFFF, kYellow = 0x00FFFF, kGrey = 0x808080, kBlack = 0x000000;
constexpr int kSelectedIcon = 381, kUnselectedIcon = 382;

std::string gbk(const std::string& utf8) { return utf8ToAcpString(utf8); }

// N comes from the destination array, so a longer text is cut to N - 1 characters and still ends
// with a zero. A null source gives an empty string.
template <std::size_t N>
void copyText(char (&to)[N], const char* from) {
  std::snprintf(to, N, "%s", from != nullptr ? from : "");
}

// Right and bottom edges do not belong to the rectangle: with left 10 and right 20, x = 19 is
// inside and x = 20 is not.
bool inside(const pui::RECT& r, pui::POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

CDockingTriggerLineConfigWnd::CDockingTriggerLineConfigWnd() {
  setPaneType(kTriggerLineConfigType);
  rememberFloatingGeometry = true;
}

CDockingTriggerLineConfigWnd::~CDockingTriggerLineConfigWnd() = default;

// Takes copies of the contract, strategy and line, so the caller may change or free its own. The
// pane can be loaded again with another line, so everything that hangs on the former one (holder,
// leg index, menu choices) is cleared first.
void CDockingTriggerLineConfigWnd::loadTriggerLine(const tillerbay::ZRContract* contract,
                                                   std::shared_ptr<FutureStrategy> strategy,
                                                   const StrategyTriggerLine& line) {
  contract_.reset(contract != nullptr ? contract->clone() : nullptr);
  strategy_ = strategy ? std::make_shared<FutureStrategy>(*strategy) : nullptr;
  line_ = std::make_unique<StrategyTriggerLine>(line);
  holder_.reset();
  proxyLeg_ = -1;
  strategies_.clear();
  // line_ has to be set by now, because the query reads the user and account ids from it. An id of
  // 0 means that no proxy strategy is set.
  if (line_->action_strategy_id != 0) fetchProxyStrategy(line_->action_strategy_id, line_->action_strategy_leg_id, true);
  char text[96];
  std::snprintf(text, sizeof text, "触发线设置-策略%d-触发线%d", strategy_ ? strategy_->sequence : 0, line_->displayIndex);
  setTitle(platform::os::utf8ToUtf16(text));
  if (hwnd() != nullptr) pui::SetWindowTextW(hwnd(), title().c_str());
  repaint();
}

// A new holder with only the ids filled in stands for the strategy until the answer comes, so
// paintGdi has something to show. The callback captures the window handle and the holder but not
// this, since the pane may be gone by then. Without a proxy the bare holder stays.
void CDockingTriggerLineConfigWnd::fetchProxyStrategy(int64_t id, int64_t legId, bool selectLeg) {
  holder_ = std::make_shared<FutureStrategy>();
  holder_->id = id;
  copyText(holder_->user_id, line_->user_id);
  copyText(holder_->account_id, line_->account_id);
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const pui::HWND window = hwnd();
  const std::shared_ptr<FutureStrategy> holder = holder_;
  proxy->queryStrategy(line_->user_id, line_->account_id, id,
                       [window, holder, legId, selectLeg](const FutureStrategy* found, int32_t) {
                         if (found == nullptr && selectLeg) return;
                         auto answer = std::make_unique<ProxyStrategyAnswer>();
                         answer->holder = holder;
                         if (found != nullptr) answer->strategy = *found;
                         answer->legId = legId;
                         answer->selectLeg = selectLeg;
                         // The message owns the answer only once it has been posted. If the window
                         // is gone or posting fails, release is not reached and the unique_ptr
                         // frees the object.
                         if (window != nullptr && pui::IsWindow(window) &&
                             pui::PostMessage(window, kProxyStrategyMessage, found != nullptr ? 1 : 0,
                                              reinterpret_cast<pui::LPARAM>(answer.get())))
                           answer.release();
                       });
}

// An answer fills the holder it was asked for, which may no longer be the pane's. If line B is
// loaded while the query for line A is open, A's answer goes into A's old holder and the
// comparison with holder_ keeps it from choosing a leg for B. A leg id of 0, or one that matches
// no leg, leaves proxyLeg_ at -1.
void CDockingTriggerLineConfigWnd::applyProxyStrategy(bool found, ProxyStrategyAnswer* answer) {
  if (!answer->holder) return;
  if (found || answer->selectLeg) *answer->holder = answer->strategy;
  if (answer->selectLeg && answer->holder == holder_) {
    proxyLeg_ = -1;
    if (answer->legId != 0)
      for (int j = 0; j < proxyLegCount(*holder_); ++j)
        if (holder_->legs[j].id == answer->legId) proxyLeg_ = j;
  }
  repaint();
}

// Sends the whole line with the revision it holds now and gives back the result code; -1 means
// there was no line or no proxy.
int64_t CDockingTriggerLineConfigWnd::saveTriggerLine() {
  if (!line_) return -1;
  QKClientProxy* proxy = clientProxy();
  const int32_t sentRevision = line_->revision;
  QKClientProxy::WaitResult result{-1, "连接尚未就绪"};
  if (proxy != nullptr) result = proxy->sendTriggerLineUpdatePrice(contract_.get(), strategy_.get(), line_.get());
  ++saves_;
  notifyCommandResult(static_cast<int32_t>(result.code), result.message.c_str());
  // The back end raises the revision of every command it applied; the registry learns it from the
  // line's event, which may come after the reply: an applied save counts at least once.
  int32_t known = sentRevision;
  withClientTriggerLine(line_->id, [&known](const StrategyTriggerLine& l) { known = l.revision; });
  // Sets the revision that the next save will send. If 7 was sent and applied, it becomes 8 while
  // the registry still says 7, and 9 if the registry already has 9. After a failure the registry's
  // number is taken, or the sent one if the registry does not have the line.
  line_->revision = commandResultIsSuccess(static_cast<int32_t>(result.code)) ? std::max(known, sentRevision + 1) : known;
  repaint();
  return result.code;
}

void CDockingTriggerLineConfigWnd::repaint() {
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
  setDirty();
}

// The upper bound matches the 100 handed to the number picker in clickAt. Other values are dropped
// without a save.
void CDockingTriggerLineConfigWnd::takeLots(int lots) {
  if (!line_ || lots < 1 || lots > 100) return;
  line_->trigged_position = lots;
  saveTriggerLine();
}

// The time is kept as one number, hours times 100 plus minutes, so 09:30 is 930. The switch goes
// on only together with a valid time; a text that does not parse beeps and leaves the line as it
// was.
void CDockingTriggerLineConfigWnd::takeTypedTime(const char* text) {
  if (!line_) return;
  const std::optional<int32_t> hhmm = parseTriggerTime(text);
  if (!hhmm) {
    pui::MessageBeep(pui::MB_ICONWARNING);
    return;
  }
  line_->is_on_time = 1;
  line_->on_time_long = *hhmm;
  saveTriggerLine();
}

// Works with the rectangles of the last paint, so a field can be hit only where it was drawn.
// Changes made at once set save and go out in a single command at the end; those that need a popup
// save from its callback.
void CDockingTriggerLineConfigWnd::clickAt(pui::POINT p) {
  if (!line_) return;
  bool save = false;
  if (inside(rects_[kBuy], p) || inside(rects_[kSell], p)) {
    save = chooseTriggerLineSide(*line_, inside(rects_[kBuy], p));
  } else if (inside(rects_[kLots], p)) {
    pui::POINT at{rects_[kLots].left, rects_[kLots].bottom + 1};
    pui::ClientToScreen(hwnd(), &at);
    const pui::HWND window = hwnd();
    ui::controls::CPopupNumSelectWnd::show(
        at,
        [this, window](int lots) {
          // The popup may answer after the pane has been closed. The window is therefore tested
          // before this is used, and the same holds for the time input below.
          if (pui::IsWindow(window)) takeLots(lots);
        },
        100);
  } else if (inside(rects_[kTimer], p)) {
    // Switching off needs no input and is saved directly, while switching on first asks for a
    // time.
    if (line_->is_on_time != 0) {
      line_->is_on_time = 0;
      save = true;
    } else {
      const pui::HWND window = hwnd();
      ui::controls::CPopupTextInputWnd::show(window, [this, window](bool ok, const char* text) {
        if (ok && pui::IsWindow(window)) takeTypedTime(text);
      });
    }
  }
  // The list is fetched anew at each click. The callback only posts a copy of it to the window,
  // and the menu opens when windowProc gets that message.
  if (inside(rects_[kProxy], p)) {
    QKClientProxy* proxy = clientProxy();
    const pui::HWND window = hwnd();
    if (proxy != nullptr)
      proxy->queryStrategies(line_->user_id, line_->account_id, 0,
                             [window](const std::vector<FutureStrategy>& list, int32_t) {
                               postAnswer(window, kStrategyMenuMessage, std::make_unique<std::vector<FutureStrategy>>(list));
                             });
  }
  // showLegMenu reads holder_ without a test, so this check is its precondition.
  if (inside(rects_[kProxyLeg], p) && holder_) showLegMenu();
  if (save) saveTriggerLine();
  repaint();
}

// The choice is posted as WM_COMMAND and not handled in place, so onMenuCommand runs after the
// menu's callback has returned, and the callback needs no pointer to the pane. Id 0, which the
// separators also carry, means that there is nothing to do.
void CDockingTriggerLineConfigWnd::showMenuBelow(const pui::RECT& field, const std::vector<CPopupMenuWndItem>& items) {
  pui::POINT at{field.left, field.bottom};
  pui::ClientToScreen(hwnd(), &at);
  const pui::HWND window = hwnd();
  ui::controls::CPopupMenuWnd::show(at, items, [window](int id, char*) {
    if (id != 0 && pui::IsWindow(window)) pui::PostMessage(window, pui::WM_COMMAND, static_cast<pui::WPARAM>(id), 0);
  });
}

void CDockingTriggerLineConfigWnd::showStrategyMenu(std::vector<FutureStrategy>* strategies) {
  if (!line_) return;
  // The choices are kept in the pane because the menu gives back only a number: command
  // kProxyStrategyCommand + 3 means strategies_[3]. The list must not be reordered between showing
  // the menu and handling the command.
  strategies_ = proxyStrategyChoices(*strategies, strategy_ ? strategy_->id : 0);
  std::vector<CPopupMenuWndItem> items{CPopupMenuWndItem(kNoProxyStrategyCommand, gbk("无").c_str(),
                                                         line_->action_strategy_id == 0),
                                       CPopupMenuWndItem(0, "-", false)};
  for (std::size_t i = 0; i < strategies_.size(); ++i)
    items.emplace_back(kProxyStrategyCommand + static_cast<int>(i), proxyStrategyText(*strategies_[i]).c_str(),
                       strategies_[i]->id == line_->action_strategy_id);
  showMenuBelow(rects_[kProxy], items);
}

void CDockingTriggerLineConfigWnd::showLegMenu() {
  std::vector<CPopupMenuWndItem> items{CPopupMenuWndItem(kNoProxyLegCommand, gbk("无").c_str(),
                                                         line_->action_strategy_leg_id == 0),
                                       CPopupMenuWndItem(0, "-", false)};
  for (int j = 0; j < proxyLegCount(*holder_); ++j)
    items.emplace_back(kProxyLegCommand + j, proxyLegText(holder_->legs[j]).c_str(),
                       holder_->legs[j].id == line_->action_strategy_leg_id);
  showMenuBelow(rects_[kProxyLeg], items);
}

// Each branch changes line_ first and saves it, then adjusts holder_ or proxyLeg_ only if the save
// succeeded, so the proxy fields on screen move on only with an applied command. Ids outside these
// ranges just cause a repaint.
void CDockingTriggerLineConfigWnd::onMenuCommand(int id) {
  if (!line_) return;
  if (id == kNoProxyStrategyCommand) {
    setProxyStrategy(*line_, nullptr);
    if (commandResultIsSuccess(static_cast<int32_t>(saveTriggerLine()))) {
      holder_.reset();
      proxyLeg_ = -1;
    }
  } else if (id >= kProxyStrategyCommand && id < kProxyStrategyCommand + 50) {
    // The id range has 50 places, but the list may be shorter, so the index is checked against its
    // real length as well.
    const std::size_t i = static_cast<std::size_t>(id - kProxyStrategyCommand);
    if (i >= strategies_.size()) return;
    setProxyStrategy(*line_, strategies_[i].get());
    if (commandResultIsSuccess(static_cast<int32_t>(saveTriggerLine()))) {
      proxyLeg_ = -1;
      // A newly chosen strategy starts without a leg: the leg id is 0 and selectLeg is false, so
      // the answer fills the holder and leaves proxyLeg_ alone.
      fetchProxyStrategy(line_->action_strategy_id, 0, false);
    }
  } else if (id == kNoProxyLegCommand) {
    setProxyLeg(*line_, nullptr);
    if (commandResultIsSuccess(static_cast<int32_t>(saveTriggerLine()))) proxyLeg_ = -1;
  } else if (id >= kProxyLegCommand && holder_ && id < kProxyLegCommand + proxyLegCount(*holder_)) {
    const int j = id - kProxyLegCommand;
    setProxyLeg(*line_, &holder_->legs[j]);
    if (commandResultIsSuccess(static_cast<int32_t>(saveTriggerLine()))) proxyLeg_ = j;
  }
  repaint();
}

// Labels end at x, and the fields start 60 to the right of it. x is the widest label plus 10 but
// at least 100: a widest label of 84 gives 100, one of 130 gives 140. The font has to be selected
// before anything is measured, as the extents depend on it.
void CDockingTriggerLineConfigWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  dc.FillRect(client, gfx::CreateSolidBrush(kBlack));
  if (!line_) return;
  const gfx::HGDIOBJ oldFont = dc.SelectObject(ui::docking::uiSlotFont(kFontSlot));
  const auto extent = [&dc](const std::string& text) {
    pui::SIZE size{0, 0};
    dc.GetTextExtentPoint32A(text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  };
  const char* labels[] = {"触发动作:", "买卖数量:", "代理策略:", "代理策略腿:", "定时触发:"};
  const int ys[] = {10, 44, 102, 136, 170};
  int widest = 0;
  for (const char* l : labels) widest = std::max(widest, static_cast<int>(extent(gbk(l)).cx));
  const int x = std::max(widest + 10, 100);
  dc.SetBkMode(gfx::OPAQUE);
  dc.SetBkColor(kBlack);
  dc.SetTextColor(kWhite);
  for (int i = 0; i < 5; ++i) {
    const std::string text = gbk(labels[i]);
    const int w = extent(text).cx;
    dc.TextOutA(x - w, ys[i], text.c_str(), static_cast<int>(text.size()));
  }
  dc.SetBkMode(gfx::TRANSPARENT);
  // The highlight follows the cursor's position at the time of painting; no hover state is kept,
  // which is why WM_MOUSEMOVE repaints.
  pui::POINT mouse{-1, -1};
  pui::GetCursorPos(&mouse);
  pui::ScreenToClient(hwnd(), &mouse);
  const int textHeight = extent("0").cy;

  const auto choice = [&](Field f, int left, const char* caption, bool selected) {
    const std::string text = gbk(caption);
    const int icon = textHeight, gap = icon / 3;
    pui::RECT iconRect{left, ys[0], left + icon, ys[0] + icon};
    chart::engine::drawIconGdiplus(&dc, iconRect, selected ? kSelectedIcon : kUnselectedIcon, icon, 1.0f);
    rects_[f] = pui::RECT{left, ys[0], left + icon + gap + static_cast<int>(extent(text).cx), ys[0] + textHeight};
    dc.SetTextColor(inside(rects_[f], mouse) ? kYellow : kWhite);
    dc.TextOutA(left + icon + gap, ys[0], text.c_str(), static_cast<int>(text.size()));
  };
  choice(kBuy, x + 60, "买入", triggerLineShowsBuy(line_->trigged_action));
  choice(kSell, x + 160, "卖出", triggerLineShowsSell(line_->trigged_action));

  // The width is the text plus 20, or minWidth if that is larger: a text 40 wide gives 80 for the
  // lots field and 60 for one with no minimum. The rectangle is stored before the hover test that
  // uses it. kGrey as the frame colour means that no frame is drawn.
  const auto field = [&](Field f, int y, const std::string& text, int minWidth, pui::COLORREF frame) {
    const int w = std::max(minWidth, static_cast<int>(extent(text).cx) + 20);
    rects_[f] = pui::RECT{x + 60, y, x + 60 + w, y + textHeight};
    dc.FillRect(rects_[f], gfx::CreateSolidBrush(inside(rects_[f], mouse) ? kGrey : kBlack));
    if (frame != kGrey) dc.FrameRect(rects_[f], gfx::CreateSolidBrush(frame));
    dc.SetTextColor(kWhite);
    dc.TextOutA(x + 70, y, text.c_str(), static_cast<int>(text.size()));
  };
  field(kLots, ys[1], std::to_string(line_->trigged_position), 80, kBlack);
  field(kProxy, ys[2], holder_ ? proxyStrategyText(*holder_) : gbk("无"), 0, kGrey);
  // A proxyLeg_ of -1 means no leg, so it must be tested before it is used as an index.
  field(kProxyLeg, ys[3], holder_ && proxyLeg_ >= 0 ? proxyLegText(holder_->legs[proxyLeg_]) : gbk("无"), 0, kGrey);
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d", line_->on_time_long / 100 % 100, line_->on_time_long % 100);
  field(kTimer, ys[4], line_->is_on_time != 0 ? std::string(time) : gbk("关"), 0, line_->is_on_time != 0 ? kWhite : kBlack);

  const std::string note = gbk(triggerTimeNote(contract_ ? static_cast<int32_t>(contract_->exchange_type) : 0));
  dc.SetTextColor(kGrey);
  dc.TextOutA(x + 70, 204, note.c_str(), static_cast<int>(note.size()));
  if (oldFont) dc.SelectObject(oldFont);
}

pui::LRESULT CDockingTriggerLineConfigWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      repaint();
      return r;
    }
    case pui::WM_MOUSEMOVE:
      repaint();
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_LBUTTONDOWN:
      clickAt(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return 0;
    case pui::WM_COMMAND:
      onMenuCommand(static_cast<int>(pui::LOWORD(w)));
      return CDockingWndZRBase::windowProc(m, w, l);
    case kProxyStrategyMessage: {
      // The unique_ptr takes the object over from the message, so it is freed on each way out of
      // this case. The list message below works the same way.
      std::unique_ptr<ProxyStrategyAnswer> answer(reinterpret_cast<ProxyStrategyAnswer*>(l));
      if (answer) applyProxyStrategy(w == 1, answer.get());
      return 0;
    }
    case kStrategyMenuMessage: {
      std::unique_ptr<std::vector<FutureStrategy>> list(reinterpret_cast<std::vector<FutureStrategy>*>(l));
      if (list) showStrategyMenu(list.get());
      return 0;
    }
    default: return CDockingWndZRBase::windowProc(m, w, l);
  }
}

// Keeps one pane per workspace in use: a live one is loaded with the new line, and only without
// one is a new pane created and floated at the mouse. Panes that are closing are passed over.
// Returns null without a strategy, without a usable workspace, or if creation fails.
CDockingTriggerLineConfigWnd* openTriggerLineConfigPane(ui::docking::CDockingWndZRBase* owner,
                                                        const tillerbay::ZRContract* contract,
                                                        std::shared_ptr<FutureStrategy> strategy,
                                                        const StrategyTriggerLine& line) {
  using namespace ui::docking;
  if (!strategy) return nullptr;
  QKWorkspace* ws = owner != nullptr ? QKWorkspaceList::instance().findPaneWorkspace(owner) : nullptr;
  if (ws == nullptr || ws->beingDeleted) return nullptr;
  std::vector<CDockingWndZRBase*> live;
  collectPanesOfTypeInWorkspace(kTriggerLineConfigType, ws, live);
  CDockingTriggerLineConfigWnd* pane = nullptr;
  for (CDockingWndZRBase* p : live)
    if (auto* config = dynamic_cast<CDockingTriggerLineConfigWnd*>(p); config != nullptr && !config->closing()) pane = config;
  if (pane == nullptr) {
    pane = dynamic_cast<CDockingTriggerLineConfigWnd*>(createPaneByType(
        kTriggerLineConfigType, u"触发线设置", static_cast<int>(nextPaneId(ws->paneIds)), ws->manager.hwnd()));
    if (pane == nullptr) return nullptr;
    pui::POINT at{0, 0};
    pui::GetCursorPos(&at);
    const int width = static_cast<int>(510 * currentUiScale() + 0.5f), height = static_cast<int>(245 * currentUiScale() + 0.5f);
    floatPaneInCurrentWorkspace(pane, pui::RECT{at.x, at.y, at.x + width, at.y + height});
  }
  pane->activatePane();
  // Comes after the pane has been created and placed, because the query started in here posts its
  // answer to the pane's window, and with no window the answer is dropped.
  pane->loadTriggerLine(contract, std::move(strategy), line);
  return pane;
}

void registerTriggerLineConfigPaneType() {
  ui::docking::registerPaneType(kTriggerLineConfigType, [] { return new CDockingTriggerLineConfigWnd; }, true, false);
  // These free the payload of a posted message that windowProc never got to take over. The type in
  // each cast must be the one that was allocated for that message.
  pui::SetPostedPayloadReleaser(kProxyStrategyMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<ProxyStrategyAnswer*>(l);
  });
  pui::SetPostedPayloadReleaser(kStrategyMenuMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<std::vector<FutureStrategy>*>(l);
  });
}

}  // namespace panes::settings
