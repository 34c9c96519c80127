// The caption menus, the quick toolbar and the command dispatcher of the main frame. Every command
// opens or activates a pane by type, placed relative to the frame's client area, shows a popup, or
// posts a notice that says why it could not.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "app/setting_web_address.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "mainframe/frame_menus.h"
#include "mainframe/frame_metrics.h"
#include "mainframe/main_frame.h"
#include "mainframe/pane_openers.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "shared/records/exchange_type.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace pui = platform::ui;
using pui::RECT;
using ui::docking::QKDockingPane;

namespace {

// Tells runCommand how to turn a command's a and b into a rectangle, or what to do instead of
// opening a pane. Web, About and Exit return before the pane code is reached, which is why their
// commands carry pane type 0 and a null title.
enum class Place { Centred, Inset, Fixed, Dom, Shrunk, RiskLimit, Web, About, Exit, DirectOrder };

// One command of the menus: its pane type, the pane's title and where a new pane floats.
struct Command {
  int id;
  // Shown as the menu row and also quoted in the notice when the pane cannot be opened, so it is
  // converted to the system code page for the menu.
  const char* text;  // UTF-8
  int paneType;
  const char16_t* title;
  Place place;
  // Dom and RiskLimit compute their size from the client area and DirectOrder takes its size from
  // openDirectOrderPaneFor, so these two numbers are not read for them.
  int a, b;  // w × h, or the inset divisors
  // True makes each run create another pane, so several of one type can be open side by side;
  // false activates the open pane of that type if there is one.
  bool alwaysNew;
  const char* hint = nullptr;  // UTF-8: what a new pane still needs from the user, shown as a notice
  int linkKind = 0;  // a new pane first asks its link group's charts for what they show (pane_link.h)
};

// The menus' groups, in menu order.
constexpr Command kAccountCommands[] = {
    {10890, "多账户管理", 53, u"多账户管理", Place::Fixed, 640, 400, false},
    {10872, "多账户下单", 68, u"多账户下单 - 账号组设置", Place::Centred, 760, 480, false},
    {10897, "跟单偏离监控", 70, u"跟单偏离监控", Place::Centred, 900, 360, false},
    {10880, "修改密码", 58, u"修改密码", Place::Centred, 340, 334, false},
};
constexpr Command kAlertCommands[] = {
    {10892, "信息量监控", 57, u"信息量监控", Place::Inset, 4, 4, false},
    {10891, "委托风控", 56, u"委托风控", Place::RiskLimit, 0, 0, false},
    {10874, "经纪商通知", 64, u"经纪商通知", Place::Inset, 4, 4, false},
    {10875, "交易通知", 65, u"交易通知", Place::Inset, 4, 4, false},
    {10886, "策略持仓对账", 34, u"策略持仓对账", Place::Inset, 4, 4, false},
};
constexpr Command kSettingCommands[] = {
    {10884, "系统参数", 39, u"系统设置", Place::Centred, 600, 400, false},
    {10882, "公式管理", 55, u"公式管理", Place::Centred, 720, 480, false},
    {10905, "性能测试", 50, u"性能测试", Place::Centred, 640, 480, false},
};
// Kept as its own group because buildSystemMenu leaves it out while the simulated backtest is
// unavailable; executeCommand checks the same condition again.
constexpr Command kSimulationCommands[] = {
    {10895, "模拟回测", 62, u"模拟回测", Place::Centred, 560, 280, false},
};
// The ids below 10000 here reach runCommand through onCaptionButton, the others through
// executeCommand. The first two entries open a fresh pane each time, so their hint appears on each
// successful run.
constexpr Command kTradeCommands[] = {
    {3, "实时行情", 12, u"行情", Place::Inset, 4, 4, true, "行情窗口尚无合约: 点击窗口左上角的合约名选择合约"},
    {4, "交易下单", 13, u"下单", Place::Dom, 0, 0, true, "下单窗口尚无合约: 点击窗口左上角的[选择合约]选择合约"},
    {10349, "CTP下单", 35, u"CTP交易", Place::DirectOrder, 800, 350, false},
    {19, "组合窗口", 20, u"组合窗口", Place::Centred, 1024, 512, false,
     "组合窗口尚无多腿合约: 同一联动组的图表打开多腿合约后, 这里显示它的各腿与估值", ui::docking::kLinkMultiLegs},
    {8, "策略列表", 17, u"策略列表", Place::Inset, 3, 3, false},
    {10900, "算法交易", 30, u"算法交易", Place::Inset, 4, 4, false},
    {10893, "触发线列表", 59, u"触发线列表", Place::Inset, 4, 4, false},
    {10883, "操作日志", 40, u"操作日志", Place::Inset, 3, 3, false},
};
constexpr Command kLiveDataCommands[] = {
    {10894, "实时资金", 14, u"账户资金", Place::Centred, 400, 400, false},
    {6, "实时持仓", 15, u"实时持仓", Place::Inset, 4, 3, false},
    {7, "实时回报", 16, u"实时回报", Place::Inset, 4, 4, false},
    {10889, "多账户资金", 52, u"多账户资金", Place::Fixed, 720, 600, false},
};
constexpr Command kTradeInfoCommands[] = {
    {10879, "账户绩效", 71, u"账户分析", Place::Inset, 6, 6, false},
    {10901, "策略绩效报告", 36, u"策略绩效报告", Place::Inset, 6, 6, false},
    {10881, "结算单查询", 41, u"结算单查询", Place::Inset, 4, 4, false},
    {10878, "保证金监控中心", 0, nullptr, Place::Web, 0, 0, false},
    {10902, "内嵌浏览器", 69, u"内嵌浏览器", Place::Inset, 6, 6, false},
};
constexpr Command kAnalysisCommands[] = {
    {10888, "波动率分析", 21, u"", Place::Shrunk, 200, 200, true},
    {10903, "形态匹配", 66, u"形态匹配", Place::Centred, 900, 600, false},
    {10904, "相对轮动", 72, u"相对轮动", Place::Centred, 800, 600, false},
};
constexpr Command kStockOptionCommands[] = {
    {10887, "股票期权组合保证金管理", 37, u"CTP组合管理", Place::Inset, 4, 4, false},
};
// buildHelpMenu writes its row by hand, with the same id 57664. This entry is what findCommand
// returns for it, so the two ids must stay equal.
constexpr Command kHelpCommands[] = {
    {57664, "关于", 0, nullptr, Place::About, 0, 0, false},
};
// The program's exit: the frame's close, with its questions and the staged shut-down.
constexpr Command kExitCommands[] = {
    {kExitCommandId, "退出系统", 0, nullptr, Place::Exit, 0, 0, false},
};
// Not part of kCommandTables, so findCommand does not return it; onCaptionButton passes it
// straight to runCommand when the toolbar glyph is clicked.
constexpr Command kQuickToolbarSettings = {kQuickToolbarGlyphItem, "", 67, u"工具栏快捷按钮设置", Place::Centred, 680, 460,
                                           false};

// The lookup list for findCommand. A group that is added to a menu but not listed here would show
// its rows, yet choosing one would do nothing, because executeCommand returns silently on an
// unknown id.
constexpr std::span<const Command> kCommandTables[] = {
    kAccountCommands, kAlertCommands,     kSettingCommands,   kSimulationCommands,   kTradeCommands, kLiveDataCommands,
    kTradeInfoCommands, kAnalysisCommands, kStockOptionCommands, kHelpCommands, kExitCommands};

// Scans the tables in order and the first match wins, so an id must occur once across all of them.
// The pointer refers to constant static data and stays valid for the whole run; null means an
// unknown id.
const Command* findCommand(int id) {
  for (const std::span<const Command> table : kCommandTables)
    for (const Command& c : table)
      if (c.id == id) return &c;
  return nullptr;
}

// Needs the setting, a client proxy and the logged-in PAPERCTP account together. It is evaluated
// afresh at each call, since a login can change between building a menu and choosing from it.
bool simulatedBacktestAvailable() {
  QKClientProxy* proxy = clientProxy();
  return appSettings().simulatedBacktestEnabled && proxy != nullptr && proxy->isAccountLoggedIn("PAPERCTP");
}

// Whether a logged-in trading account is a stock-option one.
bool stockOptionAccountLoggedIn() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return false;
  for (const std::string& id : proxy->loggedInAccounts()) {
    // A logged-in id without an entry in the account list is skipped, and the search goes on with
    // the next one.
    const CTPAccount* account = tillerbay::findAccountById(id.c_str());
    if (account != nullptr && account->exchange_type == static_cast<int32_t>(ExchangeType::SOPT)) return true;
  }
  return false;
}

// Appends a heading and a separator. The heading has id 0 and is disabled, the separator has id
// -1, so neither passes the id > 0 test in the menu's callback.
void addGroup(std::vector<CPopupMenuWndItem>& items, const char* titleUtf8) {
  CPopupMenuWndItem title(0, utf8ToAcpString(titleUtf8).c_str(), false);
  title.disabled = true;
  items.push_back(title);
  items.emplace_back(-1, "-", false);
}

// The break is an item of its own with id -1, placed between two groups; rebuildQuickToolbar skips
// it by its columnBreak flag.
void addColumnBreak(std::vector<CPopupMenuWndItem>& items) {
  CPopupMenuWndItem brk(-1, "", false);
  brk.columnBreak = true;
  items.push_back(brk);
}

void addCommands(std::vector<CPopupMenuWndItem>& items, std::span<const Command> table) {
  for (const Command& c : table) items.emplace_back(c.id, utf8ToAcpString(c.text).c_str(), false);
}

// Carries out one command and returns its pane. Null means either that opening failed or that the
// command has no pane (Web, About, Exit), so callers must accept null without treating it as an
// error.
QKDockingPane* runCommand(CMainFrame& frame, const Command& c) {
  RECT r{};
  RECT client{};
  // A client rectangle starts at 0,0, so right and bottom serve below as the width and height of
  // the client area.
  pui::GetClientRect(frame.hwnd(), &client);
  switch (c.place) {
    case Place::Centred: r = centerRectInClient(frame.hwnd(), c.a, c.b); break;
    case Place::Fixed: r = fixedRectInClient(frame.hwnd(), c.a, c.b); break;
    case Place::Inset: r = insetClientRect(frame.hwnd(), c.a, c.b); break;
    case Place::Shrunk: r = shrunkClientRect(frame.hwnd(), c.a, c.b); break;
    // Three eighths of each side go to the helper: a client area of 1600 by 800 passes 600 and
    // 300. Multiplying before dividing keeps the integer rounding to the last step.
    case Place::RiskLimit: r = shrunkClientRect(frame.hwnd(), client.right * 3 / 8, client.bottom * 3 / 8); break;
    // A narrow, tall pane: a client area of 1500 by 1000 gives 300 by 600.
    case Place::Dom: r = fixedRectInClient(frame.hwnd(), client.right / 5, client.bottom * 3 / 5); break;
    case Place::Web:
      // Without a browser the user hears why instead of nothing happening.
      if (!openSettingWebAddress(appSettings().investorServiceUrl))
        frame.showNotice(2, isHttpsWebAddress(appSettings().investorServiceUrl)
                                ? "\"保证金监控中心\"未能打开: 没有可用的浏览器"
                                : "\"保证金监控中心\"未能打开: 设置中的网址不是 https 地址");
      return nullptr;
    case Place::About:
      if (mainFrameServices().showAbout) mainFrameServices().showAbout();
      return nullptr;
    case Place::Exit:
      // Posted rather than sent, so the menu callback that led here finishes before the frame
      // handles the close.
      pui::PostMessage(frame.hwnd(), pui::WM_CLOSE, 0, 0);
      return nullptr;
    case Place::DirectOrder:
      return frame.openDirectOrderPaneFromMenu();
  }
  // Must be read before the pane is opened, because afterwards a pane of this type is found in
  // either case and the hint for a new pane could not be decided.
  const bool existed = !c.alwaysNew && ui::docking::findPaneByType(c.paneType) != nullptr;
  QKDockingPane* pane = c.alwaysNew ? createPaneInCurrentWorkspace(c.paneType, c.title, r)
                                    : openOrActivatePane(c.paneType, c.title, r);
  // In the second branch askLinkGroup is reached only for a new pane that has both a hint and a
  // link kind; when it returns true the hint is dropped. With link kind 0 the hint is shown for
  // each new pane.
  if (pane == nullptr) {
    // The user always hears back: the pane is not in this build, or it could not be opened.
    const std::string text = std::string("\"") + c.text + (ui::docking::paneTypeBuilt(c.paneType) ? "\"窗口未能打开" : "\"窗口尚未提供");
    frame.showNotice(2, text.c_str());
  } else if (c.hint != nullptr && !existed && !(c.linkKind != 0 && ui::docking::askLinkGroup(pane, c.linkKind))) {
    // A new pane of this kind starts empty (no chart of its link group handed it anything): the notice
    // says how it gets its contract.
    frame.showNotice(1, c.hint);
  }
  return pane;
}

}  // namespace

void buildSystemMenu(CMainFrame*, std::vector<CPopupMenuWndItem>& items) {
  addGroup(items, "账户管理");
  addCommands(items, kAccountCommands);
  addColumnBreak(items);
  addGroup(items, "通知预警");
  addCommands(items, kAlertCommands);
  addColumnBreak(items);
  addGroup(items, "设置");
  addCommands(items, kSettingCommands);
  // The exit row follows the settings directly, with no heading or column break, so it sits at the
  // bottom of that column.
  addCommands(items, kExitCommands);
  addColumnBreak(items);
  if (simulatedBacktestAvailable()) {
    addGroup(items, "模拟");
    addCommands(items, kSimulationCommands);
    addColumnBreak(items);
  }
}

void buildTradingMenu(CMainFrame*, std::vector<CPopupMenuWndItem>& items) {
  addGroup(items, "交易");
  addCommands(items, kTradeCommands);
  addColumnBreak(items);
  addGroup(items, "实时数据");
  addCommands(items, kLiveDataCommands);
  addColumnBreak(items);
  addGroup(items, "交易信息");
  addCommands(items, kTradeInfoCommands);
}

void buildOptionsMenu(CMainFrame*, std::vector<CPopupMenuWndItem>& items) {
  addGroup(items, "行情分析");
  addCommands(items, kAnalysisCommands);
  // Checked at each build, so the group appears the next time the menu is opened after a
  // stock-option account has logged in.
  if (stockOptionAccountLoggedIn()) {
    addColumnBreak(items);
    addGroup(items, "股票期权");
    addCommands(items, kStockOptionCommands);
  }
}

void buildHelpMenu(CMainFrame*, std::vector<CPopupMenuWndItem>& items) {
  items.emplace_back(57664, utf8ToAcpString("关于").c_str(), false);
}

// Returns the ids in file order, with duplicates kept. A file that cannot be opened gives an empty
// list, the same result as a file without usable numbers.
std::vector<int> readQuickToolbarFile(const std::string& path) {
  std::vector<int> ids;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return ids;
  char line[65];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // atol reads the leading number and ignores the rest: "10349 abc" gives 10349, while a blank
    // line or plain text gives 0 and is dropped by the next test.
    const long v = std::atol(line);
    // The upper bound matters where long has 64 bits: it keeps the cast to int from changing the
    // value.
    if (v > 0 && v <= 0x7FFFFFFF) ids.push_back(static_cast<int>(v));
    // A line longer than the buffer goes on in the next read, as the reader always did.
  }
  std::fclose(f);
  return ids;
}

// Builds the items anew at each opening, so groups that depend on a login are current. An id other
// than the system, trading or options item gets the help menu.
void CMainFrame::showMenuOf(int itemId) {
  std::vector<CPopupMenuWndItem> items;
  if (itemId == kSystemMenuItem) buildSystemMenu(this, items);
  else if (itemId == kTradingMenuItem) buildTradingMenu(this, items);
  else if (itemId == kOptionsMenuItem) buildOptionsMenu(this, items);
  else buildHelpMenu(this, items);
  // The position for the system menu, and the fallback when the caption item is not found.
  pui::POINT at{10, frameBarHeight()};
  // Item rectangles are relative to the caption's origin, so the origin is added to get client
  // coordinates: origin 8,0 with an item at left 100 and bottom 30 puts the menu at 108,30.
  if (itemId != kSystemMenuItem)
    if (const CaptionItem* b = caption_.find(itemId))
      at = pui::POINT{caption_.origin.x + b->rect.left, b->rect.bottom + caption_.origin.y};
  pui::ClientToScreen(hwnd(), &at);
  // The menu reports moves outside it to the frame (onMenuBarTracking), tagged with the caption item.
  ui::controls::CPopupMenuWnd::show(
      at, items, [this](int id, char*) { if (id > 0) executeCommand(id); }, 0, 0, {}, nullptr, hwnd(), itemId);
}

// Lets the user slide along the caption with a menu open: when the pointer reaches another menu
// item, the open menu closes and that item's menu opens.
void CMainFrame::onMenuBarTracking(int screenX, int screenY) {
  ui::controls::CPopupMenuWnd* open = ui::controls::CPopupMenuWnd::currentMenu;
  // Tag 0 marks a popup that was not opened from a caption item; such a popup must not be replaced
  // when the pointer crosses the caption.
  if (open == nullptr || open->tag == 0 || !pui::IsWindow(open->hwnd())) return;
  pui::POINT p{screenX, screenY};
  pui::ScreenToClient(hwnd(), &p);
  const int item = caption_.itemAt(p);
  const bool menuItem =
      item == kSystemMenuItem || item == kTradingMenuItem || item == kOptionsMenuItem || item == kHelpMenuItem;
  // Without the comparison with the tag, each mouse move over the item whose menu is open would
  // close and reopen it.
  if (!menuItem || item == open->tag) return;
  open->dismiss();
  showMenuOf(item);
}

void CMainFrame::onCaptionButton(int itemId) {
  switch (itemId) {
    case kSystemMenuItem:
    case kTradingMenuItem:
    case kOptionsMenuItem:
    case kHelpMenuItem:
      showMenuOf(itemId);
      return;
    case kQuickToolbarGlyphItem:
      runCommand(*this, kQuickToolbarSettings);
      return;
    default:
      break;
  }
  // executeCommand sends ids up to 9999 here and this method sends larger ones there. Both tests
  // must use the same limit, otherwise an id could bounce between the two without end.
  if (itemId > 9999) {
    executeCommand(itemId);
    return;
  }
  // Serves the small ids of the tables, such as 3 or 19; an id without a command is ignored.
  if (const Command* c = findCommand(itemId)) runCommand(*this, *c);
}

// Entry point for menu choices and large button ids. Ids of 0 or less come from headings and
// separators and are dropped.
void CMainFrame::executeCommand(int commandId) {
  if (commandId <= 0) return;
  if (commandId <= 9999) {
    onCaptionButton(commandId);
    return;
  }
  const Command* c = findCommand(commandId);
  if (c == nullptr) return;
  // The menu already hides this command when it is unavailable, but a quick toolbar button made
  // earlier stays in the caption until the next rebuild, so the condition is tested again here.
  if (c->id == 10895 && !simulatedBacktestAvailable()) {
    showNotice(2, "\"模拟回测\"需要打开模拟回测设置并登录模拟账户 PAPERCTP");
    return;
  }
  // The result may be null; the dynamic_cast below then gives null as well and the caption step is
  // skipped.
  QKDockingPane* pane = runCommand(*this, *c);
  // The replay pane floats under the plain caption, without the help button.
  if (c->id == 10895)
    if (auto* replay = dynamic_cast<ui::docking::CDockingWndZRBase*>(pane)) replay->setFloatCaptionMode(false);
}

// Dereferences the lookup without a test, so id 10890 has to stay in a table listed in
// kCommandTables. The same holds for 10891 in openRiskLimitPane.
QKDockingPane* CMainFrame::openMultiAccountManagementPane() { return runCommand(*this, *findCommand(10890)); }

QKDockingPane* CMainFrame::openRiskLimitPane() { return runCommand(*this, *findCommand(10891)); }

// For callers that already have a contract. Unlike the menu path it shows no notice, so a null
// result is left to the caller to report.
QKDockingPane* CMainFrame::openDirectOrderPane(const tillerbay::ZRContract& contract) {
  return openDirectOrderPaneFor(&contract);
}

// Opens the pane for the contract of the front chart, if there is one, and tells the user when
// opening failed or when a new pane has no contract.
QKDockingPane* CMainFrame::openDirectOrderPaneFromMenu() {
  const MainFrameServices& services = mainFrameServices();
  const tillerbay::ZRContract* shown = services.frontChartContract ? services.frontChartContract() : nullptr;
  // Taken before opening: an existing pane may already have a contract, so the hint to choose one
  // is only for a new pane.
  const bool existed = ui::docking::findPaneByType(35) != nullptr;
  QKDockingPane* pane = openDirectOrderPaneFor(shown);
  if (pane == nullptr) {
    showNotice(2, ui::docking::paneTypeBuilt(35) ? "\"CTP下单\"窗口未能打开" : "\"CTP下单\"窗口尚未提供");
  } else if (shown == nullptr && !existed) {
    showNotice(1, "CTP下单窗口尚无合约: 点击窗口的合约框选择合约");
  }
  return pane;
}

// Shared by both ways of opening the pane. A null contract leaves whatever an already open pane is
// bound to.
QKDockingPane* CMainFrame::openDirectOrderPaneFor(const tillerbay::ZRContract* contract) {
  RECT client{};
  pui::GetClientRect(hwnd(), &client);
  // The rectangle is built around the centre in screen coordinates, 400 to each side and 175 up
  // and down, so 800 by 350. In a client area of 1600 by 900 it covers 400 to 1200 across and 275
  // to 625 down.
  pui::POINT centre{client.right / 2, client.bottom / 2};
  pui::ClientToScreen(hwnd(), &centre);
  QKDockingPane* pane =
      openOrActivatePane(35, u"CTP交易", RECT{centre.x - 400, centre.y - 175, centre.x + 400, centre.y + 175});
  if (pane == nullptr) return nullptr;
  // Also runs for a pane that was already open, so repeating the command moves it to the contract
  // now given.
  if (contract != nullptr && mainFrameServices().bindDirectOrderPane) mainFrameServices().bindDirectOrderPane(pane, *contract);
  pane->setDockable(false);
  return pane;
}

// The leading :: selects the free function. Without it the name would resolve to this member,
// which takes no argument, and the call would not compile.
void CMainFrame::readQuickToolbarFile() { quickToolbar_ = ::readQuickToolbarFile(root_ + "/data/toolbar_quick.txt"); }

// Replaces the quick buttons in the caption. Help is removed first and added last, so it stays to
// the right of however many buttons there are.
void CMainFrame::rebuildQuickToolbar() {
  // Removes what the previous rebuild really added, as recorded in quickToolbarButtons_;
  // quickToolbar_ may by now hold a different list.
  for (int id : quickToolbarButtons_) caption_.removeItem(id);
  quickToolbarButtons_.clear();
  caption_.removeItem(kHelpMenuItem);
  std::vector<CPopupMenuWndItem> all;
  // The buttons take their texts from freshly built menus, so an id whose group is currently
  // hidden gets no button.
  buildSystemMenu(this, all);
  buildTradingMenu(this, all);
  buildOptionsMenu(this, all);
  const CaptionItem* options = caption_.find(kOptionsMenuItem);
  // Buttons start at the right edge of the options item, or at 10 if that item is absent.
  int x = options != nullptr ? options->rect.right : 10;
  const int bar = frameBarHeight();
  for (int id : quickToolbar_) {
    for (const CPopupMenuWndItem& item : all) {
      // Headings, separators and column breaks are not commands and must not become buttons, even
      // if an id matched.
      if (item.id != id || item.disabled || std::strcmp(item.text, "-") == 0 || item.columnBreak) continue;
      std::u16string text;
      // Menu texts were converted from UTF-8 to the system code page, while the caption takes
      // UTF-16, so the text is decoded again here.
      platform::os::gbkToUtf16(item.text, text);
      // x moves to the right edge of the button just added, which is where the next one, or Help,
      // begins.
      x = caption_.addTextButton(id, text, x, bar).right;
      quickToolbarButtons_.push_back(id);
      break;
    }
  }
  caption_.addTextButton(kHelpMenuItem, u"帮助", x, bar);
  // The caption can be rebuilt before the frame has a window; there is nothing to repaint then.
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}
